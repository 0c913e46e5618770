#include "convert/phases.h"

namespace prx {

void convert_family_ids(Run&) {}

}  // namespace prx
