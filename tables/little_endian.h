// The byte order of the dBASE III header and memo files: little-endian 16- and 32-bit numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace prx {

inline uint32_t get_le16(std::string_view s, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}

inline uint32_t get_le32(std::string_view s, size_t at) {
  return get_le16(s, at) | get_le16(s, at + 2) << 16;
}

inline void put_le16(char* out, uint32_t v) {
  out[0] = static_cast<char>(v & 0xFF);
  out[1] = static_cast<char>(v >> 8 & 0xFF);
}

inline void put_le32(char* out, uint32_t v) {
  put_le16(out, v & 0xFFFF);
  put_le16(out + 2, v >> 16);
}

}  // namespace prx
