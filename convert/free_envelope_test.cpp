/*
 * Checks that next_free_envelope returns the lowest free number above the last one used and throws
 * once none is left. Each test has the fixture write a full usage table, then calls the search
 * with its own last-used variable. The search updates that variable in place, so consecutive calls
 * continue from one another.
 */
#include "convert/free_envelope.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "base/error.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/fixture.h"

namespace prx {
namespace {

// A dupenv table of its 9999 records with the given counters set: envelope number -> {persons,
// contribution runs}.
class Dupenv : public ::testing::Test {
 protected:
  std::unique_ptr<Table> make(const std::map<uint32_t, std::pair<int, int>>& used) {
    Table::create(dir_.dir(), "DupEnv.DBF", kDupenvLayout, testing::kTestDay);
    auto t = Table::open(dir_.dir(), "DupEnv.DBF", kDupenvLayout);
    Field persons = t->field("comb_m");
    Field contributions = t->field("accounts");
    // The search takes record n for envelope number n and ends at the record count, so all records
    // are appended in order, used or not.
    for (uint32_t n = 1; n <= 9999; ++n) {
      t->append_blank();
      if (auto it = used.find(n); it != used.end()) {
        t->set_number(persons, it->second.first);
        t->set_number(contributions, it->second.second);
      }
    }
    return t;
  }

  testing::TempDir dir_;
};

TEST_F(Dupenv, HandsOutFreeNumbersAboveTheLastUsedInOrder) {
  auto t = make({{1, {1, 0}}, {2, {0, 1}}, {3, {2, 2}}, {5, {1, 1}}, {17, {0, 0}}});
  int32_t last = 0;
  EXPECT_EQ(next_free_envelope(*t, last), "   4");
  EXPECT_EQ(last, 4);
  EXPECT_EQ(next_free_envelope(*t, last), "   6");
  EXPECT_EQ(last, 6);
  // 7 to 16 are free too, but the search starts at 17, whose counters hold written zeros instead
  // of blanks.
  last = 16;
  EXPECT_EQ(next_free_envelope(*t, last), "  17");
  EXPECT_EQ(last, 17);
}

TEST_F(Dupenv, SkipsNumbersInUseAboveTheTypedNumber) {
  auto t = make({{300, {1, 0}}, {501, {1, 0}}, {502, {0, 3}}});
  int32_t last = 500;
  EXPECT_EQ(next_free_envelope(*t, last), " 503");
  // The search marks nothing in the table; 504 follows only because last now holds 503.
  EXPECT_EQ(next_free_envelope(*t, last), " 504");
  EXPECT_EQ(last, 504);
}

TEST_F(Dupenv, LastNumberIsHandedOutOnce) {
  auto t = make({{9999, {0, 0}}});
  int32_t last = 9998;
  EXPECT_EQ(next_free_envelope(*t, last), "9999");
  EXPECT_EQ(last, 9999);
  EXPECT_THROW(next_free_envelope(*t, last), Error);
  EXPECT_EQ(last, 9999);
}

// No number is left: the run stops on the data with a message, instead of handing out "****"
// and failing on the next call; the last-used number stays as it was.
TEST_F(Dupenv, StopsWhenNoNumberIsLeft) {
  auto t = make({{9997, {1, 0}}, {9998, {0, 1}}, {9999, {5, 5}}});
  // 9996 fails after reading three used records; the other values are refused before any record is
  // read.
  struct Case {
    int32_t last;
    std::string line;
  } const cases[] = {
      {9996, "No free envelope number is left above 9996: envelope numbers end at 9999."},
      {9999, "No free envelope number is left above 9999: envelope numbers end at 9999."},
      {10000, "No free envelope number is left above 10000: envelope numbers end at 9999."},
      {-1, "The last envelope number used, -1, is below 0: envelope numbers run from 1 to 9999."},
  };
  for (const auto& c : cases) {
    int32_t last = c.last;
    try {
      std::string number = next_free_envelope(*t, last);
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "handed out \"" << number << "\" above " << c.last;
    } catch (const Error& e) {
      EXPECT_EQ(e.exit(), Exit::kData);
      EXPECT_EQ(e.line(), c.line);
    }
    EXPECT_EQ(last, c.last);
  }
}

}  // namespace
}  // namespace prx
