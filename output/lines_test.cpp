/*
 * Checks the line builders in two ways: that the length holds for empty and overlong values, and
 * that each value stands in its column. Expected lines mostly come from the helpers of
 * testing/import_layouts.h, which take a line's values by name or in order and leave unnamed
 * columns at their defaults, so a case lists what it expects to see. A few tests cut the line at
 * literal positions instead. One `line` string is reused from call to call, so a builder that
 * failed to replace the earlier contents would show.
 */
#include "output/lines.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/import_layouts.h"

namespace prx {
namespace {

using testing::FamilyLine;
using testing::fit;
using testing::gableacc_sdf_line;
using testing::gables_sdf_line;
using testing::giver_labels_sdf_line;
using testing::labels_sdf_line;
using testing::person_sdf_line;
using testing::PersonLine;
using testing::sp;

// Values that fill every field to its width (and beyond), with accented code page 437 bytes and
// bytes that proper-casing leaves alone.
const std::string kFull6 = "\x81\x9A\xFF\x01ZZ";
// 240 bytes in two runs, so the start of a field differs from its far end, and even the 150
// columns of the job text are overfilled.
const std::string kFull =
    std::string(40, '\x81') + std::string(200, '\x9A');  // wider than any field

// The identifier is the one text of exactly its column's width, six bytes; the others have to be
// cut. The fields are given in the record's declared order, with the two visit dates between the
// texts.
FamilyRecord full_family() {
  return {
      kFull6,           kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull, Date{1999, 12, 31},
      Date{1900, 1, 1}, kFull, kFull};
}

// Sets the texts, flags and dates that the person's line can show, so that no column is left to
// its blank default. The birthday falls in 1900, a year that is written as blanks; the length test
// empties it afterwards to cover the other special form.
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

// A record of a wrong length would shift the lines after it in the file, so the extremes are tried
// rather than likely values: nothing at all, then more than fits, for each builder.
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

  // The job text is left out or written, and its columns must take the same room either way.
  for (bool job : {false, true}) {
    person_line(PersonRecord{}, job, line);
    EXPECT_EQ(line.size(), kPersonLineLength);
    person_line(full_person(), job, line);
    EXPECT_EQ(line.size(), kPersonLineLength);
    PersonRecord p = full_person();
    // An empty birthday is rendered by another path than a real one, with its slashes kept, and
    // must still fill its ten columns.
    p.birthday = Date{};
    person_line(p, job, line);
    EXPECT_EQ(line.size(), kPersonLineLength);
  }

  for (bool env : {false, true}) {
    // Zero fits the twelve columns with room to spare. 1234567890.00 and -999999999.99 need
    // thirteen characters each, and 1e300 some three hundred, so these three cannot be written as
    // they are.
    for (double amount : {0.0, 1234567890.0, -999999999.99, 1e300}) {
      gables_line(ContributionRecord{}, env, line);
      EXPECT_EQ(line.size(), kGablesLineLength);
      gables_line({kFull, kFull, kFull, Date{1993, 3, 2}, amount}, env, line);
      EXPECT_EQ(line.size(), kGablesLineLength) << amount;
    }
  }

