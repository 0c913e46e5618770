// Asking for memory a walk will read a little later: the records of a big table in an index order
// are scattered over its whole image, and waiting for each in turn would cost more than the walk.
#pragma once

#include <cstdint>

namespace prx {

inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// How many records ahead a walk asks for.
inline constexpr uint32_t kPrefetchAhead = 16;

}  // namespace prx
