#include "tables/table.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "base/error.h"
#include "platform/big_buffer.h"
#include "platform/parallel.h"
#include "tables/dbf.h"
#include "tables/index.h"
#include "tables/memo.h"
#include "tables/prefetch.h"

namespace prx {

namespace {

constexpr size_t kMaxText = 255;

// The lenient reading of a numeric field: what stands before the first byte that cannot continue
// a number as stored (read_number()) is the value; no digit at all reads as 0.
double parse_number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\0')) ++i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  for (bool point = false; i < s.size(); ++i) {
    if (s[i] == '.' && !point)
      point = true;
    else if (s[i] < '0' || s[i] > '9')
      break;
  }
  return read_number(s.substr(0, i)).value;
}

// A field's type as dBASE writes it ("N(12,2)", "F(10,3)"); a type byte that is no letter by its
// number.
std::string type_text(FieldType type, int width, int decimals) {
  const auto c = static_cast<unsigned char>(type);
  if (c <= ' ' || c >= 0x7F)
    return "of the type byte " + std::to_string(c) + ", " + std::to_string(width) + " wide";
  std::string s(1, static_cast<char>(c));
  s += "(" + std::to_string(width);
  if (type == FieldType::kNumeric || c == 'F') s += "," + std::to_string(decimals);
  return s + ")";
}

// Writes `value` right-aligned into a field of `width` bytes.
void put_right(char* out, size_t width, std::string_view value) {
  size_t n = std::min(width, value.size());
  std::memset(out, ' ', width - n);
  std::memcpy(out + width - n, value.data() + value.size() - n, n);
}

// A text cell that holds a NUL holds it inside its text when the NUL stands before a byte that is
// neither NUL nor blank; otherwise the NULs pad the text.
bool nul_inside(const char* cell, size_t width) {
  const char* nul = static_cast<const char*>(std::memchr(cell, '\0', width));
  for (const char* c = cell + width; nul && c-- > nul;)
    if (*c != '\0' && *c != ' ') return true;
  return false;
}

}  // namespace

struct Table::Impl {
  std::string image;  // header and records, without the end mark
  dbf::Header h;
  std::vector<Field> fields;  // every field of the file, in file order
  std::vector<Field> bound;   // the layout's fields, in layout order
  std::unique_ptr<MemoFile> memo;
  bool memo_missing = false;  // the file has a memo field but its memo file was not there
  std::optional<FileSum> sum, memo_sum;  // open(…, sum)
  std::vector<NulText> nul_texts;        // found when the table was read
  // The last-update date its header carries.
  Date today;
  uint32_t rec = 1;  // current record number; count + 1 at end of table
  uint32_t pos = 0;  // place of the current record in the index order
  std::unique_ptr<Index> index;
  const IndexDef* order = nullptr;  // what `index` was built from

  char* record(uint32_t n) { return image.data() + h.header_len + size_t(n - 1) * h.record_len; }
  const char* record(uint32_t n) const {
    return image.data() + h.header_len + size_t(n - 1) * h.record_len;
  }
  const char* records() const { return image.data() + h.header_len; }
  bool at_end() const { return rec > h.count; }
  // A field handle from another table, or never bound, must not reach outside the record: a
  // mistake of the program, never of the data.
  void check(Field f, const std::string& file) const {
    if (f.number < 0 || f.width == 0 || size_t(f.offset) + f.width + 1 > h.record_len)
      throw std::logic_error(file + ": a field that is not bound to this table was used");
  }
  const char* cell(Field f) const { return record(rec) + 1 + f.offset; }
  char* cell(Field f) { return record(rec) + 1 + f.offset; }

