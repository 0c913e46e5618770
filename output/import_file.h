// An import file as its writer makes it: the table it is written from opened, the file created
// beside its name, the console's line that names it, and at its close the file handed to the
// run's other files and its lines counted for the report. Every writer makes its file so, each
// step in the order the old programs took it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "output/sdf_file.h"
#include "platform/dosfs.h"
#include "run/run.h"
#include "tables/layouts.h"
#include "tables/table.h"

namespace prx {

// The console's line for a file the run begins to write: "Creating a file called Labels.SDF".
void announce_creating(Console& c, std::string_view name);

class ImportFile {
 public:
  // When the console names the file, as the old programs did: Labels.SDF and Person.SDF once
  // they are created; Gables.SDF and GableAcc.SDF first, so that a table that cannot be read or a
  // file that cannot be created stands below the line.
  enum class Announced { kOnceCreated, kFirst };

  // Opens the table the file is written from (announcing the file first where it is so announced)
  // and orders it as the file lists its records: by the index `order`, built now, or without one
  // in record order.
  ImportFile(Run& r, std::string_view name, const TableDef& from, Announced when,
             const IndexDef* order);
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;

  std::string_view name() const { return name_; }
  Table& table() { return table_; }

  // Creates the file beside its name once its table is ready to be written out: a file of an
  // earlier run is replaced only now, so that a table that cannot be read leaves it in the folder.
  TextFile& create();

  // Closes the file, which takes its name with the run's other files (WrittenFiles::name_all()),
  // and counts its `lines`, each `length` characters before its CR LF, for the report and the
  // read-back. A file never closed is removed (a stop in the middle).
  void close(size_t lines, size_t length);

  // create(), the lines, and close(). The table's fields that `columns` show are bound once;
  // `make(record, line)` makes the line of each record as they read it, or returns false to leave
  // the record out (write_lines()'s `build`, on any thread), and `account(recno, record, line)` is
  // told of each in turn (write_lines()'s `account`, on this thread). `fate`, where given, is the
  // fate of the table whose records all go to this file: it names the file once it is created,
  // and counts each line before `account` is told of it.
  template <class R, class Make, class Account>
  void write(std::span<const Column<R>> columns, Make make, Account account,
             TableFate* fate = nullptr) {
    const LineFields<R> fields(table_, columns);
    TextFile& file = create();
    if (fate) fate->into = name_;
    const size_t length = fields.length();
    const size_t lines = write_lines(
        table_, file, length,
        [&](const RecordView& rec, std::string& line) { return make(fields.read(rec), line); },
        [&](uint32_t recno, std::optional<std::string_view> line) {
          if (fate && line) ++fate->lines;
          account(recno, fields.read(table_.record(recno)), line);
        });
    close(lines, length);
  }

 private:
  Run& r_;
  std::string_view name_;
  Announced when_;
  Table& table_;
  std::optional<TextFile> file_;
};

}  // namespace prx
