// Possible duplicates in the report ("/R"): one name in two of the member tables, and two givers
// of one name and address, listed with what each became; nothing is merged, and the import files
// are the run's without "/R".

#include <gtest/gtest.h>

#include <string>

#include "apps/prx2sdf/prx2sdf.h"
#include "tables/layouts.h"
#include "testing/fixture.h"
#include "testing/report_run.h"

namespace prx {
namespace {

using testing::make_table;

// John Smith a member and, spelt in capitals, a prospect; Ann Jones a prior member and Bob Jones a
// member (not one name); Jane Doe a prospect and, without an envelope number (EnvZero.BAD), a
// prior member. Two givers John Smith at one address written in other letter cases, a
// third at another address.
void make_folder(const Dir& d) {
  make_table(d, "MEMBERS.DBF", kMembersLayout,
             {{{"env_num", "   1"}, {"familyid", "A01"}, {"lname", "Smith"}, {"fname", "John"}},
              {{"env_num", "   3"}, {"familyid", "A02"}, {"lname", "Jones"}, {"fname", "Bob"}}});
  make_table(d, "P_MEM.DBF", kMembersLayout,
             {{{"env_num", "   4"}, {"familyid", "B01"}, {"lname", "Jones"}, {"fname", "Ann"}},
              {{"familyid", "B01"}, {"lname", "doe"}, {"fname", "jane"}}});
  make_table(d, "PROS_M.DBF", kMembersLayout,
             {{{"env_num", "   5"}, {"familyid", "C01"}, {"lname", "Doe"}, {"fname", "Jane"}},
              {{"env_num", "   6"}, {"familyid", "C02"}, {"lname", "SMITH"}, {"fname", "JOHN "}}});
  auto family = [](std::string id, std::string name, std::string address) {
    return testing::Row{{"familyid", id},  {"labelname", name}, {"address", address},
                        {"city", "Salem"}, {"state", "IL"},     {"zip", "62881"}};
  };
  make_table(d, "FAMILY.DBF", kFamilyLayout,
             {family("A01", "John Smith", "1 Oak St"), family("A02", "Bob Jones", "2 Elm St")});
  make_table(d, "P_FAM.DBF", kFamilyLayout, {family("B01", "Ann Jones", "3 Ash St")});
  make_table(d, "PROS_F.DBF", kFamilyLayout,
             {family("C01", "Jane Doe", "4 Fir St"), family("C02", "John Smith", "9 Oak St")});
  make_table(d, "LABELS.DBF", kLabelsLayout, {});
  auto giver = [](std::string last, std::string env, std::string address, std::string city) {
    return testing::Row{{"lname", last}, {"fname", "John"}, {"env_num", env}, {"address", address},
                        {"city", city},  {"state", "IL"},   {"zip", "62881"}};
  };
  make_table(
      d, "PEOPLE.DBF", kPeopleLayout,
      {giver("Smith", "  10", "5 Pine St", "Salem"), giver("Smith", "  11", "5 Pine St", "Dover"),
       giver("SMITH", "  12", "5 PINE ST", "SALEM")});
  auto gift = [](std::string env) {
    return testing::Row{{"accountnum", "01"},
                        {"accountnam", "General"},
                        {"env_num", env},
                        {"amount", "10"},
                        {"date", "19930101"}};
  };
  make_table(d, "ACCOUNTS.DBF", kAccountsLayout, {gift("  10"), gift("  11"), gift("  12")});
  make_table(d, "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "General"}}});
}

// The planted duplicates are listed (testdata/duplicates.htm), the others not; the import files
// are those of the run without "/R".
TEST(Duplicates, OneNameInTwoMemberTablesAndOneGiverTwiceAreListed) {
  const std::string report = testing::report_of_run(run_prx2sdf, make_folder);
  testing::expect_file("apps/prx2sdf/testdata/duplicates.htm",
                       testing::report_section(report, "duplicates"));
}

// The check's report lists them as a run's does.
TEST(Duplicates, TheCheckListsThemToo) {
  const testing::FolderRun check = testing::run_folder(run_prx2sdf, make_folder, "/C");
  ASSERT_EQ(check.exit, 0) << check.console;
  ASSERT_EQ(check.added.size(), 1u);
  const std::string report = check.added.begin()->second;
  testing::expect_file("apps/prx2sdf/testdata/duplicates.htm",
                       testing::report_section(report, "duplicates"));
}

}  // namespace
}  // namespace prx
