#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/phases.h"
#include "tables/table.h"
#include "testing/fixture.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using namespace testing;

const std::string kFinding = "\r\nFinding/Removing those that have not contributed.";
const std::string kCreating =
    "\r\nCreating a temp database called People1.DBF and adding data from People.DBF";

// Givers in record order: with contributions, without, and with a number whose text differs only
// in its leading zeros from the contributions' text.
const Row kSmith = {{"lname", "smith"}, {"fname", "John"}, {"env_num", "  12"}, {"zip", "62701"}};
const Row kNone = {{"lname", "Nobody"}, {"fname", "Ned"}, {"env_num", "  13"}};
const Row kZeros = {{"lname", "Zero"}, {"fname", "Zed"}, {"env_num", "0012"}};
const Row kAdams = {{"lname", "Adams"}, {"fname", "Ann"}, {"env_num", "  20"}, {"phone", "555"}};
const Row kBaker = {{"lname", "BAKER"}, {"fname", "Bob"}, {"env_num", "  20"}};
const Row kDeleted = {{"*", ""}, {"lname", "Gone"}, {"env_num", "  12"}};

const std::vector<Row> kContributions = {
    {{"env_num", "  12"}, {"accountnum", "01"}, {"amount", "10"}, {"date", "19930110"}},
    {{"env_num", "  20"}, {"accountnum", "01"}, {"amount", "5"}, {"date", "19930105"}},
    {{"env_num", "  12"}, {"accountnum", "02"}, {"amount", "7.5"}, {"date", "19930101"}},
};

void make_folder(const Dir& dir) {
  make_table(dir, "people.dbf", kPeopleLayout, {kSmith, kNone, kZeros, kAdams, kBaker, kDeleted});
  make_table(dir, "accounts.dbf", kAccountsLayout, kContributions);
  make_table(dir, "Comb_M.DBF", kMembersLayout,
             {{{"lname", "Young"}, {"env_num", "   1"}},
              {{"lname", "ADAMS"}, {"env_num", "  20"}},
              {{"lname", "adams"}, {"env_num", "   3"}}});
}

TEST(ScreenContributors, KeepsGiversWithContributionsAndHandsPeople1AndCombMOverByLastName) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_folder(dir);
  // An earlier, interrupted run left a People1.DBF: it is replaced, not appended to.
  make_table(dir, "PEOPLE1.dbf", kPeople1Layout, {{{"lname", "Stale"}, {"familyid", "OLD001"}}});
  const auto folder = snapshot(tmp.path());

  mark_non_contributors(r);
  screen_contributors(r);

  // Several contributions keep a giver once; two givers of one number both stay; the number
  // stored with leading zeros has no contribution of that exact text; a giver deleted in the old
  // product is not there, though his number has contributions.
  ASSERT_TRUE(r.is_open(kPeople1));
  ASSERT_TRUE(r.is_open(kCombM));
  EXPECT_FALSE(r.is_open(kPeople));
  EXPECT_FALSE(r.is_open(kAccounts));
  Table& people1 = r.open(kPeople1);
  Table& comb_m = r.open(kCombM);
  // Upper-cased last names: ADAMS, BAKER, SMITH; equal names in record order.
  EXPECT_EQ(people1.order(), (std::vector<uint32_t>{2, 3, 1}));
  EXPECT_EQ(people1.recno(), 2u);
  EXPECT_EQ(comb_m.order(), (std::vector<uint32_t>{2, 3, 1}));
  EXPECT_EQ(comb_m.recno(), 2u);
  // Indexes live in memory: nothing is written to the folder.
  for (const char* index : {"temp1.fdx", "temp2.fdx", "temp11.fdx"})
    EXPECT_FALSE(dir.exists(index)) << index;
  r.close_all();

  expect_table(r, "people.dbf", kPeopleLayout, {kSmith, kAdams, kBaker});
  expect_table(r, "People1.DBF", kPeople1Layout, {kSmith, kAdams, kBaker});
  expect_table(r, "accounts.dbf", kAccountsLayout, kContributions);
  EXPECT_EQ(cap.text(), kFinding + kCreating);
  EXPECT_EQ(snapshot(tmp.path()), folder) << "the folder is only read";
}

TEST(ScreenContributors, WithoutContributionsEveryGiverGoesAndPeople1IsEmpty) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_folder(dir);
  make_table(dir, "accounts.dbf", kAccountsLayout, {});

  mark_non_contributors(r);
  screen_contributors(r);
  EXPECT_TRUE(r.open(kPeople1).eof());
  r.close_all();

  expect_table(r, "people.dbf", kPeopleLayout, {});
  expect_table(r, "People1.DBF", kPeople1Layout, {});
}

TEST(RemoveNonContributors, RemovesAndPacksOnlyAndClosesEverything) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_folder(dir);

  remove_non_contributors(r);

  EXPECT_FALSE(r.is_open(kPeople));
  EXPECT_FALSE(r.is_open(kAccounts));
  EXPECT_FALSE(dir.exists("People1.DBF"));
  expect_table(r, "people.dbf", kPeopleLayout, {kSmith, kAdams, kBaker});
  EXPECT_EQ(cap.text(), kFinding);
}

}  // namespace
}  // namespace prx
