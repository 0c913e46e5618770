#include "convert/phases.h"

namespace prx {

void give_givers_family_ids(Run&) {}

}  // namespace prx
