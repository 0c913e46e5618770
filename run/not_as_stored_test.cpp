#include "run/not_as_stored.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/report_facts.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/bytes.h"
#include "testing/fixture.h"

namespace prx {
namespace {

using namespace std::string_literals;

TEST(NotAsStored, YesNoFieldsReadAsStoredOrNot) {
  const struct {
    char stored;
    bool as_stored;
  } cases[] = {{'T', true},  {'t', true},  {'F', true},  {'f', true},  {'?', true},
               {' ', true},  {'\0', true}, {'Y', false}, {'y', false}, {'N', false},
               {'n', false}, {'1', false}, {'0', false}, {'X', false}, {'\x81', false}};
  for (const auto& c : cases) EXPECT_EQ(logical_as_stored(c.stored), c.as_stored) << int(c.stored);
}

TEST(NotAsStored, ACutLosesOnlyWhatIsMoreThanBlanks) {
  const struct {
    std::string stored;
    size_t width;
    std::string lost;
  } cases[] = {
      {"", 25, ""},
      {"John Smith", 25, ""},
      {std::string(25, 'x'), 25, ""},
      {std::string(25, 'x') + "        ", 25, ""},          // trailing blanks of a wider field
      {std::string(25, 'x') + "\0\0\0"s, 25, ""},           // or NULs
      {std::string(25, 'x') + "yz      ", 25, "yz      "},  // letters past the column
      {std::string(25, 'x') + "  z", 25, "  z"},
      {"12345-67890", 10, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_off(c.stored, c.width), c.lost) << c.stored;
}

// Every kind's line fits the 80 columns of the screen, one or many, for either program, with
// the report or without.
TEST(NotAsStored, EveryKindHasALineThatFitsTheScreen) {
  ASSERT_EQ(not_as_stored_kinds().size(), kNotAsStoredCount);
  for (size_t i = 0; i < kNotAsStoredCount; ++i) {
    const NotAsStoredKind& k = not_as_stored_kinds()[i];
    EXPECT_EQ(static_cast<size_t>(k.kind), i) << "the catalogue is in the order of its kinds";
    for (const uint32_t n : {1u, 2u, 9999u})
      for (const std::string_view report : {"", "Report.htm", "Report-check.htm"})
        for (const std::string_view program : {"PRX2SDF", "GABLEV14"}) {
          const std::string line = not_as_stored_line(k.kind, n, report, program);
          EXPECT_TRUE(line.starts_with(kNotAsStoredLead)) << line;
          EXPECT_LE(line.size(), 80u) << line;
        }
  }
  EXPECT_EQ(not_as_stored_line(NotAsStored::kNotADate, 1, "", "PRX2SDF"),
            "Not as stored: 1 date that is no date, left empty; PRX2SDF /R lists them.");
  EXPECT_EQ(not_as_stored_line(NotAsStored::kCut, 1234, "Report.htm", "GABLEV14"),
            "Not as stored: 1,234 values cut to their columns; see Report.htm.");
}

TEST(NotAsStored, CountedAlwaysListedOnlyForTheReport) {
  NotCarried named;
  named.add(NotAsStored::kCut, "LABELS.DBF", 3, "line1", "x", "y");
  EXPECT_EQ(named.of(NotAsStored::kCut).count, 1u);
  EXPECT_TRUE(named.of(NotAsStored::kCut).entries.empty());
  named.list = true;
  named.add(NotAsStored::kCut, "LABELS.DBF", 4, "line2", "Main Street   ", "Main  ");
  named.add(NotAsStored::kNotADate, "MEMBERS.DBF", 1, "birthday", "19871341", "");
  EXPECT_EQ(named.total(), 3u);
  ASSERT_EQ(named.of(NotAsStored::kCut).entries.size(), 1u);
  const NamedValue& v = named.of(NotAsStored::kCut).entries.front();
  EXPECT_EQ(v.file, "LABELS.DBF");
  EXPECT_EQ(v.recno, 4u);
  EXPECT_EQ(v.field, "line2");
  EXPECT_EQ(v.stored, "Main Street");  // without its trailing blanks
  EXPECT_EQ(v.written, "Main");
}

// The run's copy of a table loses records as they are taken out; the file's numbers stay the ones
// the old product shows.
TEST(NotAsStored, RecordsOfATablesCopyAreNamedByTheirNumbersInTheFile) {
  TableFate fate;
  EXPECT_EQ(fate.stored_recno(5), 5u);
  fate.take_out({2, 3, 7});  // the file's 1 4 5 6 8 9 10 ... remain
  const std::vector<uint32_t> first = {1, 4, 5, 6, 8, 9, 10};
  for (uint32_t live = 1; live <= first.size(); ++live)
    EXPECT_EQ(fate.stored_recno(live), first[live - 1]) << live;
  fate.take_out({5, 1});  // of the copy: the file's 8 and 1
  EXPECT_EQ(fate.taken_out, (std::vector<uint32_t>{1, 2, 3, 7, 8}));
  const std::vector<uint32_t> second = {4, 5, 6, 9, 10, 11};
  for (uint32_t live = 1; live <= second.size(); ++live)
    EXPECT_EQ(fate.stored_recno(live), second[live - 1]) << live;
}

// A table of thousands of members is looked at in parts at once: what it does not carry as stored
// is named in record order all the same, and a record marked deleted is not looked at.
TEST(NotAsStored, ValuesOfManyRecordsAreNamedInRecordOrder) {
  testing::TempDir tmp;
  const Dir dir = tmp.dir();
  std::vector<testing::Row> rows(20000);
  rows[12344] = {{"*", ""}};  // record 12345
  testing::make_table(dir, "MEMBERS.DBF", kMembersLayout, rows);
  const struct {
    uint32_t recno;
    std::string field, stored;
  } patched[] = {
      {20000, "ANNIVERSAR", "20011301"},
      {3, "SINGLE", "Y"},
      {9000, "BIRTHDAY", "1999XX01"},
      {3, "BIRTHDAY", "19871341"},
      {12345, "BAPTISM", "19870230"},
      {9000, "BAPTISM", "19870230"},
      {19999, "SHUTIN", "1"},
  };
  for (const auto& p : patched)
    testing::patch_field(dir.root() / "MEMBERS.DBF", p.recno, p.field, p.stored);
  const std::unique_ptr<Table> t = Table::open(dir, "MEMBERS.DBF", kMembersLayout);
  NotCarried named;
  named.list = true;
  look_at_values(*t, "MEMBERS.DBF", named);
  const auto listed = [&](NotAsStored k) {
    std::vector<std::string> out;
    for (const NamedValue& v : named.of(k).entries)
      out.push_back(std::to_string(v.recno) + " " + std::string(v.field) + " " + v.stored);
    return out;
  };
  EXPECT_EQ(listed(NotAsStored::kNotADate),
            (std::vector<std::string>{"3 birthday 19871341", "9000 baptism 19870230",
                                      "9000 birthday 1999XX01", "20000 anniversar 20011301"}));
  EXPECT_EQ(listed(NotAsStored::kNotALogical),
            (std::vector<std::string>{"3 single Y", "19999 shutin 1"}));
}

}  // namespace
}  // namespace prx
