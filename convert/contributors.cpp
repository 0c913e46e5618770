#include "convert/phases.h"

namespace prx {

void screen_contributors(Run&) {}
void remove_non_contributors(Run&) {}

}  // namespace prx
