/*
 * Makes small table folders on disk through the engine's own Table, reads tables back as text, and
 * gives tests a fixed time, expected-file comparison and a console in memory. Rows of text go
 * through make_table() into files, and dump_table() turns a file or an open table back into lines
 * that can be compared. add_uncounted() builds on make_table(): it makes its rows in a folder of
 * its own and moves the raw records across. Files are read and written as plain bytes throughout,
 * so line ends and end marks survive.
 */
#include "testing/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <stdexcept>

#include "base/value.h"
#include "tables/table.h"
#include "testing/bytes.h"
#include "tools/table_file.h"

namespace prx::testing {

namespace fs = std::filesystem;

// create_directory() is true only when this call made the folder, so a name already taken leads to
// another try with a new serial and two tests never share a folder.
TempDir::TempDir() {
  static std::atomic<int> serial{0};
  std::random_device rd;
  for (;;) {
    path_ = fs::temp_directory_path() /
            ("prx-test-" + std::to_string(rd()) + "-" + std::to_string(serial++));
    std::error_code ec;
    if (fs::create_directory(path_, ec)) break;
  }
}

// The error_code form keeps the destructor from throwing; a folder that cannot be removed stays
// behind without failing the test.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// The pairs of a row are applied in order to a record appended blank, so "*" may stand anywhere
// among them. The rows reach the folder's files with write_table() at the end.
void make_table(const Dir& dir, std::string_view file, const Layout& layout,
                const std::vector<Row>& rows) {
  Table::create(dir, file, layout, kTestDay);
  auto t = Table::open(dir, file, layout);
  for (const auto& row : rows) {
    t->append_blank();
    for (const auto& [name, value] : row) {
      if (name == "*") {
        t->mark_deleted();
        continue;
      }
      Field f = t->field(name);
      switch (f.type) {
        case FieldType::kChar:
          t->set_text(f, value);
          break;
        case FieldType::kNumeric:
          // strtod() gives 0 for text that does not start with a number, so a row cannot put junk
          // into a number field; that takes a change to the file's bytes.
          t->set_number(f, std::strtod(value.c_str(), nullptr));
          break;
        case FieldType::kDate:
          t->set_date(f, Date::parse(value));
          break;
        case FieldType::kLogical:
          t->set_logical(f, value == "T" || value == "t");
          break;
        case FieldType::kMemo:
          t->set_memo(f, value);
          break;
      }
    }
  }
  write_table(*t, dir);
}

void make_tables(const Dir& dir, const std::vector<TableRows>& tables) {
  for (const TableRows& t : tables) make_table(dir, t.file, *t.layout, t.rows);
}

// The name must match exactly, case included. A wrong one throws, so a misspelt table cannot pass
// as an empty one. The reference points into `tables`.
std::vector<Row>& rows_of(std::vector<TableRows>& tables, std::string_view file) {
  for (TableRows& t : tables)
    if (t.file == file) return t.rows;
  throw std::invalid_argument("no table " + std::string(file));
}

// Works on its own copy: the caller's row stays unmarked.
Row deleted(Row row) {
  row.insert(row.begin(), {"*", ""});
  return row;
}

// Makes the rows as a table of the same layout in a folder of its own, cuts out its records and
// puts them before the end mark of the real file. The real header is left alone, so its count does
// not include them.
void add_uncounted(const Dir& dir, std::string_view file, const Layout& layout,
                   const std::vector<Row>& rows, size_t partial) {
  TempDir made;
  make_table(made.dir(), file, layout, rows);
  const std::string extra = read_file(made.path() / std::string(file));
  // A dBASE header holds its own length at byte 8 and the record length at byte 10. With a header
  // of 97 bytes and two rows of 30, the cut below takes 60 bytes from byte 97.
  const size_t header = get_le16(extra, 8), record = get_le16(extra, 10);
  std::string image = read_file(dir.root() / std::string(file));
  // The file must exist and end with its end mark, which is taken off here and put back last. On a
  // failure only this function returns, with the file unchanged.
  ASSERT_EQ(image.back(), '\x1A');
  image.pop_back();
  image += extra.substr(header, rows.size() * record);
  // `partial` should be less than the record length, or the blanks make up a whole record more.
  image += std::string(partial, ' ');
  image += '\x1A';
  write_file(dir.root() / std::string(file), image);
}

std::string dump_table(const Dir& dir, std::string_view file, const Layout& layout,
                       Numbers numbers) {
  return dump_table(*Table::open(dir, file, layout), numbers);
}

// Fields are looked up once, in declared order, before the walk. Memo text goes in as it is, so a
// memo with line breaks spreads its record over several lines.
std::string dump_table(Table& t, Numbers numbers) {
  std::vector<Field> fields;
  for (const auto& def : t.layout().fields) fields.push_back(t.field(def.name));
  std::string out;
  for (t.first(); !t.eof(); t.skip()) {
    out += t.deleted() ? '*' : ' ';
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out += '|';
      const Field& f = fields[i];
      switch (f.type) {
        case FieldType::kChar:
          out += t.text(f);
          break;
        case FieldType::kNumeric:
          out += numbers == Numbers::kStored ? std::string(t.raw(f))
                                             : number_text(t.number(f), f.width, f.decimals);
          break;
        case FieldType::kDate:
          out += t.date(f).yyyymmdd();
          break;
        case FieldType::kLogical:
          out += t.logical(f) ? 'T' : 'F';
          break;
        case FieldType::kMemo:
          out += t.memo(f);
          break;
      }
    }
    out += '\n';
  }
  return out;
}