  // The account's line is its one column, so an empty name must be padded and a long one cut to
  // the same length.
  account_line("", line);
  EXPECT_EQ(line.size(), kAccountLineLength);
  account_line(kFull, line);
  EXPECT_EQ(line.size(), kAccountLineLength);
}

TEST(Lines, LabelsLineColumnByColumn) {
  // Padded to their stored widths as the table would hold them. The city's literal is split after
  // \x90 because the "A" that follows is a hex digit and would be read into the escape.
  const std::string labelname = fit("JOHN A. SMITH JR", 25), address = fit("12 MAIN ST", 25),
                    city =
                        fit("MONTR\x90"
                            "AL",
                            15),
                    zip = fit("62701", 10), salutation = fit("DEAR JOHN", 25);
  struct Case {
    const char* what;
    FamilyRecord family;
    FamilyLine line;
  };
  // In both cases the fourth character of `misc_code` is M, which gives the flags "YNNN". Names,
  // addresses, cities and salutations are proper-cased, accented letters included: 0x9A becomes
  // 0x81 inside a word, 0x8E becomes 0x84 and 0x90 becomes 0x82. The state is copied as stored, so
  // "il" stays small. The suffix "JR" goes last, with two blanks before it. An empty deacon's
  // visit is not named in the expected line, so its columns keep the helper's default.
  const Case cases[] = {
      {"accented name rearranged, salutation proper-cased",
       {.familyid = "A12345",
        .labelname = "HANS M\x9aLLER             ",
        .address = "12 MAIN ST               ",
        .city = "SPRINGFIELD    ",
        .state = "IL",
        .zip = "62701     ",
        .misc_code = "ab M",
        .cityarea = "N1  ",
        .fam_deacon = "DK  ",
        .pas_visit = Date{1993, 1, 15},
        .dea_visit = Date{},
        .homephone = "217-555-1212",
        .salutation = "DEAR HANS AND GR\x8eTE      "},
       {.id = "A12345",
        .name = "M\x81ller, Hans",
        .address = "12 Main St",
        .city = "Springfield",
        .state = "IL",
        .zip = "62701",
        .flags = "YNNN",
        .misc = "ab M",
        .area = "N1",
        .deacon = "DK",
        .pas_visit = "19930115",
        .phone = "217-555-1212",
        .salutation = "Dear Hans And Gr\x84te"}},
      {"name with initial and suffix, accented city, state as stored",
       {.familyid = "AB1234",
        .labelname = labelname,
        .address = address,
        .city = city,
        .state = "il",
        .zip = zip,
        .misc_code = "XYZM",
        .cityarea = "NW  ",
        .fam_deacon = "D1  ",
        .pas_visit = Date{1993, 3, 2},
        .dea_visit = Date{},
        .homephone = "217-555-1234",
        .salutation = salutation},
       {.id = "AB1234",
        .name = "Smith, John A.  Jr",
        .address = "12 Main St",
        .city = "Montr\x82"
                "al",
        .state = "il",
        .zip = "62701",
        .flags = "YNNN",
        .misc = "XYZM",
        .area = "NW",
        .deacon = "D1",
        .pas_visit = "19930302",
        .phone = "217-555-1234",
        .salutation = "Dear John"}},
  };
  std::string line;
  for (const Case& c : cases) {
    labels_line(c.family, line);
    EXPECT_EQ(line, labels_sdf_line(c.line)) << c.what;
  }
}

// The four flags are four kOrigin columns, each comparing the same fourth character with a letter
// of its own, so at most one of them can be yes.
TEST(Lines, FamilyKindFlagsComeFromTheOriginLetterOnly) {
  struct Case {
    std::string misc_code;
    std::string flags;  // member, prospect, prior member, label-only
  };
  // Small letters match no flag, and a blank origin gives four times no. "MPFX" carries three
  // valid letters in the first three places, which must not count, and an X in the place that
  // does.
  const Case cases[] = {
      {"   M", "YNNN"}, {"xyzP", "NYNN"}, {"ABCP", "NYNN"}, {"   F", "NNYN"},
      {"ABCF", "NNYN"}, {"   L", "NNNY"}, {"   m", "NNNN"}, {"ABCm", "NNNN"},
      {"   l", "NNNN"}, {"    ", "NNNN"}, {"MPFX", "NNNN"},
  };
  std::string line;
  for (const Case& c : cases) {
    FamilyRecord f;
    f.misc_code = c.misc_code;
    labels_line(f, line);
    // Positions count from 0, so the flags stand in columns 129-132 and the code itself follows
    // them in 133-136.
    EXPECT_EQ(line.substr(128, 4), c.flags) << c.misc_code;
    EXPECT_EQ(line.substr(132, 4), c.misc_code) << "stored as it is, origin letter included";
  }
}

TEST(Lines, GiverLabelsShareTheFirst124ColumnsOfTheFamilyLine) {
  // The values follow the record's order: identifier, first name, middle name, last name, address,
  // city, state, zip, telephone. Of "QUINCY" the line shows the Q alone, since giver_label_name()
  // takes the first character of `mi`. The identifier's punctuation shows that it is copied as
  // stored.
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
  EXPECT_EQ(line, giver_labels_sdf_line({.id = "3#\"!!!",
                                         .name = "Smith, John Q",
                                         .address = "12 Main St",
                                         .city = "Springfield",
                                         .state = "IL",
                                         .zip = "62701",
                                         .phone = "217-555-1212"}));

  // The same head as the family line built from the joined name.
  FamilyRecord f;
  // The name is given already joined, as giver_label_name() would make it from the trimmed parts.
  // The telephone is not set, because the comparison ends with the head the two layouts share.
  f.familyid = g.familyid;
  f.labelname = "JOHN Q SMITH";
  f.address = g.address;
  f.city = g.city;
  f.state = g.state;
  f.zip = g.zip;
  std::string family;
  labels_line(f, family);
  EXPECT_EQ(line.substr(0, kLabelHeadLength), family.substr(0, kLabelHeadLength));

  // A blank middle initial leaves three blanks between the names before the rearrangement.
  g.mi = "               ";
  giver_labels_line(g, line);
  // The name's 30 columns begin after the six of the identifier, at position 6.
  EXPECT_EQ(line.substr(6, 30), fit("Smith, John", 30));
}

TEST(Lines, PersonLineColumnByColumn) {
  // The job text's full 150 columns, so that the widest field is copied with neither cutting nor
  // padding.
  const std::string ushers = fit("Ushers", 150);
  struct Case {
    const char* what;
    PersonRecord person;
    PersonLine line;  // with the job text; without it, the job's columns are blank
  };
  // The cases differ where a rendering has a choice. With a join date the status is M, without one
  // P. A birthday of 1949 is written whole, one of 1900 as month and day with four blanks for the
  // year, and an empty one as its slashes. The occupation is proper-cased while the names stay as
  // stored, which "SMITH" in the first case and "Smith" in the others show. In the third case
  // empty texts must become blanks without moving what follows.
  const Case cases[] = {
      {"every column, sequence letter, proper-cased occupation",
       {.familyid = "A12345",
        .sequence = "B",
        .env_num = "  12",
        .lname = "SMITH          ",
        .fname = "JOHN           ",
        .mname = "QUINCY         ",
        .goes_by = "JACK           ",
        .occupation = "TRUCK DRIVER   ",
        .workphone = "217-555-0000",
        .miscuse = "misc        ",
        .sex = "M",
        .single = false,
        .adult = true,
        .retired = false,
        .inschool = true,
        .shutin = false,
        .joined_ch = Date{1980, 6, 1},
        .l_attn_ch = Date{1993, 2, 28},
        .l_attn_ss = Date{},
        .ss_class = "A1 ",
        .baptism = Date{1950, 4, 9},
        .confirmed = Date{},
        .birthday = Date{1949, 12, 25},
        .anniversar = Date{1970, 7, 4},
        .job_can_do = "Ushers, choir"},
       {.id = "A12345",
        .seq = "B",
        .env = "  12",
        .lname = "SMITH",
        .fname = "JOHN",
        .mname = "QUINCY",
        .goes_by = "JACK",
        .occupation = "Truck Driver",
        .workphone = "217-555-0000",
        .miscuse = "misc",
        .flags = "YNYNNYN",
        .status = "M",
        .joined = "19800601",
        .attn_ch = "19930228",
        .ss_class = "A1",
        .baptism = "19500409",
        .birthday = "12/25/1949",
        .anniversary = "19700704",
        .job = "Ushers, choir"}},
      {"single adult, birthday in 1900 without its year, job text at its full width",
       {.familyid = "AB1234",
        .sequence = "1",
        .env_num = "  12",
        .lname = "Smith          ",
        .fname = "John           ",
        .mname = "               ",
        .goes_by = "Jack           ",
        .occupation = "SCHOOL TEACHER ",
        .workphone = "555-1111    ",
        .miscuse = "            ",
        .sex = "M",
        .single = true,
        .adult = true,
        .joined_ch = Date{},
        .l_attn_ch = Date{1993, 1, 10},
        .l_attn_ss = Date{},
        .ss_class = "A1 ",
        .baptism = Date{},
        .confirmed = Date{1950, 5, 6},
        .birthday = Date{1900, 7, 4},
        .anniversar = Date{},
        .job_can_do = ushers},
       {.id = "AB1234",
        .seq = "1",
        .env = "  12",
        .lname = "Smith",
        .fname = "John",
        .goes_by = "Jack",
        .occupation = "School Teacher",
        .workphone = "555-1111",
        .flags = "YYYNNNN",
        .status = "P",
        .attn_ch = "19930110",
        .ss_class = "A1",
        .confirmed = "19500506",
        .birthday = "07/04/    ",
        .job = "Ushers"}},
      {"join date gives M and the date twice, an empty birthday keeps its two slashes",
       {.familyid = "AB1234",
        .sequence = "1",
        .env_num = "  12",
        .lname = "Smith          ",
        .fname = "",
        .mname = "",
        .goes_by = "",
        .occupation = "",
        .workphone = "",
        .miscuse = "",
        .sex = "M",
        .single = true,
        .adult = true,
        .joined_ch = Date{1980, 12, 24},
        .l_attn_ch = Date{1993, 1, 10},
        .l_attn_ss = Date{},
        .ss_class = "",
        .baptism = Date{},
        .confirmed = Date{},
        .birthday = Date{},
        .anniversar = Date{},
        .job_can_do = ushers},
       {.id = "AB1234",
        .seq = "1",
        .env = "  12",
        .lname = "Smith",
        .flags = "YYYNNNN",
        .status = "M",
        .joined = "19801224",
        .attn_ch = "19930110",
        .birthday = "  /  /    ",
        .job = "Ushers"}},
  };
  std::string line;
  for (const Case& c : cases) {
    person_line(c.person, true, line);
    EXPECT_EQ(line, person_sdf_line(c.line)) << c.what;
    // The same expected line with the job text emptied: leaving it out must change no other
    // column.
    PersonLine no_job = c.line;
    no_job.job = "";
    person_line(c.person, false, line);
    EXPECT_EQ(line, person_sdf_line(no_job)) << c.what << ", without the job text";
  }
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
  // The sex flag is yes for a capital M and no for "m", "F" and a blank. A birthday in 1901 keeps
  // its year, so the blank year belongs to 1900 and not to early years in general.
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
    // Positions count from 0: the status letter is at 120 and the eight characters of the join
    // date follow it, blank when there is none. The pair is written again at 137.
    EXPECT_EQ(line.substr(120, 9), c.status_and_join);
    EXPECT_EQ(line.substr(137, 9), c.status_and_join) << "repeated in columns 138-146";
    EXPECT_EQ(line.substr(180, 10), c.birthday_cols);
    EXPECT_EQ(line[113], c.sex_flag);
    // Blanks here also show that the ten columns of the birthday before them were filled exactly.
    EXPECT_EQ(line.substr(190, 8), sp(8)) << "the anniversary keeps its place";
  }
}

