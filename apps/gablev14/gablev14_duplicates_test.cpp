// Possible duplicates in gablev14's report ("/R"): givers of one name and address, listed with the
// family and envelope their contributions have in Gables.SDF; nothing is merged.

#include <gtest/gtest.h>

#include <string>

#include "apps/gablev14/gablev14.h"
#include "tables/layouts.h"
#include "testing/fixture.h"
#include "testing/report_run.h"

namespace prx {
namespace {

using testing::make_table;

// Amy Adams twice at one address (in other letter cases) and once at another; Ian Idle alone.
void make_folder(const Dir& d) {
  auto giver = [](std::string last, std::string first, std::string env, std::string address) {
    return testing::Row{{"lname", last},   {"fname", first}, {"env_num", env}, {"address", address},
                        {"city", "Salem"}, {"state", "IL"},  {"zip", "62881"}};
  };
  make_table(
      d, "PEOPLE.DBF", kPeopleLayout,
      {giver("Adams", "Amy", "  10", "1 Oak St"), giver("Idle", "Ian", "  20", "1 Oak St"),
       giver("ADAMS", "AMY", "  30", "1 oak st"), giver("Adams", "Amy", "  40", "2 Oak St")});
  auto gift = [](std::string env) {
    return testing::Row{
        {"accountnum", "01"}, {"env_num", env}, {"amount", "5"}, {"date", "19930115"}};
  };
  make_table(d, "Accounts.DBF", kAccountsLayout,
             {gift("  10"), gift("  20"), gift("  30"), gift("  40")});
  make_table(d, "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "GENERAL"}}});
}

TEST(Gablev14Duplicates, GiversOfOneNameAndAddressAreListedWithTheirEnvelopes) {
  const std::string report = testing::report_of_run(run_gablev14, make_folder);
  testing::expect_file("apps/gablev14/testdata/duplicates.htm",
                       testing::report_section(report, "duplicates"));
}

}  // namespace
}  // namespace prx
