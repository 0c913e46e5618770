#include "apps/shared/read_back.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file_names.h"
#include "base/value.h"
#include "output/lines.h"
#include "platform/parallel.h"

namespace prx {

bool lines_as_written(std::string_view bytes, const ReportFacts::ImportFile& file) {
  const size_t line = size_t(file.length) + 2;
  if (file.length == 0 || bytes.size() != size_t(file.lines) * line) return false;
  for (size_t end = file.length; end < bytes.size(); end += line)
    if (bytes[end] != '\r' || bytes[end + 1] != '\n') return false;
  return true;
}

bool money_as_written(std::string_view bytes, const ReportFacts& facts) {
  struct Counted {
    int64_t cents = 0;
    uint32_t unwritten = 0;
    bool operator==(const Counted&) const = default;
  };
  using Key = std::pair<AccountNumber, int>;
  using Tally = std::map<Key, Counted>;
  constexpr size_t kLine = kGablesLineLength + 2;
  // Counted by parts of the lines on several threads, as the lines were made.
  const std::vector<Tally> parts =
      spread_results<Tally>(bytes.size() / kLine, 1 << 15, [&](size_t begin, size_t end) {
        Tally tally;
        // The lines of one account and year follow one another often: the last one's entry
        // first.
        Key last{};
        Counted* at = nullptr;
        for (size_t n = begin; n < end; ++n) {
          const std::string_view l = bytes.substr(n * kLine, kGablesLineLength);
          const Key key{{l[kGablesAccountColumn], l[kGablesAccountColumn + 1]},
                        Date::parse(l.substr(kGablesDateColumn, 8)).year};
          if (!at || key != last) {
            at = &tally[key];
            last = key;
          }
          if (const auto cents = parse_cents(l.substr(kGablesAmountColumn, 12)))
            at->cents += *cents;
          else
            ++at->unwritten;
        }
        return tally;
      });
  Tally read, written;
  for (const Tally& part : parts)
    for (const auto& [key, counted] : part) {
      Counted& c = read[key];
      c.cents += counted.cents;
      c.unwritten += counted.unwritten;
    }
  for (const auto& [number, account] : facts.accounts)
    for (const auto& [year, money] : account.years)
      if (money.written != 0 || money.unwritten != 0)
        written[{number, year}] = {money.written, money.unwritten};
  std::erase_if(read, [](const auto& e) { return e.second == Counted{}; });
  return read == written;
}

void read_back(Run& r) {
  if (r.written.writes_nothing()) return;
  const ReportFacts& facts = r.facts;
  const std::optional<std::string> wrong =
      r.written.read_back(r.dir, [&](std::string_view name, std::string_view bytes) {
        for (const ReportFacts::ImportFile& f : facts.import_files) {
          if (f.file != name) continue;
          if (!lines_as_written(bytes, f)) return false;
          // The money is counted as the lines are made only for the report.
          if (facts.on && same_dos_name(name, kGablesSdf) && !money_as_written(bytes, facts))
            return false;
        }
        return true;
      });
  if (wrong)
    throw Error::fatal(Code::kNotKept, *wrong,
                       "does not read back from the disk as it was written");
  r.facts.read_back = true;
}

}  // namespace prx
