// The names of the files a run reads and makes: the files it makes, each spelt once; those derived
// from another, each in one place (DOS name matching, a table's memo file, the copy names of older
// runs, the half-written "<name>.part"); and what a file of the folder is by its name.
// Names are compared and derived in ASCII letter case only, as DOS does; the letters of code
// page 437 in field values fold otherwise (base/value.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace prx {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Two file names are the same DOS name when they differ at most in the letter case of A-Z.
bool same_dos_name(std::string_view a, std::string_view b);
// `name` ends with `ext` (".dbf"), letter case of A-Z ignored.
bool has_extension(std::string_view name, std::string_view ext);
// `name` folded to lower case A-Z: the key under which two spellings of one DOS name meet.
std::string dos_key(std::string_view name);

// The memo file that goes with a table file: the same name with the extension .dbt, spelled in
// the letter case of the table's extension.
std::string memo_name(std::string_view file);

// Name of the safekeeping copy that older runs (and other converters) kept of a table or memo file
// ("MEMBERS.DBF" -> "MEMBERS.XXF": the extension after the last dot replaced, letter by letter in
// the old one's case), and back; a run meets such copies at its start. Other names are given back
// as they are.
std::string copy_name(std::string_view name);
std::string original_name(std::string_view copy);

// A file is written under "<name>.part" until it is complete, then renamed to its name; a name
// with this suffix found at the start of a run is what a killed run left half-written.
constexpr std::string_view kPartSuffix = ".part";
std::string part_name(std::string_view name);

// While a run's files take their names together, the file of an earlier run under each name waits
// under "<name>.earlier", so that it can be put back when one of the new files cannot be named; a
// name with this suffix found at the start of a run is what a killed run left of that moment.
constexpr std::string_view kEarlierSuffix = ".earlier";
std::string earlier_name(std::string_view name);

// The files a run makes, as it spells them: the import files, the problem lists, the report ("/R")
// and the folder's lock, which both programs share.
inline constexpr std::string_view kLabelsSdf = "Labels.SDF";
inline constexpr std::string_view kPersonSdf = "Person.SDF";
inline constexpr std::string_view kGablesSdf = "Gables.SDF";
inline constexpr std::string_view kGableAccSdf = "GableAcc.SDF";
inline constexpr std::string_view kEnvZeroBad = "EnvZero.BAD";
inline constexpr std::string_view kLabelsBad = "Labels.BAD";
inline constexpr std::string_view kPeopleBad = "People.BAD";
inline constexpr std::string_view kReportFile = "Report.htm";
// Where the folder's Report.htm is a file of the user's, a check writes its report under another
// name: the `n`th (from 1) of "Report-check.htm", "Report-check-2.htm", "Report-check-3.htm" ...
std::string check_report_name(uint32_t n);
inline constexpr std::string_view kLockFile = "CONVERT.LCK";

// What a file of the folder is, by its name (letter case of A-Z ignored). A name that is only an
// extension (".dbf") is none of these: DOS gives every file a name before its extension.
enum class FileKind : uint8_t {
  kOther,        // anything else: the user's, never touched
  kTable,        // ".dbf"
  kMemo,         // ".dbt", a table's memo file
  kTableCopy,    // ".xxf", the copy name of a table that older runs kept
  kMemoCopy,     // ".xxt", the copy name of a memo file
  kIndex,        // ".fdx", an index file older versions wrote
  kImportFile,   // ".sdf"
  kProblemList,  // ".bad"
  kReport,       // kReportFile, or a check's report under a name of check_report_name()
  kPart,         // "<name>.part": a file of a run, half-written
  kEarlier,      // "<name>.earlier": a file of an earlier run, set aside for a moment
  kLock,         // kLockFile
};
FileKind kind_of(std::string_view name);

}  // namespace prx
