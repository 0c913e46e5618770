#include "names/label_name.h"

#include <gtest/gtest.h>

#include <string>

namespace prx {
namespace {

struct Case {
  std::string input;
  std::string expected;  // without the padding to 30
};

TEST(LabelName, RearrangesLastNameFirst) {
  const Case cases[] = {
      {"John Smith", "Smith, John"},
      {"Mr. & Mrs. John Smith", "Smith, Mr. & Mrs. John"},
      {"M/M John Smith", "Smith, John"},
      {"John and Mary Smith and Family", "Smith, John and Mary"},
      {"Doe, John", "John, Doe"},
      {"John A. Smith Jr", "Smith, John A.  Jr"},
      {"John Smith III", "Smith, John  III"},
      {"Smith Jr", "Jr, Smith"},
      {"Grace Bible Church", "Grace Bible Church"},
      {"Al Christ", "Al Christ"},
      {"Acme Co.", "Co., Acme"},
      {"THE SMITH FAMILY", "FAMILY, THE SMITH"},
      // The family phrases go only where they begin a word, so a name ending in "and" stays.
      {"Brand Family", "Family, Brand"},
      {"Copeland Family", "Family, Copeland"},
      {"Strand and Family", "Strand"},
      {"Brand and Family", "Brand"},
      {"And Family Smith", "Smith"},
      {"John Smith\tand family", "Smith\t, John"},
      {"Rosa Grand & Family", "Grand, Rosa"},
      {"Rosa Grand& Family", "Family, Rosa Grand&"},
      {"John R", "John  R"},
      {"Smith", "Smith"},
      {std::string(30, ' '), ""},
      {"", ""},
      // A leading blank and one word: the empty part before the blank follows the comma.
      {" Smith", "Smith,"},
      // Thirty characters whose suffix step adds blanks: the rebuilt name loses its end (Xy).
      {"Abcdefghijk Lmnopqrstuvw Xy Jr", "Jr, Abcdefghijk Lmnopqrstuvw"},
      // Only the first 30 characters count, and the result is cut to 30 again.
      {"Abcdefghijklmnopqrstuvwxyz John Smith", "Joh, Abcdefghijklmnopqrstuvwxy"},
      {"Abcdefghijklmnopqrstuvw Smith Jr", "Smith, Abcdefghijklmnopqrstuvw"},
      // "M/M" only in capitals; the family phrases in any letter case.
      {"m/m John Smith", "Smith, m/m John"},
      {"John Smith and family", "Smith, John"},
      {"John Smith & Family", "Smith, John"},
      {"Jim Rand family", "family, Jim Rand"},
      // Two suffixes: only the last moves, the first becomes the last word.
      {"John Smith Jr MD", "Jr, John Smith  MD"},
      // Leading tabs go with the M/M removal; otherwise they stay part of the first word.
      {"M/M\tJohn Smith", "Smith, John"},
      {"John\tSmith", "John\tSmith"},
      // The word tests are substring searches of the last word only.
      {"First Baptist", "First Baptist"},
      {"Joe Ch", "Joe Ch"},
      {"Church of Joe", "Joe, Church of"},
      // Trailing blanks do not make an empty last word.
      {"John Smith     ", "Smith, John"},
  };
  for (const Case& c : cases) {
    std::string expected = c.expected + std::string(30 - c.expected.size(), ' ');
    EXPECT_EQ(rearrange_label_name(c.input), expected) << "input \"" << c.input << "\"";
  }
}

}  // namespace
}  // namespace prx
