// Envelope numbers looked up as their four stored characters — the text, not the value: "  12" and
// "0012" are different envelopes here, as a search of the stored text finds them. Millions of
// contributions look up a few thousand envelopes, so the four bytes are the key of an
// open-addressed table that stays in the processor's cache.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace prx {

// The key of an envelope text: its first four bytes (an env_num field is four characters wide).
inline uint32_t envelope_key(std::string_view text) {
  uint32_t key = 0;
  std::memcpy(&key, text.data(), std::min<size_t>(4, text.size()));
  return key;
}

// Envelope keys mapped to numbers from 1 up; 0 means "not there".
class EnvelopeMap {
 public:
  uint32_t find(uint32_t key) const {
    if (slots_.empty()) return 0;
    for (size_t i = slot(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == 0) return 0;
      if (static_cast<uint32_t>(slots_[i] >> 32) == key) return static_cast<uint32_t>(slots_[i]);
    }
  }
  // Maps `key`, which is not mapped yet, to `number` (at least 1).
  void add(uint32_t key, uint32_t number) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    place(key, number);
    ++size_;
  }
  size_t size() const { return size_; }
  // Calls f(key, number) for every key mapped, in no particular order.
  template <class F>
  void each(F f) const {
    for (uint64_t e : slots_)
      if (e != 0) f(static_cast<uint32_t>(e >> 32), static_cast<uint32_t>(e));
  }

 private:
  // The top bits of a 64-bit product: envelope texts differ mostly in their last characters,
  // which are the key's high bytes, and every key bit reaches the top.
  size_t slot(uint32_t key) const {
    return static_cast<size_t>((uint64_t(key) * 0x9E3779B97F4A7C15u) >> shift_);
  }
  void place(uint32_t key, uint32_t number) {
    size_t i = slot(key);
    while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = uint64_t(key) << 32 | number;
  }
  void grow() {
    std::vector<uint64_t> old(std::max<size_t>(64, slots_.size() * 2), 0);
    old.swap(slots_);
    shift_ = 64;
    for (size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
    for (uint64_t e : old)
      if (e != 0) place(static_cast<uint32_t>(e >> 32), static_cast<uint32_t>(e));
  }
  std::vector<uint64_t> slots_;  // key << 32 | number; 0 = free
  size_t size_ = 0;
  unsigned shift_ = 64;  // 64 - log2 of the number of slots
};

}  // namespace prx
