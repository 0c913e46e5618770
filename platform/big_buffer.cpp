#include "platform/big_buffer.h"

#include <cstdint>

#include "platform/os.h"
#include "platform/parallel.h"

namespace prx {

void reserve_big(std::string& buffer, size_t bytes) {
  buffer.reserve(bytes);
  // Only whole large pages inside the buffer are asked for; the edges stay small pages.
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  // Below four large pages, 8 MiB, nothing is asked.
  if (buffer.capacity() < 4 * kLarge) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.data());
  // Up to the next multiple of 2 MiB: a start at 3 MiB gives 4 MiB.
  const uintptr_t begin = (start + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (start + buffer.capacity()) & ~(kLarge - 1);
  if (end > begin) os::ask_large_pages(reinterpret_cast<void*>(begin), end - begin);
}

void provide(void* begin, size_t bytes) {
  // Below a megabyte, handing a part to another thread costs more than it saves.
  char* const first = static_cast<char*>(begin);
  spread(bytes, size_t(1) << 20,
         [&](size_t, size_t from, size_t to) { os::make_present(first + from, to - from); });
}

void give_back(const char* begin, const char* end) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(kPage - 1);
  // The first test also keeps the unsigned subtraction from wrapping.
  if (to > from && to - from >= (uintptr_t(1) << 20))
    os::discard_pages(reinterpret_cast<void*>(from), to - from);
}

}  // namespace prx
