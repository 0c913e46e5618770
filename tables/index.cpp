#include "tables/index.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <numeric>

#include "base/value.h"
#include "platform/parallel.h"
#include "tables/prefetch.h"

namespace prx {

Index::Index(std::vector<Part> parts, uint16_t length) : parts_(std::move(parts)), length_(length) {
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
  make_key_start(record, out, segments_.size());
  if (filled_ < length_) std::memset(out + filled_, ' ', length_ - filled_);
}

void Index::make_key_start(const char* record, char* out, size_t segments) const {
  for (size_t s = 0; s < segments; ++s) {
    const Segment& seg = segments_[s];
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
}

void Index::need_keys(const char* records, uint32_t record_len) {
  if (keyed_) return;
  const uint32_t count = size();
  keys_.assign(size_t(count) * length_, ' ');
  for (uint32_t i = 0; i < count; ++i)
    make_key(records + size_t(i) * record_len, keys_.data() + size_t(i) * length_);
  keyed_ = true;
}

// The day of a real date's eight digits counted from 31 December 1899 (so 1 January 1900 is day
// 1), when it falls in the 179 years a 16-bit count holds; 0 otherwise. Later days have higher
// numbers, as their digits sort.
uint16_t day_number(const char* d) {
  const int y = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
  const int m = (d[4] - '0') * 10 + (d[5] - '0');
  const int day = (d[6] - '0') * 10 + (d[7] - '0');
  // Days from the civil calendar (March-based years, 400-year eras).
  const int yy = m <= 2 ? y - 1 : y;
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int n = era * 146097 + doe - 693901;  // 1 January 1900 gives 1
  return n >= 1 && n <= 65535 ? static_cast<uint16_t>(n) : 0;
}

// At most this many distinct leading parts are counted; a key with more is radix-sorted.
constexpr uint32_t kMaxGroups = 1u << 15;
// Leading parts of at most this many bytes are counted.
constexpr uint16_t kMaxLead = 16;

namespace {

// A leading part of a key held as two numbers, its bytes 0-7 and 8-15, the first byte highest
// (zero past the part's end), so that the numbers compare as the bytes do.
struct Lead {
  uint64_t a = 0, b = 0;
  bool operator==(const Lead&) const = default;
  bool operator<(const Lead& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// The distinct leading parts met, numbered from 0 in the order they are first met, by hash: each
// slot holds its group number + 1, and the table is kept at most half full.
class Leads {
 public:
  static constexpr uint32_t kFull = UINT32_MAX;
  // The group of `l`, numbered now if it is new; kFull when kMaxGroups are numbered already.
  uint32_t number(const Lead& l) {
    size_t h = slot_of(l);
    for (;; h = (h + 1) & (slots_.size() - 1)) {
      const uint32_t s = slots_[h];
      if (s == 0) break;
      if (leads_[s - 1] == l) return s - 1;
    }
    if (leads_.size() == kMaxGroups) return kFull;
    leads_.push_back(l);
    const auto group = static_cast<uint32_t>(leads_.size() - 1);
    if (leads_.size() * 2 > slots_.size()) {
      slots_.assign(slots_.size() * 2, 0);
      --shift_;
      for (uint32_t g = 0; g < leads_.size(); ++g) place(g);
    } else {
      slots_[h] = group + 1;
    }
    return group;
  }
  const std::vector<Lead>& all() const { return leads_; }

 private:
  // The top bits of the product pick the slot: every key bit reaches them.
  size_t slot_of(const Lead& l) const {
    return static_cast<size_t>(((l.a * 0x9E3779B97F4A7C15u) ^ l.b) * 0xC2B2AE3D27D4EB4Fu >> shift_);
  }
  void place(uint32_t group) {
    size_t h = slot_of(leads_[group]);
    while (slots_[h] != 0) h = (h + 1) & (slots_.size() - 1);
    slots_[h] = group + 1;
  }
  std::vector<Lead> leads_;
  std::vector<uint32_t> slots_ = std::vector<uint32_t>(1024, 0);
  unsigned shift_ = 64 - 10;
};

}  // namespace

bool Index::build_grouped(const char* records, uint32_t count, uint32_t record_len) {
  // The closing date, if the key ends with one, orders the records within their group.
  uint16_t lead = filled_;
  const bool dated = !segments_.empty() && segments_.back().kind == Kind::kDate &&
                     segments_.back().dst + segments_.back().len == filled_ &&
                     segments_.back().len == 8;
  if (dated) lead = segments_.back().dst;
  if (lead > kMaxLead) return false;

  // Two bytes a record: a table of millions of records holds little more than its order here.
  static_assert(kMaxGroups <= 1u << 16);
  std::vector<uint16_t> group_of(count);
  // The closing dates as day numbers, while every date fits one; otherwise they are read again.
  std::vector<uint16_t> day_of(dated ? count : 0);
  // Leading parts of copied or upper-cased bytes only are gathered straight from the record;
  // others through the key.
  struct Source {
    uint16_t at;  // in the record
    bool upper;
  };
  std::array<Source, kMaxLead> from{};
  bool direct = true;
  for (const Segment& seg : segments_) {
    if (seg.dst >= lead) break;
    if (seg.kind == Kind::kDate) direct = false;
    for (uint16_t k = 0; k < seg.len && seg.dst + k < lead; ++k)
      from[seg.dst + k] = Source{static_cast<uint16_t>(seg.src + k), seg.kind == Kind::kUpper};
  }
  // The closing date is read on its own later.
  const size_t lead_segments = segments_.size() - (dated ? 1 : 0);
  auto lead_of = [&](const char* record, char* key) {
    Lead l;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(key);
    if (!direct) make_key_start(record, key, lead_segments);
    for (uint16_t k = 0; k < lead; ++k) {
      uint64_t byte;
      if (!direct)
        byte = bytes[k];
      else if (from[k].upper)
        byte = upper_cp437(static_cast<unsigned char>(record[from[k].at]));
      else
        byte = static_cast<unsigned char>(record[from[k].at]);
      (k < 8 ? l.a : l.b) |= byte << (8 * (7 - (k & 7)));
    }
    return l;
  };

  // Each part of the records is grouped by a thread of its own, numbering the leading parts it
  // meets; the numberings are joined below. Any part meeting more than kMaxGroups means the
  // whole table does too.
  struct Grouping {
    Leads leads;
    bool full = false;      // it met more than kMaxGroups and stopped
    bool days_fit = false;  // every closing date of the part has its day number
  };
  const auto parts = spread_results<Grouping>(count, kRecordsPart, [&](size_t first, size_t end) {
    Grouping part;
    Leads& leads = part.leads;
    std::string scratch(length_, ' ');
    Lead last;
    uint32_t last_group = Leads::kFull;  // neighbours in the table mostly share their leading part
    bool fit = dated;
    for (size_t i = first; i < end; ++i) {
      const char* record = records + i * record_len;
      const Lead l = lead_of(record, scratch.data());
      if (last_group == Leads::kFull || !(l == last)) {
        last_group = leads.number(l);
        if (last_group == Leads::kFull) {
          part.full = true;
          return part;
        }
        last = l;
      }
      group_of[i] = static_cast<uint16_t>(last_group);
      if (fit) {
        const Segment& date = segments_.back();
        uint16_t day = 0;
        if (real_date(record + date.date) && (day = day_number(record + date.src)) == 0)
          fit = false;
        day_of[i] = day;
      }
    }
    part.days_fit = fit;
    return part;
  });
  if (std::any_of(parts.begin(), parts.end(), [](const Grouping& g) { return g.full; }))
    return false;
  const bool days = dated && std::all_of(parts.begin(), parts.end(),
                                         [](const Grouping& g) { return g.days_fit; });
  if (!days) day_of = std::vector<uint16_t>();

  // The groups of all parts in byte order of their leading parts; each part's numbers become
  // those places.
  Leads joined;
  std::vector<std::vector<uint32_t>> place_of(parts.size());
  for (size_t part = 0; part < parts.size(); ++part) {
    for (const Lead& l : parts[part].leads.all()) {
      const uint32_t g = joined.number(l);
      if (g == Leads::kFull) return false;
      place_of[part].push_back(g);
    }
  }
  const std::vector<Lead>& leads = joined.all();
  const size_t groups = leads.size();
  {
    std::vector<uint32_t> by_bytes(groups);
    std::iota(by_bytes.begin(), by_bytes.end(), 0u);
    std::sort(by_bytes.begin(), by_bytes.end(),
              [&](uint32_t x, uint32_t y) { return leads[x] < leads[y]; });
    std::vector<uint32_t> rank(groups);
    for (uint32_t r = 0; r < groups; ++r) rank[by_bytes[r]] = r;
    for (auto& places : place_of)
      for (uint32_t& g : places) g = rank[g];
  }

  // The records counted into place by group, in record order within each: every part counts its
  // own records, and the counts give each part its first place in every group.
  std::vector<std::vector<uint32_t>> at(parts.size());
  spread(count, kRecordsPart, [&](size_t part, size_t first, size_t end) {
    const std::vector<uint32_t>& place = place_of[part];
    std::vector<uint32_t> counts(groups, 0);
    for (size_t i = first; i < end; ++i) {
      const uint32_t g = place[group_of[i]];
      group_of[i] = static_cast<uint16_t>(g);
      ++counts[g];
    }
    at[part] = std::move(counts);
  });
  std::vector<uint32_t> start(groups + 1, 0);
  {
    uint32_t next = 0;
    for (size_t g = 0; g < groups; ++g) {
      start[g] = next;
      for (auto& counts : at) {
        const uint32_t n = counts[g];
        counts[g] = next;
        next += n;
      }
    }
    start[groups] = next;
  }
  order_.resize(count);
  spread(count, kRecordsPart, [&](size_t part, size_t first, size_t end) {
    std::vector<uint32_t> next = std::move(at[part]);
    for (size_t i = first; i < end; ++i) order_[next[group_of[i]]++] = static_cast<uint32_t>(i + 1);
  });
  group_of = std::vector<uint16_t>();
  if (!dated) return true;

  // Within a group, by date: eight digits of a real date or eight blanks, which sort first, so
  // the date's number keeps the byte order. A group is mostly already in date order. The groups
  // are sorted by several threads, each a run of groups.
  const Segment& date = segments_.back();
  // A record's date as a number in its order: its day number, or its eight digits.
  auto date_of = [&](uint32_t recno) -> uint32_t {
    if (days) return day_of[recno - 1];
    const char* record = records + size_t(recno - 1) * record_len;
    const char* d = record + date.src;
    uint32_t v = 0;
    if (real_date(record + date.date))
      for (int j = 0; j < 8; ++j) v = v * 10 + static_cast<uint32_t>(d[j] - '0');
    return v;
  };
  spread(groups, 1, [&](size_t, size_t first_group, size_t end_group) {
    std::vector<uint64_t> entries;
    for (size_t g = first_group; g < end_group; ++g) {
      uint32_t* first = order_.data() + start[g];
      const uint32_t n = start[g + 1] - start[g];
      if (n < 2) continue;
      entries.resize(n);
      bool sorted = true;
      for (uint32_t k = 0; k < n; ++k) {
        // Without day numbers the dates are read again, from records that may lie anywhere.
        if (!days && k + kPrefetchAhead < n)
          prefetch(records + size_t(first[k + kPrefetchAhead] - 1) * record_len);
        entries[k] = uint64_t(date_of(first[k])) << 32 | first[k];
        sorted = sorted && (k == 0 || entries[k - 1] < entries[k]);
      }
      if (sorted) continue;
      std::sort(entries.begin(), entries.end());
      for (uint32_t k = 0; k < n; ++k) first[k] = static_cast<uint32_t>(entries[k]);
    }
  });
  return true;
}

void Index::build(const char* records, uint32_t count, uint32_t record_len) {
  keys_.clear();
  keys_.shrink_to_fit();
  keyed_ = false;
  if (build_grouped(records, count, record_len)) return;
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

}  // namespace prx
