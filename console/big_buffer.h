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

}  // namespace prx
