// The family identifier generator: one sequence for the whole run, the date it is drawn on in the
// first three characters, three counter characters after them; at most 28,739 identifiers per run.
#pragma once

#include <cstdint>
#include <string>

#include "base/value.h"

namespace prx {

// The most identifiers, and so families, one run can give.
inline constexpr uint32_t kFamilyIdLimit = 28739;

class FamilyIds {
 public:
  // The next six-character identifier, dated `today`. The 28,740th call is the identifier limit: it
  // throws the data stop Stop::kIdentifierLimit, "Too Many Records to convert using this method" -
  // unless the sequence only counts (count_past_limit()).
  std::string next(Date today);
  // A check of the folder goes on past the limit to learn how many families it holds: from now on
  // next() gives identifiers past the limit (unique, but beyond what the new product reads).
  void count_past_limit() { count_past_limit_ = true; }
  // The identifiers given so far, past the limit too.
  uint32_t drawn() const { return drawn_; }

 private:
  uint32_t drawn_ = 0;
  bool count_past_limit_ = false;
  uint16_t low_ = 1, middle_ = 1, high_ = 1;
  char middle_char_ = '!', high_char_ = '!';
};

}  // namespace prx
