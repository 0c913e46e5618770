#include "console/big_buffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace prx {

void reserve_big(std::string& buffer, size_t bytes) {
  buffer.reserve(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only whole large pages inside the buffer are asked for; the edges stay small pages.
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  if (buffer.capacity() < 4 * kLarge) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.data());
  const uintptr_t begin = (start + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (start + buffer.capacity()) & ~(kLarge - 1);
  // A hint: when it is declined the buffer is the same, only slower to fill.
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

void give_back(const char* begin, const char* end) {
#if defined(__linux__) && defined(MADV_DONTNEED)
  constexpr uintptr_t kPage = 4096;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(kPage - 1);
  // Also a hint: memory not given back is only memory held a little longer.
  if (to > from && to - from >= (uintptr_t(1) << 20))
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)begin;
  (void)end;
#endif
}

}  // namespace prx
