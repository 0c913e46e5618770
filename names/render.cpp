#include "names/render.h"

namespace prx {

std::string date_yyyymmdd(Date d) { return d.yyyymmdd(); }

std::string date_mdy(Date d) {
  if (d.empty()) return "  /  /    ";
  char ymd[8];
  d.write_yyyymmdd(ymd);
  return std::string{ymd[4], ymd[5], '/', ymd[6], ymd[7], '/', ymd[0], ymd[1], ymd[2], ymd[3]};
}

std::string birthday(Date d) {
  std::string s = date_mdy(d);
  // A year of 1900 stands for "year not known": only month and day are given.
  if (d.year == 1900) s.resize(6);
  return s;
}

std::string_view yes_no(bool b) { return b ? "Y" : "N"; }

std::string_view sex_flag(std::string_view sex) {
  return !sex.empty() && sex.front() == 'M' ? "Y" : "N";
}

std::string membership_status(Date joined, std::string_view status) {
  return joined.empty() ? std::string("P") : std::string(status);
}

}  // namespace prx
