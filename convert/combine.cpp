#include "convert/phases.h"

namespace prx {

void combine_households(Run&) {}

}  // namespace prx
