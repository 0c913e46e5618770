/*
 * Checks the two phases that give contributions their giver's familyid, matched on the envelope
 * number as stored text, and put them into Account1. One phase leaves Account1 sorted by envelope
 * and open for what follows; the other keeps the record order and closes it. A test writes small
 * tables into a temporary folder, runs a phase on the Run inside a PhaseRun, then compares console
 * text, open tables and table contents. Stops arrive as a thrown Error whose exit, stop kind and
 * lines are checked. Folder snapshots must be taken after the tables are written and before the
 * phase runs.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "convert/phases.h"
#include "run/report_facts.h"
#include "tables/table.h"
#include "testing/bytes.h"
#include "testing/fixture.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using namespace testing;

// A user's accounts.dbf with a field the programs do not declare, after the declared ones.
constexpr FieldDef kAccountsWithNoteFields[] = {
    {"accountnum", FieldType::kChar, 2, 0}, {"accountnam", FieldType::kChar, 20, 0},
    {"env_num", FieldType::kChar, 4, 0},    {"amount", FieldType::kNumeric, 12, 2},
    {"date", FieldType::kDate, 8, 0},       {"note", FieldType::kChar, 10, 0},
};
const Layout kAccountsWithNote{"accounts", kAccountsWithNoteFields};

// First in the accounts but not first by envelope, so sorted order and record order give visibly
// different results.
const Row kA20 = {{"env_num", "  20"}, {"accountnum", "01"}, {"accountnam", "General"},
                  {"amount", "10"},    {"date", "19930105"}, {"note", "first"}};
const Row kA12 = {{"env_num", "  12"},
                  {"accountnum", "01"},
                  {"amount", "5"},
                  {"date", "19930201"},
                  {"note", "second"}};
// The text "0012" differs from "  12" although both mean 12 by value. A match by value would give
// this row FAM012 instead of FAM0XX.
const Row kA0012 = {{"env_num", "0012"}, {"accountnum", "02"}, {"amount", "7.25"}};
// Shares envelope "  12" with kA12 and has the earlier date, yet comes later in the accounts. A
// sort that also looked at the date would swap the two, and the expected order would fail.
const Row kA12b = {
    {"env_num", "  12"}, {"accountnum", "03"}, {"amount", "6"}, {"date", "19930101"}};
// The "*" entry marks the row as deleted. Its envelope does have a giver, so its absence from the
// result can only come from the deletion mark.
const Row kA20Deleted = {{"*", ""}, {"env_num", "  20"}, {"accountnum", "04"}, {"amount", "1"}};

// Two givers share number 20: the first in envelope order (the lower record number) wins.
const std::vector<Row> kGivers = {
    {{"lname", "Smith"}, {"env_num", "  12"}, {"familyid", "FAM012"}},
    {{"lname", "Adams"}, {"env_num", "  20"}, {"familyid", "FAMAAA"}},
    {{"lname", "Baker"}, {"env_num", "  20"}, {"familyid", "FAMBBB"}},
    {{"lname", "Zero"}, {"env_num", "0012"}, {"familyid", "FAM0XX"}},
};

// Stored in the exact reverse of the expected order: FAM1 sequence 1 is record 3, FAM1 sequence 2
// is record 2 and FAM2 is record 1, hence the order 3, 2, 1. The envelope numbers fall in the same
// direction as the sequence and so do not decide anything here.
const std::vector<Row> kPersons = {
    {{"familyid", "FAM2"}, {"sequence", "1"}, {"env_num", "   9"}},
    {{"familyid", "FAM1"}, {"sequence", "2"}, {"env_num", "   8"}},
    {{"familyid", "FAM1"}, {"sequence", "1"}, {"env_num", "   7"}},
};
const std::vector<Row> kFamilies = {{{"familyid", "FAM2"}}, {{"familyid", "FAM1"}}};

// The contribution as account1 holds it: no undeclared field, its giver's family.
Row in_account1(const Row& row, const std::string& family) {
  Row out;
  for (const auto& [name, value] : row)
    if (name != "note") out.push_back({name, value});
  // The family comes from the caller, not from a lookup in kGivers, so the expected rows stay
  // independent of the matching under test.
  out.push_back({"familyid", family});
  return out;
}

TEST(BuildContributionRecords, EnvelopeOrderTiedToGiversAndTablesHandedOver) {
  PhaseRun run;
  // These names refer to the members of run itself; without the reference they would name parts of
  // a copy.
  auto& [tmp, dir, cap, r] = run;
  make_table(dir, "accounts.dbf", kAccountsWithNote, {kA20, kA12, kA0012, kA12b, kA20Deleted});
  make_table(dir, "People1.DBF", kPeople1Layout, kGivers);
  make_table(dir, "Comb_M.DBF", kMembersLayout, kPersons);
  make_table(dir, "Comb_F.DBF", kFamilyLayout, kFamilies);
  // Work tables of an interrupted run are replaced.
  make_table(dir, "TEMPACC.DBF", kAccountsLayout, {{{"env_num", "OLD "}}});
  // If the phase appended to this table instead of replacing it, the "OLD " row would show up in
  // the comparison of Account1 below.
  make_table(dir, "account1.dbf", kAccount1Layout, {{{"env_num", "OLD "}}});
  const auto folder = snapshot(tmp.path());

  build_contribution_records(r);

  EXPECT_EQ(cap.text(), "");
  EXPECT_FALSE(r.is_open(kAccounts));
  EXPECT_FALSE(r.is_open(kPeople1));
  ASSERT_TRUE(r.is_open(kAccount1));
  Table& account1 = r.open(kAccount1);
  // No index is needed because the records themselves are already in envelope order; reading
  // starts at record 1.
  EXPECT_FALSE(account1.has_index());
  EXPECT_EQ(account1.recno(), 1u);
  // Persons by family, sequence and envelope; families by identifier.
  Table& comb_m = r.open(kCombM);
  // The order lists record numbers, and the table is left positioned on the first of them, here
  // record 3, not on record 1.
  EXPECT_EQ(comb_m.order(), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(comb_m.recno(), 3u);
  Table& comb_f = r.open(kCombF);
  EXPECT_EQ(comb_f.order(), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(comb_f.recno(), 2u);
  r.close_all();

  // Envelope text order (blanks before zeros), one number's contributions in accounts order;
  // the undeclared field does not travel, a contribution deleted in the old product is not
  // there, and no sorted copy is made.
  EXPECT_EQ(r.find("TempAcc.DBF"), nullptr);
  // A blank sorts before "0", so "  12" and "  20" precede "0012". From accounts records 1 to 4
  // this gives records 2, 4, 1, 3. Envelope "  20" gets FAMAAA from Adams, whose record comes
  // before Baker's.
  expect_table(r, "Account1.DBF", kAccount1Layout,
               {in_account1(kA12, "FAM012"), in_account1(kA12b, "FAM012"),
                in_account1(kA20, "FAMAAA"), in_account1(kA0012, "FAM0XX")});
  expect_table(r, "People1.DBF", kPeople1Layout, kGivers);
  EXPECT_EQ(snapshot(tmp.path()), folder) << "the folder is only read";
}

// Givers without contributions are no reason to stop: Account1 must still be created, with its
// full layout and no records.
TEST(BuildContributionRecords, EmptyAccountsGiveAnEmptyAccount1) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_table(dir, "accounts.dbf", kAccountsLayout, {});
  make_table(dir, "People1.DBF", kPeople1Layout, kGivers);
  make_table(dir, "Comb_M.DBF", kMembersLayout, {});
  make_table(dir, "Comb_F.DBF", kFamilyLayout, {});

  build_contribution_records(r);
  r.close_all();

  EXPECT_EQ(cap.text(), "");
  expect_table(r, "Account1.DBF", kAccount1Layout, {});
}

// A contribution whose envelope text belongs to no giver (0012 against a giver's two blanks
// then 12) stops the run: the number, the message, a key, and a stop already shown.
struct StopCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores, as
  // GoogleTest requires.
  const char* name;
  // Both phases have this signature, which lets one test body run either of them.
  void (*phase)(Run&);
  std::string before;  // console output of the phase before the stop lines
};

// GoogleTest finds this overload through the namespace of StopCase and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class MissingPerson : public ::testing::TestWithParam<StopCase> {};

// The first contribution has its giver and the second does not, so the stop comes from the
// unmatched row and not from an empty giver table.
TEST_P(MissingPerson, ShowsTheEnvelopeWaitsForAKeyAndStops) {
  PhaseRun run("\n");
  auto& [tmp, dir, cap, r] = run;
  make_table(dir, "accounts.dbf", kAccountsLayout,
             {{{"env_num", "  12"}, {"amount", "1"}}, {{"env_num", "0012"}, {"amount", "2"}}});
  make_table(dir, "People1.DBF", kPeople1Layout,
             {{{"lname", "Smith"}, {"env_num", "  12"}, {"familyid", "FAM012"}}});
  make_table(dir, "Comb_M.DBF", kMembersLayout, {});
  make_table(dir, "Comb_F.DBF", kFamilyLayout, {});

  try {
    GetParam().phase(r);
    // FAIL records the failure and returns from the test, so a phase that wrongly finishes never
    // reaches the checks below.
    FAIL() << "no stop";
  } catch (const Error& e) {
    EXPECT_EQ(e.exit(), Exit::kData);
    // The line is empty because the phase has already written the message to the console, as the
    // text compared below shows.
    EXPECT_EQ(e.line(), "");
    EXPECT_EQ(e.stop(), Stop::kGiverMissing);
  }
  EXPECT_EQ(cap.text(), GetParam().before +
                            "\r\nEnvelope #: 0012"
                            "\r\nThere is a problem. Could not find a person in PEOPLE1.DBF.");
  // The key is awaited only once the folder is clean again, after the phase.
  EXPECT_EQ(cap.in.peek(), '\n');
  r.discard_all();
}

// The two phases share the stop lines but not what precedes them: tie_gable_contributions has
// already shown its three progress lines by then, build_contribution_records nothing.
INSTANTIATE_TEST_SUITE_P(BothPrograms, MissingPerson,
                         ::testing::Values(StopCase{"Prx2sdf", build_contribution_records, ""},
                                           StopCase{"Gablev14", tie_gable_contributions,
                                                    "\r\n>>>\r\n>>>>\r\n>>>>>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder of two contributions of Smith, John, the second's `field` stored as `stored`.
void contributions_with(PhaseRun& run, std::string_view field, std::string_view stored) {
  auto& [tmp, dir, cap, r] = run;
  const Row giver = {{"lname", "Smith"}, {"fname", "John"}, {"env_num", "  12"}};
  // The same giver goes into both people tables; only the People1 row carries the familyid.
  Row with_family = giver;
  with_family.push_back({"familyid", "FAM012"});
  make_table(dir, "accounts.dbf", kAccountsLayout,
             {{{"env_num", "  12"}, {"accountnum", "01"}, {"amount", "1"}, {"date", "19930105"}},
              {{"env_num", "  12"},
               {"accountnum", "01"},
               {"accountnam", "General Fund"},
               {"amount", "5"},
               {"date", "19930201"}}});
  // The bytes are patched in after the table is written, so that malformed text reaches the file
  // exactly as given. Records count from 1, so this is the second contribution.
  patch_field(tmp.path() / "accounts.dbf", 2, field, stored);
  make_table(dir, "people.dbf", kPeopleLayout, {giver});
  make_table(dir, "People1.DBF", kPeople1Layout, {with_family});
  make_table(dir, "Comb_M.DBF", kMembersLayout, {});
  make_table(dir, "Comb_F.DBF", kFamilyLayout, {});
  // These names appear in the text of the stop, which UnreadableValues compares in full.
  r.product.program = "PRX2SDF";
  r.product.gable = "the Gable module";
  r.product.target = "VNT";
}

// Amounts and dates as other programs and old repairs store them: each reads as it always did,
// or the contribution stops the run, since converted it would reach the import file changed.
TEST(BuildContributionRecords, AnAmountOrDateIsReadAsStoredOrStopsTheRun) {
  using namespace std::string_literals;
  struct Case {
    // A std::string keeps embedded zero bytes, which several cases need. Each value fills its
    // field exactly: 12 bytes for an amount, 8 for a date.
    std::string field, stored;
    bool stops;
    // Used only when the case does not stop. The field that was not patched keeps its value from
    // contributions_with, so date cases expect 500 cents and amount cases expect 1993-02-01.
    int64_t cents;  // the amount read
    Date date;      // the date read
  } cases[] = {
      {"AMOUNT", "    1,234.56", true, 0, {}},
      {"AMOUNT", "     1.5E+02", true, 0, {}},
      {"AMOUNT", "************", true, 0, {}},
      {"AMOUNT", "1.234,56    ", true, 0, {}},
      {"AMOUNT", "      12.3.4", true, 0, {}},
      {"AMOUNT", "           -", true, 0, {}},
      {"AMOUNT", " 1 234.56   ", true, 0, {}},
      {"AMOUNT", "       +5.00", false, 500, {1993, 2, 1}},
      {"AMOUNT", "1234.56\0\0\0\0\0"s, false, 123456, {1993, 2, 1}},
      {"AMOUNT", "\0\0\0\0\0\0 12.50"s, false, 1250, {1993, 2, 1}},
      {"AMOUNT", "            ", false, 0, {1993, 2, 1}},
      {"AMOUNT", std::string(12, '\0'), false, 0, {1993, 2, 1}},
      {"DATE", "NotAYear", true, 0, {}},
      {"DATE", "20260230", true, 0, {}},
      {"DATE", "19871341", true, 0, {}},
      {"DATE", "00000000", false, 500, {}},
      {"DATE", std::string(8, '\0'), false, 500, {}},
      {"DATE", "        ", false, 500, {}},
      {"DATE", "20240229", false, 500, {2024, 2, 29}},
  };
  // Each case gets its own PhaseRun and folder, so a stop in one leaves nothing behind for the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " \"" + c.stored + "\"");
    PhaseRun run("\n");
    auto& [tmp, dir, cap, r] = run;
    contributions_with(run, c.field, c.stored);
    const auto folder = snapshot(tmp.path());
    try {
      build_contribution_records(r);
      EXPECT_FALSE(c.stops) << "no stop";
      Table& account1 = r.open(kAccount1);
      // Both contributions have the same envelope, so the sort keeps their order and the patched
      // one is still record 2.
      account1.go(2);
      // Compared as whole cents to keep floating-point rounding out of the check: "1234.56" must
      // give 123456.
      EXPECT_EQ(cents_of(account1.number(account1.field("amount"))), c.cents);
      EXPECT_EQ(account1.date(account1.field("date")), c.date);
    } catch (const Error& e) {
      EXPECT_TRUE(c.stops) << e.line();
      EXPECT_EQ(e.exit(), Exit::kData);
      EXPECT_EQ(e.stop(), Stop::kValueUnreadable);
      // Must come before the indexed reads below, which would otherwise run past the end of a
      // shorter list.
      ASSERT_GE(e.more().size(), 3u);
      EXPECT_EQ(e.more()[0],
                "accounts.dbf, record 2: a contribution with the envelope number "
                "\"  12\"");
      // Entry 1, skipped here, is the line with giver and account. The field name is shown in
      // lower case, so AMOUNT reads "amount stored as".
      EXPECT_EQ(e.more()[2], "  " + lower(c.field) + " stored as \"" + c.stored + "\": not a " +
                                 (c.field == "DATE" ? "date" : "number"));
    }
    EXPECT_EQ(cap.text(), "") << "the stop is shown by the program";
    EXPECT_EQ(snapshot(tmp.path()), folder) << "the folder is only read";
    r.discard_all();
  }
}

// The stop in the office's terms, in both programs: the record as the folder numbers it, its
// giver and account, every field that cannot be read as stored, why and what to correct.
class UnreadableValues : public ::testing::TestWithParam<StopCase> {};

// Both fields of one record are spoiled, so a phase that stopped at the first bad field would miss
// the date line.
TEST_P(UnreadableValues, StopTheRunInTheOfficesTerms) {
  PhaseRun run("\n");
  auto& [tmp, dir, cap, r] = run;
  contributions_with(run, "AMOUNT", "    1,234.56");
  // The explicit length 8 keeps the zero bytes; without it the string would end after "1993". The
  // expected message shows them as blanks.
  patch_field(tmp.path() / "accounts.dbf", 2, "DATE", std::string("1993\0\0\0\0", 8));
  try {
    GetParam().phase(r);
    FAIL() << "no stop";
  } catch (const Error& e) {
    EXPECT_EQ(e.exit(), Exit::kData);
    EXPECT_EQ(e.stop(), Stop::kValueUnreadable);
    // The headline and the further lines are joined so that one comparison covers wording, order
    // and number of lines.
    std::string text = e.line();
    for (const std::string& l : e.more()) text += "\n" + l;
    EXPECT_EQ(text,
              "There is a problem. A contribution's amount or date cannot be read.\n"
              "accounts.dbf, record 2: a contribution with the envelope number \"  12\"\n"
              "  giver Smith, John; account 01 General Fund\n"
              "  amount stored as \"    1,234.56\": not a number\n"
              "  date stored as \"1993    \": not a date\n"
              "A run cannot go on: a contribution's amount must be a number and its date a\n"
              "date, or it would reach VNT changed. In the Gable module, enter the\n"
              "amount (digits and one decimal point) or the date again, then run again.\n"
              "PRX2SDF /C lists every such contribution at once.");
  }
  // Only the progress lines may be on the console; the message itself travels in the Error.
  EXPECT_EQ(cap.text(), GetParam().before);
  r.discard_all();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, UnreadableValues,
                         ::testing::Values(StopCase{"Prx2sdf", build_contribution_records, ""},
                                           StopCase{"Gablev14", tie_gable_contributions,
                                                    "\r\n>>>\r\n>>>>\r\n>>>>>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// No sort takes place: records 1 to 4 arrive in the order they were stored and the deleted fifth
// is left out. The phase also runs without Comb_M and Comb_F, which are not created here.
TEST(TieGableContributions, AccountsStraightIntoAccount1InRecordOrder) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_table(dir, "accounts.dbf", kAccountsWithNote, {kA20, kA12, kA0012, kA12b, kA20Deleted});
  make_table(dir, "People1.DBF", kPeople1Layout, kGivers);

  tie_gable_contributions(r);

  EXPECT_EQ(cap.text(), "\r\n>>>\r\n>>>>\r\n>>>>>");
  // Unlike build_contribution_records, this phase leaves Account1 closed.
  EXPECT_FALSE(r.is_open(kAccount1));
  EXPECT_FALSE(r.is_open(kPeople1));
  EXPECT_FALSE(dir.exists("TempAcc.DBF"));
  expect_table(r, "Account1.DBF", kAccount1Layout,
               {in_account1(kA20, "FAMAAA"), in_account1(kA12, "FAM012"),
                in_account1(kA0012, "FAM0XX"), in_account1(kA12b, "FAM012")});
}

}  // namespace
}  // namespace prx
