// The family identifier generator: one sequence for the whole run, run date in the first three
// characters, three counter characters after them; at most 28,739 identifiers per run.
#pragma once

#include <cstdint>
#include <string>

#include "base/clock.h"

namespace prx {

class FamilyIds {
 public:
  explicit FamilyIds(DateSource today);
  // The next six-character identifier. The 28,740th call is the identifier limit: it throws the
  // data stop Stop::kIdentifierLimit, "Too Many Records to convert using this method".
  std::string next();

 private:
  DateSource today_;
  uint16_t low_ = 1, middle_ = 1, high_ = 1;
  char middle_char_ = '!', high_char_ = '!';
};

}  // namespace prx
