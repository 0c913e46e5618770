// A dBASE III table (.dbf, with its .dbt memo file when the layout has a memo field), opened by a
// declared layout and worked on in memory: it is read with one buffered read, never record by
// record, and never written back. Its changes, packs and indexes stay in memory, and closing it
// writes nothing: a conversion only reads the office's tables. The one file the engine makes is a
// new empty table (create()); the tools and the tests that make tables write what image() gives
// (tools/table_file.h).
//
// Navigation follows dBASE: a current record, record numbers from 1, "end of table" as record
// count + 1. Reads at end of table give the empty values (empty text, 0, empty date, false).
// Records marked deleted stay visible to every read, skip, search and append until pack().
//
// With an index active, first()/skip()/seek() follow the index order, and a replace of a key field
// or an append keeps the order up to date.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "platform/dosfs.h"
#include "tables/layouts.h"

namespace prx {

// A declared field bound to its place in the open file. Cheap to copy; bind once, use per record.
struct Field {
  uint16_t offset = 0;  // within the record, after the deletion flag
  uint8_t width = 0;
  uint8_t decimals = 0;
  FieldType type = FieldType::kChar;
  int16_t number = -1;  // position among the file's fields
};

class Index;
class MemoFile;

// A declared text field whose stored text held a NUL byte before another character (neither NUL
// nor blank): a value the NUL changed, which a conversion names. Every NUL of a declared text field
// reads as a blank; NULs with only NULs and blanks after them are padding, as several writers pad
// texts, and are not listed.
struct NulText {
  uint32_t record;         // record number in the file (deleted records too)
  std::string_view field;  // its name as the layout declares it
  std::string stored;      // the field's bytes as the file holds them, NULs and all
};

// One record read without making it current, as Table's reads give it: for a loop spread over
// threads (platform/parallel.h), each reading records of its own while nothing changes the table.
// Valid until the table next changes; the field handles must be bound to the record's table.
class RecordView {
 public:
  std::string_view raw(Field f) const { return std::string_view(cells_ + f.offset, f.width); }
  std::string_view text(Field f) const { return raw(f); }
  double number(Field f) const;  // as Table::number()
  Date date(Field f) const { return Date::parse(raw(f)); }
  bool logical(Field f) const;  // as Table::logical()
  bool deleted() const { return cells_[-1] == '*'; }

 private:
  friend class Table;
  explicit RecordView(const char* record) : cells_(record + 1) {}
  const char* cells_;  // after the deletion flag
};

class Table {
 public:
  // Opens def.file (letter case ignored) and binds every declared field. Fatal errors: no such
  // file or unreadable (kOpen), not dBASE III (kNotDbase), a declared field missing (kNoField) or
  // of another width or type (kFieldWidth), header or records that disagree with the file size
  // (kDamaged), a memo file damaged (kMemo); a missing memo file is memo_missing(). Starts in
  // record order on record 1. With `sum`, the CRC-32 of the file's bytes and its memo file's is
  // summed as they are read (sums()).
  static std::unique_ptr<Table> open(const Dir& dir, const TableDef& def, bool sum = false);
  // The same with a file name other than the catalogue's (a work table under its own name).
  static std::unique_ptr<Table> open(const Dir& dir, std::string_view file, const Layout& layout,
                                     bool sum = false);
  // The whole records the header of `file` counts, as many as the file holds at the most, from its
  // first bytes and its size alone (dbf::records_counted()): what open() will find, for a look
  // ahead before the table is read. 0 when the file cannot be read or its sizes are none it can
  // have (open() names the fault).
  static uint64_t records_counted(const Dir& dir, std::string_view file);
  // Creates an empty table file `file` with the declared fields in declared order (and its empty
  // memo file when the layout has a memo field), replacing a file of that name in any case; its
  // header is dated `today`.
  static void create(const Dir& dir, std::string_view file, const Layout& layout, Date today);
  // An empty table `file` with the declared fields, dated `today`; nothing is created on disk, and
  // a file of that name stays as it is.
  static std::unique_ptr<Table> empty(const Dir& dir, std::string_view file, const Layout& layout,
                                      Date today);