  // Every NUL of the declared text fields becomes a blank, the fields that held one inside their
  // text listed in `nul_texts`: one look for a NUL over the records, by several threads at once,
  // which stops only where one is.
  void blank_nul_texts(const Layout& layout) {
    const size_t len = h.record_len;
    // For each byte of a record, the declared text field it lies in (or -1), and where the next
    // byte of one lies (past `len`: in the next record).
    std::vector<int> text_at(len, -1);
    for (size_t i = 0; i < bound.size(); ++i)
      if (bound[i].type == FieldType::kChar)
        std::fill_n(text_at.begin() + 1 + bound[i].offset, bound[i].width, static_cast<int>(i));
    std::vector<size_t> next_text(len);
    size_t next =
        len + size_t(std::find_if(text_at.begin(), text_at.end(), [](int f) { return f >= 0; }) -
                     text_at.begin());
    if (next == 2 * len) return;  // no declared text field
    for (size_t o = len; o-- > 0;) {
      if (text_at[o] >= 0) next = o;
      next_text[o] = next;
    }
    char* const first = image.data() + h.header_len;
    const auto parts =
        spread_results<std::vector<NulText>>(h.count, kRecordsPart, [&](size_t from, size_t to) {
          std::vector<NulText> found;
          char* at = first + from * len;
          char* const end = first + to * len;
          while (at < end) {
            char* nul = static_cast<char*>(std::memchr(at, '\0', size_t(end - at)));
            if (!nul) break;
            const size_t place = size_t(nul - first);
            char* const record = nul - place % len;
            const int f = text_at[place % len];
            if (f < 0) {
              at = record + next_text[place % len];
              continue;
            }
            const Field field = bound[size_t(f)];
            char* const cell = record + 1 + field.offset;
            if (nul_inside(cell, field.width))
              found.push_back(NulText{static_cast<uint32_t>(place / len + 1),
                                      layout.fields[size_t(f)].name,
                                      std::string(cell, field.width)});
            std::replace(cell, cell + field.width, '\0', ' ');
            at = cell + field.width;
          }
          return found;
        });
    for (const auto& part : parts) nul_texts.insert(nul_texts.end(), part.begin(), part.end());
  }

  // The records are gone (their memory with them): the table holds its header only.
  void drop_records() {
    h.count = 0;
    image.resize(h.header_len);
    image.shrink_to_fit();
    rec = 1;
    pos = 0;
  }

  void follow_index() { rec = pos < index->size() ? index->order()[pos] : h.count + 1; }
  // A field of the current record was written: keep the index order.
  void written(Field f) {
    if (index && index->covers(f)) pos = index->update(rec, record(rec));
  }
  void rebuild_index() {
    index->build(records(), h.count, h.record_len);
    // Found in the order itself, so that an index only walked never needs its keys.
    const std::vector<uint32_t>& order = index->order();
    pos = rec <= h.count
              ? static_cast<uint32_t>(std::find(order.begin(), order.end(), rec) - order.begin())
              : index->size();
  }
  void need_keys() {
    if (index) index->need_keys(records(), h.record_len);
  }
  // Before field `f` of a record changes: the index must know the key it had.
  void before_write(Field f) {
    if (index && index->covers(f)) need_keys();
  }
};

Table::Table() : impl_(std::make_unique<Impl>()) {}

Table::~Table() = default;

std::unique_ptr<Table> Table::open(const Dir& dir, const TableDef& def, bool sum) {
  return open(dir, def.file, *def.layout, sum);
}

std::unique_ptr<Table> Table::open(const Dir& dir, std::string_view file, const Layout& layout,
                                   bool sum) {
  if (!dir.exists(file))
    throw Error::fatal(Code::kOpen, std::string(file), "cannot be opened: no such file");
  // Room for the records to be widened where they lie (take_from()): a field or two more.
  constexpr unsigned kWideningRoom = 25;
  uint32_t crc = 0;
  std::string image = dir.read(file, kWideningRoom, sum ? &crc : nullptr);
  const uint64_t bytes = image.size();
  std::unique_ptr<Table> t = from_image(dir, file, layout, std::move(image), nullptr, sum);
  if (sum) t->impl_->sum = FileSum{bytes, crc};
  return t;
}

uint64_t Table::records_counted(const Dir& dir, std::string_view file) {
  const std::string start = dir.read_start(file, dbf::kSizesBytes);
  const std::optional<uintmax_t> bytes = dir.size(file);
  return bytes ? dbf::records_counted(start, *bytes) : 0;
}

const std::optional<Table::FileSum>& Table::sum() const { return impl_->sum; }
const std::optional<Table::FileSum>& Table::memo_sum() const { return impl_->memo_sum; }

