// Independent checks of the import-file lines, each built column by column by hand.
#include <gtest/gtest.h>

#include <string>

#include "output/lines.h"

namespace prx {
namespace {

// Cuts as well as fills, so each expected column has its exact width whatever text it is given.
std::string pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}
std::string blanks(size_t n) { return std::string(n, ' '); }

TEST(AuditLines, MemberFamilyWithSuffixAccentsAndDates) {
  FamilyRecord f;
  const std::string labelname = pad("JOHN A. SMITH JR", 25), address = pad("12 MAIN ST", 25),
                    city =
                        pad("MONTR\x90"
                            "AL",
                            15),
                    zip = pad("62701", 10), salutation = pad("DEAR JOHN", 25);
  // The small "il" comes out as it went in, while name, address, city and salutation are re-cased.
  // The surname moves to the front and leaves two blanks before Jr, where it stood.
  f.head = {"AB1234", labelname, address, city, "il", zip};
  f.misc_code = "XYZM";
  f.cityarea = "NW  ";
  f.fam_deacon = "D1  ";
  f.pas_visit = Date{1993, 3, 2};
  f.homephone = "217-555-1234";
  f.salutation = salutation;
  std::string line;
  labels_line(f, line);
  const std::string want =
      "AB1234" + pad("Smith, John A.  Jr", 30) + blanks(30) + pad("12 Main St", 25) + blanks(5) +
      pad("Montr\x82"
          "al",
          15) +
      " " + "il" + zip + blanks(4) + "YNNN" + "XYZM" + " " + "NW  " + blanks(11) + "D1  " +
      "19930302" + blanks(8) + "217-555-1234" + blanks(12) + pad("Dear John", 25) + blanks(5);
  // Checks the hand-built line first, so that a miscounted column in the test stops it before the
  // comparison.
  ASSERT_EQ(want.size(), 226u);
  EXPECT_EQ(line, want);

  // The four flags from the origin letter: exact capitals only.
  for (auto [misc, flags] :
       {std::pair{"   L", "NNNY"}, std::pair{"ABCF", "NNYN"}, std::pair{"ABCP", "NYNN"},
        std::pair{"ABCm", "NNNN"}, std::pair{"    ", "NNNN"}}) {
    f.misc_code = misc;
    labels_line(f, line);
    // The columns before the flags add up to 6+30+30+25+5+15+1+2+10+4 = 128. The four flags
    // follow, then misc_code at 132, whose fourth character decides them: M, P, F and L each set
    // one, in that order.
    EXPECT_EQ(line.substr(128, 4), flags) << misc;
    EXPECT_EQ(line.substr(132, 4), misc);
  }
}

TEST(AuditLines, PersonWithYearlessBirthdayAndJobText) {
  PersonRecord p;
  const std::string lname = pad("Smith", 15), fname = pad("John", 15), mname = pad("", 15),
                    goes_by = pad("Jack", 15), occupation = pad("SCHOOL TEACHER", 15),
                    workphone = pad("555-1111", 12), miscuse = pad("", 12),
                    job = pad("Ushers", 150);
  p.familyid = "AB1234";
  p.sequence = "1";
  p.env_num = "  12";
  p.lname = lname;
  p.fname = fname;
  p.mname = mname;
  p.goes_by = goes_by;
  p.occupation = occupation;
  p.workphone = workphone;
  p.miscuse = miscuse;
  p.sex = "M";
  p.single = true;
  p.adult = true;
  p.l_attn_ch = Date{1993, 1, 10};
  p.ss_class = "A1 ";
  p.confirmed = Date{1950, 5, 6};
  // A birthday in 1900 fills only six of its ten columns, "07/04/", and four blanks make up the
  // rest.
  p.birthday = Date{1900, 7, 4};
  p.job_can_do = job;
  const std::string head =
      "AB1234"
      "1"
      "  "
      "  12" +
      lname + fname + mname + goes_by + pad("School Teacher", 15) + workphone + miscuse + " " +
      "YYYNNNN" + "P" + blanks(8) + "19930110" + "P" + blanks(8) + blanks(8) + "A1 " + blanks(7) +
      blanks(8) + "19500506" + "07/04/    " + blanks(8);
  // The job text starts at column 198, right behind this head, so the sum must hold for both lines
  // compared below.
  ASSERT_EQ(head.size(), 198u);
  std::string line;
  person_line(p, false, line);
  EXPECT_EQ(line, head + blanks(202) + "NNN");
  // The same string is passed again and must hold only the new line. The flag fills the job
  // columns without moving the final NNN: 150 of job and 52 blanks take the place of 202 blanks.
  person_line(p, true, line);
  EXPECT_EQ(line, head + job + blanks(52) + "NNN");

  // A join date gives M and the date twice; an empty birthday keeps its two slashes.
  p.joined_ch = Date{1980, 12, 24};
  p.birthday = Date{};
  person_line(p, false, line);
  // Column 120 holds the status letter, the join date and then l_attn_ch, 1+8+8 = 17 characters;
  // the letter and join date come again at 137.
  EXPECT_EQ(line.substr(120, 17), "M1980122419930110");
  EXPECT_EQ(line.substr(137, 9), "M19801224");
  EXPECT_EQ(line.substr(180, 10), "  /  /    ");
}

TEST(AuditLines, ContributionBothPrograms) {
  // The empty date must still take its eight columns, and half a unit below zero must keep both
  // its sign and its leading zero.
  ContributionRecord c{"AB1234", "  12", "01", Date{}, -0.5};
  std::string line;
  gables_line(c, true, line);
  EXPECT_EQ(line,
            "AB1234"
            "    12"
            "01" +
                blanks(8) + "       -0.50" + "      N");
  // Without the envelope number its six columns stay blank, so the later columns do not move.
  gables_line(c, false, line);
  EXPECT_EQ(line, "AB1234" + blanks(6) + "01" + blanks(8) + "       -0.50" + "      N");
  // 1234567890.00 needs 13 characters and the amount has 12, so the column is filled with
  // asterisks and not with a cut number.
  c.amount = 1234567890.0;
  c.date = Date{1993, 12, 31};
  gables_line(c, true, line);
  EXPECT_EQ(line,
            "AB1234"
            "    12"
            "01"
            "19931231" +
                std::string(12, '*') + "      N");
}

}  // namespace
}  // namespace prx
