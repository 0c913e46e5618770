// The next-free-envelope search of the envelope de-duplication, over the usage counts in dupenv.
#pragma once

#include <cstdint>
#include <string>

namespace prx {

class Table;

// The next free envelope number above `last_used`: the first dupenv record after it whose two
// counters are both 0. Sets `last_used` to it and returns it right-aligned in four characters.
// When no number up to kLastEnvelope is free (or last_used is that or beyond, or below 0) the run
// stops on the data with a message instead of handing out "****".
std::string next_free_envelope(Table& dupenv, int32_t& last_used);

}  // namespace prx
