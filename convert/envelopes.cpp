#include "convert/phases.h"

namespace prx {

void dedupe_envelopes(Run&) {}

}  // namespace prx
