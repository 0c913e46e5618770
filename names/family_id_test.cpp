/*
 * Pins down the six characters FamilyIds::next() builds: three from the date passed in, three from
 * counters kept in the object. Tests therefore start from a fresh generator, and the order and
 * number of calls decide the expected counters. The last test leaves the generator aside and
 * checks the system clock's date.
 */
#include "names/family_id.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "platform/system_clock.h"
#include "testing/fixture.h"

namespace prx {
namespace {

std::string codes(int a, int b, int c, int d, int e, int f) {
  return {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
          static_cast<char>(d), static_cast<char>(e), static_cast<char>(f)};
}

TEST(FamilyIds, FirstIdentifiersCarryDateAndCounters) {
  const Date today{1993, 3, 2};
  FamilyIds ids;
  EXPECT_EQ(ids.next(today), codes(51, 35, 34, 33, 33, 33));
  EXPECT_EQ(ids.next(today), codes(51, 35, 34, 33, 33, 34));
  // Two identifiers are drawn already; these 56 calls bring the count to 58.
  for (int i = 3; i < 59; ++i) ids.next(today);
  EXPECT_EQ(ids.next(today), codes(51, 35, 34, 33, 33, 91));  // the 59th
  EXPECT_EQ(ids.next(today), codes(51, 35, 34, 33, 34, 32));  // the 60th: low counter back at 0
  EXPECT_EQ(ids.next(today), codes(51, 35, 34, 33, 34, 33));
}

// Years before 1992 count as 1992.
TEST(FamilyIds, DateCharacters) {
  struct Case {
    Date date;
    std::string prefix;
  } const cases[] = {
      {{1993, 3, 2}, "3#\""}, {{1999, 1, 1}, "9!!"},  {{2000, 12, 31}, ":,?"},
      {{1992, 6, 15}, "2&/"}, {{1985, 6, 15}, "2&/"}, {{2024, 2, 29}, "R\"="},
  };
  // Only the date prefix is compared: 2024 gives 2024 - 1992 + 50 = 82, 'R'.
  for (const auto& c : cases) {
    FamilyIds ids;
    EXPECT_EQ(ids.next(c.date).substr(0, 3), c.prefix) << c.date.yyyymmdd();
  }
}

TEST(FamilyIds, CountersGoOnAcrossMidnight) {
  FamilyIds ids;
  EXPECT_EQ(ids.next(Date{1993, 3, 2}), codes(51, 35, 34, 33, 33, 33));
  EXPECT_EQ(ids.next(Date{1993, 3, 2}), codes(51, 35, 34, 33, 33, 34));
  EXPECT_EQ(ids.next(Date{1993, 3, 3}), codes(51, 35, 35, 33, 33, 35));  // new day, counters go on
  EXPECT_EQ(ids.next(Date{1994, 1, 1}), codes(52, 33, 33, 33, 33, 36));
}

// The counters start at 1, 1, 1, so high 1 yields 59 + 58 * 60 = 3,539 identifiers and highs 2 to
// 8 yield 3,600 each: 28,739.
TEST(FamilyIds, RunHandsOutAtMost28739DistinctIdentifiers) {
  const Date today{1993, 3, 2};
  FamilyIds ids;
  std::set<std::string> seen;
  std::string last;
  for (int i = 0; i < 28739; ++i) {
    last = ids.next(today);
    ASSERT_EQ(last.size(), 6u);
    seen.insert(last);
  }
  // The set drops duplicates, so a full size proves every identifier differed.
  EXPECT_EQ(seen.size(), 28739u);
  EXPECT_EQ(last, codes(51, 35, 34, 40, 91, 91));  // high 8, middle 59, low 59
  try {
    ids.next(today);
    FAIL() << "the 28,740th identifier was handed out";
  } catch (const Error& e) {
    EXPECT_EQ(e.exit(), Exit::kData);
    EXPECT_EQ(e.line(), "Too Many Records to convert using this method");
    EXPECT_EQ(e.stop(), Stop::kIdentifierLimit);
  }
}

TEST(FamilyIds, SystemDateIsARealDate) {
  Date d = system_date()();
  EXPECT_TRUE(is_real_date(d.year, d.month, d.day));
}

}  // namespace
}  // namespace prx
