#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "convert/phases.h"
#include "testing/fixture.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using namespace testing;

const std::string kLines =
    "\r\nAdding 9999 temp records to check for duplicates."
    "\r\nFinished adding records ..."
    "\r\nFlagging Numbers currently in use."
    "\r\nConverting Comb_M Envelope numbers.";

Row person(std::string env, std::string family, std::string lname = "") {
  return {{"env_num", env}, {"familyid", family}, {"sequence", "1"}, {"lname", lname}};
}
Row contribution(std::string env, std::string family, std::string amount = "1") {
  return {{"env_num", env}, {"familyid", family}, {"accountnum", "01"}, {"amount", amount}};
}

// DupEnv.DBF with its 9999 records, the counters of the used numbers as given.
struct Count {
  int number, persons, runs;
};
std::vector<Row> usage(const std::vector<Count>& used) {
  std::vector<Row> rows(9999);
  for (const Count& c : used)
    rows[c.number - 1] = {{"comb_m", std::to_string(c.persons)},
                          {"accounts", std::to_string(c.runs)}};
  return rows;
}

struct Folder {
  std::vector<Row> persons, contributions;
  void make(const Dir& dir) const {
    make_table(dir, "Comb_M.DBF", kMembersLayout, persons);
    make_table(dir, "Account1.DBF", kAccount1Layout, contributions);
    make_table(dir, "Comb_F.DBF", kFamilyLayout, {});
  }
};

TEST(DedupeEnvelopes, SharedNumbersRenumberedGiversFirstUniqueOnesInNormalForm) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Folder f;
  f.persons = {
      person("  12", "F1", "Member"),    // giver of the 12s, shares 12 with the prospect
      person("  12", "F2", "Prospect"),  // no contributions
      person("0015", "F3"),              // unique, leading zeros
      person("  20", "F4"),              // unique, no contributions
      person("0030", "F6"),              // 30 is used by two runs of contributions
      person("   5", "F8"),              // his family gave under another number
      person("   1", "F9"),
      person("0007", "F10"),  // the same value as his family's contributions, not the same text
  };
  // As the contribution records leave them: ascending envelope text.
  f.contributions = {
      contribution("   6", "F8"),  // no person of F8 with exactly this text
      contribution("   7", "F10"), contribution("  12", "F1"), contribution("  12", "F1", "2"),
      contribution("  30", "F7"),  // a new family: no person at all
      contribution("0015", "F3"),  contribution("0030", "F6"),
  };
  f.make(dir);
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, fixed_date());
  r.keep_released = true;

  dedupe_envelopes(r);

  EXPECT_EQ(cap.text(), kLines);
  EXPECT_FALSE(r.is_open(kDupenv));
  EXPECT_FALSE(r.is_open(kCombM));
  EXPECT_FALSE(r.is_open(kAccount1));
  // 1 is taken: the member who gave gets 2 with his contributions, the giver of 0030 gets 3,
  // the prospect 4 in the pass over the persons.
  EXPECT_EQ(r.last_envelope, 4);
  expect_table(r, "Comb_M.DBF", kMembersLayout,
               {person("   2", "F1", "Member"), person("   4", "F2", "Prospect"),
                person("  15", "F3"), person("  20", "F4"), person("   3", "F6"),
                person("   5", "F8"), person("   1", "F9"), person("   7", "F10")});
  expect_table(r, "Account1.DBF", kAccount1Layout,
               {contribution("    ", "F8"), contribution("    ", "F10"), contribution("   2", "F1"),
                contribution("   2", "F1", "2"), contribution("    ", "F7"),
                contribution("  15", "F3"), contribution("   3", "F6")});
  expect_table(r, "DupEnv.DBF", kDupenvLayout,
               usage({{1, 1, 0},
                      {5, 1, 0},
                      {6, 0, 1},
                      {7, 1, 1},
                      {12, 2, 1},
                      {15, 1, 1},
                      {20, 1, 0},
                      {30, 1, 2}}));
}

TEST(DedupeEnvelopes, NewNumbersLieAboveTheLastUsedAndSkipNumbersInUse) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Folder f;
  f.persons = {person("  12", "F1"), person("  12", "F2"), person("0501", "F3")};
  f.contributions = {contribution("  12", "F2"), contribution("0503", "F4")};
  f.make(dir);
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, fixed_date());
  r.keep_released = true;
  r.last_envelope = 500;

  dedupe_envelopes(r);

  // 501 is a person's, 503 a contribution's: the giver of 12 gets 502 first, then the other 504.
  EXPECT_EQ(r.last_envelope, 504);
  expect_table(r, "Comb_M.DBF", kMembersLayout,
               {person(" 504", "F1"), person(" 502", "F2"), person(" 501", "F3")});
  expect_table(r, "Account1.DBF", kAccount1Layout,
               {contribution(" 502", "F2"), contribution("    ", "F4")});
}

