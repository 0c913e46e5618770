#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/phases.h"
#include "testing/fixture.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using namespace testing;

Row with(Row row, const Row& more) {
  row.insert(row.end(), more.begin(), more.end());
  return row;
}

// The run's first identifiers on 2 March 1993.
const std::string kId1 = "3#\"!!!", kId2 = "3#\"!!\"", kId3 = "3#\"!!#";

const std::string kHeadings =
    "\r\nAdding FamilyID To People1.DBF using method 1."
    "\r\nAdding FamilyID To People1.DBF using method 2."
    "\r\nAdding FamilyID To People1.DBF using method 3."
    "\r\nAssigning a FamilyID to all those that do not yet have one.";

const std::vector<Row> kFamilies = {
    {{"familyid", "FAM001"}, {"labelname", "Mary Smith"}, {"address", "9 Pine Road"}},
    {{"familyid", "FAM002"}, {"labelname", "John Smith"}, {"address", "4 Main St"}},
    {{"familyid", "FAM003"}, {"labelname", "The Joneses"}, {"address", "12 Oak Street"}},
    {{"familyid", "FAM004"}, {"address", "77 Far Lane"}, {"homephone", "309-555-1234"}},
    // Would match a seven-digit number written at the start of the phone field.
    {{"familyid", "FAM005"}, {"address", "5 Side St"}, {"homephone", "5551234"}},
};

const Row kMary = {
    {"env_num", "  11"}, {"familyid", "FAM001"}, {"lname", "SMITH"}, {"fname", "Mary"}};
const Row kJohn = {
    {"env_num", "0012"}, {"familyid", "FAM002"}, {"lname", "Smith"}, {"fname", "John"}};
const Row kRobert = {{"env_num", "  30"},
                     {"familyid", "FAM003"},
                     {"lname", "Jones"},
                     {"fname", "Robert"},
                     {"goes_by", "BOB"}};
const Row kAlice = {
    {"env_num", "  31"}, {"familyid", "FAM003"}, {"lname", "Jones"}, {"fname", "Alice"}};
const Row kFred = {
    {"env_num", "  40"}, {"familyid", "FAM004"}, {"lname", "Far"}, {"fname", "Fred"}};

// Givers in record order, each with the method that should place it.
const Row kGiverSmith = {{"lname", "smith"},
                         {"fname", "John"},
                         {"env_num", "  12"},
                         {"address", "12 Oak Street"},
                         {"phone", "217-555-1234"}};                                  // 1: FAM002
const Row kGiverMary = {{"lname", "Smith"}, {"fname", "Mary"}, {"env_num", "  11"}};  // 1: FAM001
const Row kGiverBob = {{"lname", "Jonas"},
                       {"fname", "BOB"},
                       {"env_num", "  77"},
                       {"address", "12 OAK STREET"},
                       {"phone", "217-555-1234"}};  // 2: goes_by
const Row kGiverBobby = {{"lname", "Jonas"},
                         {"fname", "BOBBY"},
                         {"env_num", "0031"},
                         {"address", "12 Oak Street"}};  // 2: Alice's envelope value
const Row kGiverLowerBob = {{"lname", "Jonas"},
                            {"fname", "bob"},
                            {"env_num", "  88"},
                            {"address", "12 oak street"},
                            {"phone", "217-555-1234"}};  // 3
const Row kGiverNoName = {{"lname", "Jonas"},
                          {"env_num", "  99"},
                          {"address", "12 Oak Street"}};  // 2: Alice's empty goes_by
const Row kGiverHenry = {{"lname", "Hill"},    {"fname", "Henry"},      {"env_num", "   5"},
                         {"address", "1 Elm"}, {"city", "Springfield"}, {"state", "IL"},
                         {"zip", "62701"},     {"phone", "5551234"}};  // new family
const Row kGiverJane = {{"lname", "Hill"},
                        {"fname", "Jane"},
                        {"env_num", "   6"},
                        {"address", "1 Elm"},
                        {"city", "Springfield"}};  // new family
const Row kGiverIsabella = {{"lname", "Montgomery-Smyt"},
                            {"fname", "Isabella"},
                            {"mi", "Marie"},
                            {"env_num", "   7"},
                            {"address", "2 Hill Rd"}};  // new family, label name cut

