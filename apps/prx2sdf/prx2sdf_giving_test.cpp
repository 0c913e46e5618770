// The giving per giver and year ("/R") names the family a giver's contributions were written to
// where it bears another name than his: the new product lists them under that family.

#include <gtest/gtest.h>

#include <string>

#include "apps/prx2sdf/prx2sdf.h"
#include "tables/layouts.h"
#include "testing/fixture.h"
#include "testing/report_run.h"

namespace prx {
namespace {

using testing::make_table;

// Robert Brown, a member of the family "Robert Brown", gives under his own number; Mary Green
// gives from another address but with the Browns' telephone number, so her contributions go to
// their family; Tom White is found nowhere and gets a family of his own.
void make_folder(const Dir& d) {
  make_table(d, "MEMBERS.DBF", kMembersLayout,
             {{{"env_num", "   1"}, {"familyid", "A01"}, {"lname", "Brown"}, {"fname", "Robert"}}});
  make_table(d, "P_MEM.DBF", kMembersLayout, {});
  make_table(d, "PROS_M.DBF", kMembersLayout, {});
  make_table(d, "FAMILY.DBF", kFamilyLayout,
             {{{"familyid", "A01"},
               {"labelname", "Robert Brown"},
               {"address", "12 Main St"},
               {"city", "Salem"},
               {"state", "IL"},
               {"zip", "62881"},
               {"homephone", "618-555-1234"}}});
  make_table(d, "P_FAM.DBF", kFamilyLayout, {});
  make_table(d, "PROS_F.DBF", kFamilyLayout, {});
  make_table(d, "LABELS.DBF", kLabelsLayout, {});
  auto giver = [](std::string last, std::string first, std::string env, std::string address,
                  std::string phone) {
    return testing::Row{{"lname", last},   {"fname", first}, {"env_num", env}, {"address", address},
                        {"city", "Salem"}, {"state", "IL"},  {"zip", "62881"}, {"phone", phone}};
  };
  make_table(d, "PEOPLE.DBF", kPeopleLayout,
             {giver("Brown", "Robert", "   1", "12 Main St", "618-555-1234"),
              giver("Green", "Mary", "  20", "7 Lake Rd", "618-555-1234"),
              giver("White", "Tom", "  30", "9 Hill Rd", "")});
  auto gift = [](std::string env, std::string amount, std::string date) {
    return testing::Row{{"accountnum", "01"},
                        {"accountnam", "General"},
                        {"env_num", env},
                        {"amount", amount},
                        {"date", date}};
  };
  make_table(d, "ACCOUNTS.DBF", kAccountsLayout,
             {gift("   1", "10", "19930101"), gift("  20", "25.50", "19930107"),
              gift("  20", "5", "19920301"), gift("  30", "7", "19930114")});
  make_table(d, "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "General"}}});
}

// Mary Green's row names the Browns' family; Robert Brown's (his own family's name) and Tom
// White's (a family made for him) name none (testdata/giving.htm).
TEST(Giving, AGiverWrittenToAFamilyOfAnotherNameSaysSo) {
  const std::string report = testing::report_of_run(run_prx2sdf, make_folder);
  testing::expect_file("apps/prx2sdf/testdata/giving.htm",
                       testing::report_section(report, "giving"));
}

}  // namespace
}  // namespace prx
