// Money of many rows (accounts, givers) and a few years, as Gables.SDF's lines are counted by its
// writer and again as they are read back: flat tables a line's money is found in at once, rather
// than looked up by its account's or envelope's text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace prx {

class ReportFacts;

// The amount in a Gables.SDF line's twelve amount columns, in cents, as parse_cents() reads it, or
// kNoAmount where it reads none: the written form ("      -12.34") read off its columns, anything
// else (asterisks, a byte the disk changed) by parse_cents(). A plain number rather than an
// optional one: it is asked for with every line, and an optional returned costs a stall.
inline constexpr int64_t kNoAmount = INT64_MIN;  // beyond any amount of twelve characters
int64_t line_cents(std::string_view amount_columns);
// The amount in twelve amount columns in the written form alone, blanks before it, in cents;
// kNoAmount for anything else. The contribution table's amounts are stored in that form too.
int64_t written_cents(std::string_view amount_columns);

// The years that have a column of their own: those of the contributions (a church's records span
// a few), at most kMost, the years of the most contributions where there are more.
class YearColumns {
 public:
  static constexpr size_t kMost = 32;
  static constexpr uint32_t kNone = UINT32_MAX;
  YearColumns() = default;
  // By the contributions of each year.
  explicit YearColumns(const std::map<int, uint64_t>& contributions);
  // The years of the money per account and year the facts hold, as read and as written.
  static YearColumns of(const ReportFacts& facts);

  size_t size() const { return years_.size(); }
  int year(uint32_t column) const { return years_[column]; }
  uint32_t column(int year) const {
    const auto it = std::find(years_.begin(), years_.end(), year);
    return it == years_.end() ? kNone : static_cast<uint32_t>(it - years_.begin());
  }

 private:
  std::vector<int> years_;  // ascending
};

// Money by row and year: a row's years side by side in one flat table, those without a column
// kept aside by row and year. A Cell is added with +=; Cell{} is no money at all.
template <class Cell>
class YearTable {
 public:
  YearTable(const YearColumns& years, size_t rows)
      : years_(&years), columns_(years.size()), rows_(rows), cells_(rows * years.size()) {}
  size_t rows() const { return rows_; }
  void add_row() {
    ++rows_;
    cells_.resize(rows_ * columns_);
  }
  // The lines of one row mostly share their year with the line before: its column is kept.
  Cell& at(uint32_t row, int year) {
    if (year != last_year_) last_year_ = year, last_column_ = years_->column(year);
    if (last_column_ != YearColumns::kNone) return cells_[row * columns_ + last_column_];
    return others_[{row, year}];
  }
  YearTable& operator+=(const YearTable& t) {
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i] += t.cells_[i];
    for (const auto& [key, cell] : t.others_) others_[key] += cell;
    return *this;
  }
  // f(row, year, cell) for every cell, Cell{} included, row by row: a row's columns, then its
  // years without one.
  template <class F>
  void each(F f) const {
    auto other = others_.begin();
    for (uint32_t row = 0; row < rows_; ++row) {
      for (uint32_t c = 0; c < columns_; ++c) f(row, years_->year(c), cells_[row * columns_ + c]);
      for (; other != others_.end() && other->first.first == row; ++other)
        f(row, other->first.second, other->second);
    }
  }
  // The same money in every row and year, a year one of them does not have being no money.
  bool same_money(const YearTable& t) const {
    if (cells_ != t.cells_) return false;
    auto nothing = [](const YearTable& a, const YearTable& b) {
      for (const auto& [key, cell] : a.others_)
        if (!(cell == Cell{}) && !b.others_.contains(key)) return false;
      return true;
    };
    for (const auto& [key, cell] : others_)
      if (const auto it = t.others_.find(key); it != t.others_.end() && !(it->second == cell))
        return false;
    return nothing(*this, t) && nothing(t, *this);
  }

 private:
  const YearColumns* years_;
  size_t columns_, rows_;
  std::vector<Cell> cells_;
  std::map<std::pair<uint32_t, int>, Cell> others_;
  int last_year_ = -1;  // no year: a date's year is 0 to 9999
  uint32_t last_column_ = YearColumns::kNone;
};

// Money of lines that come in runs of one row and year, as a giver's lines do in Gables.SDF's
// order (family, envelope, date): a run is counted where it goes on and noted where it ends.
// Where lines of several rows alternate, the runs of one row and year are joined whenever the
// notes double, so they never hold more than twice the rows and years met.
template <class Cell>
class RunTally {
 public:
  Cell& at(uint32_t row, int year) {
    if (runs_.empty() || runs_.back().row != row || runs_.back().year != year) {
      if (runs_.size() == room_) join();
      runs_.push_back({row, year, Cell{}});
    }
    return runs_.back().cell;
  }
  // f(row, year, cell) for every run.
  template <class F>
  void each(F f) const {
    for (const Run& r : runs_) f(r.row, r.year, r.cell);
  }

 private:
  struct Run {
    uint32_t row;
    int year;
    Cell cell;
  };
  void join() {
    auto key = [](const Run& r) { return std::pair(r.row, r.year); };
    std::sort(runs_.begin(), runs_.end(),
              [&](const Run& a, const Run& b) { return key(a) < key(b); });
    size_t kept = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
      if (kept > 0 && key(runs_[kept - 1]) == key(runs_[i]))
        runs_[kept - 1].cell += runs_[i].cell;
      else
        runs_[kept++] = runs_[i];
    }
    runs_.resize(kept);
    room_ = std::max(kLeast, 2 * kept);
  }
  static constexpr size_t kLeast = 4096;
  std::vector<Run> runs_;
  size_t room_ = kLeast;
};

}  // namespace prx
