#include "convert/free_envelope.h"

#include <algorithm>
#include <string>

#include "base/envelope.h"
#include "base/error.h"
#include "tables/table.h"

namespace prx {

namespace {

[[noreturn]] void none_left(int32_t last_used) {
  throw Error::data_stop(Stop::kEnvelopesExhausted,
                         "No free envelope number is left above " + std::to_string(last_used) +
                             ": envelope numbers end at " + std::to_string(kLastEnvelope) + ".");
}

}  // namespace

std::string next_free_envelope(Table& dupenv, int32_t& last_used) {
  // Handing out a number past the last (or "****") would only fail later, on the next call or in a
  // four-character field; the run stops here instead, with last_used left as it was.
  if (last_used < 0) {
    throw Error::data_stop(Stop::kEnvelopesExhausted,
                           "The last envelope number used, " + std::to_string(last_used) +
                               ", is below 0: envelope numbers run from " +
                               std::to_string(kFirstEnvelope) + " to " +
                               std::to_string(kLastEnvelope) + ".");
  }
  if (last_used >= kLastEnvelope) none_left(last_used);
  const uint32_t end = std::min<uint32_t>(dupenv.count(), kLastEnvelope);
  if (static_cast<uint32_t>(last_used) >= end) none_left(last_used);

  Field persons = dupenv.field("comb_m");
  Field contributions = dupenv.field("accounts");
  // Record n stands for envelope number n; last_used only rises, so the search only moves forward.
  uint32_t n = static_cast<uint32_t>(last_used) + 1;
  for (; n <= end; ++n) {
    dupenv.go(n);
    if (dupenv.number(persons) <= 0 && dupenv.number(contributions) <= 0) break;
  }
  if (n > end) none_left(last_used);

  last_used = static_cast<int32_t>(n);
  return envelope_form(last_used);
}

}  // namespace prx
