#include "names/family_id.h"

#include "base/error.h"

namespace prx {

namespace {

char code(int c) { return static_cast<char>(static_cast<unsigned char>(c)); }

}  // namespace

std::string FamilyIds::next(Date d) {
  int year = d.year < 1992 ? 1992 : d.year;
  std::string id(6, ' ');
  id[0] = code(year - 1992 + 50);
  id[1] = code(d.month + 32);
  id[2] = code(d.day + 32);

  // The low counter runs 0..59 (from 1 at the start of the run), carrying into the middle counter,
  // which carries into the high counter; a ninth high value is the identifier limit.
  if (low_ >= 60) {
    ++middle_;
    low_ = 0;
    if (middle_ >= 60) {
      ++high_;
      high_char_ = code(high_ + 32);
      middle_ = 0;
    }
    if (high_ > 8 && !count_past_limit_) {
      throw Error::data_stop(Stop::kIdentifierLimit,
                             "Too Many Records to convert using this method");
    }
    middle_char_ = code(middle_ + 32);
  }
  id[3] = high_char_;
  id[4] = middle_char_;
  id[5] = code(low_ + 32);
  ++low_;
  ++drawn_;
  return id;
}

}  // namespace prx
