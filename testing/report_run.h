// The conversion report's check on a whole folder, for either program: the same folder converted
// without and with "/R" leaves the same files and says the same on the console but for the
// report's two lines, and Report.htm is byte for byte the expected file beside the test.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/dosfs.h"
#include "names/family_id.h"  // DateSource

namespace prx::testing {

// run_prx2sdf or run_gablev14.
using Program = std::function<int(std::string_view tail, const Dir& dir, Console& console,
                                  DateSource today, std::function<std::tm()> clock)>;

struct ReportRun {
  Program program;
  std::function<void(const Dir&)> make_folder;
  std::string plain_tail, report_tail;  // the command lines without and with "/R"
  std::string typed;                    // what each run is given at the keyboard
  std::string closing;                  // the closing lines, which the report's line follows
  std::string expected;  // Report.htm in the source tree, with {folder} for the folder's name
};

// Both runs on the fixed date and clock must complete.
void expect_report_run(const ReportRun& run);

}  // namespace prx::testing
