/*
 * Converts between the fixed-width text of stored fields and typed values: dates, decimal numbers
 * and the letter case of raw bytes. Numbers are read in two ways: read_number() takes loosely
 * padded text and says what it found, while number_text_value() takes only the exact layout
 * number_text() writes, up to 15 digits. Text that cannot be read is told by the return value: an
 * empty date, no value, or a form. The only shared state is constant tables, so the calls need no
 * order.
 */
#include "base/value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

namespace prx {

bool is_real_date(int year, int month, int day) {
  // Year 0 is refused because it marks the empty date, and the month must be in range before it
  // indexes kDays.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year by the 400 rule, 1900 is not by the 100 rule.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

Date Date::parse(std::string_view s) {
  if (s.size() != 8) return {};
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (s[i] < '0' || s[i] > '9') return {};
    v[i] = s[i] - '0';
  }
  int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int m = v[4] * 10 + v[5];
  int d = v[6] * 10 + v[7];
  if (!is_real_date(y, m, d)) return {};
  // The narrow types hold the values because is_real_date() has limited them to 9999, 12 and 31.
  return Date{static_cast<int16_t>(y), static_cast<int8_t>(m), static_cast<int8_t>(d)};
}

// The length is not looked at for the empty form, so an empty text or a longer run of blanks is
// kEmpty too. "00000000" fails the parse on its year and then passes the loop; "20260230" stops at
// its first 2.
DateForm date_form(std::string_view s) {
  if (!Date::parse(s).empty()) return DateForm::kDate;
  for (const char c : s)
    if (c != ' ' && c != '0' && c != '\0') return DateForm::kNotADate;
  return DateForm::kEmpty;
}

// Needs room for eight bytes and writes no terminator. Each part is cut into single digits, which
// holds for years up to 9999: 1987 gives 1, then 19 % 10, 198 % 10 and 1987 % 10.
void Date::write_yyyymmdd(char* out) const {
  if (empty()) {
    for (int i = 0; i < 8; ++i) out[i] = ' ';
    return;
  }
  int y = year;
  out[0] = static_cast<char>('0' + y / 1000);
  out[1] = static_cast<char>('0' + y / 100 % 10);
  out[2] = static_cast<char>('0' + y / 10 % 10);
  out[3] = static_cast<char>('0' + y % 10);
  out[4] = static_cast<char>('0' + month / 10);
  out[5] = static_cast<char>('0' + month % 10);
  out[6] = static_cast<char>('0' + day / 10);
  out[7] = static_cast<char>('0' + day % 10);
}

std::string Date::yyyymmdd() const {
  std::string s(8, ' ');
  write_yyyymmdd(s.data());
  return s;
}

namespace {

// Two byte maps built at compile time. They are not inverses of each other: 0x83 goes up to 0x41,
// which comes down to 0x61.
struct CaseTables {
  std::array<unsigned char, 256> up{};
  std::array<unsigned char, 256> down{};
  constexpr CaseTables() {
    // Each byte starts as itself, so one without a case pair passes through unchanged.
    for (int i = 0; i < 256; ++i) up[i] = down[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) up[c] = static_cast<unsigned char>(c - 32);
    for (int c = 'A'; c <= 'Z'; ++c) down[c] = static_cast<unsigned char>(c + 32);
    // Several bytes may share one capital: 0x83, 0x85 and 0xA0 all become 0x41. Only the pairs
    // whose capital lies above ASCII have a way back in kDown.
    constexpr unsigned char kUp[][2] = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41},
        {0x86, 0x8F}, {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45},
        {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F},
        {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59},
        {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5}};
    for (const auto& p : kUp) up[p[0]] = p[1];
    constexpr unsigned char kDown[][2] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
                                          {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}};
    for (const auto& p : kDown) down[p[0]] = p[1];
  }
};

constexpr CaseTables kCase;

}  // namespace

unsigned char upper_cp437(unsigned char c) { return kCase.up[c]; }
unsigned char lower_cp437(unsigned char c) { return kCase.down[c]; }

std::string upper(std::string_view s) {
  std::string r(s);
  // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
  // index.
  for (auto& c : r) c = static_cast<char>(kCase.up[static_cast<unsigned char>(c)]);
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(kCase.down[static_cast<unsigned char>(c)]);
  return r;
}

