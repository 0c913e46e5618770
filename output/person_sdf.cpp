#include "output/writers.h"

namespace prx {

void write_person_sdf(Run&) {}

}  // namespace prx
