// Independent checks of the contribution side as one chain: contributor screening, family matching,
// contribution records and envelope de-duplication run one after the other on one small folder,
// and every work table is compared whole with what was worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/phases.h"
#include "testing/fixture.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using namespace testing;

Row member(std::string env, std::string family, std::string lname, std::string fname) {
  return {{"env_num", env},
          {"familyid", family},
          {"sequence", "1"},
          {"lname", lname},
          {"fname", fname}};
}
Row giver(std::string lname, std::string fname, std::string env, std::string address = "",
          std::string family = "") {
  Row r = {{"lname", lname}, {"fname", fname}, {"env_num", env}, {"address", address}};
  if (!family.empty()) r.push_back({"familyid", family});
  return r;
}
Row gift(std::string env, std::string amount, std::string date, std::string family = "") {
  Row r = {{"accountnum", "01"},
           {"accountnam", "General"},
           {"env_num", env},
           {"amount", amount},
           {"date", date}};
  if (!family.empty()) r.push_back({"familyid", family});
  return r;
}
Row family(std::string id, std::string address, std::string label = "") {
  return {{"familyid", id}, {"address", address}, {"labelname", label}};
}

// A member recognised as a giver shares his number with a prospect: both are renumbered, the giver
// first and with his contributions; a giver without a family gets a new one, and his
// contributions lose their envelope number because no person of that family carries it.
TEST(AuditContributionChain, MatchedGiverAndNewFamilyThroughToUniqueEnvelopes) {
  TempDir tmp;
  Dir dir = tmp.dir();
  make_table(
      dir, "Comb_M.DBF", kMembersLayout,
      {member("0012", "AAAAA1", "SMITH", "JOHN"), member("  12", "AAAAA2", "Jones", "Mary")});
  make_table(dir, "Comb_F.DBF", kFamilyLayout,
             {family("AAAAA1", "5 Elm"), family("AAAAA2", "9 Oak")});
  make_table(dir, "PEOPLE.DBF", kPeopleLayout,
             {giver("Smith", "John", "  12"), giver("Nobody", "Ned", "  77", "1 Main St"),
              giver("Gone", "Gary", "  99")});
  make_table(dir, "Accounts.DBF", kAccountsLayout,
             {gift("  12", "10", "19930101"), gift("  77", "5", "19930102"),
              gift("  12", "20", "19921231")});
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, fixed_date());
  r.keep_released = true;

  screen_contributors(r);
  match_family_ids(r);
  build_contribution_records(r);
  dedupe_envelopes(r);
  r.close_all();

  // First identifier of a run on 2 March 1993: codes 51, 35, 34, 33, 33, 33.
  const std::string fresh = "3#\"!!!";
  expect_table(r, "PEOPLE.DBF", kPeopleLayout,
               {giver("Smith", "John", "  12"), giver("Nobody", "Ned", "  77", "1 Main St")});
  expect_table(r, "People1.DBF", kPeople1Layout,
               {giver("Smith", "John", "  12", "", "AAAAA1"),
                giver("Nobody", "Ned", "  77", "1 Main St", fresh)});
  expect_table(r, "Comb_F.DBF", kFamilyLayout,
               {family("AAAAA1", "5 Elm"), family("AAAAA2", "9 Oak"),
                family(fresh, "1 Main St", "Ned Nobody")});
  // In envelope-text order, one envelope's contributions in their accounts order.
  expect_table(r, "TempAcc.DBF", kAccountsLayout,
               {gift("  12", "10", "19930101"), gift("  12", "20", "19921231"),
                gift("  77", "5", "19930102")});
  // 12 is used by two persons: the giver takes the first free number with his contributions, the
  // prospect the next one; the new family's contributions have no person with their number.
  expect_table(r, "Account1.DBF", kAccount1Layout,
               {gift("   1", "10", "19930101", "AAAAA1"), gift("   1", "20", "19921231", "AAAAA1"),
                gift("    ", "5", "19930102", fresh)});
  expect_table(
      r, "Comb_M.DBF", kMembersLayout,
      {member("   1", "AAAAA1", "SMITH", "JOHN"), member("   2", "AAAAA2", "Jones", "Mary")});
  EXPECT_EQ(r.last_envelope, 2);
  EXPECT_EQ(cap.text(),
            "\r\nFinding/Removing those that have not contributed."
            "\r\nCreating a temp database called People1.DBF and adding data from People.DBF"
            "\r\nAdding FamilyID To People1.DBF using method 1."
            "\r\nAdding FamilyID To People1.DBF using method 2."
            "\r\nAdding FamilyID To People1.DBF using method 3."
            "\r\nAssigning a FamilyID to all those that do not yet have one.+"
            "\r\nAdding 9999 temp records to check for duplicates."
            "\r\nFinished adding records ..."
            "\r\nFlagging Numbers currently in use."
            "\r\nConverting Comb_M Envelope numbers.");
}

// "/N" 500: new numbers lie above it and skip the numbers in use above it; a unique number at or
// below it is kept in normal form.
TEST(AuditContributionChain, NewNumbersAboveTheLastUsedSkipNumbersInUse) {
  TempDir tmp;
  Dir dir = tmp.dir();
  make_table(dir, "Comb_M.DBF", kMembersLayout,
             {member("  30", "F1", "A", "A"), member("0030", "F2", "B", "B"),
              member(" 501", "F3", "C", "C"), member("0007", "F4", "D", "D")});
  make_table(dir, "Account1.DBF", kAccount1Layout, {gift(" 502", "1", "19930101", "F9")});
  make_table(dir, "Comb_F.DBF", kFamilyLayout, {});
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, fixed_date());
  r.keep_released = true;
  r.last_envelope = 500;

  dedupe_envelopes(r);

  expect_table(r, "Comb_M.DBF", kMembersLayout,
               {member(" 503", "F1", "A", "A"), member(" 504", "F2", "B", "B"),
                member(" 501", "F3", "C", "C"), member("   7", "F4", "D", "D")});
  expect_table(r, "Account1.DBF", kAccount1Layout, {gift("    ", "1", "19930101", "F9")});
  EXPECT_EQ(r.last_envelope, 504);
}

}  // namespace
}  // namespace prx
