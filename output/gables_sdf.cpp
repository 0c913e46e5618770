#include "output/writers.h"

namespace prx {

void write_gables_sdf(Run&) {}
void write_gable_accounts(Run&) {}
void write_gables_sdf_no_envelope(Run&) {}

}  // namespace prx