TEST(Lines, GablesLineAmountsAndEnvelopeColumns) {
  struct Case {
    double amount;
    std::string text;  // columns 23-34
  };
  // The limits of a field twelve wide with two decimals. 999999999.99 and -99999999.99 are twelve
  // characters each and just fit; 1234567890.00 and -123456789.00 are thirteen and become twelve
  // asterisks, so digits are never cut off to leave a wrong amount. An amount below one keeps its
  // leading zero.
  const Case cases[] = {
      {234.5, "      234.50"},        {-12.34, "      -12.34"},     {0, "        0.00"},
      {0.5, "        0.50"},          {-0.5, "       -0.50"},       {999999999.99, "999999999.99"},
      {-99999999.99, "-99999999.99"}, {1234567890, "************"}, {-123456789, "************"},
  };
  std::string line;
  for (const Case& c : cases) {
    gables_line({"A12345", "  12", "03", Date{1993, 3, 2}, c.amount}, true, line);
    EXPECT_EQ(line, gables_sdf_line("A12345", "  12", "03", "19930302", c.text)) << c.amount;
    // Where the report reads the line back.
    EXPECT_EQ(line.substr(kGablesEnvelopeColumn, 4), "  12");
    EXPECT_EQ(line.substr(kGablesDateColumn, 8), "19930302");
    EXPECT_EQ(line.substr(kGablesAmountColumn, 12), c.text);
  }
}

