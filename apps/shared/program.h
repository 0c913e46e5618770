// What the two programs' start-up and ending have in common: the command tail, the input checks,
// the closing lines and the one place where a stopped run is caught and the folder made clean.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/shared/option_table.h"
#include "base/error.h"
#include "platform/dosfs.h"
#include "platform/system_clock.h"
#include "run/run.h"

namespace prx {

// "a, b, c" of the names, as the endings list files and folders.
std::string listed(std::span<const std::string> names);

// The command line as the programs read it. A word of it (an argument as the system passes it,
// quotes taken away, before the tail is joined) that names an existing folder is the folder to
// convert: "prx2sdf /srv/church/data /N", a path with blanks in quotes, a folder dropped onto the
// program in File Explorer. Its letters are no options ("/c" of "/church" is no check). DOS
// switches alone ("/N", "/j/r") and the requests ("help", "-h") are never a folder, so a tail of
// the old product keeps its meaning in every folder. The other words, joined by blanks, are the
// DOS command tail, read by its rules; a word that names no folder stays one of them, as always.
struct CommandLine {
  std::string tail;
  std::optional<Dir> folder;         // the first folder named, as spelt on the disk
  std::vector<std::string> folders;  // every word that named a folder, as typed
};
CommandLine read_command_line(std::span<const std::string> words);

// A whole program, from its command line (read_command_line) to its exit code: `run` converts
// the folder named, or the current one, with the rest of the tail. Two folders named are refused
// before anything else: one line naming them on the error output, exit code 1.
using Runner = int (*)(std::string_view tail, const Dir& dir, Console& console, DateSource today,
                       Clock clock);
int program_main(int argc, char** argv, Runner run);

// Upper-cased, trailing blanks removed, then leading blanks and tabs removed.
std::string normalize_tail(std::string_view tail);

// What a command tail asks for before anything else happens: the usage text, the versions,
// a refusal of an option the program does not know, or (any other tail) a conversion with the
// options the tail holds. Help is asked for in the spellings of both platforms, "/?", "/H", "-h",
// "--help" and "help", the versions by "--version" (help wins when both are there). They count
// only as whole words of the normalised tail (what blanks and tabs separate; DOS switches glued
// together, "/N/?", are words of their own), so the options, found anywhere as substrings, keep
// their meaning in every other tail: "/NV", "xyz/N". A word that starts with "-" as the requests of
// other programs do, and is none of these ("-v", "--foo"), is refused before anything else; any
// other word is ignored, as the DOS tail always was ("/X", "abc").
enum class Request { kConvert, kHelp, kVersion, kUnknownOption };
Request request_of(std::string_view normalized_tail);
// The first word of `tail` that starts with "-" and is no request, as typed; empty when none.
std::string_view unknown_option(std::string_view tail);

// What a program says of itself.
struct About {
  std::string_view name;     // as the package names the program: "prx2sdf"
  std::string_view version;  // the version line of "/V"
  // What the program does, for the usage text after the version line: lines ended by "\r\n".
  std::string_view does;
  // How it is used, after that: where to run it and its command line, a line each.
  std::span<const std::string_view> run_where;
  std::span<const OptionDef> options;
};

// Answers a request of the command tail `raw_tail` (request_of) where the cursor stands, with no
// screen cleared and nothing in the folder looked at: for help the usage text (the version line,
// what the program does and how it is used, how a folder is named, the options, the help
// requests, the exit codes and the line that says where the README is), for "--version" the
// program's name and the package's version above the version line (exit code 0); for an option it
// does not know, one line naming it and the usage text, on the error output (exit code 1). None
// when the tail asks for a conversion.
std::optional<int> answer_request(Console& c, std::string_view raw_tail, const About& about);

// "/V": the version line on a cleared screen, and nothing else. Returns the exit code (0).
int show_version(Console& c, std::string_view version);

// Starts the report's facts (written with "/R" and in a check): the program, its version line
// (both constants of the program), the command tail.
void begin_report(Run& r, std::string_view program, std::string_view version,
                  std::string_view raw_tail);
// The report's rows of the options the run was given (option_rows()), once the conversion is
// about to start; `created` names the tables "/T" made.
void name_options(Run& r, std::span<const OptionDef> table, std::string_view created = {});

// The start of a guarded run: the report's start time (with "/R"), then the folder's lock and
// its first look (open_folder()).
void take_folder(Run& r);

// Looks for every input table of the run's program (all of them, even after a miss), in the order
// of their missing-file lines (tables_looked_for()), showing the line of each missing one.
bool inputs_present(Run& r);
// Clears the screen for "Working, Please wait...." and looks for the inputs; when one is missing,
// the `advice` lines follow the missing ones and the run does not start (false). The folder looked
// in, as spelt on the disk, follows the first of them, the one that says "this directory". A
// check records them in its ending and carries on with the tables that are there (true).
bool inputs_ready(Run& r, std::span<const std::string_view> advice);

struct ClosingLine {
  int breaks;  // line breaks before the text
  std::string_view text;
};
// The console's lines about the tables whose files hold whole records after those their header
// counts (ReportFacts::uncounted()): one line each, then that the files (a check's: a run's) are
// complete for the records the old product shows, and what to do if those records are wanted.
// Shows nothing and returns false when there is none. The closing lines and the summary of a
// check follow them.
bool show_uncounted_records(Console& c, const ReportFacts& facts, bool check);

// What a run that started leaves in the folder beside its own files (at its closing, or after a
// stop's lines), in lines of the console: the
// tables "/T" made, which stay, and the import files and problem lists of the other program, from
// an earlier run of it, each as spelt on the disk. None when there is nothing such.
std::vector<std::string> files_beside(const Run& r);
// What the run took away of an earlier run's, in lines of the console: the import files and
// problem lists its own files replaced when they took their names (WrittenFiles::replaced()), and
// the report a run without "/R" removed (ReportFacts::earlier_report), each as spelt on the disk.
// None when there is nothing such.
std::vector<std::string> earlier_files(const Run& r);
// The line that says the report of this run or `check` replaced one an earlier run left under its
// name ("Report.htm of the run of 03/02/2026 10:00 was replaced by this check's."); empty when it
// replaced none.
std::string report_replaced(const ReportFacts& facts, bool check);
// The console's lines about the values not carried as stored: one line a kind with its count and
// where they are listed (the report when one is written, else the option of `program` that
// writes it), each beginning with kNotAsStoredLead. Shows nothing and returns false when there is
// none.
bool show_not_as_stored(Console& c, const ReportFacts& facts, std::string_view program);
// Clears the screen and shows the lines, after the tables holding records after their header's
// count (show_uncounted_records) and the lines `beside` (files_beside()), each block followed by
// a blank line; in a window of the program's own, where no command can be typed, after a blank
// line two that say how to open a command prompt in the folder for the commands the lines give;
// then, after a blank line, the values not carried as stored (show_not_as_stored, `program` as
// the office types it), whose "/R lists them" the window's wait offers as a key (offer_again());
// when the run wrote the conversion report ("/R"), one more line names it. Nothing follows the
// last line.
void show_closing(Console& c, std::span<const ClosingLine> lines, const ReportFacts& facts,
                  std::string_view program, std::span<const std::string> beside = {});
// Where a run that writes its report ("/R", a check) writes it. A Report.htm of the user's, not one
// these programs wrote, is never replaced: a run with "/R" does not start there
// (Error::not_started); a check writes its report under a name of check_report_name() that no
// file of the user's has (none when every one is), and names the user's file.
void settle_report_file(Run& r);
// The line that names a Report.htm of the user's, spelt as in the folder, which a run leaves alone.
std::string left_as_it_is(std::string_view users_report);
// The start of the conversion, once the inputs are there: the room on the disk (check_room(),
// which stops a run the disk cannot hold before anything is done), the report of an earlier run
// taken away when this one writes none, and the line about what an earlier run left.
void start_conversion(Run& r);
// The end of a complete conversion: the tables let go (clean_up()), the report written
// with "/R", the closing lines shown. A check ends with its summary instead (finish_check()).
// Returns the exit code of the run.
Exit finish_conversion(Run& r, std::span<const ClosingLine> closing);

// The ending's advice is to run the program again with `option` ("PRX2SDF /T"): in a window of
// the program's own, where it cannot be typed, the window's wait offers the key that does it now
// (Console::offer()).
void offer_again(Run& r, char option);
void offer_again(Console& c, std::string_view program, char option);
// The program's one process: `run` on the command tail, then the window's wait (Console::finish(),
// with a Ctrl-C there keeping the ending's exit code); when the wait's offer was taken
// (offer_again()), `run` again on the tail with that option added, and so on. Returns the exit code
// of the last run.
int run_in_console(Console& c, std::string tail, const std::function<int(std::string_view)>& run);

// Runs `body` and turns every way out into an exit code. A stop (prx::Error or anything else
// thrown) shows its lines; once the conversion had started, the index files go and a line says
// the tables are as they were. The folder's lock goes last, and only then does a stop that asks
// for it wait for a key.
int guarded(Run& r, const std::function<Exit()>& body);

}  // namespace prx
