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

// Byte-wise, case-sensitive; an empty needle or haystack gives false / 0.
bool contains(std::string_view haystack, std::string_view needle);
// The position of the first `needle` in `haystack` counted from 1, as a dBASE position; 0 when
// absent.
int position(std::string_view haystack, std::string_view needle);

// Numeric value of a text (envelope numbers): leading blanks skipped, optional sign, the digits up
// to the first other character, as a 32-bit signed number; no digits gives 0 ("12A" 12, "A12" 0).
int32_t value_of(std::string_view s);

// number_text(): see base/value.h (numeric fields are stored in that form).

// The two string kit operations of the label-name rearrangement.
std::string remove_char(std::string_view s, char c);
// The index of the last `c` in `s` counted from 0, as a C index; -1 when absent or either is empty.
int last_index(std::string_view s, std::string_view c);

}  // namespace prx
