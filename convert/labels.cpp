#include "convert/phases.h"

namespace prx {

void convert_labels(Run&) {}

}  // namespace prx
