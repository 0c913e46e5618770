/*
 * Checks that each giver in a small people table draws an identifier of its own. The rows are
 * stored out of name order, so the expected table shows identifiers following the last-name order
 * while the records stay where they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/phases.h"
#include "testing/fixture.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using namespace testing;

const Row kSmith = {{"lname", "smith"}, {"fname", "John"}, {"env_num", "  12"}};
const Row kAdams = {{"lname", "Adams"}, {"fname", "Ann"}, {"env_num", "  20"}};
const Row kBaker = {{"lname", "BAKER"}, {"fname", "Bob"}, {"env_num", "  20"}};
// Zero's envelope has the same value as Smith's (12), and Adams and Baker share 20, yet none of
// them may end up with a shared identifier.
const Row kZero = {{"lname", "Zero"}, {"fname", "Zed"}, {"env_num", "0012"}};

TEST(GiveGiversFamilyIds, OneNewIdentifierPerGiverInLastNameOrder) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_table(dir, "people.dbf", kPeopleLayout, {kSmith, kAdams, kBaker, kZero});

  give_givers_family_ids(r);

  EXPECT_FALSE(r.is_open(kPeople1));
  // ADAMS, BAKER, SMITH, ZERO draw the run's first four identifiers (2 March 1993).
  auto with_id = [](Row row, std::string id) {
    row.push_back({"familyid", id});
    return row;
  };
  expect_table(r, "People1.DBF", kPeople1Layout,
               {with_id(kSmith, "3#\"!!#"), with_id(kAdams, "3#\"!!!"), with_id(kBaker, "3#\"!!\""),
                with_id(kZero, "3#\"!!$")});
  EXPECT_EQ(cap.text(),
            "\r\nCreating a temp database called People1.DBF and adding data from People.DBF");
}

}  // namespace
}  // namespace prx
