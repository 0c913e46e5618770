#include "apps/shared/read_back.h"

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
  // A line's amount; none where it did not fit.
  void count(std::optional<int64_t> amount) {
    if (amount)
      cents += *amount;
    else
      ++unwritten;
  }
  Counted& operator+=(const Counted& c) {
    cents += c.cents;
    unwritten += c.unwritten;
    return *this;
  }
};

// Money tallied by a key of 64 bits, in a table of open addressing: a line's entry is found in a
// step or two where the accounts of a giver's lines change from one line to the next, and at
// once where the line before had the same key.
class Tally {
 public:
  Counted& of(uint64_t key) {
    if (last_ != 0 && entries_[last_ - 1].first == key) return entries_[last_ - 1].second;
    for (size_t i = hash(key) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == 0) {
        entries_.emplace_back(key, Counted{});
        slots_[i] = static_cast<uint32_t>(entries_.size());
        last_ = static_cast<uint32_t>(entries_.size());
        if (entries_.size() * 2 > slots_.size()) grow();
        return entries_.back().second;
      }
      auto& e = entries_[slots_[i] - 1];
      if (e.first == key) {
        last_ = slots_[i];
        return e.second;
      }
    }
  }
  const std::vector<std::pair<uint64_t, Counted>>& entries() const { return entries_; }

 private:
  static size_t hash(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 40);
  }
  void grow() {
    std::vector<uint32_t> grown(slots_.size() * 2, 0);
    for (uint32_t e = 0; e < entries_.size(); ++e) {
      size_t j = hash(entries_[e].first) & (grown.size() - 1);
      while (grown[j] != 0) j = (j + 1) & (grown.size() - 1);
      grown[j] = e + 1;
    }
    slots_.swap(grown);
  }
  std::vector<std::pair<uint64_t, Counted>> entries_;
  std::vector<uint32_t> slots_ = std::vector<uint32_t>(64, 0);  // entry + 1
  uint32_t last_ = 0;  // the entry (+ 1) found last: the lines of one key follow one another
};

// The keys of the tallies: an account's number or a giver's group, and the year.
uint64_t key_of(uint32_t who, int year) { return uint64_t(who) << 32 | uint32_t(year); }
uint32_t account_key(char a, char b) {
  return uint32_t(static_cast<unsigned char>(a)) << 8 | static_cast<unsigned char>(b);
}

bool same_money(std::map<uint64_t, Counted> a, std::map<uint64_t, Counted> b) {
  std::erase_if(a, [](const auto& e) { return e.second == Counted{}; });
  std::erase_if(b, [](const auto& e) { return e.second == Counted{}; });
  return a == b;
}

using Columns = std::array<char, kGablesAccountColumn>;
static_assert(std::tuple_size_v<decltype(ReportFacts::GiverLines::columns)> ==
              kGablesAccountColumn);

// The givers Gables.SDF's lines can be told apart by: what names them in a line (the family and
// envelope columns) and the envelope read of the giver the lines were written for, joined into
// one group where such columns serve several givers (Gablev14's lines of one family, which carry
// no envelope) or a giver's lines carry several. A group that holds lines of no giver is not
// counted: the report has no giver for them.
class GiverGroups {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;  // columns no line was written with

