// The options of a program, each written once: its switch, its lines of the usage text and what
// the conversion report says of it. The command tail is read against the program's table once,
// into the Options value the run is given.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/options.h"
#include "run/report_facts.h"

namespace prx {

// What a run made of its options, for the report's rows.
struct OptionsTaken {
  const Options& options;
  std::string_view created;  // the tables "/T" made, as named in the report; empty when none
};

struct OptionDef {
  std::string_view option;  // "/N": found anywhere in the normalised tail
  bool Options::*flag;      // what the option sets
  // Its lines of the usage text after the switch, '\n' between them.
  std::string_view usage;
  // The report's row of a run given the option; none for an option the report does not name.
  std::optional<std::string> (*meaning)(const OptionsTaken&);
  // Its row comes before the others: it says what kind of run the report is of.
  bool heads_report = false;
};

// The options both programs have, alike in both.
std::optional<std::string> report_meaning(const OptionsTaken& taken);
std::optional<std::string> check_meaning(const OptionsTaken& taken);
inline constexpr OptionDef kReportOption{
    "/R", &Options::report, "also writes Report.htm, a report of the conversion for a web browser",
    report_meaning};
inline constexpr OptionDef kCheckOption{"/C", &Options::check,
                                        "checks the folder: converts nothing, lists every problem "
                                        "that would stop\na run and writes only Report.htm",
                                        check_meaning, true};
inline constexpr OptionDef kVersionOption{"/V", &Options::version, "shows the version line",
                                          nullptr};

// The options the command tail `raw_tail` holds, in either letter case, anywhere in it.
Options parse_options(std::string_view raw_tail, std::span<const OptionDef> table);

// The usage text's list of the options: its heading, then every option's lines in table order.
std::string options_usage(std::span<const OptionDef> table);

// The report's rows of the options the run was given: the one that says what kind of run it is
// first, then the others in table order.
std::vector<ReportFacts::Option> option_rows(std::span<const OptionDef> table,
                                             const OptionsTaken& taken);

}  // namespace prx
