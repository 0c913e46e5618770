#include "apps/prx2sdf/prx2sdf.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/shared/check.h"
#include "apps/shared/program.h"
#include "apps/shared/safekeeping.h"
#include "base/error.h"
#include "base/file_names.h"
#include "convert/phases.h"
#include "names/text.h"
#include "output/report.h"
#include "output/writers.h"
#include "platform/interrupt.h"
#include "run/inputs.h"
#include "tables/layouts.h"
#include "tables/table.h"

namespace prx {

namespace {

// A table "/T" made: it stays only when the conversion starts, so that a run that cannot start has
// changed nothing. Until then an interruption takes it away as well.
class CreatedTable {
 public:
  CreatedTable(const Dir& dir, std::string_view name, const Layout& layout)
      : dir_(dir), name_(name), memo_(layout.has_memo() ? memo_name(name_) : std::string()) {
    interrupt::remember(dir_.root() / name_);
    if (!memo_.empty()) interrupt::remember(dir_.root() / memo_);
    Table::create(dir_, name_, layout);
  }
  CreatedTable(CreatedTable&& o) noexcept
      : dir_(o.dir_), name_(std::move(o.name_)), memo_(std::move(o.memo_)), kept_(o.kept_) {
    o.kept_ = true;
  }
  CreatedTable(const CreatedTable&) = delete;
  CreatedTable& operator=(const CreatedTable&) = delete;
  ~CreatedTable() {
    // A destructor cannot stop the run; an empty table that cannot be removed again stays, and
    // the run's own message says that it did not start.
    if (!kept_) {
      (void)dir_.remove(name_);
      if (!memo_.empty()) (void)dir_.remove(memo_);
    }
    forget();
  }
  // The conversion starts: from now on it is one of the folder's tables.
  void keep() {
    kept_ = true;
    forget();
  }

 private:
  void forget() {
    if (name_.empty()) return;
    interrupt::forget(dir_.root() / name_);
    if (!memo_.empty()) interrupt::forget(dir_.root() / memo_);
  }
  Dir dir_;
  std::string name_, memo_;
  bool kept_ = false;
};

constexpr std::string_view kVersion = "PRX2SDF.EXE Version 1.2 Jul 7th 1993";

// The usage text of a help request (the version line comes first, the README's line last).
constexpr std::string_view kUsage =
    "\r\n"
    "\r\n"
    "Converts the data of PRX ver 3 (members, prior members, prospects, their\r\n"
    "families, mailing labels and the Gable module) into the import files of VNT:\r\n"
    "Labels.SDF, Person.SDF, Gables.SDF and GableAcc.SDF. What cannot be converted\r\n"
    "is listed in EnvZero.BAD and Labels.BAD, to be entered by hand. The tables are\r\n"
    "never changed.\r\n"
    "\r\n"
    "Run it in the folder that holds the PRX ver 3 tables (MEMBERS.DBF, FAMILY.DBF,\r\n"
    "PEOPLE.DBF, ...), without arguments:   prx2sdf\r\n"
    "\r\n"
    "Options, anywhere on the command line, in either letter case:\r\n"
    "  /N   asks for the last envelope number used in VNT; new numbers go above it\r\n"
    "  /J   Person.SDF carries each person's job text\r\n"
    "  /T   creates the missing member-side tables empty (a folder of Gable tables)\r\n"
    "  /R   also writes Report.htm, a report of the conversion for a web browser\r\n"
    "  /C   checks the folder: converts nothing, lists every problem that would stop\r\n"
    "       a run and writes only Report.htm\r\n"
    "  /V   shows the version line\r\n";

// The end of the input at the "/N" question.
constexpr std::string_view kNoNumber =
    "No number was given, so nothing was done: run again and type the number.";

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
  start_conversion(r);
  screen_zero_envelopes(r);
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
  return finish_conversion(r, kClosing);
}

}  // namespace

int run_prx2sdf(std::string_view raw_tail, const Dir& dir, Console& console, DateSource today,
                Clock clock) {
  if (auto answered = answer_request(console, raw_tail, {"prx2sdf", kVersion, kUsage}))
    return *answered;
  std::string tail = normalize_tail(raw_tail);
  // A check's phases work on a console of their own, hushed while they work.
  HushedConsole hushed(console);
  const bool check = contains(tail, "/C");
  Run r(dir, check ? hushed : console, std::move(today));
  r.product = {"PRX2SDF", "the Gable module", "VNT", Program::kPrx2sdf, kImportFiles,
               convert,   kProblemLists};
  bool ask_number = contains(tail, "/N");
  bool version = contains(tail, "/V");
  bool job_text = contains(tail, "/J");
  bool create_missing = contains(tail, "/T");
  bool report = contains(tail, "/R");

  if (ask_number) {
    console.clear();
    console.put("Enter number of the last envelope # used in VNT:");
    console.put(" ");
    const std::optional<int32_t> typed = console.read_number(0);
    if (!typed) {
      // The input ended without a line, not even an empty one: the number VNT goes on from is
      // unknown, and a guess would give envelope numbers VNT already has.
      console.line(kNoNumber);
      return static_cast<int>(Exit::kNotStarted);
    }
    r.last_envelope = *typed;
  }
  if (version) return show_version(console, kVersion);
  r.job_text = job_text;
  ReportFacts& facts = r.facts;
  begin_report(facts, report, "PRX2SDF", kVersion, raw_tail);
  if (check) {
    make_check(r, hushed);
    report = true;
    facts.options.push_back({"/C", "a check: nothing is converted, only this report is written"});
  }
  if (report) {
    if (ask_number)
      facts.options.push_back(
          {"/N", "last envelope number used in VNT: " + std::to_string(r.last_envelope)});
    if (job_text) facts.options.push_back({"/J", "Person.SDF carries each person's job text"});
  }

  return guarded(r, [&]() -> Exit {
    take_folder(r, clock);
    std::vector<CreatedTable> made;
    std::string made_names;
    if (create_missing) {
      // The member-side tables, so that a folder holding only the Gable module's tables can be
      // converted.
      for (const InputTable* t : tables_created()) {
        if (dir.exists(t->created)) continue;
        made.emplace_back(dir, t->created, *t->def->layout);
        made_names += (made_names.empty() ? "" : ", ") + std::string(t->created);
      }
    }
    // A run that does not start takes the tables "/T" made away again.
    if (!inputs_ready(r, kMissingAdvice)) return Exit::kNotStarted;
    refuse_to_replace_report(r);
    for (auto& m : made) m.keep();
    if (report && create_missing)
      facts.options.push_back({"/T", made.empty()
                                         ? "no member-side table was missing"
                                         : "member-side tables created empty: " + made_names});
    if (report && !check)
      facts.options.push_back({"/R", "this report, " + std::string(kReportFile)});
    return convert(r);
  });
}

}  // namespace prx
