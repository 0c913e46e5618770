/*
 * Packs, reads and overwrites little-endian numbers in byte strings, and uses them to find and
 * replace one field of a table file on disk.
 */
#include "testing/bytes.h"

#include <gtest/gtest.h>

#include "testing/fixture.h"

namespace prx::testing {

std::string le16(uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

uint32_t get_le16(std::string_view s, size_t at) {
  // The unsigned cast stops a byte such as 0xFF from being sign-extended over the higher bits.
  return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}
uint32_t get_le32(std::string_view s, size_t at) {
  return get_le16(s, at) | get_le16(s, at + 2) << 16;
}
// Overwrites bytes that must already exist; the string does not grow.
void put_le16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void put_le32(std::string& s, size_t at, uint32_t v) {
  put_le16(s, at, v & 0xFFFF);
  put_le16(s, at + 2, v >> 16);
}

void patch_field(const std::filesystem::path& file, uint32_t record, std::string_view field,
                 std::string_view stored) {
  std::string data = read_file(file);
  const size_t header = get_le16(data, 8), record_len = get_le16(data, 10);
  size_t offset = 1;  // the deletion flag
  // Descriptors are 32 bytes each, and the widths passed over add up to the field's offset within
  // its record.
  for (size_t d = 32; d + 32 <= header && data[d] != '\r'; d += 32) {
    const std::string name(data.c_str() + d);
    const size_t len = static_cast<unsigned char>(data[d + 16]);
    if (name == field) {
      // A differing width would shift all later bytes, so the function returns here before
      // anything is written.
      ASSERT_EQ(stored.size(), len) << field;
      data.replace(header + (record - 1) * record_len + offset, len, stored);
      write_file(file, data);
      return;
    }
    offset += len;
  }
  FAIL() << "no field " << field << " in " << file;
}

}  // namespace prx::testing
