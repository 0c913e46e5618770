// The system clock in the office's local time, and the two sources of "now" a run is given: the
// date (identifiers, table headers) and the date and time the report shows. Both are injectable so
// that tests fix them; the programs' main gives the system's.
#pragma once

#include <ctime>
#include <functional>

#include "base/value.h"

namespace prx {

// `t` broken down in local time: one place for the platforms' two spellings.
inline std::tm local_time(std::time_t t) {
  std::tm tm{};
#if defined(_WIN32)
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

// Today's date. Read anew at every call.
using DateSource = std::function<Date()>;
DateSource system_date();

// The office's local time now.
using Clock = std::function<std::tm()>;
Clock local_clock();

}  // namespace prx