  explicit GiverGroups(const std::vector<ReportFacts::GiverLines>& lines) {
    std::map<Columns, uint32_t> columns;
    std::map<EnvelopeText, uint32_t> envelopes;
    auto node = [&](auto& nodes, const auto& key) {
      const auto [it, added] = nodes.emplace(key, static_cast<uint32_t>(up_.size()));
      if (added) up_.push_back(it->second);
      return it->second;
    };
    for (const ReportFacts::GiverLines& l : lines) {
      const uint32_t a = root(node(columns, l.columns)), b = root(node(envelopes, l.read));
      up_[a] = b;
    }
    for (const auto& [key, n] : columns) of_columns_.emplace(key, root(n));
    for (const auto& [key, n] : envelopes) of_envelope_.emplace(key, root(n));
    if (const auto it = of_envelope_.find(EnvelopeText{}); it != of_envelope_.end())
      no_giver_ = it->second;
  }
  uint32_t of_columns(std::string_view line) const {
    Columns key;
    std::memcpy(key.data(), line.data(), key.size());
    const auto it = of_columns_.find(key);
    return it == of_columns_.end() ? kNone : it->second;
  }
  uint32_t of_envelope(const EnvelopeText& read) const {
    const auto it = of_envelope_.find(read);
    return it == of_envelope_.end() ? kNone : it->second;
  }
  bool counted(uint32_t group) const { return group != no_giver_; }

 private:
  uint32_t root(uint32_t n) {
    while (up_[n] != n) n = up_[n] = up_[up_[n]];
    return n;
  }
  std::vector<uint32_t> up_;
  std::map<Columns, uint32_t> of_columns_;
  std::map<EnvelopeText, uint32_t> of_envelope_;
  uint32_t no_giver_ = kNone - 1;
};

// Gables.SDF's money per account and year, and per giver and year, counted from its lines as they
// are read back, a tally for each part of the file, and set against the money written when all
// are read: the figures of the report's money and giving, as the disk keeps them.
class GablesMoney {
 public:
  explicit GablesMoney(const ReportFacts& facts) : facts_(facts) {
    if (!facts.giver_lines.empty()) givers_.emplace(facts.giver_lines);
  }
  void start(size_t parts) { parts_.assign(parts, {}); }
  void count(size_t part, std::string_view lines) {
    constexpr size_t kLine = kGablesLineLength + 2;
    Part& p = parts_[part];
    for (size_t at = 0; at + kLine <= lines.size(); at += kLine) {
      const std::string_view l = lines.substr(at, kGablesLineLength);
      const int year = Date::parse(l.substr(kGablesDateColumn, 8)).year;
      const std::optional<int64_t> cents = parse_cents(l.substr(kGablesAmountColumn, 12));
      p.accounts.of(key_of(account_key(l[kGablesAccountColumn], l[kGablesAccountColumn + 1]), year))
          .count(cents);
      if (!givers_) continue;
      // The giver's columns of one line are those of the line before it nearly always.
      if (!p.group_at || std::memcmp(p.columns.data(), l.data(), p.columns.size()) != 0) {
        std::memcpy(p.columns.data(), l.data(), p.columns.size());
        p.group = givers_->of_columns(l);
        p.group_at = true;
      }
      p.givers.of(key_of(p.group, year)).count(cents);
    }
  }
  bool as_written() const {
    std::map<uint64_t, Counted> accounts, accounts_written, givers, givers_written;
    for (const Part& part : parts_) {
      for (const auto& [key, counted] : part.accounts.entries()) accounts[key] += counted;
      for (const auto& [key, counted] : part.givers.entries())
        if (givers_->counted(static_cast<uint32_t>(key >> 32))) givers[key] += counted;
    }
    for (const auto& [number, account] : facts_.accounts)
      for (const auto& [year, money] : account.years)
        accounts_written[key_of(account_key(number[0], number[1]), year)] +=
            {money.written, money.unwritten};
    if (givers_)
      for (const auto& [envelope, years] : facts_.giving) {
        const uint32_t group = givers_->of_envelope(envelope);
        if (givers_->counted(group))
          for (const auto& [year, money] : years)
            givers_written[key_of(group, year)] += {money.written, money.unwritten};
      }
    return same_money(accounts, accounts_written) && same_money(givers, givers_written);
  }

 private:
  struct Part {
    Tally accounts, givers;
    Columns columns{};
    uint32_t group = 0;
    bool group_at = false;
  };
  const ReportFacts& facts_;
  std::optional<GiverGroups> givers_;
  std::vector<Part> parts_;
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
