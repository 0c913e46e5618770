/*
 * Turns stored table text into dates and back, folds letter case byte by byte through lookup
 * tables, and formats doubles as fixed-width text. Dates are checked on the way in: the digits go
 * to is_real_date, and text that fails gives a default Date, while writing an empty date gives
 * eight blanks. The string and single-byte case functions read the same constexpr tables, so they
 * agree on each byte.
 */
#include "tables/value.h"

#include <array>
#include <charconv>
#include <cmath>

namespace prx {

bool is_real_date(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A century is a leap year only when 400 divides it: 2000 has a 29 February, 1900 has none.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

Date Date::parse(std::string_view s) {
  // Short, blank or signed text is turned away here or at the digit check, as "1993 301" is;
  // 19930230 is all digits but fails is_real_date.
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
  return Date{static_cast<int16_t>(y), static_cast<int8_t>(m), static_cast<int8_t>(d)};
}

// Writes exactly eight bytes and no NUL, so `out` needs room for eight.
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

struct CaseTables {
  std::array<unsigned char, 256> up{};
  std::array<unsigned char, 256> down{};
  constexpr CaseTables() {
    // Each byte starts as itself, so bytes that the later loops leave alone pass through
    // unchanged.
    for (int i = 0; i < 256; ++i) up[i] = down[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) up[c] = static_cast<unsigned char>(c - 32);
    for (int c = 'A'; c <= 'Z'; ++c) down[c] = static_cast<unsigned char>(c + 32);
    // Pairs of {from, to}. Several bytes share a target, so upper followed by lower need not give
    // the first byte back: 0x83 goes up to 0x41, which goes down to 0x61.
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
  // Without the unsigned cast, bytes from 0x80 up would be negative indexes where char is signed.
  for (auto& c : r) c = static_cast<char>(kCase.up[static_cast<unsigned char>(c)]);
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(kCase.down[static_cast<unsigned char>(c)]);
  return r;
}

// The result is exactly `width` characters, right-aligned, or all stars when the value is not
// finite or does not fit. A width of zero or less gives an empty string.
std::string number_text(double value, int width, int decimals) {
  if (width <= 0) return std::string();
  std::string stars(static_cast<size_t>(width), '*');
  if (!std::isfinite(value)) return stars;
  if (decimals < 0) decimals = 0;
  const size_t dec = static_cast<size_t>(decimals);
  // The shortest decimal form that reads back as the same double: 1.005 is rounded as the
  // 1.005 the user typed, not as the 1.00499... the binary value holds.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
  if (res.ec != std::errc()) return stars;
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t point = s.find('.');
  std::string whole(s.substr(0, point));
  std::string frac(point == std::string_view::npos ? std::string_view() : s.substr(point + 1));
  // Padding to one digit more than is kept makes frac[dec] exist even for a whole number.
  if (frac.size() < dec + 1) frac.resize(dec + 1, '0');
  // Halves round away from zero. For 1.005 with two decimals the digits kept are "100", the next
  // is '5', and the result is 1.01.
  bool round_up = frac[dec] >= '5';
  std::string digits = whole + frac.substr(0, dec);
  if (round_up) {
    // Carries through trailing nines: 9.995 with two decimals goes from "999" to "000", then a
    // leading 1 makes "1000", read as 10.00.
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i - 1];
  }
  // Counted from the end, because a carry may have made the whole part one digit longer.
  std::string int_part = digits.substr(0, digits.size() - dec);
  size_t lead = int_part.find_first_not_of('0');
  int_part = lead == std::string::npos ? "0" : int_part.substr(lead);
  // A value that rounds to nothing loses its sign: -0.001 with two decimals is "0.00".
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (value < 0 && !zero) out += '-';
  out += int_part;
  if (dec > 0) {
    out += '.';
    out += digits.substr(digits.size() - dec);
  }
  if (out.size() > stars.size()) return stars;
  return std::string(stars.size() - out.size(), ' ') + out;
}

}  // namespace prx