// Both sides are compared by their capitals, so bytes that share one count as equal: 0x85 matches
// 0x61.
bool same_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (kCase.up[static_cast<unsigned char>(a[i])] != kCase.up[static_cast<unsigned char>(b[i])])
      return false;
  return true;
}

std::optional<int64_t> number_text_value(std::string_view s, int decimals) {
  const size_t w = s.size(), dec = decimals < 0 ? 0 : static_cast<size_t>(decimals);
  // The least width is one whole digit plus, with decimals, the point and the decimals: 4 for
  // "0.00". This also keeps the subtraction for the point from wrapping below zero.
  if (w < dec + 1 + (dec > 0 ? 1 : 0)) return std::nullopt;
  size_t i = 0;
  while (i < w && s[i] == ' ') ++i;
  const bool minus = i < w && s[i] == '-';
  if (minus) ++i;
  // The whole digits end at the point (or at the end without decimals).
  const size_t point = dec > 0 ? w - dec - 1 : w;
  // Reaching the point without a digit refuses blanks alone, ".50" and "-.50".
  if (i >= point || (dec > 0 && s[point] != '.')) return std::nullopt;
  // One 0 before the point below 1, no other leading zero; up to 15 digits, held exactly.
  if (s[i] == '0' && point - i > 1) return std::nullopt;
  if (point - i + dec > 15) return std::nullopt;
  int64_t units = 0;
  // Both calls add to the same units, so the point drops out: "12.34" gives 12 after the first
  // call and 1234 after the second.
  auto digits = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      // Unsigned subtraction turns a byte below '0' into a huge number, so one comparison catches
      // both sides of the range.
      const unsigned digit = static_cast<unsigned char>(s[k]) - unsigned('0');
      if (digit > 9) return false;
      units = units * 10 + digit;
    }
    return true;
  };
  // Without decimals the second range starts beyond its end and reads nothing.
  if (!digits(i, point) || !digits(point + 1, w)) return std::nullopt;
  // Zero is written without a sign.
  if (minus && units == 0) return std::nullopt;
  return minus ? -units : units;
}

bool is_number_text(std::string_view s, int decimals) {
  return number_text_value(s, decimals).has_value();
}

StoredNumber read_number(std::string_view s) {
  const auto pad = [](char c) { return c == ' ' || c == '\0'; };
  size_t i = 0, end = s.size();
  while (i < end && pad(s[i])) ++i;
  while (end > i && pad(s[end - 1])) --end;
  if (i == end) return {};
  const StoredNumber wrong{NumberForm::kNotANumber, 0};
  bool negative = false;
  // The sign is stepped over here and applied at the end; from_chars() would not accept a plus.
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  // Up to 15 digits are a whole number held exactly, and its division by an exact power of ten
  // is rounded once, to the double nearest the decimal: what a full conversion gives.
  static constexpr double kPowers[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // This may wrap on a very long number, which does no harm: it is used only up to 15 digits.
  uint64_t whole = 0;
  size_t digits = 0, decimals = 0;
  bool point = false;
  for (size_t k = i; k < end; ++k) {
    const char c = s[k];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      whole = whole * 10 + static_cast<uint64_t>(c - '0');
      ++digits;
      if (point) ++decimals;
    } else {
      return wrong;
    }
  }
  // A lone sign or a lone point gets here without a digit.
  if (digits == 0) return wrong;
  double v = 0;
  if (digits <= 15)
    v = static_cast<double>(whole) / kPowers[decimals];
  else
    std::from_chars(s.data() + i, s.data() + end, v);
  return {NumberForm::kNumber, negative ? -v : v};
}

