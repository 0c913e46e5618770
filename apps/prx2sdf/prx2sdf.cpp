#include "apps/prx2sdf/prx2sdf.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/shared/check.h"
#include "apps/shared/leftovers.h"
#include "apps/shared/program.h"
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
// changed nothing. Until then an interruption takes it away as well. It is dated the run's day.
class CreatedTable {
 public:
  CreatedTable(const Dir& dir, std::string_view name, const Layout& layout, Date today)
      : dir_(dir), name_(name), memo_(layout.has_memo() ? memo_name(name_) : std::string()) {
    interrupt::remember(dir_.root() / name_);
    if (!memo_.empty()) interrupt::remember(dir_.root() / memo_);
    Table::create(dir_, name_, layout, today);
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

// What the usage text says before the options (the version line comes first).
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
    "PEOPLE.DBF, ...), or name that folder first:\r\n"
    "\r\n"
    "  prx2sdf [FOLDER] [options]\r\n"
    "\r\n"
    "A FOLDER with blanks goes in quotes; the letters of a folder are no options.\r\n"
    "\r\n";

std::optional<std::string> number_meaning(const OptionsTaken& taken) {
  return "last envelope number used in VNT: " + std::to_string(taken.options.last_envelope);
}
std::optional<std::string> job_text_meaning(const OptionsTaken&) {
  return "Person.SDF carries each person's job text";
}
std::optional<std::string> create_meaning(const OptionsTaken& taken) {
  if (taken.created.empty()) return "no member-side table was missing";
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
  if (auto answered = answer_request(console, raw_tail, {"prx2sdf", kVersion, kUsage, kOptions}))
    return *answered;
  Options options = parse_options(raw_tail, kOptions);
  if (options.ask_number) {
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
    options.last_envelope = *typed;
  }
  if (options.version) return show_version(console, kVersion);
  // A check's phases work on a console of their own, hushed while they work.
  HushedConsole hushed(console);
  Run r(dir, options.check ? hushed : console, options, {std::move(today), std::move(clock)});
  r.product = {"PRX2SDF", "the Gable module", "VNT", Program::kPrx2sdf, kImportFiles,
               convert,   kProblemLists};
  begin_report(r, "PRX2SDF", kVersion, raw_tail);
  if (options.check) make_check(r, hushed);

  return guarded(r, [&]() -> Exit {
    take_folder(r);
    std::vector<CreatedTable> made;
    std::string made_names;
    if (options.create_missing) {
      // The member-side tables, so that a folder holding only the Gable module's tables can be
      // converted.
      for (const InputTable* t : tables_created()) {
        if (dir.exists(t->created)) continue;
        // A check changes nothing in the folder: it holds them in memory, as a run would find them.
        if (options.check)
          r.made_empty[static_cast<size_t>(t->input)] = t->created;
        else
          made.emplace_back(r.dir, t->created, *t->def->layout, r.clock.today());
        made_names += (made_names.empty() ? "" : ", ") + std::string(t->created);
        r.facts.created.emplace_back(t->created);
        if (t->def->layout->has_memo()) r.facts.created.push_back(memo_name(t->created));
      }
    }
    // A run that does not start takes the tables "/T" made away again.
    if (!inputs_ready(r, kMissingAdvice)) {
      if (!options.create_missing) offer_again(r, 'T');  // "... ENTER: PRX2SDF /T"
      return Exit::kNotStarted;
    }
    settle_report_file(r);
    for (auto& m : made) m.keep();
    name_options(r, kOptions, made_names);
    return convert(r);
  });
}

}  // namespace prx
