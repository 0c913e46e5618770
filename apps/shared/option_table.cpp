/*
 * Drives parsing, the usage text and the report's rows from one option table: the member pointer
 * of an entry sets its field in Options when the tail is parsed, and option_rows() later reads the
 * same field back.
 */
#include "apps/shared/option_table.h"

#include "apps/shared/program.h"
#include "names/text.h"
#include "output/report.h"

namespace prx {

std::optional<std::string> report_meaning(const OptionsTaken& taken) {
  // A check writes its report whatever the tail says: "/R" adds nothing to it.
  if (taken.options.check) return std::nullopt;
  return "this report, " + std::string(kReportFile);
}

std::optional<std::string> check_meaning(const OptionsTaken&) {
  return "a check: nothing is converted, only this report is written";
}

Options parse_options(std::string_view raw_tail, std::span<const OptionDef> table) {
  // The upper-casing lets "/r" match the table's "/R"; as the search ignores word bounds, "/c/r"
  // sets both flags.
  const std::string tail = normalize_tail(raw_tail);
  Options options;
  for (const OptionDef& def : table)
    if (contains(tail, def.option)) options.*def.flag = true;
  return options;
}

std::string options_usage(std::span<const OptionDef> table) {
  std::string text = "Options, anywhere on the command line, in either letter case:\r\n";
  for (const OptionDef& def : table) {
    std::string_view rest = def.usage;
    text += "  " + std::string(def.option) + "   ";
    for (size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
      // Seven blanks: two before the switch, its two characters, three after, so continued lines
      // align with the first.
      text += std::string(rest.substr(0, end)) + "\r\n       ";
      rest.remove_prefix(end + 1);
    }
    text += std::string(rest) + "\r\n";
  }
  return text;
}

std::vector<ReportFacts::Option> option_rows(std::span<const OptionDef> table,
                                             const OptionsTaken& taken) {
  std::vector<ReportFacts::Option> rows;
  // Two passes keep table order within each group without sorting.
  for (const bool heads : {true, false})
    for (const OptionDef& def : table) {
      // A null meaning, as "/V" has, must be skipped before the call below.
      if (def.heads_report != heads || !(taken.options.*def.flag) || !def.meaning) continue;
      if (std::optional<std::string> meaning = def.meaning(taken))
        rows.push_back({def.option, std::move(*meaning)});
    }
  return rows;
}

}  // namespace prx
