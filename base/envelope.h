// Envelope numbers: the range the old products and the new ones hold in four characters, and
// their normal form.
#pragma once

#include <cstdint>
#include <string>

namespace prx {

constexpr int32_t kFirstEnvelope = 1;
constexpr int32_t kLastEnvelope = 9999;
static_assert(kLastEnvelope <= 9999, "an envelope number is held in four characters");

// A number an envelope can carry; 0 and below cannot be converted.
constexpr bool in_envelope_range(int32_t v) { return v >= kFirstEnvelope && v <= kLastEnvelope; }

// The normal form of envelope number `v` (in range): right-aligned in four characters,
// blank-filled ("  12" for 0012).
std::string envelope_form(int32_t v);

}  // namespace prx
