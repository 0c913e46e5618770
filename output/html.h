// Text for the conversion report's HTML page, which is UTF-8: the tables' code page 437 bytes
// decoded, a folder name checked, and the characters HTML gives a meaning to (& < > ") escaped,
// so that no value can make markup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace prx::html {

// Appends `cp437` decoded to UTF-8 and escaped. Every byte is a character, as the PC screen shows
// it: 0x00 a blank, the other control bytes and 0x7F their screen symbols (☺, ♥, ⌂ ...).
void append_cp437(std::string& out, std::string_view cp437);
// Appends UTF-8 text (a folder name, the program's own words) escaped; a byte that is not part of
// a well-formed UTF-8 sequence becomes U+FFFD.
void append_utf8(std::string& out, std::string_view utf8);

// "1,234,567": a count as the office reads it.
std::string count(uint64_t n);
void append_count(std::string& out, uint64_t n);
// "1,234.56", "-0.50": an amount in cents.
std::string money(int64_t cents);
void append_money(std::string& out, int64_t cents);

}  // namespace prx::html
