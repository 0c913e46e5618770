#include "run/money_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/value.h"
#include "run/report_facts.h"

namespace prx {
namespace {

// The columns' reading is parse_cents()' for every text, the written form and the rest; the
// written form alone is parse_cents()' reading of it, and the amount its number is.
TEST(MoneyTable, LineCentsReadAsParseCentsReads) {
  const auto written_as_read = [](const std::string& text) {
    const int64_t written = written_cents(text);
    return written == kNoAmount ||
           (written == parse_cents(text) && written == cents_of(read_number(text).value));
  };
  const char* texts[] = {"       30.00", "      -12.34",  "        0.00",    "       -0.00",
                         "999999999.99", "-99999999.99",  "************",    "       -.50 ",
                         "         .50", "        1.5 ",  "  1 2345.00 ",    "   - 12.00  ",
                         "    12.345  ", "    1,234.56",  "       12.5-",    "  +12.00    ",
                         "            ", "\t      12.00", "      12.34 ",    "-       1.00",
                         "     --12.00", "     1-12.00",  "   \xb9   12.00", "\xb9      12.00"};
  for (const std::string text : texts) {
    const std::optional<int64_t> parsed = parse_cents(text);
    EXPECT_EQ(line_cents(text), parsed ? *parsed : kNoAmount) << '"' << text << '"';
    EXPECT_TRUE(written_as_read(text)) << '"' << text << '"';
  }
  // And for texts of those characters in any order, drawn at random (the same every time), and
  // of bytes that are a digit, a minus or a blank but for their high bit.
  std::mt19937 draw(34);
  const std::string chars = "     ---0123456789..*\t\xb9\xad\xa0";
  for (int n = 0; n < 200000; ++n) {
    std::string text = n % 2 ? "     1234.56" : "   -12345.00";
    for (int k = int(draw() % 4); k >= 0; --k) text[draw() % 12] = chars[draw() % chars.size()];
    const std::optional<int64_t> parsed = parse_cents(text);
    ASSERT_EQ(line_cents(text), parsed ? *parsed : kNoAmount) << '"' << text << '"';
    ASSERT_TRUE(written_as_read(text)) << '"' << text << '"';
  }
  EXPECT_EQ(line_cents("      -12.34"), -1234);
  EXPECT_EQ(line_cents("************"), kNoAmount);
  // Blanks before the amount only, but zeros before its digits read as they are stored.
  for (const auto& [text, cents] :
       std::vector<std::pair<std::string, int64_t>>{{"      -12.34", -1234},
                                                    {"   000012.34", 1234},
                                                    {"       -0.00", 0},
                                                    {"\t      12.00", kNoAmount},
                                                    {"      12.34 ", kNoAmount},
                                                    {"************", kNoAmount}})
    EXPECT_EQ(written_cents(text), cents) << '"' << text << '"';
}

struct Cents {
  int64_t cents = 0;
  uint32_t lines = 0;
  bool operator==(const Cents&) const = default;
  Cents& operator+=(const Cents& c) {
    cents += c.cents, lines += c.lines;
    return *this;
  }
};

using Sums = std::map<std::pair<uint32_t, int>, Cents>;

template <class Tally>
Sums sums_of(const Tally& t) {
  Sums s;
  t.each([&](uint32_t row, int year, const Cents& c) {
    if (!(c == Cents{})) s[{row, year}] += c;
  });
  return s;
}

// More years than columns: the years of the most contributions have one, the others are kept
// aside, and every cell comes out, by row, whichever way it was kept.
TEST(MoneyTable, YearsWithoutAColumnAreKeptAside) {
  std::map<int, uint64_t> contributions;
  for (int year = 1950; year < 1950 + int(YearColumns::kMost) + 8; ++year)
    contributions[year] = year < 1958 ? 1 : 100;
  contributions[0] = 5;  // no date
  const YearColumns years(contributions);
  ASSERT_EQ(years.size(), YearColumns::kMost);
  EXPECT_EQ(years.year(0), 1958);
  EXPECT_EQ(years.column(1957), YearColumns::kNone);
  EXPECT_EQ(years.column(0), YearColumns::kNone);
  EXPECT_NE(years.column(1958), YearColumns::kNone);

  YearTable<Cents> a(years, 2), b(years, 2);
  const std::tuple<uint32_t, int, int64_t> lines[] = {{0, 1958, 100}, {0, 1950, 7}, {1, 1950, 3},
                                                      {1, 0, 1},      {0, 1958, 5}, {1, 2999, -4}};
  Sums expected;
  for (const auto& [row, year, cents] : lines) {
    a.at(row, year) += {cents, 1};
    expected[{row, year}] += {cents, 1};
  }
  EXPECT_EQ(sums_of(a), expected);
  std::vector<uint32_t> rows;
  a.each([&](uint32_t row, int, const Cents&) { rows.push_back(row); });
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));

  // The same money, kept in another order and with empty cells aside, is the same.
  for (const auto& [row, year, cents] : lines) b.at(row, year) += {cents, 1};
  b.at(0, 1900) += {};
  EXPECT_TRUE(a.same_money(b) && b.same_money(a));
  b.at(1, 1951) += {1, 1};
  EXPECT_FALSE(a.same_money(b) || b.same_money(a));
  YearTable<Cents> sum(years, 2);
  sum += a;
  sum += a;
  a += a;
  EXPECT_TRUE(sum.same_money(a));
}

// Lines of several rows that alternate make as many runs as lines: joined as they grow, to the
// same sums.
TEST(MoneyTable, AlternatingRunsAreJoined) {
  RunTally<Cents> runs;
  Sums expected;
  for (uint32_t line = 0; line < 20000; ++line) {
    const uint32_t row = line % 7;
    const int year = 1990 + int(line % 3);
    runs.at(row, year) += {int64_t(line), 1};
    expected[{row, year}] += {int64_t(line), 1};
  }
  EXPECT_EQ(sums_of(runs), expected);
  size_t notes = 0;
  runs.each([&](uint32_t, int, const Cents&) { ++notes; });
  EXPECT_LE(notes, 4096u);
}

}  // namespace
}  // namespace prx