// The same whether the tables are opened afresh or handed over in orders other than the ones the
// methods search in.
TEST(MatchFamilyIds, MethodsInOrderThenNewFamilies) {
  for (bool other_orders : {false, true}) {
    SCOPED_TRACE(other_orders ? "handed over in other orders" : "opened afresh");
    PhaseRun run;
    auto& [tmp, dir, cap, r] = run;
    make_table(dir, "Comb_F.DBF", kFamilyLayout, kFamilies);
    make_table(dir, "Comb_M.DBF", kMembersLayout, {kMary, kJohn, kRobert, kAlice, kFred});
    make_table(dir, "People1.DBF", kPeople1Layout,
               {kGiverSmith, kGiverMary, kGiverBob, kGiverBobby, kGiverLowerBob, kGiverNoName,
                kGiverHenry, kGiverJane, kGiverIsabella});
    if (other_orders) {
      r.open(kCombM).build_index(kCombinedPersonsByFamily);
      r.open(kPeople1).build_index(kGiversByEnvelope);
    }

    match_family_ids(r);

    EXPECT_FALSE(r.is_open(kPeople1));
    EXPECT_FALSE(r.is_open(kCombM));
    EXPECT_FALSE(r.is_open(kCombF));
    EXPECT_EQ(cap.text(), kHeadings + "+++");
    // Method 1 compares last names in upper case and envelopes by value, and takes the family
    // although the address would have led method 2 elsewhere. Method 2 tests goes_by and fname at
    // full width with letter case (BOB but not BOBBY or bob), then the envelope value; method 3
    // takes the phone number, but not from a number without its last four characters.
    expect_table(
        r, "People1.DBF", kPeople1Layout,
        {with(kGiverSmith, {{"familyid", "FAM002"}}), with(kGiverMary, {{"familyid", "FAM001"}}),
         with(kGiverBob, {{"familyid", "FAM003"}}), with(kGiverBobby, {{"familyid", "FAM003"}}),
         with(kGiverLowerBob, {{"familyid", "FAM004"}}),
         with(kGiverNoName, {{"familyid", "FAM003"}}), with(kGiverHenry, {{"familyid", kId1}}),
         with(kGiverJane, {{"familyid", kId2}}), with(kGiverIsabella, {{"familyid", kId3}})});
    // The recognised persons carry their giver's envelope text (Alice that of the last giver
    // placed with her); method 3 touches no person.
    expect_table(r, "Comb_M.DBF", kMembersLayout,
                 {kMary, with(kJohn, {{"env_num", "  12"}}), with(kRobert, {{"env_num", "  77"}}),
                  with(kAlice, {{"env_num", "  99"}}), kFred});
    // Two givers at one address get two families; no origin letter, no phone.
    std::vector<Row> families = kFamilies;
    families.push_back({{"familyid", kId1},
                        {"labelname", "Henry Hill"},
                        {"address", "1 Elm"},
                        {"city", "Springfield"},
                        {"state", "IL"},
                        {"zip", "62701"}});
    families.push_back({{"familyid", kId2},
                        {"labelname", "Jane Hill"},
                        {"address", "1 Elm"},
                        {"city", "Springfield"}});
    families.push_back(
        {{"familyid", kId3}, {"labelname", "Isabella Marie Montgomery"}, {"address", "2 Hill Rd"}});
    expect_table(r, "Comb_F.DBF", kFamilyLayout, families);
  }
}

// Method 2 finds the family by address, but none of its persons passes a test: the giver is not
// placed there and gets a family of his own.
TEST(MatchFamilyIds, FamilyFoundByAddressWithoutAPassingPersonIsNotTaken) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_table(dir, "Comb_F.DBF", kFamilyLayout, kFamilies);
  make_table(dir, "Comb_M.DBF", kMembersLayout, {kRobert});
  const Row giver = {
      {"lname", "Stranger"}, {"fname", "Sam"}, {"env_num", "  50"}, {"address", "12 Oak Street"}};
  make_table(dir, "People1.DBF", kPeople1Layout, {giver});

  match_family_ids(r);

  expect_table(r, "People1.DBF", kPeople1Layout, {with(giver, {{"familyid", kId1}})});
  expect_table(r, "Comb_M.DBF", kMembersLayout, {kRobert});
}

TEST(MatchFamilyIds, NoGiversGivesTheHeadingsAndNoMarks) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_table(dir, "Comb_F.DBF", kFamilyLayout, kFamilies);
  make_table(dir, "Comb_M.DBF", kMembersLayout, {kMary});
  make_table(dir, "People1.DBF", kPeople1Layout, {});

  match_family_ids(r);

  EXPECT_EQ(cap.text(), kHeadings);
  expect_table(r, "Comb_F.DBF", kFamilyLayout, kFamilies);
  expect_table(r, "Comb_M.DBF", kMembersLayout, {kMary});
}

}  // namespace
}  // namespace prx
