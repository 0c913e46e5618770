#include "output/html.h"

#include <array>

namespace prx::html {

namespace {

// Code page 437 as the IBM PC screen shows it: the symbols of the control bytes, then 0x80-0xFF.
constexpr char16_t kLow[32] = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};
// The index is the byte less 0x80: 0x9A is entry 26, the capital U with umlaut.
constexpr char16_t kHigh[128] = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// Expects a code point that is already valid: surrogates and values above 0x10FFFF are kept out by
// the callers, through the tables or the checks in append_utf8().
void append_code_point(std::string& out, char32_t c) {
  switch (c) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    // Escaping the quote as well lets the text stand inside a double-quoted attribute.
    case '"':
      out += "&quot;";
      return;
    default:
      break;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00FC gives 0xC3 0xBC: the top bits, 3, go into the first byte and the low six, 0x3C, into
    // the second.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The bytes both code pages and HTML text take as they are: printable ASCII but for the four that
// are escaped. A report's texts are nearly all such bytes, appended a run at a time.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int b = 0x20; b < 0x7F; ++b) plain[b] = b != '&' && b != '<' && b != '>' && b != '"';
  return plain;
}();
bool plain(char ch) { return kPlain[static_cast<unsigned char>(ch)]; }

// The bytes of `text` from `at` on that are plain, appended at once; returns where they end.
size_t append_plain(std::string& out, std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && plain(text[end])) ++end;
  out.append(text, at, end - at);
  return end;
}

}  // namespace

void append_cp437(std::string& out, std::string_view cp437) {
  for (size_t i = append_plain(out, cp437, 0); i < cp437.size(); i = append_plain(out, cp437, i)) {
    const auto b = static_cast<unsigned char>(cp437[i++]);
    if (b < 0x20)
      append_code_point(out, kLow[b]);
    else if (b == 0x7F)
      append_code_point(out, u'\u2302');
    else if (b < 0x80)
      append_code_point(out, b);
    else
      append_code_point(out, kHigh[b - 0x80]);
  }
}

void append_utf8(std::string& out, std::string_view utf8) {
  for (size_t i = append_plain(out, utf8, 0); i < utf8.size(); i = append_plain(out, utf8, i)) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The length of the sequence `b` starts and the smallest code point it may hold.
    size_t len = 1;
    char32_t c = b, least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, c = b & 0x07, least = 0x10000;
    } else if (b >= 0x80) {
      len = 0;  // a continuation byte or an impossible one
    }
    bool whole = len > 0 && i + len <= utf8.size();
    for (size_t k = 1; whole && k < len; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    whole = whole && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    // Control characters are not allowed in an HTML page's text.
    if (whole && c < 0x20 && c != '\t' && c != '\n') whole = false;
    append_code_point(out, whole ? c : U'\uFFFD');
    i += whole ? len : 1;
  }
}

namespace {

// The digits of `n` in groups of three, written backwards from `end`; returns where they begin.
// A report's tables hold tens of thousands of figures, made here without a string of their own.
char* grouped_before(char* end, uint64_t n) {
  for (int digits = 0;; ++digits) {
    if (digits > 0 && digits % 3 == 0) *--end = ',';
    *--end = static_cast<char>('0' + n % 10);
    n /= 10;
    if (n == 0) return end;
  }
}

}  // namespace

void append_count(std::string& out, uint64_t n) {
  char text[32];
  char* const end = text + sizeof text;
  const char* begin = grouped_before(end, n);
  out.append(begin, static_cast<size_t>(end - begin));
}

void append_money(std::string& out, int64_t cents) {
  const uint64_t size = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  char text[32];
  char* const end = text + sizeof text;
  char* begin = end;
  *--begin = static_cast<char>('0' + size % 10);
  *--begin = static_cast<char>('0' + size % 100 / 10);
  *--begin = '.';
  begin = grouped_before(begin, size / 100);
  if (cents < 0) *--begin = '-';
  out.append(begin, static_cast<size_t>(end - begin));
}

std::string count(uint64_t n) {
  std::string out;
  append_count(out, n);
  return out;
}

std::string money(int64_t cents) {
  std::string out;
  append_money(out, cents);
  return out;
}

}  // namespace prx::html
