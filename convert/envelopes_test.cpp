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
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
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

  dedupe_envelopes(r);

  EXPECT_EQ(cap.text(), kLines);
  EXPECT_FALSE(r.is_open(kDupenv));
  EXPECT_FALSE(r.is_open(kCombM));
  EXPECT_FALSE(r.is_open(kAccount1));
  // 1 is taken: the member who gave gets 2 with his contributions, the giver of 0030 gets 3,
  // the prospect 4 in the pass over the persons.
  EXPECT_EQ(r.options.last_envelope, 4);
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
  struct Case {
    const char* what;
    Folder before;
    std::vector<Row> persons, contributions;  // afterwards
    int last_envelope;                        // afterwards
  };
  const Case cases[] = {
      {"501 is a person's, 503 a contribution's: the giver of 12 gets 502 first, then the other "
       "504",
       {{person("  12", "F1"), person("  12", "F2"), person("0501", "F3")},
        {contribution("  12", "F2"), contribution("0503", "F4")}},
       {person(" 504", "F1"), person(" 502", "F2"), person(" 501", "F3")},
       {contribution(" 502", "F2"), contribution("    ", "F4")},
       504},
      {"30 and 0030 are one number used twice: both get new ones, skipping 501 (a person's) and "
       "502 (a contribution's, whose family has no person of it); a unique number at or below "
       "the last used is kept in normal form",
       {{person("  30", "F1", "A"), person("0030", "F2", "B"), person(" 501", "F3", "C"),
         person("0007", "F4", "D")},
        {contribution(" 502", "F9")}},
       {person(" 503", "F1", "A"), person(" 504", "F2", "B"), person(" 501", "F3", "C"),
        person("   7", "F4", "D")},
       {contribution("    ", "F9")},
       504},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhaseRun run;
    auto& [tmp, dir, cap, r] = run;
    c.before.make(dir);
    r.options.last_envelope = 500;

    dedupe_envelopes(r);

    EXPECT_EQ(r.options.last_envelope, c.last_envelope);
    expect_table(r, "Comb_M.DBF", kMembersLayout, c.persons);
    expect_table(r, "Account1.DBF", kAccount1Layout, c.contributions);
  }
}

TEST(DedupeEnvelopes, EmptyTablesStillGiveTheUsageTable) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  Folder{}.make(dir);
  make_table(dir, "DUPENV.dbf", kDupenvLayout, {{{"comb_m", "5"}}});  // left by an earlier run

  dedupe_envelopes(r);

  EXPECT_EQ(cap.text(), kLines);
  expect_table(r, "DupEnv.DBF", kDupenvLayout, usage({}));
}

TEST(DedupeEnvelopes, NoFreeNumberLeftStopsTheRun) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  Folder f;
  f.persons = {person("  12", "F1"), person("  12", "F2")};
  f.make(dir);
  r.options.last_envelope = 9999;

  try {
    dedupe_envelopes(r);
    FAIL() << "no stop";
  } catch (const Error& e) {
    EXPECT_EQ(e.exit(), Exit::kData);
    EXPECT_NE(e.line(), "");
  }
  r.discard_all();
}