std::unique_ptr<Table> Table::from_image(const Dir& dir, std::string_view file,
                                         const Layout& layout, std::string image,
                                         std::unique_ptr<MemoFile> memo, bool sum_memo) {
  std::unique_ptr<Table> t(new Table());
  t->file_ = std::string(file);
  t->layout_ = &layout;
  Impl& m = *t->impl_;
  m.image = std::move(image);
  m.h = dbf::parse(m.image, t->file_);
  m.today = dbf::last_update(m.image);
  // Descriptors ended as a few writers end them read, and image() gives them, as dBASE ends them.
  m.image[32 + dbf::kDescriptorSize * m.h.fields.size()] = dbf::kTerminator;
  // Only the counted records are records: the end mark and anything after them are dropped.
  m.image.resize(m.h.header_len + size_t(m.h.count) * m.h.record_len);

  for (size_t i = 0; i < m.h.fields.size(); ++i) {
    const dbf::FileField& ff = m.h.fields[i];
    m.fields.push_back(Field{ff.offset, ff.width, ff.decimals, ff.type, static_cast<int16_t>(i)});
  }
  for (const FieldDef& def : layout.fields) {
    auto it = std::find_if(m.h.fields.begin(), m.h.fields.end(), [&](const dbf::FileField& ff) {
      return dbf::same_name(ff.name, def.name);
    });
    if (it == m.h.fields.end())
      throw Error::fatal(Code::kNoField, t->file_,
                         "has no field " + std::string(def.name) + " (" +
                             type_text(def.type, def.width, def.decimals) + ")");
    if (it->width != def.width || it->type != def.type)
      throw Error::fatal(Code::kFieldWidth, t->file_,
                         "field " + std::string(def.name) + " is " +
                             type_text(it->type, it->width, it->decimals) + ", not " +
                             type_text(def.type, def.width, def.decimals));
    m.bound.push_back(m.fields[static_cast<size_t>(it - m.h.fields.begin())]);
  }
  m.blank_nul_texts(layout);

  if (m.h.has_memo_field() && memo) {
    m.memo = std::move(memo);
  } else if (m.h.has_memo_field()) {
    std::string name = memo_name(file);
    // Memo texts are only ever copied whole, never converted: a table whose memo file is gone
    // reads as one whose records have no memo texts, and says so (memo_missing()).
    m.memo_missing = !dir.exists(name);
    std::string memo_image;
    if (!m.memo_missing) {
      uint32_t crc = 0;
      memo_image = dir.read(name, 0, sum_memo ? &crc : nullptr);
      if (sum_memo) m.memo_sum = FileSum{memo_image.size(), crc};
    }
    m.memo = std::make_unique<MemoFile>(name, std::move(memo_image));
  }
  return t;
}

void Table::create(const Dir& dir, std::string_view file, const Layout& layout, Date today) {
  std::string image = dbf::make_header(layout.fields, today);
  image.push_back(dbf::kEndMark);
  dir.write(file, image);
  if (layout.has_memo()) {
    MemoFile memo;
    try {
      dir.write(memo_name(file), memo.image());
    } catch (...) {
      // A table without its memo file is no table: none is left. Should even that fail, the memo
      // file's failure is the one to report; the table is an empty one.
      (void)dir.remove(file);
      throw;
    }
  }
}

std::unique_ptr<Table> Table::empty(const Dir& dir, std::string_view file, const Layout& layout,
                                    Date today) {
  std::string image = dbf::make_header(layout.fields, today);
  std::unique_ptr<MemoFile> memo;
  if (layout.has_memo()) {
    memo = std::make_unique<MemoFile>(memo_name(file));
  }
  return from_image(dir, file, layout, std::move(image), std::move(memo));
}

Field Table::field(std::string_view name) const {
  for (size_t i = 0; i < layout_->fields.size(); ++i)
    if (dbf::same_name(layout_->fields[i].name, name)) return impl_->bound[i];
  throw std::logic_error("the " + std::string(layout_->name) + " layout has no field " +
                         std::string(name));
}

// --- navigation -------------------------------------------------------------------------------

void Table::first() {
  Impl& m = *impl_;
  if (m.index) {
    m.pos = 0;
    m.follow_index();
  } else {
    m.rec = 1;
  }
}

