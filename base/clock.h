// The two sources of "now" a run is given: the date (identifiers, table headers) and the date and
// time the report shows, in the office's local time. Both are injectable so that tests fix them;
// the programs' main gives the system's (platform/system_clock.h).
#pragma once

#include <ctime>
#include <functional>

#include "base/value.h"

namespace prx {

// Today's date. Read anew at every call.
using DateSource = std::function<Date()>;

// The office's local time now.
using Clock = std::function<std::tm()>;

}  // namespace prx
