// The system clock, in the office's local time: the sources of "now" the programs give a run.
#pragma once

#include "base/clock.h"

namespace prx {

// Today's date by the system clock, read anew at every call.
DateSource system_date();

// The system clock's local time now.
Clock local_clock();

}  // namespace prx
