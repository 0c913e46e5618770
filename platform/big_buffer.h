// Room for the big buffers of a run: whole table images and their copies, up to hundreds of
// megabytes, each filled once from start to end.
#pragma once

#include <cstddef>
#include <string>

namespace prx {

// Reserves room for `bytes` in `buffer` (its contents stay). Where the system has large memory
// pages, a big buffer asks for them, so that filling it takes a few hundred page faults instead of
// tens of thousands; elsewhere, or when the system declines, it is a plain reserve().
void reserve_big(std::string& buffer, size_t bytes);

// Has the system provide the memory of [begin, begin + bytes), room about to be filled, by several
// threads at once, each a part: the system's zeroing of new memory is most of a first filling.
void provide(void* begin, size_t bytes);

// Gives the memory of the whole pages inside [begin, end) of a big buffer back to the system: a
// part of it that is never read again. Reading it again would give zeros (or, where the system
// keeps such pages, the old bytes), so the caller must not. A small range is left alone.
void give_back(const char* begin, const char* end);

}  // namespace prx
