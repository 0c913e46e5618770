// A temporary index held in memory: the record numbers sorted by their fixed-length key bytes,
// equal keys in record order, over every record of the table (marked ones included). The keys sit
// in one flat buffer by record number, so the order is always sorted on (key, record number) and
// any record's place is found by binary search.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table.h"

namespace prx {

class Index {
 public:
  // One part of the key: `len` bytes from `from` (0-based) of the field's value form.
  struct Part {
    Field field;
    uint8_t from = 0;
    uint8_t len = 0;
    bool upper = false;
  };

  Index(std::vector<Part> parts, uint16_t length);

  uint16_t length() const { return length_; }

  // Sorts the `count` records that start at `records` (each `record_len` bytes, deletion flag
  // first) in O(n log n).
  void build(const char* records, uint32_t count, uint32_t record_len);
  // The keys of the records, which position(), update(), insert() and seek() compare, are taken
  // from the records the first time they are needed: an index only walked in order never holds
  // them. Call before any of those and before a record's key field is changed, with the records
  // as they are then.
  void need_keys(const char* records, uint32_t record_len);
  const std::vector<uint32_t>& order() const { return order_; }
  uint32_t size() const { return static_cast<uint32_t>(order_.size()); }

  // The position of record `recno` in the order.
  uint32_t position(uint32_t recno) const;
  // Whether writing field `f` can change a key.
  bool covers(const Field& f) const;
  // Record `recno` (its bytes at `record`) was changed: moves it to the place of its new key and
  // returns its position. O(log n + distance moved).
  uint32_t update(uint32_t recno, const char* record);
  // Record `recno` = size() + 1 was appended: adds its key and returns its position.
  uint32_t insert(uint32_t recno, const char* record);
  // The first position whose key begins with `value`, or size() when none does.
  uint32_t seek(std::string_view value, bool& found) const;

 private:
  void make_key(const char* record, char* out) const;
  // The key's first `segments` segments only (the bytes after them are left as they are).
  void make_key_start(const char* record, char* out, size_t segments) const;
  // build() for keys whose leading bytes (all but a closing date) take few distinct values, as
  // every contribution key does: false, having done nothing, when they take too many.
  bool build_grouped(const char* records, uint32_t count, uint32_t record_len);
  const char* key(uint32_t recno) const { return keys_.data() + size_t(recno - 1) * length_; }
  // First position whose (key, recno) is not less than (k, recno).
  uint32_t lower(const char* k, uint32_t recno) const;

  // The parts resolved once against the record layout: bytes copied as they are (neighbours
  // joined), upper-cased, or taken from a date that must be a real one.
  enum class Kind : uint8_t { kCopy, kUpper, kDate };
  struct Segment {
    uint16_t src;   // in the record, deletion flag first
    uint16_t date;  // kDate: where the date's eight characters start in the record
    uint16_t dst;
    uint8_t len;
    Kind kind;
  };

  std::vector<Part> parts_;
  uint16_t length_;
  std::vector<Segment> segments_;
  uint16_t filled_ = 0;          // key bytes the parts give; the rest are blanks
  bool keyed_ = false;           // keys_ holds every record's key
  std::string keys_;             // length_ bytes per record, by record number
  std::vector<uint32_t> order_;  // record numbers in key order
};

}  // namespace prx
