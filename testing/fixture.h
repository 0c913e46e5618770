// Small fixture folders for the tests: a temporary folder, tables made from rows of text, whole
// tables dumped to text for comparison, a fixed date and a console captured in memory.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/value.h"
#include "console/console.h"
#include "names/family_id.h"
#include "platform/dosfs.h"
#include "tables/layouts.h"

namespace prx {
class Table;
}

namespace prx::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  Dir dir() const { return Dir(path_); }

 private:
  std::filesystem::path path_;
};

// One record: field name = value pairs; fields not named stay blank. Values are given as text:
// C as the text, N as a number ("12.5"), D as YYYYMMDD, L as "T"/"F", M as the memo text. The pair
// {"*", ""} marks the record deleted.
using Row = std::vector<std::pair<std::string, std::string>>;

// Creates `file` with `layout` (declared fields in declared order) holding `rows`, dated the tests'
// day.
void make_table(const Dir& dir, std::string_view file, const Layout& layout,
                const std::vector<Row>& rows);

// A table of a folder as rows, to be changed before the folder is made.
struct TableRows {
  std::string file;  // as the folder spells it
  const Layout* layout;
  std::vector<Row> rows;
};
// Writes `tables` into the folder.
void make_tables(const Dir& dir, const std::vector<TableRows>& tables);
// The rows of the table `file` (spelled as there) of `tables`.
std::vector<Row>& rows_of(std::vector<TableRows>& tables, std::string_view file);
// The row marked deleted.
Row deleted(Row row);

// Puts `rows` into the table file `file` after the records its header counts, as a crashed append
// leaves them: stored as `layout` stores them, before the end mark, not counted; then `partial`
// bytes of one record more.
void add_uncounted(const Dir& dir, std::string_view file, const Layout& layout,
                   const std::vector<Row>& rows, size_t partial = 0);

// How dump_table() shows a number field: its stored text, or the number the engine reads from
// it written again at the field's width (number_text), which is how a damaged table must read.
enum class Numbers { kStored, kRead };

// Every record of a table in record order, one line each: "*" or " " for the deletion mark, then
// the declared fields' values joined by "|" (C as stored at full width, N as `numbers` says, D as
// YYYYMMDD or blanks, L as T/F, M as the memo text).
std::string dump_table(const Dir& dir, std::string_view file, const Layout& layout,
                       Numbers numbers = Numbers::kStored);
// The same of a table open in memory, in its reading order (an index's, when one is active), from
// its first record; it is left at its end.
std::string dump_table(Table& t, Numbers numbers = Numbers::kStored);

// The date tests run on, fixed: 2 March 1993, and the date their tables are written on.
inline constexpr Date kTestDay{1993, 3, 2};
DateSource fixed_date(Date d = kTestDay);
// The local time tests run at, fixed: 10:00 on 2 March 1993 (the reliability scripts' faketime).
std::function<std::tm()> fixed_clock();
// Every file of the folder last written at 09:00 on 2 March 1993, local time: so that a report
// naming its inputs' times is the same on every machine and every day.
void fix_file_times(const std::filesystem::path& dir);

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, std::string_view data);
// Names of every entry of the folder, sorted.
std::vector<std::string> list_dir(const std::filesystem::path& p);
// Every entry of the folder with its bytes ("(not a file)" for anything that is not a regular
// file, following links), to compare a whole folder before and after.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir);

// A file of the source tree (an expected file beside a test): under PRX_SOURCE_DIR when set, else
// under the working folder, where ctest runs the tests.
std::filesystem::path source_file(std::string_view relative);
// `actual` is byte for byte the expected file `relative` (in the source tree). With
// PRX_UPDATE_EXPECTED=1 the file is written from `actual` instead, to be read before it is
// committed.
void expect_file(std::string_view relative, const std::string& actual);

// The lines of console output `text` wider than a screen of 80 columns (kLineWidth): its control
// sequences (a terminal's) take none, and the progress marks a line ends with ("-", "+") are not
// counted.
std::vector<std::string> too_wide(std::string_view text);
// A failure of the test for each line of `text` too_wide().
void expect_lines_fit(std::string_view text);

// A console whose output and error output are kept in memory and whose input comes from a string.
// Every line it was given must fit the screen (expect_lines_fit()), checked as it goes.
struct CapturedConsole {
  explicit CapturedConsole(std::string input = "", bool terminal = false);
  ~CapturedConsole();
  std::ostringstream out, err;
  std::istringstream in;
  std::unique_ptr<Console> console;
  std::string text();  // everything written so far (flushed first)
};

}  // namespace prx::testing
