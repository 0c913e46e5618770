// The bytes of table files as the tests make, read and patch them by hand: the little-endian
// numbers of headers, descriptors and memo files, and a field's stored text replaced in place
// (values the table engine itself never stores).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace prx::testing {

// `v` as two or four little-endian bytes.
std::string le16(uint32_t v);
std::string le32(uint32_t v);

// The little-endian number at byte `at` of `s`, read or overwritten in place.
uint32_t get_le16(std::string_view s, size_t at);
uint32_t get_le32(std::string_view s, size_t at);
void put_le16(std::string& s, size_t at, uint32_t v);
void put_le32(std::string& s, size_t at, uint32_t v);

// Overwrites the stored text of field `field` (as its descriptor spells it, "AMOUNT") of record
// `record` (from 1) in a table file; `stored` has the field's width. A test failure when there is
// no such field or the width differs.
void patch_field(const std::filesystem::path& file, uint32_t record, std::string_view field,
                 std::string_view stored);

}  // namespace prx::testing
