// Gablev14: converts a Gable ver 1.4 data folder into the import files of Gable ver 2.
#pragma once

#include <string_view>

#include "base/clock.h"
#include "console/console.h"
#include "platform/dosfs.h"
#include "platform/system_clock.h"
#include "run/run.h"

namespace prx {

// One whole run in `dir`; returns the exit code (see Exit), as run_prx2sdf.
int run_gablev14(std::string_view tail, const Dir& dir, Console& console, DateSource today,
                 Clock clock = local_clock());

}  // namespace prx
