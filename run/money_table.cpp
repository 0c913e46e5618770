#include "run/money_table.h"

#include "run/report_facts.h"

namespace prx {

namespace {

int64_t parsed_cents(std::string_view text) {
  const std::optional<int64_t> cents = parse_cents(text);
  return cents ? *cents : kNoAmount;
}

}  // namespace

int64_t line_cents(std::string_view amount_columns) {
  const std::string_view a = amount_columns;
  auto digit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
  // Blanks, a minus, at least one digit, the point and two digits, right-aligned: the columns
  // before the point go from blank to minus to digit, a minus and every digit but the last
  // followed by a digit. Looked at column by column, without a branch that the amounts' lengths
  // would send either way.
  if (a.size() != 12 || a[9] != '.' || !digit(a[8]) || !digit(a[10]) || !digit(a[11]))
    return parsed_cents(a);
  bool form = true, minus = false;
  int64_t cents = 0;
  for (size_t i = 0; i < 9; ++i) {
    const char c = a[i];
    const bool is_digit = digit(c), is_minus = c == '-';
    form &= is_digit || is_minus || c == ' ';
    if (i < 8) form &= !(is_digit || is_minus) || digit(a[i + 1]);
    minus |= is_minus;
    cents = is_digit ? cents * 10 + (c - '0') : cents;
  }
  if (!form) return parsed_cents(a);
  cents = cents * 100 + (a[10] - '0') * 10 + (a[11] - '0');
  return minus ? -cents : cents;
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
