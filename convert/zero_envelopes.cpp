#include "convert/phases.h"

namespace prx {

void screen_zero_envelopes(Run&) {}
void screen_gable_zero_envelopes(Run&) {}

}  // namespace prx
