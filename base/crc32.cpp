#include "base/crc32.h"

#include <array>

namespace prx {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Sixteen tables, so that sixteen bytes are taken a step (the "slicing" of the classic byte table).
constexpr std::array<std::array<uint32_t, 256>, 16> make_tables() {
  std::array<std::array<uint32_t, 256>, 16> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (size_t s = 1; s < 16; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}
constexpr auto kTables = make_tables();

// The GF(2) matrix `m` (32 columns) times the vector `v`.
uint32_t times(const std::array<uint32_t, 32>& m, uint32_t v) {
  uint32_t sum = 0;
  for (size_t i = 0; v != 0; ++i, v >>= 1)
    if (v & 1) sum ^= m[i];
  return sum;
}

std::array<uint32_t, 32> squared(const std::array<uint32_t, 32>& m) {
  std::array<uint32_t, 32> out{};
  for (size_t i = 0; i < 32; ++i) out[i] = times(m, m[i]);
  return out;
}

}  // namespace

uint32_t crc32(std::string_view bytes, uint32_t crc) {
  uint32_t c = ~crc;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  while (n >= 16) {
    const uint32_t lo =
        c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    c = kTables[15][lo & 0xFF] ^ kTables[14][(lo >> 8) & 0xFF] ^ kTables[13][(lo >> 16) & 0xFF] ^
        kTables[12][lo >> 24] ^ kTables[11][p[4]] ^ kTables[10][p[5]] ^ kTables[9][p[6]] ^
        kTables[8][p[7]] ^ kTables[7][p[8]] ^ kTables[6][p[9]] ^ kTables[5][p[10]] ^
        kTables[4][p[11]] ^ kTables[3][p[12]] ^ kTables[2][p[13]] ^ kTables[1][p[14]] ^
        kTables[0][p[15]];
    p += 16;
    n -= 16;
  }
  while (n-- > 0) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
  return ~c;
}

uint32_t crc32_join(uint32_t first, uint32_t second, uint64_t second_length) {
  // Appending n zero bits to the first part is a linear map; it is built by squaring the map of
  // one zero bit, and applied per set bit of the length in bytes.
  if (second_length == 0) return first;
  std::array<uint32_t, 32> odd{};  // one zero bit
  odd[0] = kPolynomial;
  for (size_t i = 1; i < 32; ++i) odd[i] = uint32_t(1) << (i - 1);
  std::array<uint32_t, 32> even = squared(odd);  // two zero bits
  odd = squared(even);                           // four zero bits
  uint64_t len = second_length;
  do {
    even = squared(odd);  // the first time: one zero byte
    if (len & 1) first = times(even, first);
    len >>= 1;
    if (len == 0) break;
    odd = squared(even);
    if (len & 1) first = times(odd, first);
    len >>= 1;
  } while (len != 0);
  return first ^ second;
}

}  // namespace prx
