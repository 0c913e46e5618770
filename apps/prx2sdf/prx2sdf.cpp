/*
 * Describes one converter as constant data and hands it to the start-up code that both programs
 * share. run_prx2sdf passes kPrx2sdf, which holds the texts, the options, the file lists and a
 * pointer to convert, to start_up along with the command tail and the folder. The phases in
 * convert then work one after another on a single Run, which carries their state from call to
 * call. The meaning functions turn the options as taken into sentences, so they depend on what the
 * run has settled by then.
 */
#include "apps/prx2sdf/prx2sdf.h"

#include <optional>
#include <string>
#include <utility>

#include "apps/shared/program.h"
#include "apps/shared/start_up.h"
#include "base/file_names.h"
#include "convert/phases.h"
#include "output/writers.h"
#include "run/inputs.h"

namespace prx {

namespace {

// The usage text opens with this line, and "--version" shows it below the package's version, so a
// change here must also be made in the expected help text and in the tests.
constexpr std::string_view kVersion = "PRX2SDF.EXE Version 1.2 Jul 7th 1993";

// What the usage text says the program does.
constexpr std::string_view kDoes =
    "Converts the data of PRX ver 3 (members, prior members, prospects, their\r\n"
    "families, mailing labels and the Gable module) into the import files of VNT:\r\n"
    "Labels.SDF, Person.SDF, Gables.SDF and GableAcc.SDF. What cannot be converted\r\n"
    "is listed in EnvZero.BAD and Labels.BAD, to be entered by hand. The tables are\r\n"
    "never changed.\r\n";

// How the program is used, in the usage text after what it does.
constexpr std::string_view kRunWhere[] = {
    "Run it in the folder that holds the PRX ver 3 tables (MEMBERS.DBF, FAMILY.DBF,",
    "PEOPLE.DBF, ...), or name that folder first:",
    "",
    "  prx2sdf [FOLDER] [options]",
};

// Reads the number when called, not when the option table is built: with last_envelope at 120 the
// sentence ends in "120".
std::optional<std::string> number_meaning(const OptionsTaken& taken) {
  return "last envelope number used in VNT: " + std::to_string(taken.options.last_envelope);
}
std::optional<std::string> job_text_meaning(const OptionsTaken&) {
  return "Person.SDF carries each person's job text";
}
std::optional<std::string> create_meaning(const OptionsTaken& taken) {
  // Tested before the check option, so a check and a run give the same sentence when no table was
  // missing.
  if (taken.created.empty()) return "no member-side table was missing";
  // A check words the list as what a run would do; the names come from the same field in both
  // cases.
  if (taken.options.check)
    return "a run would create these member-side tables empty: " + std::string(taken.created);
  return "member-side tables created empty: " + std::string(taken.created);
}

// The options, in the order the usage text lists them.
constexpr OptionDef kOptions[] = {
    {"/N", &Options::ask_number,
     "asks for the last envelope number used in VNT; new numbers go above it", number_meaning},
    {"/J", &Options::job_text, "Person.SDF carries each person's job text", job_text_meaning},
    {"/T", &Options::create_missing,
     "creates the missing member-side tables empty (a folder of Gable tables)", create_meaning},
    kReportOption,
    kCheckOption,
    kVersionOption,
};

// The closing instructions: line breaks before each line, and its text.
constexpr ClosingLine kClosing[] = {
    {1, "************************ IMPORTANT, PLEASE READ ALL **********************"},
    {2, "Please enter the following commands to print data that would not convert:"},
    {2, "                TYPE EnvZero.BAD > PRN"},
    {1, "                TYPE Labels.BAD > PRN"},
    {2, "Later, manually enter this data into VNT."},
    {3, "Now copy all files that end with SDF to the directory where VNT has been"},
    {1, "installed.  If one or more of the SDF files were created with 0 bytes"},
    {1, "you must use the /A option or it will not copy.  For example, enter:"},
    {2, "                COPY *.SDF C:\\VNT /A"},
    {2, "After starting up VNT, Import these SDF files from the TOOLS menu."},
};

// What follows the missing tables' lines.
constexpr std::string_view kMissingAdvice[] = {
    "Make sure the above PRX ver 3 data files are in this directory.",
    "",
    "If you are converting ONLY Gable files ENTER: PRX2SDF /T",
};

constexpr std::string_view kImportFiles[] = {kLabelsSdf, kPersonSdf, kGablesSdf, kGableAccSdf};
constexpr std::string_view kProblemLists[] = {kEnvZeroBad, kLabelsBad};

// The conversion itself, from the first table read to the closing instructions: the run
// sequence, one call per phase, in the order the phases depend on each other.
Exit convert(Run& r) {
  // Each phase gets only the Run, and nothing it returns is looked at here, so a new phase must
  // stand after those whose results it reads.
  start_conversion(r);
  screen_zero_envelopes(r);
  mark_non_contributors(r);
  sort_contributions_ahead(r);
  convert_family_ids(r);
  combine_households(r);
  screen_contributors(r);
  match_family_ids(r);
  build_contribution_records(r);
  dedupe_envelopes(r);
  convert_labels(r);
  write_labels_sdf(r);
  write_person_sdf(r);
  write_gables_sdf(r);
  write_gable_accounts(r);
  // The exit code of the conversion is decided here alone. In kClosing the breaks come before the
  // text, so a count of 2 leaves one blank line above it.
  return finish_conversion(r, kClosing);
}

// The initializers must keep the order in which ProgramDef declares its members, or this does not
// compile.
const ProgramDef kPrx2sdf{
    .about = {"prx2sdf", kVersion, kDoes, kRunWhere, kOptions},
    .report_name = "PRX2SDF",
    .product = {"PRX2SDF", "the Gable module", "VNT", Program::kPrx2sdf, kImportFiles, convert,
                kProblemLists},
    .missing_advice = kMissingAdvice,
};

}  // namespace

int run_prx2sdf(std::string_view raw_tail, const Dir& dir, Console& console, DateSource today,
                Clock clock) {
  // The date source and the clock are moved from here, so neither may be used after this call.
  return start_up(kPrx2sdf, raw_tail, dir, console, std::move(today), std::move(clock));
}

}  // namespace prx
