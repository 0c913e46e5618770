// The one error type of the programs. Thrown where a run cannot go on and caught once by the
// program's main, which puts the user's tables back, shows the message and sets the exit code.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prx {

// How a run ended. The values are the process exit codes.
enum class Exit : int {
  kComplete = 0,  // complete run, or "/V"
  // The run could not start, and nothing was changed: input tables missing, another run in the
  // folder, a copy or a second name of a table that the user must resolve.
  kNotStarted = 1,
  kData = 2,   // a stop on the data: identifier limit, missing person, no free envelope
  kFatal = 3,  // a table or file that cannot be read, created or written
};

// Numeric codes of fatal table and file errors, shown in the one-line message. Each is a problem of
// the user's files or the disk; a mistake of the program is a std::logic_error instead.
enum class Code : int {
  kNone = 0,
  kOpen = 1,         // a file that cannot be opened or read
  kNotDbase = 2,     // not a dBASE III table
  kNoField = 3,      // a declared field is missing
  kFieldWidth = 4,   // a declared field has another width (or type)
  kDamaged = 5,      // header or records do not agree with the file
  kMemo = 6,         // memo file missing or damaged
  kTextTooLong = 9,  // a text value longer than 255 characters
  kCreate = 10,      // a file that cannot be created
  kWrite = 11,       // a file that cannot be written (disk full, read-only)
  kDelete = 12,      // a file that cannot be deleted or renamed
  kLock = 14,        // the folder's lock file that cannot be made
  kNoRoom = 15,      // the disk has less free space than the run would write
  kInUse = 16,       // a table another program holds open without sharing it
  kNotKept = 17,     // a file written whole that does not read back from the disk as written
};

// What a stop on the data is about. How it is shown and the office's words for it stand in the
// catalogue of stops (run/problems.h), one entry a kind.
enum class Stop {
  kNone,             // not a stop on the data
  kIdentifierLimit,  // the family identifier generator has run out
  kGiverMissing,  // a contribution whose envelope number belongs to no giver (shown by the phase)
  kEnvelopesExhausted,  // no free envelope number is left
  kValueUnreadable,     // a contribution whose amount or date cannot be read (shown by the phase)
};

class Error : public std::runtime_error {
 public:
  // A fatal table or file error: "<file>: <problem> (error <code>)".
  static Error fatal(Code code, const std::string& file, const std::string& problem);
  // A fatal error of the folder's disk rather than of a file: "<problem> (error <code>)".
  static Error fatal(Code code, const std::string& problem);
  // A stop on the data: what it is about and the console line that says so (none when the phase
  // has shown what the user needs).
  static Error data_stop(Stop stop, std::string message = {});
  // The run cannot start (kNotStarted); the lines say why and what to do. Nothing was changed.
  static Error not_started(std::vector<std::string> lines);

  Exit exit() const { return exit_; }
  Code code() const { return code_; }
  Stop stop() const { return stop_; }
  // The console line for this stop; empty when the phase has shown it already.
  const std::string& line() const { return line_; }
  // Lines shown after line(), one each.
  const std::vector<std::string>& more() const { return more_; }
  // The same error with `lines` shown after those it has.
  Error&& with_more(std::vector<std::string> lines) && {
    more_.insert(more_.end(), lines.begin(), lines.end());
    return std::move(*this);
  }
  // The same fatal error for a file the user knows under another spelling (as it is on the disk):
  // its line begins with `file` instead (a line that begins with the name and ':' or a blank).
  Error renamed(std::string_view from, const std::string& file) const;

 private:
  Error(Exit exit, Code code, Stop stop, std::string line);
  Exit exit_;
  Code code_;
  Stop stop_;
  std::string line_;
  std::vector<std::string> more_;
};

}  // namespace prx
