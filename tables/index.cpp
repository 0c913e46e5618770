#include "tables/index.h"

#include <algorithm>
#include <cstring>

#include "tables/value.h"

namespace prx {

Index::Index(std::string file, std::vector<Part> parts, uint16_t length)
    : file_(std::move(file)), parts_(std::move(parts)), length_(length) {}

void Index::make_key(const char* record, char* out) const {
  char* end = out + length_;
  char* at = out;
  for (const Part& p : parts_) {
    const char* src = record + 1 + p.field.offset;
    char date[8];
    if (p.field.type == FieldType::kDate && p.field.width == 8) {
      // A date contributes its value's form: a stored non-date sorts as the empty date.
      Date::parse(std::string_view(src, 8)).write_yyyymmdd(date);
      src = date;
    }
    for (uint8_t i = 0; i < p.len && at < end; ++i) {
      unsigned char c = static_cast<unsigned char>(src[p.from + i]);
      *at++ = static_cast<char>(p.upper ? upper_cp437(c) : c);
    }
  }
  std::fill(at, end, ' ');
}

void Index::build(const char* records, uint32_t count, uint32_t record_len) {
  keys_.assign(size_t(count) * length_, ' ');
  for (uint32_t i = 0; i < count; ++i)
    make_key(records + size_t(i) * record_len, keys_.data() + size_t(i) * length_);
  // Sorted on the first 16 key bytes held as two big-endian integers beside the record number,
  // so that most comparisons touch no key buffer; the rest of a longer key and the record
  // number break ties, which gives the order of a stable sort.
  struct Entry {
    uint64_t high, low;
    uint32_t recno;
  };
  auto word = [this](const char* k, size_t from) {
    uint64_t v = 0;
    for (size_t i = from; i < from + 8; ++i)
      v = v << 8 | (i < length_ ? static_cast<unsigned char>(k[i]) : 0u);
    return v;
  };
  std::vector<Entry> entries(count);
  for (uint32_t i = 0; i < count; ++i) {
    const char* k = keys_.data() + size_t(i) * length_;
    entries[i] = Entry{word(k, 0), word(k, 8), i + 1};
  }
  const size_t rest = length_ > 16 ? length_ - 16u : 0u;
  std::sort(entries.begin(), entries.end(), [this, rest](const Entry& a, const Entry& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (rest > 0) {
      int c = std::memcmp(key(a.recno) + 16, key(b.recno) + 16, rest);
      if (c != 0) return c < 0;
    }
    return a.recno < b.recno;
  });
  order_.resize(count);
  for (uint32_t i = 0; i < count; ++i) order_[i] = entries[i].recno;
}

uint32_t Index::lower(const char* k, uint32_t recno) const {
  auto it = std::lower_bound(order_.begin(), order_.end(), recno, [&](uint32_t e, uint32_t r) {
    int c = std::memcmp(key(e), k, length_);
    return c < 0 || (c == 0 && e < r);
  });
  return static_cast<uint32_t>(it - order_.begin());
}

uint32_t Index::position(uint32_t recno) const { return lower(key(recno), recno); }

bool Index::covers(const Field& f) const {
  for (const Part& p : parts_)
    if (f.offset < p.field.offset + p.field.width && p.field.offset < f.offset + f.width)
      return true;
  return false;
}

uint32_t Index::update(uint32_t recno, const char* record) {
  std::string fresh(length_, ' ');
  make_key(record, fresh.data());
  char* stored = keys_.data() + size_t(recno - 1) * length_;
  uint32_t old_pos = lower(stored, recno);
  if (std::memcmp(stored, fresh.data(), length_) == 0) return old_pos;
  uint32_t to = lower(fresh.data(), recno);  // in the order that still holds the old place
  auto base = order_.begin();
  uint32_t pos;
  if (to > old_pos) {
    std::rotate(base + old_pos, base + old_pos + 1, base + to);
    pos = to - 1;
  } else {
    std::rotate(base + to, base + old_pos, base + old_pos + 1);
    pos = to;
  }
  std::memcpy(stored, fresh.data(), length_);
  return pos;
}

uint32_t Index::insert(uint32_t recno, const char* record) {
  size_t at = keys_.size();
  keys_.resize(at + length_, ' ');
  make_key(record, keys_.data() + at);
  uint32_t pos = lower(keys_.data() + at, recno);
  order_.insert(order_.begin() + pos, recno);
  return pos;
}

uint32_t Index::seek(std::string_view value, bool& found) const {
  found = false;
  if (value.size() > length_) return size();
  size_t n = value.size();
  if (n == 0) {
    found = !order_.empty();
    return found ? 0 : size();
  }
  auto it = std::lower_bound(
      order_.begin(), order_.end(), value,
      [&](uint32_t e, std::string_view v) { return std::memcmp(key(e), v.data(), n) < 0; });
  if (it == order_.end() || std::memcmp(key(*it), value.data(), n) != 0) return size();
  found = true;
  return static_cast<uint32_t>(it - order_.begin());
}

std::string Index::file_image() const {
  // "FDX1", key length (2 bytes), record count (4 bytes), then the record numbers, all
  // little-endian.
  std::string out(10 + order_.size() * 4, '\0');
  auto put = [&out](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
  };
  out.replace(0, 4, "FDX1");
  put(4, length_, 2);
  put(6, size(), 4);
  for (size_t i = 0; i < order_.size(); ++i) put(10 + 4 * i, order_[i], 4);
  return out;
}

}  // namespace prx
