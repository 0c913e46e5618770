/*
 * Trims, re-cases, pads, searches and reads numbers byte by byte, so one byte is one character
 * throughout. The trims return views into the caller's text, which must outlive them, while the
 * operations that alter bytes build a new string.
 */
#include "names/text.h"

#include <limits>

namespace prx {

namespace {

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view trim_left(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_blank_or_tab(s[i])) ++i;
  return s.substr(i);
}

// A trailing tab stops the trim, so blanks in front of that tab stay as well.
std::string_view trim_right(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string_view trim(std::string_view s) { return trim_right(trim_left(s)); }

std::string proper(std::string_view s) {
  std::string out(s);
  bool word_start = true;
  for (char& c : out) {
    // Bytes from 0x80 up can be negative as a plain char, hence the step through unsigned char.
    auto b = static_cast<unsigned char>(c);
    c = static_cast<char>(word_start ? upper_cp437(b) : lower_cp437(b));
    word_start = is_blank_or_tab(c);
  }
  return out;
}

std::string pad(std::string_view s, size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return position(haystack, needle) != 0;
}

int position(std::string_view haystack, std::string_view needle) {
  if (needle.empty() || haystack.empty()) return 0;
  size_t p = haystack.find(needle);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int32_t value_of(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Accumulated as a negative number so that the most negative value is reachable; a longer run
  // of digits saturates at the nearest end of the range instead of wrapping.
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // For "12" v goes 0, -1, -12, and the sign is settled after the loop.
    v = v * 10 - (s[i] - '0');
    if (v < kMin) {
      // One below the minimum marks the overflow: the clamps below turn it into the end of the
      // range for either sign. Stopping here also keeps a long run of digits from overflowing 64
      // bits.
      v = kMin - 1;
      break;
    }
  }
  if (negative) return static_cast<int32_t>(v < kMin ? kMin : v);
  return static_cast<int32_t>(-v > kMax ? kMax : -v);
}

std::string remove_char(std::string_view s, char c) {
  std::string out;
  out.reserve(s.size());
  for (char x : s) {
    if (x != c) out += x;
  }
  return out;
}

int last_index(std::string_view s, std::string_view c) {
  if (c.empty() || s.empty()) return -1;
  size_t p = s.rfind(c);
  return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

}  // namespace prx