void Table::skip() {
  Impl& m = *impl_;
  if (m.at_end()) return;
  if (m.index) {
    ++m.pos;
    m.follow_index();
    const std::vector<uint32_t>& order = m.index->order();
    if (m.pos + kPrefetchAhead < order.size()) prefetch(m.record(order[m.pos + kPrefetchAhead]));
  } else {
    ++m.rec;
  }
}

void Table::go(uint32_t n) {
  Impl& m = *impl_;
  if (n == 0 || n > m.h.count + 1)
    throw std::logic_error(file_ + ": record " + std::to_string(n) +
                           " is out of range (the table has " + std::to_string(m.h.count) +
                           " records)");
  m.rec = n;
  m.need_keys();
  if (m.index) m.pos = n <= m.h.count ? m.index->position(n) : m.index->size();
}

bool Table::eof() const { return impl_->at_end(); }
uint32_t Table::recno() const { return impl_->rec; }
uint32_t Table::count() const { return impl_->h.count; }
uint32_t Table::uncounted() const { return impl_->h.uncounted; }
bool Table::memo_missing() const { return impl_->memo_missing; }
const std::vector<NulText>& Table::nul_texts() const { return impl_->nul_texts; }

// --- fields -----------------------------------------------------------------------------------

uint32_t Table::recno_at(uint32_t pos) const {
  const Impl& m = *impl_;
  if (pos >= m.h.count) throw std::logic_error(file_ + ": a place past the last record was read");
  return m.index ? m.index->order()[pos] : pos + 1;
}

void Table::prefetch_at(uint32_t pos) const {
  const Impl& m = *impl_;
  if (pos < m.h.count) prefetch(m.record(m.index ? m.index->order()[pos] : pos + 1));
}

RecordView Table::record(uint32_t n) const {
  Impl& m = *impl_;
  if (n == 0 || n > m.h.count) throw std::logic_error(file_ + ": no such record to read");
  return RecordView(m.record(n));
}

std::string_view Table::text(Field f) const { return raw(f); }

std::string_view Table::raw(Field f) const {
  impl_->check(f, file_);
  if (impl_->at_end()) return {};
  return std::string_view(impl_->cell(f), f.width);
}

double Table::number(Field f) const { return parse_number(raw(f)); }

double RecordView::number(Field f) const { return parse_number(raw(f)); }

Date Table::date(Field f) const { return Date::parse(raw(f)); }

// A stored T or t; anything else, or nothing at all, is false.
static bool logical_of(std::string_view s) { return !s.empty() && (s[0] == 'T' || s[0] == 't'); }

bool Table::logical(Field f) const { return logical_of(raw(f)); }

bool RecordView::logical(Field f) const { return logical_of(raw(f)); }

std::string Table::memo(Field f) const {
  if (impl_->at_end() || !impl_->memo) return std::string();
  return impl_->memo->read(raw(f));
}

namespace {

// `value` blank-padded or cut to the field's width, as the record's cell.
void put_text(char* record, Field f, std::string_view value) {
  char* out = record + 1 + f.offset;
  const size_t n = std::min<size_t>(f.width, value.size());
  std::memcpy(out, value.data(), n);
  std::memset(out + n, ' ', f.width - n);
}

Error too_long(const std::string& file, size_t size) {
  return Error::fatal(Code::kTextTooLong, file,
                      "a text of " + std::to_string(size) + " characters is longer than 255");
}

}  // namespace

void Table::set_text_run(Field f, uint32_t first, uint32_t end, std::string_view value) {
  if (value.size() > kMaxText) throw too_long(file_, value.size());
  set_texts(f, first, end, [value](uint32_t) { return value; });
}

void Table::set_text_each(Field f, const std::function<std::string_view(uint32_t)>& value) {
  set_texts(f, 1, impl_->h.count + 1, value);
}