TEST(DedupeEnvelopes, EmptyTablesStillGiveTheUsageTable) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Folder{}.make(dir);
  make_table(dir, "DUPENV.dbf", kDupenvLayout, {{{"comb_m", "5"}}});  // left by an earlier run
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, fixed_date());
  r.keep_released = true;

  dedupe_envelopes(r);

  EXPECT_EQ(cap.text(), kLines);
  expect_table(r, "DupEnv.DBF", kDupenvLayout, usage({}));
}

TEST(DedupeEnvelopes, NoFreeNumberLeftStopsTheRun) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Folder f;
  f.persons = {person("  12", "F1"), person("  12", "F2")};
  f.make(dir);
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, fixed_date());
  r.keep_released = true;
  r.last_envelope = 9999;

  try {
    dedupe_envelopes(r);
    FAIL() << "no stop";
  } catch (const Error& e) {
    EXPECT_EQ(e.exit(), Exit::kData);
    EXPECT_NE(e.line(), "");
  }
  r.discard_all();
}

// The four contribution phases in their order, through both hand-overs.
TEST(ContributionSide, FromGiversToSettledEnvelopes) {
  TempDir tmp;
  Dir dir = tmp.dir();
  const Row smith = {{"lname", "Smith"}, {"fname", "John"}, {"env_num", "  12"}};
  const Row doe = {{"lname", "Doe"},
                   {"fname", "Jane"},
                   {"env_num", "  40"},
                   {"address", "8 Birch"},
                   {"zip", "62701"}};
  const Row nobody = {{"lname", "Nobody"}, {"env_num", "  50"}};
  make_table(dir, "people.dbf", kPeopleLayout, {smith, doe, nobody});
  const Row a_doe = {
      {"env_num", "  40"}, {"accountnum", "01"}, {"amount", "5"}, {"date", "19930110"}};
  const Row a_smith1 = {
      {"env_num", "  12"}, {"accountnum", "01"}, {"amount", "10"}, {"date", "19930103"}};
  const Row a_smith2 = {
      {"env_num", "  12"}, {"accountnum", "02"}, {"amount", "20"}, {"date", "19930102"}};
  make_table(dir, "accounts.dbf", kAccountsLayout, {a_doe, a_smith1, a_smith2});
  const Row member = {{"env_num", "0012"},
                      {"familyid", "FAM001"},
                      {"lname", "SMITH"},
                      {"fname", "John"},
                      {"sequence", "1"}};
  const Row prospect = {
      {"env_num", "  40"}, {"familyid", "FAM002"}, {"lname", "Other"}, {"sequence", "1"}};
  make_table(dir, "Comb_M.DBF", kMembersLayout, {member, prospect});
  const std::vector<Row> families = {{{"familyid", "FAM001"}, {"address", "4 Main St"}},
                                     {{"familyid", "FAM002"}, {"address", "4 Main St"}}};
  make_table(dir, "Comb_F.DBF", kFamilyLayout, families);
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, fixed_date());
  r.keep_released = true;

  screen_contributors(r);
  match_family_ids(r);
  build_contribution_records(r);
  dedupe_envelopes(r);

  const std::string new_family = "3#\"!!!";
  auto with = [](Row row, const Row& more) {
    row.insert(row.end(), more.begin(), more.end());
    return row;
  };
  expect_table(r, "people.dbf", kPeopleLayout, {smith, doe});
  expect_table(r, "People1.DBF", kPeople1Layout,
               {with(smith, {{"familyid", "FAM001"}}), with(doe, {{"familyid", new_family}})});
  // Smith's contributions carry his number, now in normal form on him too; Doe's family has no
  // person, so his lose theirs and the prospect keeps 40.
  expect_table(r, "Account1.DBF", kAccount1Layout,
               {with(a_smith1, {{"familyid", "FAM001"}}), with(a_smith2, {{"familyid", "FAM001"}}),
                with(a_doe, {{"env_num", "    "}, {"familyid", new_family}})});
  expect_table(r, "Comb_M.DBF", kMembersLayout, {with(member, {{"env_num", "  12"}}), prospect});
  expect_table(r, "Comb_F.DBF", kFamilyLayout,
               {families[0],
                families[1],
                {{"familyid", new_family},
                 {"labelname", "Jane Doe"},
                 {"address", "8 Birch"},
                 {"zip", "62701"}}});
  EXPECT_EQ(r.last_envelope, 0);
}

}  // namespace
}  // namespace prx
