// The one start-up of both programs, from the command tail to the conversion, in one order of
// steps: a request answered (help, versions, an unknown option); the options read; the "/N"
// question; "/V"; the run and its report begun, a check made one; then, guarded, the folder taken,
// the tables "/T" makes, the inputs looked for, the report's name settled and the conversion of
// the program. A program gives only what differs: its name and texts, its options, its tables and
// its conversion (with its closing lines).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/shared/program.h"
#include "base/clock.h"
#include "console/console.h"
#include "platform/dosfs.h"
#include "run/problems.h"

namespace prx {

struct ProgramDef {
  // What it says of itself: its name as packaged, version line, usage text and options. An option
  // of the table that sets Options::ask_number asks for the last envelope number before anything
  // else; one that sets Options::create_missing makes the missing tables of tables_created(), and
  // a run without it that misses tables offers it again.
  About about;
  std::string_view report_name;  // how the report names the program: "PRX2SDF", "Gablev14"
  Product product;               // how its endings name it, its tables and its conversion
  // The lines of Product::foreign_folder in a window of the program's own (a double-click); none
  // when they are the same there.
  std::vector<std::string> (*foreign_folder_in_window)(std::span<const std::string> entries) =
      nullptr;
  std::span<const std::string_view> missing_advice;  // after the missing tables' lines
};

// One whole run of the program `p` in `dir` with the command tail `raw_tail`; returns the exit
// code (see Exit). Every way out has said what happened on the console; the user's tables are only
// ever read. `clock` gives the date and time the report shows.
int start_up(const ProgramDef& p, std::string_view raw_tail, const Dir& dir, Console& console,
             DateSource today, Clock clock);

// The process ends right after its runs, so from now on each run's report facts are left to the
// system when it exits instead of being freed one by one as the run ends: at 2,000,000
// contributions they are hundreds of thousands of small strings, some 10 ms of freeing the office
// would wait for, with every file named and the console flushed already. Only the program's own
// process asks for it (program_main()); tests that run the programs many times in one process get
// their memory back.
void leave_facts_to_exit();

}  // namespace prx
