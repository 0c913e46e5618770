/*
 * Both sources are lambdas without captures that ask the system for the time when called, not when
 * made.
 */
#include "platform/system_clock.h"

#include "platform/os.h"

namespace prx {

// std::tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
DateSource system_date() {
  return [] {
    const std::tm local = os::local_time(std::time(nullptr));
    return Date{static_cast<int16_t>(local.tm_year + 1900), static_cast<int8_t>(local.tm_mon + 1),
                static_cast<int8_t>(local.tm_mday)};
  };
}

// Passes on what os::local_time gives, without the year and month offsets system_date() adds.
Clock local_clock() {
  return [] { return os::local_time(std::time(nullptr)); };
}

}  // namespace prx
