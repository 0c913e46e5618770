// CRC-32 of bytes (the polynomial of zip and PNG, reflected, 0xEDB88320): what names a file's
// bytes in the report, so that an office can tell whether a table changed between two runs.
// Parts summed apart (by several threads) are joined in order by crc32_join().
#pragma once

#include <cstdint>
#include <string_view>

namespace prx {

// The CRC-32 of `bytes` following the bytes whose CRC-32 is `crc` (0 for none before).
uint32_t crc32(std::string_view bytes, uint32_t crc = 0);
// The CRC-32 of two parts one after the other, from each part's CRC-32 and the second's length.
uint32_t crc32_join(uint32_t first, uint32_t second, uint64_t second_length);

}  // namespace prx
