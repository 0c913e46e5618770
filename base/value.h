// Value forms the table engine shares with the rest of the programs: dates and the code page 437
// case mapping (index keys are upper-cased with it). Text is raw code page 437 bytes throughout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace prx {

// A calendar date, or the empty date. Only real calendar dates are ever held: a stored date that
// is not one (00000000, 19931301, blanks, letters) reads as the empty date.
struct Date {
  int16_t year = 0;  // 0 means the empty date
  int8_t month = 0;
  int8_t day = 0;

  bool empty() const { return year == 0; }
  friend bool operator==(const Date&, const Date&) = default;

  // Parses the eight stored characters YYYYMMDD; anything that is not a real date gives empty.
  static Date parse(std::string_view yyyymmdd);
  // "YYYYMMDD", or eight blanks for the empty date.
  std::string yyyymmdd() const;
  // Writes the eight characters into out[0..7].
  void write_yyyymmdd(char* out) const;
};

bool is_real_date(int year, int month, int day);

// What a date field's stored text is: the empty date (nothing but blanks, zeros and NULs), a real
// calendar date YYYYMMDD (Date::parse() gives it), or not a date ("NotAYear", "20260230").
enum class DateForm : uint8_t { kEmpty, kDate, kNotADate };
DateForm date_form(std::string_view stored);

// Nothing but blanks (0x20), or empty: an unfilled field.
constexpr bool all_blank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// The shared case mapping: a-z and the accented letters of code page 437.
unsigned char upper_cp437(unsigned char c);
unsigned char lower_cp437(unsigned char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
// Two texts the same but for the letter case of the shared case mapping; without a copy of
// either.
bool same_but_case(std::string_view a, std::string_view b);

// Number as text, `width` wide with `decimals` decimals: right-aligned, blank-filled, minus sign
// before the first digit, one 0 before the point below 1, half-up rounding on the next decimal
// digit with carry; `width` asterisks when it does not fit. The stored form of numeric fields.
std::string number_text(double value, int width, int decimals);
// A count as the office reads it, its digits in groups of three: "28,739".
std::string grouped(uint64_t n);
// An amount in cents as the office reads it: "1,234.56", "-0.50".
std::string grouped_cents(int64_t cents);
// Whether `stored` (a numeric field's bytes) is already the form number_text() gives the value it
// reads as, at its own width with `decimals` decimals — as every amount the programs themselves
// stored is —, so that it can be used as it stands.
bool is_number_text(std::string_view stored, int decimals);
// The value of such a stored number in units of its last decimal ("  -12.34" with 2 decimals:
// -1234); none for a text that is not in that form.
std::optional<int64_t> number_text_value(std::string_view stored, int decimals);

// What a numeric field's stored text is, and the value it reads as. A number as stored is an
// optional sign and digits with at most one point, blanks or NULs before and after them ("  12.50",
// "12.50" then NULs, "+5", ".5"); nothing but blanks and NULs is the empty number, 0. Anything else
// is not a number and reads as 0: commas, inner blanks, an exponent, a lone sign, asterisks.
enum class NumberForm : uint8_t { kEmpty, kNumber, kNotANumber };
struct StoredNumber {
  NumberForm form = NumberForm::kEmpty;
  double value = 0;
};
StoredNumber read_number(std::string_view stored);

}  // namespace prx
