/*
 * Checks how many records a table is said to hold when only the first bytes of its header and the
 * file's size are known, first on header starts built in memory, then through Table on files
 * written to a temporary directory.
 */
#include "tables/dbf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tables/table.h"
#include "testing/bytes.h"
#include "testing/fixture.h"

namespace prx {
namespace {

using testing::le16;
using testing::le32;

// The first 12 bytes of a header: version, date, then the sizes.
std::string start(uint32_t count, uint32_t header_len, uint32_t record_len) {
  // The four leading bytes put the sizes at offsets 4, 8 and 10, where sizes() reads them, and
  // make exactly kSizesBytes in all.
  return std::string("\x03\x7E\x01\x02", 4) + le32(count) + le16(header_len) + le16(record_len);
}

TEST(Dbf, TheRecordsAHeaderCountsAreAtMostThoseItsFileHolds) {
  struct Case {
    const char* what;
    std::string start;
    uint64_t file_bytes;
    uint64_t records;
  };
  // With a count of 9, 35 bytes after the header hold 35 / 10 = 3 whole records, so the smaller 3
  // wins.
  const Case cases[] = {
      {"as counted", start(3, 65, 10), 65 + 30 + 1, 3},
      {"records after the count are not counted", start(2, 65, 10), 65 + 50, 2},
      {"a count above what the file holds", start(9, 65, 10), 65 + 35, 3},
      {"no records", start(0, 65, 10), 66, 0},
      {"a file shorter than its header", start(3, 65, 10), 40, 0},
      {"a record length of 0", start(3, 65, 0), 200, 0},
      {"a start too short for the sizes", start(3, 65, 10).substr(0, 11), 200, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dbf::records_counted(c.start, c.file_bytes), c.records) << c.what;
}

TEST(Dbf, TheEngineCountsATablesRecordsFromItsFirstBytesAsItsReadFindsThem) {
  testing::TempDir tmp;
  // The blank filler has no terminator, so parse() would refuse this header; the expected 2 rests
  // on the sizes alone.
  const std::string header = start(2, 65, 10) + std::string(65 - 12, ' ');
  testing::write_file(tmp.path() / "GIFTS.DBF", header + std::string(30, ' ') + "\x1A");
  EXPECT_EQ(Table::records_counted(tmp.dir(), "GIFTS.DBF"), 2u);
  EXPECT_EQ(Table::records_counted(tmp.dir(), "NONE.DBF"), 0u);
  testing::write_file(tmp.path() / "SHORT.DBF", "\x03\x7E");
  EXPECT_EQ(Table::records_counted(tmp.dir(), "SHORT.DBF"), 0u);
}

}  // namespace
}  // namespace prx
