/*
 * Fixes the edge cases of the text operations: which blanks and tabs go, what starts a word, what
 * empty input gives and where numbers stop.
 */
#include "names/text.h"

#include <gtest/gtest.h>

#include <string>

namespace prx {
namespace {

TEST(Text, TrimsBlanksBothEndsTabsOnlyOnTheLeft) {
  EXPECT_EQ(trim_left(" \t a b \t "), "a b \t ");
  EXPECT_EQ(trim_right(" \t a b \t "), " \t a b \t");
  // The left trim takes the blank and the tab, the right trim only the last blank, so the tab
  // behind b stays.
  EXPECT_EQ(trim(" \t a b \t "), "a b \t");
  EXPECT_EQ(trim("   "), "");
  // The left trim runs first and eats the tab too, which leaves nothing for the right trim to stop
  // at.
  EXPECT_EQ(trim(" \t "), "");
  EXPECT_EQ(trim(""), "");
}

TEST(Text, ProperCasesEveryWordAndKeepsLength) {
  EXPECT_EQ(proper("jOHN a. SMITH"), "John A. Smith");
  EXPECT_EQ(proper("  two\tWORDS  "), "  Two\tWords  ");
  // An apostrophe or hyphen does not start a word, so the letters after them become small.
  EXPECT_EQ(proper("o'NEIL-SMITH"), "O'neil-smith");
  // Code page 437: a-umlaut 0x84 up to 0x8E at a word start, A-umlaut 0x8E down to 0x84 after.
  EXPECT_EQ(proper("\x84\x8E \x8E\x8E"), "\x8E\x84 \x8E\x84");
  EXPECT_EQ(proper(""), "");
}

TEST(Text, PadsOrCutsToWidth) {
  EXPECT_EQ(pad("ab", 4), "ab  ");
  EXPECT_EQ(pad("abcdef", 4), "abcd");
  EXPECT_EQ(pad("", 2), "  ");
  EXPECT_EQ(pad("ab", 0), "");
}

TEST(Text, ContainsAndPositionAreCaseSensitiveAndFalseForEmpty) {
  EXPECT_TRUE(contains("John Smith", "Smith"));
  EXPECT_FALSE(contains("John Smith", "smith"));
  EXPECT_FALSE(contains("John", ""));
  // The standard search would find an empty needle at index 0; here the empty case is answered
  // first, with false.
  EXPECT_FALSE(contains("", ""));
  EXPECT_FALSE(contains("", "a"));
  // The first match is at index 5, so the position is 6; the second Smith plays no part.
  EXPECT_EQ(position("John Smith Smith", "Smith"), 6);
  EXPECT_EQ(position("John", "J"), 1);
  EXPECT_EQ(position("John", "x"), 0);
  EXPECT_EQ(position("John", ""), 0);
  EXPECT_EQ(position("", "J"), 0);
}

TEST(Text, NumericValueOfText) {
  struct Case {
    const char* text;
    int32_t value;
  } const cases[] = {
      {"12", 12},
      {"0012", 12},
      {"  12", 12},
      {"12A", 12},
      {"A12", 0},
      {" -12", -12},
      {"+5", 5},
      {"-", 0},
      {"+", 0},
      {"", 0},
      {"    ", 0},
      {"1 2", 1},
      {"- 3", 0},
      {"\t7", 0},  // only blanks are skipped
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      // Beyond 32 bits the value stops at the end of the range instead of wrapping.
      {"2147483648", INT32_MAX},
      {"99999999999999999999999", INT32_MAX},
      {"-99999999999999999999999", INT32_MIN},
  };
  // The text is quoted in the message so that a failing case made of blanks can be told from the
  // empty one.
  for (const auto& c : cases) EXPECT_EQ(value_of(c.text), c.value) << "\"" << c.text << "\"";
}

TEST(Text, KitOperations) {
  EXPECT_EQ(remove_char("Doe, John, Jr", ','), "Doe John Jr");
  EXPECT_EQ(remove_char(",,,", ','), "");
  EXPECT_EQ(remove_char("", ','), "");
  EXPECT_EQ(last_index("John A. Smith", " "), 7);
  // A match at the very start gives 0, which callers must tell apart from the -1 of no match.
  EXPECT_EQ(last_index(" Smith", " "), 0);
  EXPECT_EQ(last_index("Smith", " "), -1);
  EXPECT_EQ(last_index("", " "), -1);
  EXPECT_EQ(last_index("a b", ""), -1);
}

}  // namespace
}  // namespace prx
