#include "output/lines.h"

#include <gtest/gtest.h>

#include <string>

#include "names/text.h"

namespace prx {
namespace {

std::string sp(size_t n) { return std::string(n, ' '); }

// Values that fill every field to its width (and beyond), with accented code page 437 bytes and
// bytes that proper-casing leaves alone.
const std::string kFull6 = "\x81\x9A\xFF\x01ZZ";
const std::string kFull =
    std::string(40, '\x81') + std::string(200, '\x9A');  // wider than any field

FamilyRecord full_family() {
  return {{kFull6, kFull, kFull, kFull, kFull, kFull},
          kFull,
          kFull,
          kFull,
          Date{1999, 12, 31},
          Date{1900, 1, 1},
          kFull,
          kFull};
}

PersonRecord full_person() {
  PersonRecord p;
  p.familyid = p.sequence = p.env_num = p.lname = p.fname = p.mname = p.goes_by = p.occupation =
      p.workphone = p.miscuse = p.sex = p.ss_class = p.job_can_do = kFull;
  p.single = p.adult = p.retired = p.inschool = p.shutin = true;
  p.joined_ch = p.l_attn_ch = p.l_attn_ss = p.baptism = p.confirmed = p.anniversar =
      Date{2031, 11, 30};
  p.birthday = Date{1900, 2, 28};
  return p;
}

TEST(Lines, EveryLineHasItsExactLengthWhateverTheValues) {
  std::string line;
  // Empty values (as read at end of table), values full to their width and beyond.
  labels_line(FamilyRecord{}, line);
  EXPECT_EQ(line.size(), kLabelsLineLength);
  labels_line(full_family(), line);
  EXPECT_EQ(line.size(), kLabelsLineLength);

  giver_labels_line(GiverRecord{}, line);
  EXPECT_EQ(line.size(), kGiverLabelsLineLength);
  giver_labels_line({kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull}, line);
  EXPECT_EQ(line.size(), kGiverLabelsLineLength);

  for (bool job : {false, true}) {
    person_line(PersonRecord{}, job, line);
    EXPECT_EQ(line.size(), kPersonLineLength);
    person_line(full_person(), job, line);
    EXPECT_EQ(line.size(), kPersonLineLength);
    PersonRecord p = full_person();
    p.birthday = Date{};
    person_line(p, job, line);
    EXPECT_EQ(line.size(), kPersonLineLength);
  }

  for (bool env : {false, true}) {
    for (double amount : {0.0, 1234567890.0, -999999999.99, 1e300}) {
      gables_line(ContributionRecord{}, env, line);
      EXPECT_EQ(line.size(), kGablesLineLength);
      gables_line({kFull, kFull, kFull, Date{1993, 3, 2}, amount}, env, line);
      EXPECT_EQ(line.size(), kGablesLineLength) << amount;
    }
  }

  account_line("", line);
  EXPECT_EQ(line.size(), kAccountLineLength);
  account_line(kFull, line);
  EXPECT_EQ(line.size(), kAccountLineLength);
}

TEST(Lines, LabelsLineColumnByColumn) {
  FamilyRecord f;
  f.head = {"A12345",
            "HANS M\x9aLLER             ",
            "12 MAIN ST               ",
            "SPRINGFIELD    ",
            "IL",
            "62701     "};
  f.misc_code = "ab M";
  f.cityarea = "N1  ";
  f.fam_deacon = "DK  ";
  f.pas_visit = Date{1993, 1, 15};
  f.homephone = "217-555-1212";
  f.salutation = "DEAR HANS AND GR\x8eTE      ";
  std::string line;
  labels_line(f, line);
  const std::string expected = "A12345" + pad("M\x81ller, Hans", 30) + sp(30) +
                               pad("12 Main St", 25) + sp(5) + pad("Springfield", 15) + " " + "IL" +
                               "62701     " + sp(4) + "YNNN" + "ab M" + " " + "N1  " + sp(11) +
                               "DK  " + "19930115" + sp(8) + "217-555-1212" + sp(12) +
                               pad("Dear Hans And Gr\x84te", 25) + sp(5);
  EXPECT_EQ(line, expected);
}

TEST(Lines, FamilyKindFlagsComeFromTheOriginLetterOnly) {
  struct Case {
    std::string misc_code;
    std::string flags;  // member, prospect, prior member, label-only
  };
  const Case cases[] = {
      {"   M", "YNNN"}, {"xyzP", "NYNN"}, {"   F", "NNYN"}, {"   L", "NNNY"},
      {"   m", "NNNN"}, {"   l", "NNNN"}, {"    ", "NNNN"}, {"MPFX", "NNNN"},
  };
  std::string line;
  for (const Case& c : cases) {
    FamilyRecord f;
    f.misc_code = c.misc_code;
    labels_line(f, line);
    EXPECT_EQ(line.substr(128, 4), c.flags) << c.misc_code;
    EXPECT_EQ(line.substr(132, 4), c.misc_code) << "stored as it is, origin letter included";
  }
}

TEST(Lines, GiverLabelsShareTheFirst124ColumnsOfTheFamilyLine) {
  GiverRecord g{"3#\"!!!",
                "JOHN           ",
                "QUINCY         ",
                "SMITH          ",
                "12 MAIN ST               ",
                "SPRINGFIELD    ",
                "IL",
                "62701     ",
                "217-555-1212"};
  std::string line;
  giver_labels_line(g, line);
  EXPECT_EQ(line, "3#\"!!!" + pad("Smith, John Q", 30) + sp(30) + pad("12 Main St", 25) + sp(5) +
                      pad("Springfield", 15) + " IL62701     217-555-1212");

  // The same head as the family line built from the joined name.
  FamilyRecord f;
  f.head = {g.familyid, "JOHN Q SMITH", g.address, g.city, g.state, g.zip};
  std::string family;
  labels_line(f, family);
  EXPECT_EQ(line.substr(0, kLabelHeadLength), family.substr(0, kLabelHeadLength));

  // A blank middle initial leaves three blanks between the names before the rearrangement.
  g.mi = "               ";
  giver_labels_line(g, line);
  EXPECT_EQ(line.substr(6, 30), pad("Smith, John", 30));
}

TEST(Lines, PersonLineColumnByColumn) {
  PersonRecord p;
  p.familyid = "A12345";
  p.sequence = "B";
  p.env_num = "  12";
  p.lname = "SMITH          ";
  p.fname = "JOHN           ";
  p.mname = "QUINCY         ";
  p.goes_by = "JACK           ";
  p.occupation = "TRUCK DRIVER   ";
  p.workphone = "217-555-0000";
  p.miscuse = "misc        ";
  p.sex = "M";
  p.single = false;
  p.adult = true;
  p.retired = false;
  p.inschool = true;
  p.shutin = false;
  p.joined_ch = Date{1980, 6, 1};
  p.l_attn_ch = Date{1993, 2, 28};
  p.l_attn_ss = Date{};
  p.ss_class = "A1 ";
  p.baptism = Date{1950, 4, 9};
  p.confirmed = Date{};
  p.birthday = Date{1949, 12, 25};
  p.anniversar = Date{1970, 7, 4};
  const std::string job = pad("Ushers, choir", 150);
  p.job_can_do = job;

  const std::string person = "A12345B  " + std::string("  12") + "SMITH          " +
                             "JOHN           " + "QUINCY         " + "JACK           " +
                             "Truck Driver   " + "217-555-0000" + "misc        " + " " + "YNYNNYN" +
                             "M" + "19800601" + "19930228" + "M" + "19800601" + sp(8) + "A1 " +
                             sp(7) + "19500409" + sp(8) + "12/25/1949" + "19700704";
  ASSERT_EQ(person.size(), 198u);
  std::string line;
  person_line(p, true, line);
  EXPECT_EQ(line, person + job + sp(52) + "NNN");
  person_line(p, false, line);
  EXPECT_EQ(line, person + sp(202) + "NNN");
}

TEST(Lines, PersonRenderings) {
  struct Case {
    Date joined;
    Date birthday;
    std::string sex;
    std::string status_and_join;  // columns 121-129
    std::string birthday_cols;    // columns 181-190
    char sex_flag;                // column 114
  };
  const Case cases[] = {
      {Date{}, Date{1900, 3, 15}, "F", "P        ", "03/15/    ", 'N'},
      {Date{1990, 1, 2}, Date{}, "m", "M19900102", "  /  /    ", 'N'},
      {Date{1990, 1, 2}, Date{2000, 2, 29}, "M", "M19900102", "02/29/2000", 'Y'},
      {Date{}, Date{1901, 1, 1}, " ", "P        ", "01/01/1901", 'N'},
  };
  std::string line;
  for (const Case& c : cases) {
    PersonRecord p;
    p.joined_ch = c.joined;
    p.birthday = c.birthday;
    p.sex = c.sex;
    person_line(p, false, line);
    EXPECT_EQ(line.substr(120, 9), c.status_and_join);
    EXPECT_EQ(line.substr(137, 9), c.status_and_join) << "repeated in columns 138-146";
    EXPECT_EQ(line.substr(180, 10), c.birthday_cols);
    EXPECT_EQ(line[113], c.sex_flag);
    EXPECT_EQ(line.substr(190, 8), sp(8)) << "the anniversary keeps its place";
  }
}

TEST(Lines, GablesLineAmountsAndEnvelopeColumns) {
  struct Case {
    double amount;
    std::string text;  // columns 23-34
  };
  const Case cases[] = {
      {234.5, "      234.50"},        {-12.34, "      -12.34"},     {0, "        0.00"},
      {0.5, "        0.50"},          {-0.5, "       -0.50"},       {999999999.99, "999999999.99"},
      {-99999999.99, "-99999999.99"}, {1234567890, "************"}, {-123456789, "************"},
  };
  std::string line;
  for (const Case& c : cases) {
    gables_line({"A12345", "  12", "03", Date{1993, 3, 2}, c.amount}, true, line);
    EXPECT_EQ(line, "A12345" + sp(2) + "  12" + "03" + "19930302" + c.text + "      N") << c.amount;
    // Where the report reads the line back.
    EXPECT_EQ(line.substr(kGablesEnvelopeColumn, 4), "  12");
    EXPECT_EQ(line.substr(kGablesDateColumn, 8), "19930302");
    EXPECT_EQ(line.substr(kGablesAmountColumn, 12), c.text);
  }
  gables_line({"A12345", "  12", "03", Date{}, 1}, false, line);
  EXPECT_EQ(line, "A12345" + sp(6) + "03" + sp(8) + "        1.00      N");
}

TEST(Lines, AccountNameIsProperCasedAtFullWidth) {
  std::string line;
  account_line("BUILDING FUND       ", line);
  EXPECT_EQ(line, "Building Fund       ");
  account_line(
      "\x9a"
      "BER-ALL mission",
      line);
  EXPECT_EQ(line, pad("\x9a"
                      "ber-all Mission",
                      20));
  account_line(sp(20), line);
  EXPECT_EQ(line, sp(20));
}

TEST(Lines, BlankFamilyIdentifier) {
  EXPECT_TRUE(blank_familyid("      "));
  EXPECT_TRUE(blank_familyid(""));
  EXPECT_FALSE(blank_familyid("     1"));
  EXPECT_FALSE(blank_familyid("\t     "));
}

}  // namespace
}  // namespace prx