void Table::set_texts(Field f, uint32_t first, uint32_t end,
                      const std::function<std::string_view(uint32_t)>& value) {
  Impl& m = *impl_;
  m.check(f, file_);
  if (first == 0 || end < first || end > m.h.count + 1)
    throw std::logic_error(file_ + ": records " + std::to_string(first) + " to " +
                           std::to_string(end) + " are out of range");
  if (m.index && m.index->covers(f)) {
    // Every write moves its record in the order: one at a time, as set_text() keeps it.
    const uint32_t current = m.rec;
    for (uint32_t n = first; n < end; ++n) {
      go(n);
      set_text(f, value(n));
    }
    go(current);
    return;
  }
  // Written by several threads at once, each a part of the records; a text too long stops its
  // part, and the first one found is the failure.
  // The size of the first text too long in each part, 0 for none.
  const auto too_long_sizes =
      spread_results<size_t>(end - first, kRecordsPart, [&](size_t from, size_t to) -> size_t {
        for (size_t i = from; i < to; ++i) {
          const auto n = static_cast<uint32_t>(first + i);
          const std::string_view text = value(n);
          if (text.size() > kMaxText) return text.size();
          put_text(m.record(n), f, text);
        }
        return 0;
      });
  for (const size_t size : too_long_sizes)
    if (size > 0) throw too_long(file_, size);
}

// Writes at end of table change nothing, as in dBASE.
void Table::set_text(Field f, std::string_view value) {
  if (value.size() > kMaxText) throw too_long(file_, value.size());
  Impl& m = *impl_;
  m.check(f, file_);
  if (m.at_end()) return;
  m.before_write(f);
  put_text(m.record(m.rec), f, value);
  m.written(f);
}

void Table::set_number(Field f, double value) {
  Impl& m = *impl_;
  m.check(f, file_);
  if (m.at_end()) return;
  std::string s = number_text(value, f.width, f.decimals);
  m.before_write(f);
  std::memcpy(m.cell(f), s.data(), f.width);
  m.written(f);
}

void Table::set_date(Field f, Date value) {
  Impl& m = *impl_;
  m.check(f, file_);
  if (m.at_end()) return;
  m.before_write(f);
  if (f.width == 8)
    value.write_yyyymmdd(m.cell(f));
  else
    std::memset(m.cell(f), ' ', f.width);
  m.written(f);
}

void Table::set_logical(Field f, bool value) {
  Impl& m = *impl_;
  m.check(f, file_);
  if (m.at_end()) return;
  m.before_write(f);
  std::memset(m.cell(f), ' ', f.width);
  m.cell(f)[0] = value ? 'T' : 'F';
  m.written(f);
}

void Table::set_memo(Field f, std::string_view text) {
  Impl& m = *impl_;
  m.check(f, file_);
  if (m.at_end()) return;
  if (!m.memo) throw Error::fatal(Code::kMemo, file_, "has no memo file");
  m.before_write(f);
  put_right(m.cell(f), f.width, m.memo->add(text));
  m.written(f);
}

bool Table::deleted() const { return !impl_->at_end() && impl_->record(impl_->rec)[0] == '*'; }

void Table::mark_deleted() {
  Impl& m = *impl_;
  if (m.at_end()) return;
  m.record(m.rec)[0] = '*';
}

void Table::append_blank() {
  Impl& m = *impl_;
  m.need_keys();
  m.image.append(m.h.record_len, ' ');
  m.rec = ++m.h.count;
  if (m.index) m.pos = m.index->insert(m.rec, m.record(m.rec));
}