std::string number_text(double value, int width, int decimals) {
  if (width <= 0) return std::string();
  const size_t w = static_cast<size_t>(width);
  // The overflow answer is in place from the start, so each early return below leaves the
  // asterisks untouched.
  std::string out(w, '*');
  if (!std::isfinite(value) || width > 255) return out;
  const size_t dec = decimals < 0 ? 0 : static_cast<size_t>(decimals);
  // A value that is a whole number of its last decimal place (every stored amount is) has that
  // decimal as its shortest form, so there is nothing to round: it is written from the whole
  // number. Below 10^11 such a number and the division are exact, and any two decimals of at
  // most 15 digits are distinct doubles.
  static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
  if (dec < std::size(kScale) && std::fabs(value) < 1e11) {
    const double units = std::nearbyint(value * kScale[dec]);
    // Dividing back shows whether anything was lost: 12.34 gives 1234 and returns to 12.34, while
    // 12.345 does not return and takes the long way below.
    if (units / kScale[dec] == value) {
      uint64_t u = static_cast<uint64_t>(std::fabs(units));
      const bool minus = value < 0 && u != 0;
      char digits[24];  // least significant first, at least one before the point
      size_t n = 0;
      // Zeros are added until one digit stands before the point: 0.05 with 2 decimals yields 5, 0,
      // 0, written as "0.05".
      do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
      } while (u != 0 || n < dec + 1);
      const size_t len = (minus ? 1 : 0) + n + (dec > 0 ? 1 : 0);
      if (len > w) return out;
      char* at = out.data();
      std::memset(at, ' ', w - len);
      at += w - len;
      if (minus) *at++ = '-';
      for (size_t i = n; i > dec; --i) *at++ = digits[i - 1];
      if (dec > 0) {
        *at++ = '.';
        for (size_t i = dec; i > 0; --i) *at++ = digits[i - 1];
      }
      return out;
    }
  }
  // The shortest decimal form that reads back as the same double: 1.005 is rounded as the
  // 1.005 the user typed, not as the 1.00499... the binary value holds.
  char form[400];
  auto res = std::to_chars(form, form + sizeof form, std::fabs(value), std::chars_format::fixed);
  if (res.ec != std::errc()) return out;
  std::string_view s(form, static_cast<size_t>(res.ptr - form));
  // Without a point, find() gives npos; the limits make the whole text the whole part and leave
  // the fraction empty.
  size_t point = std::min(s.find('.'), s.size());
  std::string_view whole = s.substr(0, point), frac = s.substr(std::min(point + 1, s.size()));
  // The whole digits, then exactly `dec` decimals; digit dec + 1 decides the rounding. A
  // leading 0 leaves room for the carry.
  char digits[700];
  size_t n = 0;
  digits[n++] = '0';
  for (char c : whole) digits[n++] = c;
  for (size_t i = 0; i < dec; ++i) digits[n++] = i < frac.size() ? frac[i] : '0';
  if (dec < frac.size() && frac[dec] >= '5') {
    // 9.995 with 2 decimals is held as 0999 and becomes 1000, that is 10.00. The leading 0 is no
    // 9, so the loop stops there at the latest.
    size_t i = n;
    while (digits[i - 1] == '9') digits[--i] = '0';
    ++digits[i - 1];
  }
  const size_t int_end = n - dec;
  // Drops leading zeros but keeps the last whole digit, so 0.5 does not become ".5".
  size_t first = 0;
  while (first + 1 < int_end && digits[first] == '0') ++first;
  // Looked at after rounding: -0.004 with 2 decimals is "0.00" without a sign, as
  // number_text_value() demands.
  bool zero = true;
  for (size_t i = 0; i < n; ++i) zero = zero && digits[i] == '0';
  const bool minus = value < 0 && !zero;
  const size_t len = (minus ? 1 : 0) + (int_end - first) + (dec > 0 ? dec + 1 : 0);
  if (len > w) return out;
  char* at = out.data();
  std::memset(at, ' ', w - len);
  at += w - len;
  if (minus) *at++ = '-';
  std::memcpy(at, digits + first, int_end - first);
  at += int_end - first;
  if (dec > 0) {
    *at++ = '.';
    std::memcpy(at, digits + int_end, dec);
  }
  return out;
}

std::string grouped(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: in 28739 before the third digit,
    // with three left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string grouped_cents(int64_t cents) {
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  const uint64_t size = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  // The sign is written apart, since the whole part of -50 cents is 0 and would lose it: "-0.50".
  std::string out = cents < 0 ? "-" : "";
  out += grouped(size / 100);
  out += '.';
  out += static_cast<char>('0' + size % 100 / 10);
  out += static_cast<char>('0' + size % 10);
  return out;
}

}  // namespace prx
