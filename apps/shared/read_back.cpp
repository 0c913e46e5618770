#include "apps/shared/read_back.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file_names.h"
#include "base/value.h"
#include "output/lines.h"
#include "run/money_table.h"

namespace prx {

namespace {

// Every line of `lines` is `length` characters and its CR LF.
bool line_ends_as_written(std::string_view lines, size_t length) {
  const size_t line = length + 2;
  if (lines.size() % line != 0) return false;
  for (size_t end = length; end < lines.size(); end += line)
    if (lines[end] != '\r' || lines[end + 1] != '\n') return false;
  return true;
}

// The money of some lines of Gables.SDF: its cents, and the lines whose amount did not fit.
struct Counted {
  int64_t cents = 0;
  uint32_t unwritten = 0;
  bool operator==(const Counted&) const = default;
  // A line's amount (line_cents()).
  void count(int64_t amount) {
    if (amount != kNoAmount)
      cents += amount;
    else
      ++unwritten;
  }
  Counted& operator+=(const Counted& c) {
    cents += c.cents;
    unwritten += c.unwritten;
    return *this;
  }
};

uint32_t account_key(char a, char b) {
  return uint32_t(static_cast<unsigned char>(a)) << 8 | static_cast<unsigned char>(b);
}

using Columns = std::array<char, kGablesAccountColumn>;
static_assert(std::tuple_size_v<decltype(ReportFacts::GiverLines::columns)> ==
              kGablesAccountColumn);

// A key of up to sixteen bytes as two words: sorted and compared at once, not byte by byte.
struct Bytes {
  uint64_t first = 0, second = 0;
  auto operator<=>(const Bytes&) const = default;
  template <size_t N>
  static Bytes of(const std::array<char, N>& key) {
    static_assert(N <= 16);
    std::array<char, 16> bytes{};
    std::memcpy(bytes.data(), key.data(), N);
    Bytes b;
    std::memcpy(&b.first, bytes.data(), 8);
    std::memcpy(&b.second, bytes.data() + 8, 8);
    return b;
  }
};

// The place of `key` in the sorted `keys`; `none` where it is not there.
uint32_t place_of(const std::vector<Bytes>& keys, const Bytes& key, uint32_t none) {
  const auto it = std::lower_bound(keys.begin(), keys.end(), key);
  return it == keys.end() || *it != key ? none : static_cast<uint32_t>(it - keys.begin());
}

// The givers Gables.SDF's lines can be told apart by: what names them in a line (the family and
// envelope columns) and the envelope read of the giver the lines were written for, joined into
// one group where such columns serve several givers (Gablev14's lines of one family, which carry
// no envelope) or a giver's lines carry several. A group that holds lines of no giver is not
// counted: the report has no giver for them. The groups are numbered from 0, below size(); the
// columns and envelopes are looked up in sorted tables.
class GiverGroups {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;  // columns no line was written with

  explicit GiverGroups(const std::vector<ReportFacts::GiverLines>& lines) {
    for (const ReportFacts::GiverLines& l : lines) {
      columns_.push_back(Bytes::of(l.columns));
      envelopes_.push_back(Bytes::of(l.read));
    }
    sorted(columns_);
    sorted(envelopes_);
    // A node for each columns, then one for each envelope.
    const uint32_t first_envelope = static_cast<uint32_t>(columns_.size());
    up_.resize(columns_.size() + envelopes_.size());
    for (uint32_t n = 0; n < up_.size(); ++n) up_[n] = n;
    for (const ReportFacts::GiverLines& l : lines) {
      const uint32_t a = root(place_of(columns_, Bytes::of(l.columns), kNone)),
                     b = root(first_envelope + place_of(envelopes_, Bytes::of(l.read), kNone));
      up_[a] = b;
    }
    for (uint32_t n = 0; n < up_.size(); ++n) up_[n] = root(n);
    no_giver_ = of_envelope(EnvelopeText{});
    if (no_giver_ == kNone) no_giver_ = kNone - 1;
  }
  // The groups and kNone's row after them.
  uint32_t rows() const { return static_cast<uint32_t>(up_.size()) + 1; }
  uint32_t row(uint32_t group) const { return group == kNone ? rows() - 1 : group; }
  uint32_t of_columns(std::string_view line) const {
    Columns key;
    std::memcpy(key.data(), line.data(), key.size());
    const uint32_t n = place_of(columns_, Bytes::of(key), kNone);
    return n == kNone ? kNone : up_[n];
  }
  uint32_t of_envelope(const EnvelopeText& read) const {
    const uint32_t n = place_of(envelopes_, Bytes::of(read), kNone);
    return n == kNone ? kNone : up_[columns_.size() + n];
  }
  bool counted(uint32_t group) const { return group != no_giver_; }

