// The shared text operations of the conversion logic, on raw code page 437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/value.h"  // upper(), lower(): the shared case mapping

namespace prx {

// Left trim drops leading blanks and tabs; right trim trailing blanks only; trim does both.
std::string_view trim_left(std::string_view s);
std::string_view trim_right(std::string_view s);
std::string_view trim(std::string_view s);

// First character of every word (after the start, a blank or a tab) upper-cased, the rest of the
// word lower-cased; blanks, tabs and the length are kept.
std::string proper(std::string_view s);

// `s` cut or blank-padded to exactly `width` characters.
std::string pad(std::string_view s, size_t width);

// Characters start .. start+count-1, counted from 1; empty for a start of 0 or less or past the
// end.
std::string_view substr(std::string_view s, int start, int count);

// Byte-wise, case-sensitive; an empty needle or haystack gives false / 0.
bool contains(std::string_view haystack, std::string_view needle);
int position(std::string_view needle, std::string_view haystack);  // 1-based, 0 when absent

// The string equality of the conversion logic: a equals b when b is a prefix of a; an empty b
// equals everything; an empty a equals only an empty b.
bool equals(std::string_view a, std::string_view b);

// Numeric value of a text (envelope numbers): leading blanks skipped, optional sign, the digits up
// to the first other character, as a 32-bit signed number; no digits gives 0 ("12A" 12, "A12" 0).
int32_t value_of(std::string_view s);

// number_text(): see tables/value.h (numeric fields are stored in that form).

// The two string kit operations of the label-name rearrangement.
std::string remove_char(std::string_view s, char c);
int last_pos(std::string_view c, std::string_view s);  // 0-based, -1 when absent or either empty

}  // namespace prx
