/*
 * Checks how stored field text is sorted into empty, valid and invalid, for numbers through
 * read_number() and for dates through date_form(). Each test walks a table of texts with the
 * result expected and prints the text in quotes on a failure, so that blanks at its ends can be
 * seen.
 */
#include "base/value.h"

#include <gtest/gtest.h>

#include <string>

namespace prx {
namespace {

using namespace std::string_literals;

// A numeric field's stored text, as other programs and old repairs leave it: a number as stored
// reads as its value, anything else is named as no number at all.
TEST(Value, ReadNumberTellsANumberAsStored) {
  struct Case {
    // A std::string rather than a pointer, because NULs are part of some texts; the s suffix keeps
    // those after the first. One literal is split after its NUL, as "\034" would be read as a
    // single octal escape.
    std::string stored;
    NumberForm form;
    double value;
  } cases[] = {
      {"     1234.56", NumberForm::kNumber, 1234.56},
      {"      -12.50", NumberForm::kNumber, -12.5},
      {"       +5.00", NumberForm::kNumber, 5},
      {"+5.00", NumberForm::kNumber, 5},
      {"1234.56     ", NumberForm::kNumber, 1234.56},
      {"12.50\0\0\0\0\0\0\0"s, NumberForm::kNumber, 12.5},
      {"\0\0\0\0  12.50"s, NumberForm::kNumber, 12.5},
      {"         .50", NumberForm::kNumber, 0.5},
      {"          5.", NumberForm::kNumber, 5},
      {"        0.00", NumberForm::kNumber, 0},
      {"12345678901234567.5", NumberForm::kNumber, 12345678901234567.5},
      {"", NumberForm::kEmpty, 0},
      {"            ", NumberForm::kEmpty, 0},
      {"\0\0\0\0\0\0\0\0"s, NumberForm::kEmpty, 0},
      {" \0 \0"s, NumberForm::kEmpty, 0},
      {"    1,234.56", NumberForm::kNotANumber, 0},
      {"     1.5E+02", NumberForm::kNotANumber, 0},
      {"************", NumberForm::kNotANumber, 0},
      {"1.234,56", NumberForm::kNotANumber, 0},
      {"12.3.4", NumberForm::kNotANumber, 0},
      {"-", NumberForm::kNotANumber, 0},
      {"      +", NumberForm::kNotANumber, 0},
      {"   .", NumberForm::kNotANumber, 0},
      {" 1 234.56", NumberForm::kNotANumber, 0},
      {"- 5.00", NumberForm::kNotANumber, 0},
      {"12\0"
       "34"s,
       NumberForm::kNotANumber, 0},
      {"$12.00", NumberForm::kNotANumber, 0},
      {"12.00-", NumberForm::kNotANumber, 0},
  };
  for (const Case& c : cases) {
    const StoredNumber n = read_number(c.stored);
    EXPECT_EQ(n.form, c.form) << '"' << c.stored << '"';
    // Compared exactly, not within a tolerance: the reading must give the same double as the
    // literal. The 18-digit case goes through from_chars(), the shorter ones through the division.
    EXPECT_EQ(n.value, c.value) << '"' << c.stored << '"';
  }
}

// A date field's stored text: what reads as the empty date, a date, or no date at all.
TEST(Value, DateFormTellsEmptyDateAndNoDate) {
  // The refused texts fail for different reasons: a wrong length ("1987123"), a blank among eight
  // characters (" 1987123"), or digits that name no day ("20230229", not a leap year).
  struct Case {
    std::string stored;
    DateForm form;
  } cases[] = {
      {"19871231", DateForm::kDate},
      {"20240229", DateForm::kDate},
      {"        ", DateForm::kEmpty},
      {"00000000", DateForm::kEmpty},
      {"\0\0\0\0\0\0\0\0"s, DateForm::kEmpty},
      {"0000\0\0  "s, DateForm::kEmpty},
      {"", DateForm::kEmpty},
      {"NotAYear", DateForm::kNotADate},
      {"20260230", DateForm::kNotADate},
      {"19871341", DateForm::kNotADate},
      {"20230229", DateForm::kNotADate},
      {"19870015", DateForm::kNotADate},
      {"1987 12 31", DateForm::kNotADate},
      {" 1987123", DateForm::kNotADate},
      {"1987123", DateForm::kNotADate},
      {"12/31/87", DateForm::kNotADate},
  };
  for (const Case& c : cases) EXPECT_EQ(date_form(c.stored), c.form) << '"' << c.stored << '"';
}

}  // namespace
}  // namespace prx