  // The table's file and memo file as the disk would hold them now: the header with the record
  // count brought up to date and its date (the header's own, or the day the table was made), the
  // records in record order (deletion marks kept), the end mark; the memo file with its next free
  // block. Nothing is written.
  struct Image {
    std::string table;
    std::optional<std::string> memo;  // none when the layout has no memo field
  };
  Image image() const;

  // Closes without writing anything.
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& file() const { return file_; }
  const Layout& layout() const { return *layout_; }

  // A declared field by name (letter case ignored). A name the layout lacks is a mistake of the
  // program (std::logic_error), as are the other misuses below: a record number out of range, a
  // search without an index, a field handle not bound to this table.
  Field field(std::string_view name) const;

  // --- navigation -----------------------------------------------------------------------------
  void first();
  void skip();
  // Record n in record order (n = count() + 1 is end of table).
  void go(uint32_t n);
  bool eof() const;
  uint32_t recno() const;  // count() + 1 at end of table
  uint32_t count() const;
  // The whole records the file held after those its header counts when it was read: no records
  // of the table (dBASE shows only the counted ones), but a conversion says that they are there.
  uint32_t uncounted() const;
  // The file has a memo field but no memo file was there when it was read: its records read as
  // having no memo texts (memo texts are only ever copied, never converted), and a conversion
  // says that they were not there.
  bool memo_missing() const;
  // The bytes of the table's file and of its memo file as open(…, sum) read them: their number
  // and CRC-32, as they were on the disk before anything was changed in memory. None for a file
  // not read so (or no memo file).
  struct FileSum {
    uint64_t bytes = 0;
    uint32_t crc = 0;
  };
  const std::optional<FileSum>& sum() const;
  const std::optional<FileSum>& memo_sum() const;
  // The declared text fields that held a NUL inside their text when the table was read, found as
  // it was read: in record order, a record's fields in the file's order.
  const std::vector<NulText>& nul_texts() const;

  // The record number at place `pos` (from 0) of the reading order, and record `n` (1 to
  // count()) to read without making it current: for loops spread over threads, which must not
  // move the current record. Neither changes anything.
  uint32_t recno_at(uint32_t pos) const;
  RecordView record(uint32_t n) const;
  // Asks for the memory of the record at place `pos` of the reading order, which a walk in that
  // order reads a little later (tables/prefetch.h): an index order jumps across the whole image.
  // Nothing for a place past the last.
  void prefetch_at(uint32_t pos) const;

  // --- fields of the current record -----------------------------------------------------------
  // C: exactly `width` characters as stored (trailing blanks kept), every NUL byte read as a
  // blank (nul_texts()); empty at end of table. The view is valid until the next append, pack or
  // close.
  std::string_view text(Field f) const;
  double number(Field f) const;  // blanks or garbage read as 0
  Date date(Field f) const;
  bool logical(Field f) const;  // true for a stored T or t only
  std::string memo(Field f) const;
  // The stored bytes of any field, exactly as in the record, but for the NULs of a declared text
  // field, which read as blanks (empty at end of table).
  std::string_view raw(Field f) const;

  // Replacing a field of the current record: text is blank-padded or cut to the width (fatal
  // kTextTooLong above 255 characters), numbers right-aligned (asterisks when they do not fit).
  // At end of table a replace changes nothing, as in dBASE.
  void set_text(Field f, std::string_view value);
  void set_number(Field f, double value);
  void set_date(Field f, Date value);
  void set_logical(Field f, bool value);
  // set_text(f, value) for each of the records `first` to `end` - 1 in record order, the current
  // record staying as it is: one value for a run of records.
  void set_text_run(Field f, uint32_t first, uint32_t end, std::string_view value);
  // set_text(f, value(n)) for every record n in record order, the current record staying as it
  // is. The records are written by several threads at once: `value` is called on any of them and
  // must only read (the table too, but for field f).
  void set_text_each(Field f, const std::function<std::string_view(uint32_t)>& value);
  // Stores `text` whole as the record's memo (a new block run in the .dbt; empty text: no memo).
  void set_memo(Field f, std::string_view text);

