/*
 * Supplies the date and time from the system clock, converting tm's years since 1900 and
 * zero-based months for Date.
 */
#include "base/clock.h"

namespace prx {

DateSource system_date() {
  return [] {
    const std::tm local = local_time(std::time(nullptr));
    return Date{static_cast<int16_t>(local.tm_year + 1900), static_cast<int8_t>(local.tm_mon + 1),
                static_cast<int8_t>(local.tm_mday)};
  };
}

Clock local_clock() {
  return [] { return local_time(std::time(nullptr)); };
}

}  // namespace prx
