#include "output/writers.h"

namespace prx {

void write_labels_sdf(Run&) {}
void write_gable_labels_sdf(Run&) {}

}  // namespace prx