// The four contribution phases in their order, through both hand-overs: every work table compared
// whole with what was worked out by hand.
TEST(ContributionSide, FromGiversToSettledEnvelopes) {
  auto with = [](Row row, const Row& more) {
    row.insert(row.end(), more.begin(), more.end());
    return row;
  };
  // The first identifier of a run on 2 March 1993: codes 51, 35, 34, 33, 33, 33.
  const std::string new_family = "3#\"!!!";

  // A member found as a giver by last name and number; a giver found by nobody, whose new family
  // has no person with his number; a prospect keeping his own.
  const Row smith = {{"lname", "Smith"}, {"fname", "John"}, {"env_num", "  12"}};
  const Row doe = {{"lname", "Doe"},
                   {"fname", "Jane"},
                   {"env_num", "  40"},
                   {"address", "8 Birch"},
                   {"zip", "62701"}};
  const Row nobody = {{"lname", "Nobody"}, {"env_num", "  50"}};
  const Row a_doe = {
      {"env_num", "  40"}, {"accountnum", "01"}, {"amount", "5"}, {"date", "19930110"}};
  const Row a_smith1 = {
      {"env_num", "  12"}, {"accountnum", "01"}, {"amount", "10"}, {"date", "19930103"}};
  const Row a_smith2 = {
      {"env_num", "  12"}, {"accountnum", "02"}, {"amount", "20"}, {"date", "19930102"}};
  const Row member = {{"env_num", "0012"},
                      {"familyid", "FAM001"},
                      {"lname", "SMITH"},
                      {"fname", "John"},
                      {"sequence", "1"}};
  const Row prospect = {
      {"env_num", "  40"}, {"familyid", "FAM002"}, {"lname", "Other"}, {"sequence", "1"}};
  const std::vector<Row> families = {{{"familyid", "FAM001"}, {"address", "4 Main St"}},
                                     {{"familyid", "FAM002"}, {"address", "4 Main St"}}};

  // A member recognised as a giver shares his number with a prospect: both are renumbered, the
  // giver first and with his contributions; a giver without a family gets a new one, and his
  // contributions lose their envelope number because no person of that family carries it.
  auto person = [](std::string env, std::string family, std::string lname, std::string fname) {
    return Row{{"env_num", env},
               {"familyid", family},
               {"sequence", "1"},
               {"lname", lname},
               {"fname", fname}};
  };
  auto giver = [](std::string lname, std::string fname, std::string env, std::string address) {
    return Row{{"lname", lname}, {"fname", fname}, {"env_num", env}, {"address", address}};
  };
  auto gift = [](std::string env, std::string amount, std::string date) {
    return Row{{"accountnum", "01"},
               {"accountnam", "General"},
               {"env_num", env},
               {"amount", amount},
               {"date", date}};
  };
  auto family = [](std::string id, std::string address, std::string label) {
    return Row{{"familyid", id}, {"address", address}, {"labelname", label}};
  };
  const Row g_smith = giver("Smith", "John", "  12", ""),
            g_ned = giver("Nobody", "Ned", "  77", "1 Main St"),
            g_gone = giver("Gone", "Gary", "  99", "");

  struct Chain {
    const char* what;
    std::vector<Row> givers, contributions, persons, families;
    // Afterwards.
    std::vector<Row> givers_left, people1, families_after, account1, persons_after;
    int last_envelope;
    std::string plus;  // after the line of the new families
  };
  const Chain chains[] = {
      {"one matched giver, one of a family of his own",
       {smith, doe, nobody},
       {a_doe, a_smith1, a_smith2},
       {member, prospect},
       families,
       {smith, doe},
       {with(smith, {{"familyid", "FAM001"}}), with(doe, {{"familyid", new_family}})},
       {families[0],
        families[1],
        {{"familyid", new_family},
         {"labelname", "Jane Doe"},
         {"address", "8 Birch"},
         {"zip", "62701"}}},
       // In envelope-text order, one envelope's contributions in their accounts order. Smith's
       // contributions carry his number, now in normal form on him too; Doe's family has no
       // person, so his lose theirs and the prospect keeps 40.
       {with(a_smith1, {{"familyid", "FAM001"}}), with(a_smith2, {{"familyid", "FAM001"}}),
        with(a_doe, {{"env_num", "    "}, {"familyid", new_family}})},
       {with(member, {{"env_num", "  12"}}), prospect},
       0,
       "+"},
      {"a matched giver sharing his number with a prospect, one of a family of his own",
       {g_smith, g_ned, g_gone},
       {gift("  12", "10", "19930101"), gift("  77", "5", "19930102"),
        gift("  12", "20", "19921231")},
       {person("0012", "AAAAA1", "SMITH", "JOHN"), person("  12", "AAAAA2", "Jones", "Mary")},
       {family("AAAAA1", "5 Elm", ""), family("AAAAA2", "9 Oak", "")},
       {g_smith, g_ned},
       {with(g_smith, {{"familyid", "AAAAA1"}}), with(g_ned, {{"familyid", new_family}})},
       {family("AAAAA1", "5 Elm", ""), family("AAAAA2", "9 Oak", ""),
        family(new_family, "1 Main St", "Ned Nobody")},
       // 12 is used by two persons: the giver takes the first free number with his
       // contributions, the prospect the next one; the new family's contributions have no person
       // with their number.
       {with(gift("   1", "10", "19930101"), {{"familyid", "AAAAA1"}}),
        with(gift("   1", "20", "19921231"), {{"familyid", "AAAAA1"}}),
        with(gift("    ", "5", "19930102"), {{"familyid", new_family}})},
       {person("   1", "AAAAA1", "SMITH", "JOHN"), person("   2", "AAAAA2", "Jones", "Mary")},
       2,
       "+"},
  };
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.what);
    PhaseRun run;
    auto& [tmp, dir, cap, r] = run;
    make_table(dir, "people.dbf", kPeopleLayout, c.givers);
    make_table(dir, "accounts.dbf", kAccountsLayout, c.contributions);
    make_table(dir, "Comb_M.DBF", kMembersLayout, c.persons);
    make_table(dir, "Comb_F.DBF", kFamilyLayout, c.families);

    mark_non_contributors(r);
    screen_contributors(r);
    match_family_ids(r);
    build_contribution_records(r);
    dedupe_envelopes(r);
    r.close_all();

    expect_table(r, "people.dbf", kPeopleLayout, c.givers_left);
    expect_table(r, "People1.DBF", kPeople1Layout, c.people1);
    expect_table(r, "Comb_F.DBF", kFamilyLayout, c.families_after);
    EXPECT_EQ(r.find("TempAcc.DBF"), nullptr) << "no sorted copy of accounts is made";
    expect_table(r, "Account1.DBF", kAccount1Layout, c.account1);
    expect_table(r, "Comb_M.DBF", kMembersLayout, c.persons_after);
    EXPECT_EQ(r.options.last_envelope, c.last_envelope);
    EXPECT_EQ(cap.text(),
              "\r\nFinding/Removing those that have not contributed."
              "\r\nCreating a temp database called People1.DBF and adding data from People.DBF"
              "\r\nAdding FamilyID To People1.DBF using method 1."
              "\r\nAdding FamilyID To People1.DBF using method 2."
              "\r\nAdding FamilyID To People1.DBF using method 3."
              "\r\nAssigning a FamilyID to all those that do not yet have one." +
                  c.plus + kLines);
  }
}

}  // namespace
}  // namespace prx