 private:
  static void sorted(std::vector<Bytes>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  }
  uint32_t root(uint32_t n) {
    while (up_[n] != n) n = up_[n] = up_[up_[n]];
    return n;
  }
  std::vector<Bytes> columns_, envelopes_;
  std::vector<uint32_t> up_;  // by node; the root of each once all are joined
  uint32_t no_giver_ = kNone - 1;
};

// Gables.SDF's money per account and year, and per giver and year, counted from its lines as they
// are read back, a tally for each part of the file, and set against the money written when all
// are read: the figures of the report's money and giving, as the disk keeps them. The accounts
// written and their years have rows and columns of flat tables; an account no line was written
// with is counted aside.
class GablesMoney {
 public:
  explicit GablesMoney(const ReportFacts& facts)
      : facts_(facts), years_(YearColumns::of(facts)), account_row_(size_t(1) << 16, kNone) {
    for (const auto& [number, account] : facts.accounts)
      account_row_[account_key(number[0], number[1])] = accounts_++;
    if (!facts.giver_lines.empty()) givers_.emplace(facts.giver_lines);
  }
  GablesMoney(const GablesMoney&) = delete;
  GablesMoney& operator=(const GablesMoney&) = delete;
  void start(size_t parts) {
    parts_.clear();
    parts_.resize(parts);
  }
  void count(size_t part, std::string_view lines) {
    constexpr size_t kLine = kGablesLineLength + 2;
    // Made by the part's own thread, on memory of its own.
    if (!parts_[part]) parts_[part] = std::make_unique<Part>(years_, accounts_);
    Part& p = *parts_[part];
    for (size_t at = 0; at + kLine <= lines.size(); at += kLine) {
      const std::string_view l = lines.substr(at, kGablesLineLength);
      // The lines of a giver and day follow one another: a date's year is read once.
      uint64_t date;
      std::memcpy(&date, l.data() + kGablesDateColumn, sizeof date);
      if (!p.dated || date != p.date) {
        p.date = date;
        p.year = Date::parse(l.substr(kGablesDateColumn, 8)).year;
        p.dated = true;
      }
      const int64_t cents = line_cents(l.substr(kGablesAmountColumn, 12));
      const uint32_t number = account_key(l[kGablesAccountColumn], l[kGablesAccountColumn + 1]);
      if (const uint32_t row = account_row_[number]; row != kNone)
        p.accounts.at(row, p.year).count(cents);
      else
        p.other_accounts[{number, p.year}].count(cents);
      if (!givers_) continue;
      // The giver's columns of one line are those of the line before it nearly always.
      if (!p.group_at || std::memcmp(p.columns.data(), l.data(), p.columns.size()) != 0) {
        std::memcpy(p.columns.data(), l.data(), p.columns.size());
        p.group = givers_->of_columns(l);
        p.group_at = true;
      }
      p.givers.at(p.group, p.year).count(cents);
    }
  }
  bool as_written() const {
    YearTable<Counted> accounts(years_, accounts_), accounts_written(years_, accounts_);
    std::map<std::pair<uint32_t, int>, Counted> other_accounts;
    for (const auto& part : parts_) {
      if (!part) continue;
      accounts += part->accounts;
      for (const auto& [key, counted] : part->other_accounts) other_accounts[key] += counted;
    }
    for (const auto& [number, account] : facts_.accounts)
      for (const auto& [year, money] : account.years)
        accounts_written.at(account_row_[account_key(number[0], number[1])], year) +=
            {money.written, money.unwritten};
    if (!accounts.same_money(accounts_written)) return false;
    for (const auto& [key, counted] : other_accounts)
      if (!(counted == Counted{})) return false;
    if (!givers_) return true;
    YearTable<Counted> givers(years_, givers_->rows()), givers_written(years_, givers_->rows());
    for (const auto& part : parts_)
      if (part)
        part->givers.each([&](uint32_t group, int year, const Counted& counted) {
          if (givers_->counted(group)) givers.at(givers_->row(group), year) += counted;
        });
    for (const auto& [envelope, years] : facts_.giving) {
      const uint32_t group = givers_->of_envelope(envelope);
      if (givers_->counted(group))
        for (const auto& [year, money] : years)
          givers_written.at(givers_->row(group), year) += {money.written, money.unwritten};
    }
    return givers.same_money(givers_written);
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // Each part's on cache lines of its own: every line changes it.
  struct alignas(64) Part {
    Part(const YearColumns& years, uint32_t accounts) : accounts(years, accounts) {}
    YearTable<Counted> accounts;
    std::map<std::pair<uint32_t, int>, Counted> other_accounts;  // by number and year
    RunTally<Counted> givers;                                    // by group
    uint64_t date = 0;                                           // the date columns' bytes
    int year = 0;
    bool dated = false;
    Columns columns{};
    uint32_t group = 0;
    bool group_at = false;
  };
  const ReportFacts& facts_;
  const YearColumns years_;
  std::vector<uint32_t> account_row_;  // by the number's two bytes
  uint32_t accounts_ = 0;
  std::optional<GiverGroups> givers_;
  std::vector<std::unique_ptr<Part>> parts_;
};

// How an import file of `file`'s lines is looked at as it is read back: as many lines as written,
// each of its length and CR LF, and, with `money`, Gables.SDF's money. A file of no line known
// cannot be checked (its look takes every piece).
WrittenFiles::LinesCheck lines_check(const ReportFacts::ImportFile& file,
                                     const ReportFacts* money) {
  WrittenFiles::LinesCheck check;
  if (file.length == 0) return check;
  struct Look {
    size_t length = 0;
    uint64_t lines = 0;
    std::vector<uint64_t> seen;  // the lines of each part
    std::optional<GablesMoney> money;
  };
  auto look = std::make_shared<Look>();
  look->length = file.length;
  look->lines = file.lines;
  if (money) look->money.emplace(*money);
  check.line = file.length + 2;
  check.start = [look](size_t parts) {
    look->seen.assign(parts, 0);
    if (look->money) look->money->start(parts);
  };
  check.piece = [look](size_t part, std::string_view lines) {
    if (!line_ends_as_written(lines, look->length)) return false;
    look->seen[part] += lines.size() / (look->length + 2);
    if (look->money) look->money->count(part, lines);
    return true;
  };
  check.end = [look] {
    uint64_t lines = 0;
    for (const uint64_t n : look->seen) lines += n;
    return lines == look->lines && (!look->money || look->money->as_written());
  };
  return check;
}

// The look at the run's import file `name`: its lines as the facts hold them and, where the money
// was counted as the lines were made (only for the report, "/R"), Gables.SDF's money.
WrittenFiles::LinesCheck check_of(std::string_view name, const ReportFacts& facts) {
  const ReportFacts::ImportFile* file = nullptr;
  for (const ReportFacts::ImportFile& f : facts.import_files)
    if (f.file == name) file = &f;
  if (file == nullptr) return {};  // no line known: it cannot be checked
  const bool money =
      facts.on && same_dos_name(name, kGablesSdf) && file->length == kGablesLineLength;
  return lines_check(*file, money ? &facts : nullptr);
}

}  // namespace

bool lines_as_written(std::string_view bytes, const ReportFacts::ImportFile& file) {
  if (file.length == 0) return false;
  WrittenFiles::LinesCheck check = lines_check(file, nullptr);
  check.start(1);
  return check.piece(0, bytes) && check.end();
}

bool money_as_written(std::string_view bytes, const ReportFacts& facts) {
  GablesMoney money(facts);
  money.start(1);
  money.count(0, bytes);
  return money.as_written();
}

void read_back(Run& r) {
  if (r.written.writes_nothing()) return;
  const ReportFacts& facts = r.facts;
  const std::optional<std::string> wrong =
      r.written.read_back([&](std::string_view name) { return check_of(name, facts); });
  if (wrong)
    throw Error::fatal(Code::kNotKept, *wrong,
                       "does not read back from the disk as it was written");
  r.facts.read_back = true;
}

}  // namespace prx
