#include "convert/phases.h"

namespace prx {

void match_family_ids(Run&) {}

}  // namespace prx