TEST(Lines, GablesLineWithAndWithoutEnvelopeAndDate) {
  struct Case {
    ContributionRecord contribution;
    bool with_envelope;
    std::string envelope, date, amount;  // columns 9-12, 15-22 and 23-34
  };
  // An empty date leaves its eight columns blank, and `with_envelope` false leaves the envelope's
  // blank although the record holds "  12". The last case puts asterisks beside a real date and
  // envelope, which must stay in place.
  const Case cases[] = {
      {{"A12345", "  12", "03", Date{}, 1}, false, "", "", "1.00"},
      {{"AB1234", "  12", "01", Date{}, -0.5}, true, "  12", "", "-0.50"},
      {{"AB1234", "  12", "01", Date{}, -0.5}, false, "", "", "-0.50"},
      {{"AB1234", "  12", "01", Date{1993, 12, 31}, 1234567890.0},
       true,
       "  12",
       "19931231",
       "************"},
  };
  std::string line;
  for (const Case& c : cases) {
    const ContributionRecord& r = c.contribution;
    gables_line(r, c.with_envelope, line);
    EXPECT_EQ(line, gables_sdf_line(r.familyid, c.envelope, r.accountnum, c.date, c.amount))
        << r.amount << (c.with_envelope ? " with" : " without") << " the envelope";
  }
}

// Twenty characters fill the column, so the blanks at the end of "Building Fund" belong to the
// expected line.
TEST(Lines, AccountNameIsProperCasedAtFullWidth) {
  std::string line;
  account_line("BUILDING FUND       ", line);
  EXPECT_EQ(line, "Building Fund       ");
  // The literal is split because "B" and "E" are hex digits. A hyphen does not begin a new word,
  // so "ALL" becomes small, while "mission" after a blank gets its capital. The accented capital
  // at the start stays one.
  account_line(
      "\x9a"
      "BER-ALL mission",
      line);
  EXPECT_EQ(line, gableacc_sdf_line("\x9a"
                                    "ber-all Mission"));
  account_line(sp(20), line);
  EXPECT_EQ(line, sp(20));
}

// One character other than a blank anywhere is enough to keep a family. A tab is such a character,
// and an empty text counts as blank, so a record with no identifier at all is left out too.
TEST(Lines, BlankFamilyIdentifier) {
  EXPECT_TRUE(blank_familyid("      "));
  EXPECT_TRUE(blank_familyid(""));
  EXPECT_FALSE(blank_familyid("     1"));
  EXPECT_FALSE(blank_familyid("\t     "));
}

}  // namespace
}  // namespace prx
