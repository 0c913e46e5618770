#include "run/money_table.h"

#include <bit>
#include <cstring>

#include "run/report_facts.h"

namespace prx {

namespace {

int64_t parsed_cents(std::string_view text) {
  const std::optional<int64_t> cents = parse_cents(text);
  return cents ? *cents : kNoAmount;
}

}  // namespace

int64_t written_cents(std::string_view amount_columns) {
  const std::string_view a = amount_columns;
  auto digit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
  if (a.size() != 12 || a[9] != '.' || !digit(a[8]) || !digit(a[10]) || !digit(a[11]))
    return kNoAmount;
  // Blanks, a minus, at least one digit, the point and two digits, right-aligned: each of the
  // nine columns before the point a blank, a minus or a digit, a minus and every digit but the
  // last followed by a digit. Columns 1 to 8 are looked at as one word, all at once, column 1 in
  // its lowest byte (the platforms are little-endian), and column 0 on its own: no branch that
  // the amounts' lengths would send either way, no digit waiting for the one before it.
  static_assert(std::endian::native == std::endian::little);
  uint64_t word;
  std::memcpy(&word, a.data() + 1, sizeof word);
  constexpr uint64_t kOnes = 0x0101010101010101, kHigh = kOnes * 0x80;
  // The high bit of each byte of `x` below `n` (at most 0x80): no byte borrows from the next.
  auto below = [](uint64_t x, uint64_t n) { return ~((x | kHigh) - kOnes * n) & ~x & kHigh; };
  const uint64_t values = word ^ (kOnes * '0');  // a digit's byte holds its value
  const uint64_t digits = below(values, 10), minus = below(word ^ (kOnes * '-'), 1),
                 blanks = below(word ^ (kOnes * ' '), 1);
  const char first = a[0];
  const bool first_digit = digit(first), first_minus = first == '-';
  const bool form = (digits | minus | blanks) == kHigh && ((digits | minus) << 8 & ~digits) == 0 &&
                    (first_digit || first_minus || first == ' ') &&
                    (!(first_digit || first_minus) || (digits & 0x80) != 0);
  if (!form) return kNoAmount;
  // The eight columns' digits (a blank or minus counting 0) as one number: pairs, then fours,
  // then all eight, each step one multiplication.
  uint64_t v = values & (digits >> 7) * 0xFF;
  v = v * 10 + (v >> 8);
  v = ((v & 0x000000FF000000FF) * (100 + (uint64_t(1000000) << 32)) +
       ((v >> 16) & 0x000000FF000000FF) * (1 + (uint64_t(10000) << 32))) >>
      32;
  const int64_t whole = (first_digit ? (first - '0') * int64_t(100000000) : 0) + int64_t(v);
  const int64_t cents = whole * 100 + (a[10] - '0') * 10 + (a[11] - '0');
  return minus != 0 || first_minus ? -cents : cents;
}

int64_t line_cents(std::string_view amount_columns) {
  const int64_t cents = written_cents(amount_columns);
  return cents != kNoAmount ? cents : parsed_cents(amount_columns);
}

YearColumns::YearColumns(const std::map<int, uint64_t>& contributions) {
  std::vector<std::pair<int, uint64_t>> years(contributions.begin(), contributions.end());
  if (years.size() > kMost) {
    std::stable_sort(years.begin(), years.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    years.resize(kMost);
  }
  for (const auto& [year, n] : years) years_.push_back(year);
  std::sort(years_.begin(), years_.end());
}

YearColumns YearColumns::of(const ReportFacts& facts) {
  std::map<int, uint64_t> contributions;
  for (const auto& [number, account] : facts.accounts)
    for (const auto& [year, money] : account.years)
      contributions[year] += uint64_t(money.contributions_read) + money.contributions_written;
  return YearColumns(contributions);
}

}  // namespace prx
