// The conversion report's check on a whole folder, for either program: the same folder converted
// without and with "/R" leaves the same files and says the same on the console but for the
// report's two lines, and Report.htm is byte for byte the expected file beside the test.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "console/console.h"
#include "platform/dosfs.h"
#include "testing/fixture.h"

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

// What a run of `program` with `tail` on the fixed date and clock leaves in a fresh folder made by
// `make_folder`: its exit code, its console and the files it added (Report.htm with {folder} for
// the folder's name).
struct FolderRun {
  int exit = -1;
  std::string console;
  std::map<std::string, std::string> added;
};
FolderRun run_folder(const Program& program, const std::function<void(const Dir&)>& make_folder,
                     std::string_view tail, const std::string& typed = "");

// One way the office's deleted records may lie in a folder: its tables with them (`with`) and as
// if they were not there (`without`; for an account name, with the name alive).
struct DeletedCase {
  const char* name;
  std::function<void(std::vector<TableRows>&)> with, without;
  std::string file;   // the table the report lists them under; empty: none listed
  std::string named;  // a cell of the report that names one of them
  int exit = 0;
};
void PrintTo(const DeletedCase& c, std::ostream* os);

// `row` added deleted to the table `file`, after `prepare` (done to both folders).
DeletedCase added(const char* name, std::string file, Row row, std::string named,
                  std::function<void(std::vector<TableRows>&)> prepare = {});
// Record `index` (from 0) of the table `file` marked deleted; `named` empty when the run stops
// with `exit`.
DeletedCase marked(const char* name, std::string file, size_t index, std::string named,
                   int exit = 0);
// The account name `name` added to the table `file`, deleted.
DeletedCase account_name(const char* name, std::string file, std::string account);

// A folder, made from `tables` (changed as the case says) by `write`.
struct CaseFolder {
  std::function<std::vector<TableRows>()> tables;
  std::function<void(const Dir&, const std::vector<TableRows>&)> write;
};
// Deleted stays deleted: `program` converts and lists what it would if the records were not in
// the folder (its stop included), and with "/R" the report names them and every figure adds up.
void expect_as_if_not_there(const Program& program, const CaseFolder& folder, const DeletedCase& c);

// The report's section `id` ("<section id=...>" to its "</section>"); empty when it has none.
std::string report_section(const std::string& report, std::string_view id);
// Report.htm of a run of `program` with "/R" in a fresh folder made by `make_folder`, after
// checking that it and a run without "/R" complete and leave the same files but for it.
std::string report_of_run(const Program& program,
                          const std::function<void(const Dir&)>& make_folder);

}  // namespace prx::testing
