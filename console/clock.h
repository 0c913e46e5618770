// The system clock in the office's local time: one place for the platforms' two spellings.
#pragma once

#include <ctime>

namespace prx {

// `t` broken down in local time.
inline std::tm local_time(std::time_t t) {
  std::tm tm{};
#if defined(_WIN32)
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

}  // namespace prx