  bool deleted() const;
  void mark_deleted();
  // The record numbers of the records marked deleted, in record order, found by several threads
  // at once: a table without any costs one look at each record's flag.
  std::vector<uint32_t> marked() const;
  // Appends a blank record, which becomes current.
  void append_blank();
  // Removes every record marked deleted and renumbers the rest. Goes to the first record; an
  // active index is rebuilt.
  void pack();

  // --- whole-table operations -----------------------------------------------------------------
  // Room for `records` records in all, its memory provided at once: the appends that fill it move
  // no record already there.
  void reserve(uint32_t records);
  // Appends every record of `source` in its current reading order (marks not carried): fields
  // present in both with the same name and type are copied (text cut or padded, numbers
  // re-aligned, memo text copied whole), other fields stay blank. Goes to the last new record.
  void append_from(Table& source);
  // append_from() for a source read for the last time, in its record order (no index active):
  // the memory of the source's records is given back to the system as they are copied, so that
  // the two tables together hold little more than one of them. The source is left without
  // records.
  void take_from(Table& source);

  // --- indexes --------------------------------------------------------------------------------
  // Builds the index over every record (marked ones included): ascending byte order of the key,
  // equal keys in record order, held in memory. Makes it the reading order and goes to its first
  // record.
  // An order declared for a table of another layout is a mistake of the program
  // (std::logic_error).
  void build_index(const IndexDef& def);
  // Makes the current reading order the record order for good: the records are rearranged in
  // memory (deletion marks and memo references travel with them), the index goes and the first
  // record is current.
  void sort_records();
  // Reads in the order `def` gives, from its first record: a phase that needs an order asks for
  // it here rather than taking the order a table was handed over in. The index is kept when it
  // already is the reading one (kept up to date since it was built, it gives what a new one
  // would) and built otherwise.
  void use_order(const IndexDef& def);
  // The order the table reads in: the index declaration it was built from, or null for record
  // order.
  const IndexDef* reading_order() const;
  // Back to record order.
  void clear_index();
  // Back to where open() leaves a table: record order, record 1, no search made.
  void rewind();
  bool has_index() const;
  // The record numbers in the current reading order.
  std::vector<uint32_t> order() const;

  // Searches the reading index for `value`, compared over its own length (so any key that begins
  // with it matches; a value longer than the key matches none). Found: the first match becomes
  // current. Not found: end of table. Only with an index.
  bool seek(std::string_view value);

 private:
  Table();
  // open() once the file's bytes are read: checks the header and binds the layout's fields. The
  // memo file is read from `dir` unless it is given.
  static std::unique_ptr<Table> from_image(const Dir& dir, std::string_view file,
                                           const Layout& layout, std::string image,
                                           std::unique_ptr<MemoFile> memo = nullptr,
                                           bool sum_memo = false);
  // append_from(), and take_from() when `last_read`.
  void append(Table& source, bool last_read);
  // take_from() into this empty table when its records are the source's with fields added at
  // their end and the source's image has the room: the records are widened where they lie, and
  // the source's memory becomes this table's. False, having done nothing, otherwise.
  bool widen_in_place(Table& source);
  // set_text_run() and set_text_each(): the records `first` to `end` - 1 take value(n).
  void set_texts(Field f, uint32_t first, uint32_t end,
                 const std::function<std::string_view(uint32_t)>& value);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string file_;
  const Layout* layout_ = nullptr;
};

}  // namespace prx