DateSource fixed_date(Date d) {
  return [d] { return d; };
}

// Call it after the folder's files are made, since a later write gives a file a new time. Years
// count from 1900 and months from 0, so 93 and 2 mean March 1993; tm_isdst of -1 lets mktime()
// work out summer time for the local zone.
void fix_file_times(const std::filesystem::path& dir) {
  std::tm tm{};
  tm.tm_year = 93;
  tm.tm_mon = 2;
  tm.tm_mday = 2;
  tm.tm_hour = 9;
  tm.tm_isdst = -1;
  const auto when =
      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) std::filesystem::last_write_time(e.path(), when);
}

// Filled in by hand without mktime(), so weekday and day of the year must be kept in step with the
// date: 2 March 1993 was a Tuesday (2), and 31 + 28 + 1 = 60 days of the year came before it.
std::function<std::tm()> fixed_clock() {
  return [] {
    std::tm tm{};
    tm.tm_year = 1993 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 2;
    tm.tm_hour = 10;
    tm.tm_wday = 2;
    tm.tm_yday = 60;
    tm.tm_isdst = -1;
    return tm;
  };
}

fs::path source_file(std::string_view relative) {
  const char* root = std::getenv("PRX_SOURCE_DIR");
  return fs::path(root ? root : ".") / fs::path(std::string(relative));
}

// Only the exact value "1" updates; that path returns without comparing, so the test then passes
// whatever the text is.
void expect_file(std::string_view relative, const std::string& actual) {
  const fs::path expected = source_file(relative);
  const char* update = std::getenv("PRX_UPDATE_EXPECTED");
  if (update && std::string_view(update) == "1") {
    write_file(expected, actual);
    std::printf("wrote %s\n", expected.string().c_str());
    return;
  }
  ASSERT_TRUE(fs::exists(expected)) << expected << " is missing (PRX_UPDATE_EXPECTED=1 writes it)";
  const std::string want = read_file(expected);
  if (want == actual) return;
  // The first line that differs, for the message.
  size_t at = 0;
  while (at < want.size() && at < actual.size() && want[at] == actual[at]) ++at;
  // The search starts one byte before the difference, so that a line end which is itself the
  // difference is not taken for the start of the line. For "ab\ncd" against "ab\ncx", `at` is 4,
  // the line end is found at 2, and the message shows "cd" and "cx".
  const size_t line_start = want.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = line_start == std::string::npos ? 0 : line_start + 1;
  ADD_FAILURE() << expected.string() << " differs from byte " << at
                << ", in the line\n  expected: " << want.substr(from, want.find('\n', at) - from)
                << "\n  actual:   " << actual.substr(from, actual.find('\n', at) - from)
                << "\n(PRX_UPDATE_EXPECTED=1 writes the actual text there, for a diff)";
}

// A file that cannot be opened reads as empty text.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, std::string_view data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Folder iteration has no set order; sorting makes the list comparable.
std::vector<std::string> list_dir(const fs::path& p) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(p)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] =
        e.is_regular_file() ? read_file(e.path()) : std::string("(not a file)");
  return files;
}

// `console` is declared after the streams it is given, so they exist before it is made and outlive
// it.
CapturedConsole::CapturedConsole(std::string input, bool terminal)
    : in(std::move(input)), console(make_console(out, in, terminal)) {
  console->errors_to(err);
}

std::vector<std::string> too_wide(std::string_view text) {
  std::vector<std::string> wide;
  // "<=" also takes in the text after the last line end. For "ab\n" the second pass sees an empty
  // line at 3, and `at` becomes 4, which ends the loop.
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string line;
    for (size_t i = at; i < end; ++i) {
      // Skips from the escape to the letter that ends the sequence, and the loop's own step passes
      // the letter: "\x1b[1mHi" counts as "Hi".
      if (text[i] == '\x1b' && i + 1 < end && text[i + 1] == '[') {
        i += 2;
        while (i < end && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
      } else if (text[i] != '\r') {
        line += text[i];
      }
    }
    // For an empty line or one of marks alone this is npos, and adding 1 wraps to 0, so the
    // measured width is 0.
    const size_t marks = line.find_last_not_of("-+");
    if (columns(std::string_view(line).substr(0, marks + 1)) > kLineWidth)
      wide.push_back(std::move(line));
    at = end + 1;
  }
  return wide;
}

void expect_lines_fit(std::string_view text) {
  for (const std::string& line : too_wide(text))
    ADD_FAILURE() << "a console line wider than " << kLineWidth << " columns:\n" << line;
}

// Flushes first, so that text still held by the console is measured too.
CapturedConsole::~CapturedConsole() {
  console->flush();
  // Every ending of the programs a test shows fits the screen.
  expect_lines_fit(out.str());
  expect_lines_fit(err.str());
}

// Takes nothing away: each call gives the output from the start, without the error output, which
// goes to `err`.
std::string CapturedConsole::text() {
  console->flush();
  return out.str();
}

}  // namespace prx::testing
