#include "apps/shared/read_back.h"

#include <map>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/file_names.h"
#include "base/value.h"
#include "output/lines.h"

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
  std::map<Key, Counted> read, written;
  constexpr size_t kLine = kGablesLineLength + 2;
  // The lines of one account and year follow one another mostly: the last one's entry first.
  Key last{};
  Counted* at = nullptr;
  for (size_t start = 0; start + kLine <= bytes.size(); start += kLine) {
    const std::string_view l = bytes.substr(start, kGablesLineLength);
    const Key key{{l[kGablesAccountColumn], l[kGablesAccountColumn + 1]},
                  Date::parse(l.substr(kGablesDateColumn, 8)).year};
    if (!at || key != last) {
      at = &read[key];
      last = key;
    }
    if (const auto cents = parse_cents(l.substr(kGablesAmountColumn, 12)))
      at->cents += *cents;
    else
      ++at->unwritten;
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
