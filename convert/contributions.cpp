#include "convert/phases.h"

namespace prx {

void build_contribution_records(Run&) {}
void tie_gable_contributions(Run&) {}

}  // namespace prx
