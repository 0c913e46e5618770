#include "apps/shared/read_back.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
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

// Gables.SDF's money per account and year, counted from its lines as they are read back, a tally
// for each part of the file, and set against the money written when all are read.
class GablesMoney {
 public:
  explicit GablesMoney(const ReportFacts& facts) : facts_(facts) {}
  void start(size_t parts) { parts_.assign(parts, {}); }
  void count(size_t part, std::string_view lines) {
    constexpr size_t kLine = kGablesLineLength + 2;
    Part& p = parts_[part];
    for (size_t at = 0; at + kLine <= lines.size(); at += kLine) {
      const std::string_view l = lines.substr(at, kGablesLineLength);
      const Key key{{l[kGablesAccountColumn], l[kGablesAccountColumn + 1]},
                    Date::parse(l.substr(kGablesDateColumn, 8)).year};
      // The lines of one account and year follow one another often: the last one's entry first.
      if (!p.at || key != p.last) {
        p.at = &p.tally[key];
        p.last = key;
      }
      if (const auto cents = parse_cents(l.substr(kGablesAmountColumn, 12)))
        p.at->cents += *cents;
      else
        ++p.at->unwritten;
    }
  }
  bool as_written() const {
    Tally read, written;
    for (const Part& part : parts_)
      for (const auto& [key, counted] : part.tally) {
        Counted& c = read[key];
        c.cents += counted.cents;
        c.unwritten += counted.unwritten;
      }
    for (const auto& [number, account] : facts_.accounts)
      for (const auto& [year, money] : account.years)
        if (money.written != 0 || money.unwritten != 0)
          written[{number, year}] = {money.written, money.unwritten};
    std::erase_if(read, [](const auto& e) { return e.second == Counted{}; });
    return read == written;
  }

 private:
  struct Counted {
    int64_t cents = 0;
    uint32_t unwritten = 0;
    bool operator==(const Counted&) const = default;
  };
  using Key = std::pair<AccountNumber, int>;
  using Tally = std::map<Key, Counted>;
  struct Part {
    Tally tally;
    Key last{};
    Counted* at = nullptr;
  };
  const ReportFacts& facts_;
  std::vector<Part> parts_;
};

// How the run's import file `name` is looked at as it is read back: as many lines as written,
// each of its length and CR LF, and, with the money counted ("/R"), Gables.SDF's money.
WrittenFiles::LinesCheck check_of(std::string_view name, const ReportFacts& facts) {
  WrittenFiles::LinesCheck check;
  const ReportFacts::ImportFile* file = nullptr;
  for (const ReportFacts::ImportFile& f : facts.import_files)
    if (f.file == name) file = &f;
  if (file == nullptr || file->length == 0) return check;  // no line known: it cannot be checked
  struct Look {
    size_t length = 0;
    uint64_t lines = 0;
    std::vector<uint64_t> seen;  // the lines of each part
    std::optional<GablesMoney> money;
  };
  auto look = std::make_shared<Look>();
  look->length = file->length;
  look->lines = file->lines;
  // The money is counted as the lines are made only for the report.
  if (facts.on && same_dos_name(name, kGablesSdf) && file->length == kGablesLineLength)
    look->money.emplace(facts);
  check.line = file->length + 2;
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

}  // namespace

bool lines_as_written(std::string_view bytes, const ReportFacts::ImportFile& file) {
  return file.length != 0 && bytes.size() == uint64_t(file.lines) * (file.length + 2) &&
         line_ends_as_written(bytes, file.length);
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
