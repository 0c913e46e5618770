#include "tables/index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "base/value.h"

namespace prx {

Index::Index(std::string file, std::vector<Part> parts, uint16_t length)
    : file_(std::move(file)), parts_(std::move(parts)), length_(length) {
  uint16_t at = 0;
  for (const Part& p : parts_) {
    const uint8_t len = static_cast<uint8_t>(std::min<int>(p.len, length_ - at));
    if (len == 0) continue;
    const uint16_t field = static_cast<uint16_t>(1 + p.field.offset);
    Segment seg{static_cast<uint16_t>(field + p.from), field, at, len, Kind::kCopy};
    if (p.field.type == FieldType::kDate && p.field.width == 8)
      seg.kind = Kind::kDate;
    else if (p.upper)
      seg.kind = Kind::kUpper;
    Segment* last = segments_.empty() ? nullptr : &segments_.back();
    if (seg.kind == Kind::kCopy && last && last->kind == Kind::kCopy &&
        last->src + last->len == seg.src && last->dst + last->len == seg.dst &&
        last->len + len <= 255)
      last->len = static_cast<uint8_t>(last->len + len);
    else
      segments_.push_back(seg);
    at = static_cast<uint16_t>(at + len);
  }
  filled_ = at;
}

namespace {

// Whether the eight stored characters of a date field are a real date, which is then its own key
// form; anything else (blanks, 00000000, 19931301, letters) sorts as the empty date.
bool real_date(const char* src) {
  uint64_t v;
  std::memcpy(&v, src, 8);
  // Every byte 0x30..0x39: its high nibble is 3, and adding 6 does not carry into it.
  if (((v & 0xF0F0F0F0F0F0F0F0u) | (((v + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
      0x3333333333333333u)
    return false;
  const int y = (src[0] - '0') * 1000 + (src[1] - '0') * 100 + (src[2] - '0') * 10 + (src[3] - '0');
  const int m = (src[4] - '0') * 10 + (src[5] - '0');
  const int d = (src[6] - '0') * 10 + (src[7] - '0');
  return is_real_date(y, m, d);
}

// A sort entry: the key's compressed bits above the record number, which takes the low `low`
// bits, so that ascending entries are ascending (key, record number). One word when key and
// record number fit in 64 bits, two when they fit in 128.
struct Wide {
  uint64_t high, low;
};

uint64_t mask(unsigned width) { return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1; }

uint64_t bits_at(uint64_t e, unsigned shift, unsigned width) {
  return shift >= 64 ? 0 : e >> shift & mask(width);
}
uint64_t bits_at(const Wide& e, unsigned shift, unsigned width) {
  if (shift >= 64) return e.high >> (shift - 64) & mask(width);
  uint64_t v = e.low >> shift;
  if (shift > 0 && shift + width > 64) v |= e.high << (64 - shift);
  return v & mask(width);
}

uint32_t low_bits(uint64_t e, unsigned low) { return static_cast<uint32_t>(e & mask(low)); }
uint32_t low_bits(const Wide& e, unsigned low) { return static_cast<uint32_t>(e.low & mask(low)); }

// Least-significant-digit radix sort on the key bits [low, low + key_bits), in digits of at most
// 11 bits: stable, so records of equal key keep the record order they were entered in. A digit
// every entry shares costs no pass.
template <class E>
void radix_sort(std::vector<E>& entries, unsigned low, unsigned key_bits) {
  if (key_bits == 0) return;
  const size_t n = entries.size();
  const unsigned digits = (key_bits + 10) / 11;
  const unsigned digit_bits = (key_bits + digits - 1) / digits;
  const size_t buckets = size_t(1) << digit_bits;
  std::vector<uint32_t> counts(size_t(digits) * buckets, 0);
  for (const E& e : entries)
    for (unsigned d = 0; d < digits; ++d)
      ++counts[d * buckets + bits_at(e, low + d * digit_bits, digit_bits)];
  std::vector<E> scratch;
  for (unsigned d = 0; d < digits; ++d) {
    uint32_t* count = counts.data() + size_t(d) * buckets;
    if (std::find(count, count + buckets, uint32_t(n)) != count + buckets) continue;
    uint32_t at = 0;
    for (size_t b = 0; b < buckets; ++b) {
      const uint32_t c = count[b];
      count[b] = at;
      at += c;
    }
    if (scratch.empty()) scratch.resize(n);
    const unsigned shift = low + d * digit_bits;
    for (const E& e : entries) scratch[count[bits_at(e, shift, digit_bits)]++] = e;
    entries.swap(scratch);
  }
}

}  // namespace

void Index::make_key(const char* record, char* out) const {
  for (const Segment& seg : segments_) {
    char* at = out + seg.dst;
    const char* src = record + seg.src;
    switch (seg.kind) {
      case Kind::kCopy:
        std::memcpy(at, src, seg.len);
        break;
      case Kind::kUpper:
        for (uint8_t i = 0; i < seg.len; ++i)
          at[i] = static_cast<char>(upper_cp437(static_cast<unsigned char>(src[i])));
        break;
      case Kind::kDate:
        // A date contributes its value's form: a stored non-date sorts as the empty date.
        if (real_date(record + seg.date))
          std::memcpy(at, src, seg.len);
        else
          std::memset(at, ' ', seg.len);
        break;
    }
  }
  if (filled_ < length_) std::memset(out + filled_, ' ', length_ - filled_);
}

void Index::need_keys(const char* records, uint32_t record_len) {
  if (keyed_) return;
  const uint32_t count = size();
  keys_.assign(size_t(count) * length_, ' ');
  for (uint32_t i = 0; i < count; ++i)
    make_key(records + size_t(i) * record_len, keys_.data() + size_t(i) * length_);
  keyed_ = true;
}

void Index::build(const char* records, uint32_t count, uint32_t record_len) {
  keys_.clear();
  keys_.shrink_to_fit();
  keyed_ = false;
  // A key made again where it is needed costs less than holding every key.
  std::string scratch_key(length_, ' ');
  char* const key_of = scratch_key.data();
  auto key_bytes = [&](uint32_t i) {
    make_key(records + size_t(i) * record_len, key_of);
    return reinterpret_cast<const unsigned char*>(key_of);
  };

  // Each key position holds few distinct bytes (digits, blanks, capitals): replacing every byte
  // by its rank among the bytes seen at that position, in as few bits as those ranks need, keeps
  // the byte order of the keys and lets a short radix sort do the work.
  std::vector<std::array<uint8_t, 256>> rank(length_);
  std::vector<uint8_t> width(length_, 0);
  unsigned key_bits = 0;
  {
    std::vector<std::array<bool, 256>> seen(length_);
    for (auto& s : seen) s.fill(false);
    for (uint32_t i = 0; i < count; ++i) {
      const unsigned char* k = key_bytes(i);
      for (uint16_t p = 0; p < length_; ++p) seen[p][k[p]] = true;
    }
    for (uint16_t p = 0; p < length_; ++p) {
      unsigned distinct = 0;
      for (int b = 0; b < 256; ++b) {
        rank[p][b] = static_cast<uint8_t>(distinct);
        if (seen[p][b]) ++distinct;
      }
      while ((1u << width[p]) < distinct) ++width[p];
      key_bits += width[p];
    }
  }

  order_.resize(count);
  // The record numbers take the low bits of an entry.
  unsigned low = 1;
  while (low < 32 && (uint64_t(1) << low) <= count) ++low;
  // What each byte of each varying position adds to an entry, already in its place: an entry is
  // its record number joined with one table value per position.
  struct Position {
    uint16_t at;
    std::array<uint64_t, 256> high, low;
  };
  std::vector<Position> positions;
  if (key_bits + low <= 128) {
    unsigned shift = low + key_bits;
    for (uint16_t p = 0; p < length_; ++p) {
      if (width[p] == 0) continue;
      shift -= width[p];
      Position& pos = positions.emplace_back();
      pos.at = p;
      for (int b = 0; b < 256; ++b) {
        const uint64_t r = rank[p][b];
        pos.low[b] = shift >= 64 ? 0 : r << shift;
        pos.high[b] = shift >= 64 ? r << (shift - 64) : shift == 0 ? 0 : r >> (64 - shift);
      }
    }
  }
  if (key_bits + low <= 64) {
    std::vector<uint64_t> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
      const unsigned char* k = key_bytes(i);
      uint64_t v = i + 1;
      for (const Position& pos : positions) v |= pos.low[k[pos.at]];
      entries[i] = v;
    }
    radix_sort(entries, low, key_bits);
    for (uint32_t i = 0; i < count; ++i) order_[i] = low_bits(entries[i], low);
  } else if (key_bits + low <= 128) {
    std::vector<Wide> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
      const unsigned char* k = key_bytes(i);
      Wide v{0, i + 1u};
      for (const Position& pos : positions) {
        v.high |= pos.high[k[pos.at]];
        v.low |= pos.low[k[pos.at]];
      }
      entries[i] = v;
    }
    radix_sort(entries, low, key_bits);
    for (uint32_t i = 0; i < count; ++i) order_[i] = low_bits(entries[i], low);
  } else {
    // Keys too varied to pack: a comparison sort on the bytes, record number breaking ties.
    for (uint32_t i = 0; i < count; ++i) order_[i] = i + 1;
    need_keys(records, record_len);
    std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
      const int c = std::memcmp(key(a), key(b), length_);
      return c < 0 || (c == 0 && a < b);
    });
  }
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
  if constexpr (std::endian::native == std::endian::little) {
    if (!order_.empty()) std::memcpy(out.data() + 10, order_.data(), order_.size() * 4);
  } else {
    for (size_t i = 0; i < order_.size(); ++i) put(10 + 4 * i, order_[i], 4);
  }
  return out;
}

}  // namespace prx
