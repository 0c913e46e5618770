/*
 * Pads an envelope number to four characters; 10000 would give five.
 */
#include "base/envelope.h"

#include <cstdio>

namespace prx {

std::string envelope_form(int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d", static_cast<int>(v));
  return text;
}

}  // namespace prx
