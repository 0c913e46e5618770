// PRX2SDF: converts a PRX ver 3 data folder into the import files of VNT.
#pragma once

#include <string_view>

#include "base/clock.h"
#include "console/console.h"
#include "platform/dosfs.h"
#include "platform/system_clock.h"
#include "run/run.h"

namespace prx {

// One whole run in `dir` with the command tail `tail`; returns the exit code (see Exit). Every way
// out has said what happened on the console; the user's tables are only ever read. `clock` gives
// the date and time the report shows.
int run_prx2sdf(std::string_view tail, const Dir& dir, Console& console, DateSource today,
                Clock clock = local_clock());

}  // namespace prx
