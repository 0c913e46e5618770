#include "apps/gablev14/gablev14.h"

#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "apps/shared/program.h"
#include "apps/shared/start_up.h"
#include "base/file_names.h"
#include "convert/phases.h"
#include "output/writers.h"
#include "run/inputs.h"

namespace prx {

namespace {

constexpr std::string_view kVersion = "Gablev14.EXE Version 1.0  2/26/94";

// What the usage text says the program does.
constexpr std::string_view kDoes =
    "Converts the data of Gable ver 1.4 (givers, contributions and account names)\r\n"
    "into the import files of Gable ver 2: Labels.SDF, Gables.SDF and GableAcc.SDF.\r\n"
    "What cannot be converted is listed in People.BAD, to be entered by hand. The\r\n"
    "tables are never changed.\r\n";

// How the program is used, in the usage text after what it does, and where it refuses a folder.
constexpr std::string_view kRunWhere[] = {
    "Run it in the folder that holds the Gable ver 1.4 tables (PEOPLE.DBF,",
    "ACCOUNTS.DBF, ACC_NUM.DBF), or name that folder first:",
    "",
    "  gablev14 [FOLDER] [options]",
};

// A folder of PRX ver 3 holds the Gable module's tables too: converted here, they would become
// files for Gable ver 2 beside the member tables, and the members would be converted nowhere.
std::vector<std::string> prx_folder(std::span<const std::string> entries) {
  for (const InputTable* t : member_tables())
    for (const std::string& e : entries)
      if (same_dos_name(e, t->def->file)) {
        std::vector<std::string> lines{
            "This folder holds PRX ver 3 tables: convert it with PRX2SDF.", ""};
        lines.insert(lines.end(), std::begin(kRunWhere), std::end(kRunWhere));
        return lines;
      }
  return {};
}

// The same in a window of the program's own (a double-click), where the usage cannot be typed:
// what to do from File Explorer follows.
std::vector<std::string> prx_folder_in_window(std::span<const std::string> entries) {
  std::vector<std::string> lines = prx_folder(entries);
  if (!lines.empty()) {
    lines.emplace_back("");
    lines.emplace_back("In File Explorer: copy PRX2SDF.EXE into this folder and double-click it.");
  }
  return lines;
}

// The options, in the order the usage text lists them.
constexpr OptionDef kOptions[] = {kReportOption, kCheckOption, kVersionOption};

constexpr ClosingLine kClosing[] = {
    {1, "************************ IMPORTANT, PLEASE READ ALL **********************"},
    {2, "Now copy all files that end with SDF to the directory where Gable ver 2 is"},
    {1, "installed.  If one or more of the SDF files were created with 0 bytes"},
    {1, "you must use the /A option or it will not copy.  For example, enter:"},
    {2, "                COPY *.SDF C:\\GABLE2 /A"},
    {2, "After starting up GABLE ver 2, your data will be automatically imported."},
};

// After those lines, when People.BAD lists a giver or a contribution: the list to print, as the
// closing of PRX2SDF has its lists.
constexpr ClosingLine kPrintPeopleBad[] = {
    {2, "Please enter the following command to print data that would not convert:"},
    {2, "                TYPE People.BAD > PRN"},
    {2, "Later, manually enter this data into Gable ver 2."},
};

// What follows the missing tables' lines.
constexpr std::string_view kMissingAdvice[] = {
    "Make sure the above Gable ver 1.4 data files are in this directory.",
    "",
};

constexpr std::string_view kImportFiles[] = {kLabelsSdf, kGablesSdf, kGableAccSdf};
constexpr std::string_view kProblemLists[] = {kPeopleBad};

// The problem list `file` holds an entry under one of its headings (counted on every run).
bool lists_anything(const ReportFacts& facts, std::string_view file) {
  for (const ProblemList& list : facts.problem_lists)
    if (list.file == file && list.entries() > 0) return true;
  return false;
}

// The conversion, from the first table read to the closing lines. Every giver becomes a family
// of its own; there is no envelope renumbering.
Exit convert(Run& r) {
  start_conversion(r);
  screen_gable_zero_envelopes(r);
  remove_non_contributors(r);
  give_givers_family_ids(r);
  tie_gable_contributions(r);
  write_gable_labels_sdf(r);
  write_gables_sdf_no_envelope(r);
  write_gable_accounts(r);
  std::vector<ClosingLine> closing(std::begin(kClosing), std::end(kClosing));
  if (lists_anything(r.facts, kPeopleBad))
    closing.insert(closing.end(), std::begin(kPrintPeopleBad), std::end(kPrintPeopleBad));
  return finish_conversion(r, closing);
}

const ProgramDef kGablev14{
    .about = {"gablev14", kVersion, kDoes, kRunWhere, kOptions},
    .report_name = "Gablev14",
    .product = {"GABLEV14", "Gable ver 1.4", "Gable ver 2", Program::kGablev14, kImportFiles,
                convert, kProblemLists, prx_folder},
    .foreign_folder_in_window = prx_folder_in_window,
    .missing_advice = kMissingAdvice,
};

}  // namespace

int run_gablev14(std::string_view raw_tail, const Dir& dir, Console& console, DateSource today,
                 Clock clock) {
  return start_up(kGablev14, raw_tail, dir, console, std::move(today), std::move(clock));
}

}  // namespace prx
