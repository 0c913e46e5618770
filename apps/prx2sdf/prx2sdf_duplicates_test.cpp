// Possible duplicates in the report ("/R"): one name in two of the member tables, and two givers
// of one name and address, listed with what each became; nothing is merged, and the import files
// are the run's without "/R".

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>
#include <vector>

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

// Thousands of persons, each a member and a prospect: their rows are made a part at a time and
// their sort merged from parts, and they must stand as one sort by the upper-cased names, then
// table and record, gives them. Half the last names fill the field, so that their keys agree in
// far more than their first sixteen letters.
TEST(Duplicates, ThousandsStandInTheOrderOfTheirNamesTablesAndRecords) {
  constexpr int kPersons = 4500;  // 9,000 names: more than one part of the sort
  auto last_of = [](int i) {
    return i % 2 == 0 ? std::string("Wolfeschlegelst") : "Li" + std::string(1, char('a' + i % 26));
  };
  auto first_of = [](int i) { return "Fred" + std::to_string(i % 7) + "x" + std::to_string(i); };
  auto upper_of = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  struct Listed {
    std::string key;
    int table;  // 0: MEMBERS.DBF, 1: PROS_M.DBF
    int recno;
    std::string shown;  // "Name|Table|Record" as the report's row shows them
  };
  const auto make = [&](const Dir& d) {
    std::vector<testing::Row> members, prospects, families, prospect_families;
    for (int i = 0; i < kPersons; ++i) {
      // The prospects in another order than the members, their names in capitals.
      const int p = i * 1201 % kPersons;
      const std::string id = std::to_string(100000 + i).substr(1),
                        pid = std::to_string(100000 + p).substr(1);
      members.push_back({{"env_num", std::to_string(1 + i)},
                         {"familyid", "A" + id},
                         {"lname", last_of(i)},
                         {"fname", first_of(i)}});
      prospects.push_back({{"env_num", std::to_string(kPersons + 1 + p)},
                           {"familyid", "C" + pid},
                           {"lname", upper_of(last_of(p))},
                           {"fname", upper_of(first_of(p))}});
      families.push_back({{"familyid", "A" + id}, {"labelname", "Family " + id}});
      prospect_families.push_back({{"familyid", "C" + pid}, {"labelname", "Family " + pid}});
    }
    make_table(d, "MEMBERS.DBF", kMembersLayout, members);
    make_table(d, "P_MEM.DBF", kMembersLayout, {});
    make_table(d, "PROS_M.DBF", kMembersLayout, prospects);
    make_table(d, "FAMILY.DBF", kFamilyLayout, families);
    make_table(d, "P_FAM.DBF", kFamilyLayout, {});
    make_table(d, "PROS_F.DBF", kFamilyLayout, prospect_families);
    make_table(d, "LABELS.DBF", kLabelsLayout, {});
    make_table(d, "PEOPLE.DBF", kPeopleLayout, {});
    make_table(d, "ACCOUNTS.DBF", kAccountsLayout, {});
    make_table(d, "ACC_NUM.DBF", kAccNumLayout, {});
  };
  std::vector<Listed> expected;
  for (int i = 0; i < kPersons; ++i) {
    const int p = i * 1201 % kPersons;
    const std::string key = upper_of(last_of(i)) + '\0' + upper_of(first_of(i));
    expected.push_back({key, 0, i + 1, last_of(i) + ", " + first_of(i) + "|MEMBERS.DBF|"});
    const std::string pkey = upper_of(last_of(p)) + '\0' + upper_of(first_of(p));
    expected.push_back(
        {pkey, 1, i + 1, upper_of(last_of(p) + ", " + first_of(p)) + "|PROS_M.DBF|"});
  }
  std::sort(expected.begin(), expected.end(), [](const Listed& a, const Listed& b) {
    return std::tie(a.key, a.table, a.recno) < std::tie(b.key, b.table, b.recno);
  });
  std::vector<std::string> want;
  for (const Listed& l : expected) want.push_back(l.shown + std::to_string(l.recno));

  const std::string report = testing::report_of_run(run_prx2sdf, make);
  const std::string section = testing::report_section(report, "duplicates");
  const size_t table = section.find("<table id=\"duplicate-persons\">");
  ASSERT_NE(table, std::string::npos);
  const size_t end = section.find("</table>", table);
  std::vector<std::string> got;
  // Each row: the name, the table and the record, in the first three cells.
  auto cell = [&](size_t& at) {
    at = section.find('>', section.find("<td", at)) + 1;
    const size_t close = section.find("</td>", at);
    std::string text = section.substr(at, close - at);
    at = close;
    return text;
  };
  for (size_t at = section.find("<tr><td>", table); at < end; at = section.find("<tr><td>", at)) {
    const std::string name = cell(at), file = cell(at);
    std::string recno = cell(at);
    std::erase(recno, ',');
    got.push_back(name + "|" + file + "|" + recno);
  }
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace prx
