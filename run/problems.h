// The catalogue of stops and named problems: for every kind of problem that stops a run, in one
// entry, its exit code, how the programs show it, the office's words for it (which record or
// file, why the run cannot go on, what to correct in the old product), what a check lists of it
// and the report's words. A stopped run shows them for the one problem it met; the check ("/C")
// for every problem it found. Lines are console lines (code page 437 values, no line ends), each
// meant to fit 80 columns.
//
// A new kind of stop is one entry of kStopKinds (problems.cpp), the record of it in Ending
// (run/ending.h) and the code that finds it; the console, the check's summary and the report take
// it from here (the README's "How to add a stop").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "run/ending.h"
#include "run/inputs.h"
#include "tables/layouts.h"

namespace prx {

class Run;

// What a program's endings name: itself as typed, the old product whose data it converts and the
// new one, in the words of their users; which program it is (its tables, run/inputs.h) and the
// import files it writes; and its conversion, from the start to the closing (for a stop that counts
// what a whole run needs).
struct Product {
  std::string_view program;  // "PRX2SDF"
  std::string_view gable;    // where givers and contributions are entered: "the Gable module"
  std::string_view target;   // where the import files go: "VNT"
  Program id = Program::kPrx2sdf;
  std::span<const std::string_view> import_files;
  Exit (*convert)(Run&) = nullptr;
  // For the room a run needs (room.h): the problem lists it writes (beside the import files and
  // the report).
  std::span<const std::string_view> problem_lists;
  // A folder of another product, known by the names of its entries: the lines that say which
  // program converts it, and how this one is used; none for a folder of this program's (or when
  // it knows no other product's folder).
  std::vector<std::string> (*foreign_folder)(std::span<const std::string> entries) = nullptr;
};

// Every kind of problem that stops a run, in the order a check lists them.
enum class StopKind : uint8_t {
  kNotStarted,       // the run cannot start: tables missing, two names, a copy, another run
  kUnreadable,       // a table or file that cannot be read, created or written
  kFamilies,         // more families than one run's identifiers (Stop::kIdentifierLimit)
  kGiverMissing,     // contributions whose envelope number belongs to no giver
  kValueUnreadable,  // contributions whose amount or date cannot be read
  kNoFreeEnvelope,   // no free envelope number left (Stop::kEnvelopesExhausted)
};

// One kind of stop, as every place that shows it takes it.
struct StopEntry {
  StopKind kind;
  Stop stop;  // the stop on the data a phase throws for it; Stop::kNone for the others
  Exit exit;  // the exit code of a run that stops at it, and of a check that finds it first
  // How a run shows it: on a cleared screen, as the old product did; waiting for a key after the
  // record the phase has shown, so that the office can note it; offering the option the advice
  // names as the window's key (a check offers no "/C" of its own); 0 for none.
  bool clears_screen = false;
  bool waits_for_key = false;
  char offer = 0;
  // The ending's first line (the report's cause) where the phase has shown the record itself;
  // empty where the stop's own lines are the cause.
  std::string_view cause = {};
  // The office's lines after the stop's own: what to do (a run's lines end with the check that
  // lists them all); none where the stop's lines say it all or the code that stops says it (a
  // file's, by its error code: file_advice()).
  std::vector<std::string> (*advice)(const Product& p, const Ending& e, bool check) = nullptr;
  // What a check lists of it, as one group of lines; none when the ending holds none.
  std::vector<std::string> (*listed)(const Product& p, const Ending& e) = nullptr;
  // The ending holds one. Found only once every phase ran (the count of families): a check that
  // stopped on the way does not know it.
  bool (*found)(const Ending& e) = nullptr;
  bool found_at_end = false;
  // The report's words: the heading of its part under "What stops a run", what a check that
  // carried on past them adds, and what to do; a kind without rows of its own is its heading and
  // the office's advice, in a paragraph of the id `report_id`.
  std::string_view report_heading = {};
  std::string_view report_check = {};
  std::string_view report_advice = {};
  std::string_view report_id = {};
};

// Every kind, in StopKind's order.
std::span<const StopEntry> stop_kinds();
const StopEntry& stop_entry(StopKind kind);
// The kind of a stop: a stop on the data by its Stop, the others by their exit code.
const StopEntry& stop_entry(const Error& e);
// A problem a run stops at, found by a check (or met by a run).
bool stops(const Ending& e);
// What a check says above the problems it could not judge, and the report's heading of them.
inline constexpr std::string_view kUnjudgedHeading =
    "Not checked until the tables above can be read";

// The contributions of one envelope text without a giver, as one entry: the records, how many,
// their total and dates, and the giver most likely meant (none, one marked deleted, one whose
// number is stored otherwise).
std::vector<std::string> orphan_lines(const Ending& e, const Orphan& o);
// Why contributions without a giver stop a run, and the fix that fits the givers of `orphans`
// (recall a deleted one; give the right giver's envelope number); a run's lines end with the check
// that lists them all.
std::vector<std::string> orphan_advice(const Product& p, std::span<const Orphan> orphans,
                                       bool check = false);

// One contribution whose amount or date cannot be read: the record, its giver and account, and
// each field that is not what it must be, as stored.
std::vector<std::string> unreadable_contribution_lines(const Ending& e,
                                                       const UnreadableContribution& u);
// Why such a contribution stops a run, and what to correct; a run's lines end with the check that
// lists them all.
std::vector<std::string> unreadable_contribution_advice(const Product& p, bool check = false);

// Too many families for one run: how many the folder holds and what the office can do.
std::vector<std::string> families_lines(uint32_t families);

// No free envelope number left for the persons who need one: why, and what the office can do.
std::vector<std::string> envelopes_advice(const Product& p);

// What to do about a table or file that cannot be read, created or written (error codes of
// prx::Code), after its error line.
std::vector<std::string> file_advice(Code code);
// The codes of a table that cannot be read (rather than a file that cannot be written).
bool unreadable_table(Code code);
// A table or file that cannot be read or written: its error line, then what to do.
FileProblem file_problem(const Error& e);
// The lines of several: each one's line, then what to do where it differs from the one before.
std::vector<std::string> file_problem_lines(std::span<const FileProblem> all);

// What a check judges from several tables at once, and so cannot judge while one of them cannot
// be read (or is missing, or has two names): it does not take the table for an empty one.
enum class Judged : uint8_t {
  kGivers,     // every contribution has a giver: the givers and the contributions
  kFamilies,   // the families fit in one run: every table that makes or joins a family
  kEnvelopes,  // a free envelope number is left for all who need one: persons and givers
};
inline constexpr Judged kJudged[] = {Judged::kGivers, Judged::kFamilies, Judged::kEnvelopes};
// The tables `p` needs to judge `j`; none where `p` does not judge it.
std::vector<Input> needed_for(Program p, Judged j);
// What the check says it could not judge: "whether every contribution has a giver".
std::string_view judged_text(Judged j);

}  // namespace prx
