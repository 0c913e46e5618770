// Renderings of dates and coded values for the import files and problem lists.
#pragma once

#include <string>
#include <string_view>

#include "base/value.h"

namespace prx {

std::string date_yyyymmdd(Date d);  // "YYYYMMDD", eight blanks when empty
std::string date_mdy(Date d);       // "MM/DD/YYYY", "  /  /    " when empty
std::string birthday(Date d);       // MM/DD/YYYY; "MM/DD/" (6) for 1900; "  /  /    " when empty
std::string_view yes_no(bool b);    // "Y" / "N"
std::string_view sex_flag(std::string_view sex);  // "Y" when it begins with capital M
// "P" when the date is empty, otherwise `status`.
std::string membership_status(Date joined, std::string_view status);

}  // namespace prx
