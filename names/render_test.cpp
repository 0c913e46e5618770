/*
 * Pins the exact text, blanks included, that the date and flag renderings give for full, empty and
 * odd input.
 */
#include "names/render.h"

#include <gtest/gtest.h>

namespace prx {
namespace {

TEST(Render, Dates) {
  const Date march2{1993, 3, 2};
  EXPECT_EQ(date_yyyymmdd(march2), "19930302");
  EXPECT_EQ(date_yyyymmdd(Date{}), "        ");
  EXPECT_EQ(date_mdy(march2), "03/02/1993");
  EXPECT_EQ(date_mdy(Date{2001, 12, 31}), "12/31/2001");
  EXPECT_EQ(date_mdy(Date{}), "  /  /    ");
}

// The year goes only at exactly 1900: cutting to six characters leaves "07/04/", while 1901 next
// to it keeps all ten.
TEST(Render, BirthdayOf1900HasNoYear) {
  EXPECT_EQ(birthday(Date{1957, 11, 5}), "11/05/1957");
  EXPECT_EQ(birthday(Date{1900, 7, 4}), "07/04/");
  EXPECT_EQ(birthday(Date{1901, 7, 4}), "07/04/1901");
  EXPECT_EQ(birthday(Date{}), "  /  /    ");
}

TEST(Render, Flags) {
  EXPECT_EQ(yes_no(true), "Y");
  EXPECT_EQ(yes_no(false), "N");
  EXPECT_EQ(sex_flag("M"), "Y");
  EXPECT_EQ(sex_flag("Male"), "Y");
  // Only the first byte counts and it must be a capital M, so a small letter or a leading blank
  // gives N.
  EXPECT_EQ(sex_flag("m"), "N");
  EXPECT_EQ(sex_flag("F"), "N");
  EXPECT_EQ(sex_flag(" M"), "N");
  EXPECT_EQ(sex_flag(""), "N");
  EXPECT_EQ(membership_status(Date{}, "M"), "P");
  EXPECT_EQ(membership_status(Date{1980, 1, 1}, "M"), "M");
}

}  // namespace
}  // namespace prx
