/*
 * Holds crc32() to fixed check values, then cuts a byte string in two at several places and
 * expects both chaining and crc32_join() to give the sum of the whole.
 */
#include "base/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace prx {
namespace {

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32, PartsJoinedAsWhole) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 13));
  const uint32_t whole = crc32(bytes);
  // Cuts at 0 and 5000 leave one part empty; the latter takes the early return of crc32_join().
  for (size_t cut :
       {size_t(0), size_t(1), size_t(7), size_t(8), size_t(999), size_t(4999), bytes.size()}) {
    const std::string_view a(bytes.data(), cut), b(bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(crc32(b, crc32(a)), whole) << cut;
    EXPECT_EQ(crc32_join(crc32(a), crc32(b), b.size()), whole) << cut;
  }
}

}  // namespace
}  // namespace prx
