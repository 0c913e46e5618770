/*
 * Pins the exact bytes the HTML text functions produce, from tables of input and expected output
 * and, for the numbers, from literal calls. Both text tables hold plain runs, escaped characters
 * and bytes outside ASCII, so that decoding and escaping are checked together.
 */
#include "output/html.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace prx {
namespace {

TEST(Html, CodePage437BecomesEscapedUtf8) {
  const struct {
    // Held as std::string so that the case with a zero byte can be given its length. The literals
    // are split after \xa4 because a hex escape would otherwise take the following "a" as another
    // digit.
    std::string cp437, utf8;
  } cases[] = {
      {"Smith & Sons <Ltd> \"A\"", "Smith &amp; Sons &lt;Ltd&gt; &quot;A&quot;"},
      {"M\x9aller Fran\x87ois Pe\xa4"
       "a",
       "M\xc3\x9cller Fran\xc3\xa7ois Pe\xc3\xb1"
       "a"},
      {std::string("\0\x01\x7f", 3), " \xe2\x98\xba\xe2\x8c\x82"},  // blank, smiley, house
      {"\xb0\xe1\xff", "\xe2\x96\x91\xc3\x9f\xc2\xa0"},             // shade, sharp s, no-break
      {"&x>", "&amp;x&gt;"},  // escapes at both ends of a plain run
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string out;
    html::append_cp437(out, c.cp437);
    EXPECT_EQ(out, c.utf8) << c.cp437;
  }
}

TEST(Html, Utf8IsKeptAndWhatIsNotUtf8IsReplaced) {
  const std::string kBad = "\xef\xbf\xbd";  // U+FFFD
  // Replacement goes byte by byte: the cut E2 82 gives two U+FFFD, the surrogate's three bytes
  // give three. An escape character is replaced too, though tab and newline stay.
  const struct {
    std::string in, out;
  } cases[] = {
      {"/home/k\xc3\xbc"
       "che/Br\xc3\xbc"
       "der & Co",
       "/home/k\xc3\xbc"
       "che/Br\xc3\xbc"
       "der &amp; Co"},
      {"\xf0\x9f\x99\x82 <", "\xf0\x9f\x99\x82 &lt;"},
      {"latin-1 \xfc", "latin-1 " + kBad},
      {"cut \xe2\x82", "cut " + kBad + kBad},
      {"overlong \xc0\xaf", "overlong " + kBad + kBad},
      {"surrogate \xed\xa0\x80", "surrogate " + kBad + kBad + kBad},
      {"control \x1b", "control " + kBad},
      {"tab\tand\nline", "tab\tand\nline"},
      {"\"", "&quot;"},
  };
  for (const auto& c : cases) {
    std::string out;
    html::append_utf8(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(Html, CountsAndAmountsAsTheOfficeReadsThem) {
  EXPECT_EQ(html::count(0), "0");
  EXPECT_EQ(html::count(999), "999");
  EXPECT_EQ(html::count(1000), "1,000");
  EXPECT_EQ(html::count(1234567), "1,234,567");
  EXPECT_EQ(html::money(0), "0.00");
  EXPECT_EQ(html::money(5), "0.05");
  EXPECT_EQ(html::money(-50), "-0.50");
  EXPECT_EQ(html::money(123456789), "1,234,567.89");
  EXPECT_EQ(html::money(-100000), "-1,000.00");
  // The extremes of both types; the magnitude of INT64_MIN does not fit an int64_t, so plain
  // negation would overflow.
  EXPECT_EQ(html::count(UINT64_MAX), "18,446,744,073,709,551,615");
  EXPECT_EQ(html::money(INT64_MIN), "-92,233,720,368,547,758.08");
  // Starts with text already there, to show that the append forms keep it.
  std::string out = "x";
  html::append_count(out, 12345);
  html::append_money(out, -123456);
  EXPECT_EQ(out, "x12,345-1,234.56");
}

}  // namespace
}  // namespace prx