std::vector<uint32_t> Table::marked() const {
  const Impl& m = *impl_;
  const auto parts =
      spread_results<std::vector<uint32_t>>(m.h.count, kRecordsPart, [&](size_t first, size_t end) {
        std::vector<uint32_t> found;
        for (size_t i = first; i < end; ++i)
          if (m.record(static_cast<uint32_t>(i + 1))[0] == '*')
            found.push_back(static_cast<uint32_t>(i + 1));
        return found;
      });
  std::vector<uint32_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void Table::pack() {
  Impl& m = *impl_;
  const std::vector<uint32_t> gone = marked();
  if (!gone.empty()) {
    // The records between two marked ones move down together, a run at a time.
    const size_t len = m.h.record_len;
    uint32_t kept = gone.front() - 1;
    for (size_t k = 0; k < gone.size(); ++k) {
      const uint32_t from = gone[k] + 1;
      const uint32_t to = k + 1 < gone.size() ? gone[k + 1] : m.h.count + 1;
      if (to == from) continue;
      std::memmove(m.record(kept + 1), m.record(from), size_t(to - from) * len);
      kept += to - from;
    }
    m.h.count = kept;
    m.image.resize(m.h.header_len + size_t(kept) * len);
  }
  // Memo texts stay where they are: the kept records' block numbers remain valid.
  m.rec = 1;
  if (m.index) m.rebuild_index();
  first();
}

// --- whole-table operations -------------------------------------------------------------------

void Table::reserve(uint32_t records) {
  Impl& m = *impl_;
  if (records <= m.h.count) return;
  const size_t now = m.image.size(), size = now + size_t(records - m.h.count) * m.h.record_len;
  if (size <= m.image.capacity()) return;
  reserve_big(m.image, size);
  provide(m.image.data() + now, size - now);
}

void Table::append_from(Table& source) { append(source, false); }

void Table::take_from(Table& source) {
  if (source.impl_->index || &source == this)
    throw std::logic_error("take_from() of " + source.file_ + " in an index order or into itself");
  if (!widen_in_place(source)) append(source, true);
}

bool Table::widen_in_place(Table& source) {
  Impl& m = *impl_;
  Impl& s = *source.impl_;
  // This table's records must be the source's with fields added at their end: the source's
  // fields first, alike in name, type, width, decimals and place; no memo texts to carry.
  if (m.h.count != 0 || m.memo || s.memo || m.index || s.h.count == 0) return false;
  if (m.h.fields.size() < s.h.fields.size()) return false;
  for (size_t i = 0; i < s.h.fields.size(); ++i) {
    const dbf::FileField &a = s.h.fields[i], &b = m.h.fields[i];
    if (!dbf::same_name(a.name, b.name) || a.type != b.type || a.width != b.width ||
        a.decimals != b.decimals || a.offset != b.offset)
      return false;
  }
  // A source padded beyond its fields would carry its padding into the added fields.
  const dbf::FileField& last = s.h.fields.back();
  if (size_t(last.offset) + last.width + 1 != s.h.record_len) return false;
  const size_t n = s.h.count, from_len = s.h.record_len, to_len = m.h.record_len;
  const size_t from_header = s.h.header_len, to_header = m.h.header_len;
  const size_t size = to_header + n * to_len;
  // The records move towards the end, each to a place at or after its own.
  if (to_len < from_len || to_header < from_header || s.image.capacity() < size + 1) return false;

  std::string header = std::move(m.image);
  std::string source_header(s.image.data(), from_header);
  m.image = std::move(s.image);
  m.image.resize(size, ' ');
  for (size_t i = n; i-- > 0;) {
    char* to = m.image.data() + to_header + i * to_len;
    std::memmove(to, m.image.data() + from_header + i * from_len, from_len);
    to[0] = ' ';  // marks are not carried
    std::memset(to + from_len, ' ', to_len - from_len);
  }
  std::memcpy(m.image.data(), header.data(), to_header);
  m.h.count = static_cast<uint32_t>(n);
  m.rec = m.h.count;

  s.image = std::move(source_header);
  s.drop_records();
  return true;
}

void Table::append(Table& source, bool last_read) {
  Impl& m = *impl_;
  Impl& s = *source.impl_;
  struct Pair {
    Field from, to;
  };
  // Fields that copy byte for byte (text, dates, logicals, numbers of the same width and
  // decimals) become runs of bytes, neighbours joined; the rest are converted one by one.
  struct Bytes {
    uint32_t from, to, len;
  };
  std::vector<Bytes> runs;
  std::vector<Pair> converted;
  for (size_t i = 0; i < m.h.fields.size(); ++i)
    for (size_t j = 0; j < s.h.fields.size(); ++j)
      if (m.h.fields[i].type == s.h.fields[j].type &&
          dbf::same_name(m.h.fields[i].name, s.h.fields[j].name)) {
        const Field from = s.fields[j], to = m.fields[i];
        const bool plain = to.type == FieldType::kChar || to.type == FieldType::kDate ||
                           to.type == FieldType::kLogical ||
                           (to.type == FieldType::kNumeric && from.width == to.width &&
                            from.decimals == to.decimals);
        // A blank target is what a copy of blanks gives, so a blank number needs no test here.
        if (plain)
          runs.push_back(
              Bytes{1u + from.offset, 1u + to.offset, std::min<uint32_t>(from.width, to.width)});
        else
          converted.push_back(Pair{from, to});
        break;
      }
  std::sort(runs.begin(), runs.end(), [](const Bytes& a, const Bytes& b) { return a.to < b.to; });
  std::vector<Bytes> joined;
  for (const Bytes& r : runs) {
    if (!joined.empty() && joined.back().from + joined.back().len == r.from &&
        joined.back().to + joined.back().len == r.to)
      joined.back().len += r.len;
    else
      joined.push_back(r);
  }

  // The source's reading order, without a copy of it: the index's order stays as it is until the
  // end, even when the source is this table.
  const uint32_t n = s.index ? s.index->size() : s.h.count;
  const uint32_t* from = s.index ? s.index->order().data() : nullptr;
  const size_t len = m.h.record_len;
  const uint32_t first = m.h.count + 1;
  // Grown once, blank, so that the source's records stay in place even when it is this table.
  reserve_big(m.image, m.image.size() + size_t(n) * len);
  // A last read grows the image as the source's memory goes; otherwise at once.
  if (!last_read) m.image.resize(m.image.size() + size_t(n) * len, ' ');
  // What a last read gives back, a few megabytes at a time.
  constexpr uint32_t kGiveBackEvery = 1u << 16;
  for (uint32_t i = 0; i < n; ++i) {
    if (from && i + kPrefetchAhead < n) prefetch(s.record(from[i + kPrefetchAhead]));
    if (last_read && i % kGiveBackEvery == 0) {
      if (i > 0) give_back(s.record(1), s.record(i + 1));
      m.image.resize(m.image.size() + size_t(std::min(kGiveBackEvery, n - i)) * len, ' ');
    }
    const char* src = s.record(from ? from[i] : i + 1);
    char* dst = m.record(first + i);
    for (const Bytes& r : joined) std::memcpy(dst + r.to, src + r.from, r.len);
    for (const Pair& p : converted) {
      const char* in = src + 1 + p.from.offset;
      char* out = dst + 1 + p.to.offset;
      const size_t w = p.to.width;
      if (p.to.type == FieldType::kNumeric) {
        if (!all_blank(std::string_view(in, p.from.width)))
          std::memcpy(out,
                      number_text(parse_number(std::string_view(in, p.from.width)), p.to.width,
                                  p.to.decimals)
                          .data(),
                      w);
      } else if (p.to.type == FieldType::kMemo && s.memo && m.memo) {
        put_right(out, w, m.memo->add(s.memo->read(std::string_view(in, p.from.width))));
      }
    }
  }
  m.h.count += n;
  if (n > 0) {
    m.rec = m.h.count;
  }
  if (m.index) m.rebuild_index();
  if (last_read) s.drop_records();
}

namespace {

// Puts the records of `image` (`n` records of `len` bytes from `first`) into the order `order`
// gives (the record number for each place, from 1), where they lie: place p takes the record that
// was at place order[p] - 1. The places form cycles of "takes the record of"; along every cycle the
// records move by one step. Every 64th place is a start: its record is put aside first, and from
// each start a thread moves records along the cycle until it meets the next start, whose record
// it takes from the side. Cycles without a start (short ones) are then moved whole, each by the
// thread that finds its lowest place. No place is written by two threads, nor read after another
// thread wrote it.
void permute_records(char* first, uint32_t n, size_t len, const std::vector<uint32_t>& order) {
  constexpr uint32_t kStride = 64;
  auto record = [&](uint32_t place) { return first + size_t(place) * len; };
  auto source = [&](uint32_t place) { return order[place] - 1; };
  const uint32_t starts = (n + kStride - 1) / kStride;
  std::string aside(size_t(starts) * len, ' ');
  spread(starts, 1024, [&](size_t, size_t from, size_t to) {
    for (size_t j = from; j < to; ++j)
      std::memcpy(aside.data() + j * len, record(static_cast<uint32_t>(j * kStride)), len);
  });
  // The places moved so far, one bit each; set by several threads at once.
  std::vector<std::atomic<uint64_t>> moved((n + 63) / 64);
  auto mark = [&](uint32_t place) {
    moved[place / 64].fetch_or(uint64_t(1) << (place % 64), std::memory_order_relaxed);
  };
  spread(starts, 64, [&](size_t, size_t from, size_t to) {
    for (size_t j = from; j < to; ++j) {
      uint32_t place = static_cast<uint32_t>(j * kStride);
      for (;;) {
        const uint32_t from_place = source(place);
        mark(place);
        if (from_place % kStride == 0) {
          std::memcpy(record(place), aside.data() + size_t(from_place / kStride) * len, len);
          break;
        }
        // The next record of the round is asked for while this one moves, and the place after
        // it in the order.
        const uint32_t next = source(from_place);
        prefetch(record(next));
        prefetch(&order[next]);
        std::memcpy(record(place), record(from_place), len);
        place = from_place;
      }
    }
  });
  spread(n, kRecordsPart, [&](size_t, size_t from, size_t to) {
    std::string held(len, ' ');
    for (size_t i = from; i < to; ++i) {
      const auto low = static_cast<uint32_t>(i);
      if (moved[low / 64].load(std::memory_order_relaxed) >> (low % 64) & 1) continue;
      // Only the cycle's lowest place moves it.
      bool lowest = true;
      for (uint32_t p = source(low); p != low; p = source(p))
        if (p < low) {
          lowest = false;
          break;
        }
      if (!lowest) continue;
      std::memcpy(held.data(), record(low), len);
      uint32_t place = low;
      for (uint32_t from_place = source(place); from_place != low; from_place = source(place)) {
        std::memcpy(record(place), record(from_place), len);
        place = from_place;
      }
      std::memcpy(record(place), held.data(), len);
    }
  });
}

}  // namespace

void Table::sort_records() {
  Impl& m = *impl_;
  if (m.index) {
    permute_records(m.record(1), m.h.count, m.h.record_len, m.index->order());
    clear_index();
  }
  m.rec = 1;
  m.pos = 0;
}

Table::Image Table::image() const {
  const Impl& m = *impl_;
  Image out{m.image, std::nullopt};
  dbf::stamp(out.table, m.h.count, m.today);
  out.table.push_back(dbf::kEndMark);
  if (m.memo) out.memo = m.memo->image();
  return out;
}

// --- indexes ----------------------------------------------------------------------------------

void Table::build_index(const IndexDef& def) {
  Impl& m = *impl_;
  // An order is declared for the tables of one layout; another table has other fields there.
  if (def.table && def.table->layout != layout_)
    throw std::logic_error(std::string(def.file) + " orders the " + std::string(def.table->name) +
                           " table, not " + file_);
  std::vector<Index::Part> parts;
  for (const KeyPart& kp : def.parts) {
    Index::Part p;
    p.field = field(kp.field);
    const int width = p.field.type == FieldType::kDate ? 8 : p.field.width;
    const int from = kp.start > 0 ? kp.start - 1 : 0;
    int len = from < width ? width - from : 0;
    if (kp.count > 0) len = std::min<int>(len, kp.count);
    p.from = static_cast<uint8_t>(std::min(from, width));
    p.len = static_cast<uint8_t>(len);
    p.upper = kp.upper;
    parts.push_back(p);
  }
  m.index = std::make_unique<Index>(std::move(parts), def.length);
  m.order = &def;
  m.index->build(m.records(), m.h.count, m.h.record_len);
  first();
}

void Table::clear_index() {
  impl_->index.reset();
  impl_->order = nullptr;
}

void Table::use_order(const IndexDef& def) {
  if (impl_->order == &def)
    first();
  else
    build_index(def);
}

const IndexDef* Table::reading_order() const { return impl_->order; }

void Table::rewind() {
  clear_index();
  impl_->rec = 1;
  impl_->pos = 0;
}

bool Table::has_index() const { return impl_->index != nullptr; }

std::vector<uint32_t> Table::order() const {
  if (impl_->index) return impl_->index->order();
  std::vector<uint32_t> rows(impl_->h.count);
  std::iota(rows.begin(), rows.end(), 1u);
  return rows;
}

bool Table::seek(std::string_view value) {
  Impl& m = *impl_;
  if (!m.index) throw std::logic_error(file_ + ": searched without an index");
  m.need_keys();
  bool found = false;
  m.pos = m.index->seek(value, found);
  m.follow_index();
  return found;
}

}  // namespace prx
