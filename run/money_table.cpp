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
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Blanks, a minus, at least one digit, the point and two digits, right-aligned.
  if (a.size() != 12 || a[9] != '.' || !digit(a[10]) || !digit(a[11])) return parsed_cents(a);
  size_t i = 0;
  while (i < 9 && a[i] == ' ') ++i;
  const bool minus = i < 9 && a[i] == '-';
  if (minus) ++i;
  if (i == 9) return parsed_cents(a);
  int64_t cents = 0;
  for (; i < 9; ++i) {
    if (!digit(a[i])) return parsed_cents(a);
    cents = cents * 10 + (a[i] - '0');
  }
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
