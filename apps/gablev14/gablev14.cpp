#include "apps/gablev14/gablev14.h"

#include <string>

#include "apps/prx2sdf/program.h"
#include "apps/prx2sdf/safekeeping.h"
#include "convert/phases.h"
#include "names/text.h"
#include "output/writers.h"
#include "tables/error.h"

namespace prx {

namespace {

constexpr InputCheck kInputs[] = {
    {"PEOPLE.DBF", "The PEOPLE.DBF file was not found."},
    {"Accounts.DBF", "The ACCOUNTS.DBF file was not found."},
    {"ACC_NUM.DBF", "The ACC_NUM.DBF file was not found."},
};

constexpr std::string_view kVersion = "Gablev14.EXE Version 1.0  2/26/94";

constexpr ClosingLine kClosing[] = {
    {1, "************************ IMPORTANT, PLEASE READ ALL **********************"},
    {2, "Now copy all files that end with SDF to the directory where Gable ver 2 is"},
    {1, "installed.  If one or more of the SDF files were created with 0 bytes"},
    {1, "you must use the /A option or it will not copy.  For example, enter:"},
    {2, "                COPY *.SDF C:\\GABLE2 /A"},
    {2, "After starting up GABLE ver 2, your data will be automatically imported."},
};

// The conversion, from the safekeeping copies to the closing lines. Every giver becomes a family
// of its own; there is no envelope renumbering.
void convert(Run& r) {
  keep_copies(r);
  screen_gable_zero_envelopes(r);
  remove_non_contributors(r);
  give_givers_family_ids(r);
  tie_gable_contributions(r);
  write_gable_labels_sdf(r);
  write_gables_sdf_no_envelope(r);
  write_gable_accounts(r);
  restore_tables(r);
  show_closing(r.console, kClosing);
}

}  // namespace

int run_gablev14(std::string_view raw_tail, const Dir& dir, Console& console, DateSource today) {
  Run r(dir, console, std::move(today));
  std::string tail = normalize_tail(raw_tail);
  if (contains(tail, "/V")) {
    console.clear();
    console.line(kVersion);
    console.flush();
    return static_cast<int>(Exit::kComplete);
  }
  return guarded(r, [&]() -> Exit {
    open_folder(r);
    console.clear();
    console.line("Working, Please wait....");
    if (!inputs_present(r, kInputs)) {
      console.line("Make sure the above Gable ver 1.4 data files are in this directory.");
      console.line("");
      return Exit::kNotStarted;
    }
    convert(r);
    return Exit::kComplete;
  });
}

}  // namespace prx
