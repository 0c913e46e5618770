// Gablev14 on whole folders: the import files and the problem list compared byte for byte with
// the content worked out by hand, the console of the run, and what the folder holds afterwards
// (complete run, version line, a missing table, the stop on a contribution without a giver).
//
// The runs are on 2 March 1993, so the givers' family identifiers are "3#\"!!" followed by one
// character counting up from "!", handed out in upper-cased last-name order.

#include "apps/gablev14/gablev14.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "apps/shared/program.h"
#include "base/error.h"
#include "tables/layouts.h"
#include "testing/bytes.h"
#include "testing/fixture.h"
#include "testing/import_layouts.h"
#include "testing/report_run.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::contribution_bad_line;
using testing::crlf_lines;
using testing::gableacc_sdf_line;
using testing::gables_sdf_line;
using testing::giver_labels_sdf_line;
using testing::make_table;
using testing::person_bad_line;
using testing::read_file;
using testing::snapshot;
using testing::TempDir;

const std::string J1 = "3#\"!!!";   // Amy Adams (ADAMS, first in record order)
const std::string J2 = "3#\"!!\"";  // Al Adams
const std::string J3 = "3#\"!!#";   // Bill baker, first of the two givers of envelope 20
const std::string J4 = "3#\"!!$";   // Cara Cole, the second giver of envelope 20

// Givers: two Adams, two givers of envelope 20, one without an envelope number, one without
// contributions. Contributions: three of envelope 10 (one without a date), one of envelope 0.
// Deleted in the old product, and so converted nowhere and listed nowhere: a third giver of
// envelope 20 and two contributions (of envelopes 10 and 0); an account name, which keeps its
// line.
std::vector<testing::TableRows> gable_tables() {
  return {
      {"PEOPLE.DBF",
       &kPeopleLayout,
       {
           {{"lname", "Adams"},
            {"fname", "Amy"},
            {"mi", "Beth"},
            {"env_num", "  10"},
            {"member", "Y"},
            {"address", "10 FIRST ST"},
            {"city", "ALBANY"},
            {"state", "NY"},
            {"zip", "12201"},
            {"phone", "518-555-0001"}},
           {{"lname", "baker"},
            {"fname", "Bill"},
            {"env_num", "  20"},
            {"address", "20 second st"},
            {"city", "boston"},
            {"state", "MA"},
            {"zip", "02101"}},
           {{"lname", "Cole"},
            {"fname", "Cara"},
            {"env_num", "  20"},
            {"address", "30 third ave"},
            {"city", "chicago"},
            {"state", "IL"},
            {"zip", "60601"},
            {"phone", "312-555-0003"}},
           {{"lname", "Zero"}, {"fname", "Zoe"}, {"env_num", "0000"}},
           {{"lname", "Idle"}, {"fname", "Ian"}, {"env_num", "  40"}},
           {{"*", ""}, {"lname", "Aaron"}, {"fname", "Dan"}, {"env_num", "  20"}},
           {{"lname", "Adams"},
            {"fname", "Al"},
            {"env_num", "  50"},
            {"address", "50 fifth st"},
            {"city", "DENVER"},
            {"state", "CO"},
            {"zip", "80201"}},
       }},
      {"Accounts.DBF",
       &kAccountsLayout,
       {
           {{"accountnum", "01"},
            {"accountnam", "GENERAL"},
            {"env_num", "  20"},
            {"amount", "50"},
            {"date", "19930115"}},
           {{"accountnum", "01"},
            {"accountnam", "GENERAL"},
            {"env_num", "  10"},
            {"amount", "25.5"},
            {"date", "19930201"}},
           {{"accountnum", "02"},
            {"accountnam", "BUILDING"},
            {"env_num", "  10"},
            {"amount", "10"},
            {"date", "19930101"}},
           {{"accountnum", "01"},
            {"accountnam", "GENERAL"},
            {"env_num", "0"},
            {"amount", "99"},
            {"date", "19930110"}},
           {{"accountnum", "02"},
            {"accountnam", "BUILDING"},
            {"env_num", "  10"},
            {"amount", "7.25"}},
           {{"accountnum", "01"},
            {"accountnam", "GENERAL"},
            {"env_num", "  50"},
            {"amount", "-3"},
            {"date", "19930105"}},
           {{"accountnum", "01"},
            {"accountnam", "GENERAL"},
            {"env_num", "  20"},
            {"amount", "12"},
            {"date", "19930110"}},
           {{"*", ""},
            {"accountnum", "01"},
            {"accountnam", "GENERAL"},
            {"env_num", "  10"},
            {"amount", "15"},
            {"date", "19930117"}},
           {{"*", ""}, {"accountnum", "02"}, {"env_num", "   0"}, {"amount", "2"}},
       }},
      {"ACC_NUM.DBF",
       &kAccNumLayout,
       {{{"acc_num", "GENERAL"}}, {{"acc_num", "BUILDING FUND"}}, {{"*", ""}, {"acc_num", "OLD"}}}},
  };
}

// Writes the tables into the folder.
void write_gable(const Dir& d, const std::vector<testing::TableRows>& tables) {
  testing::make_tables(d, tables);
  // A value with a third decimal, as another program may have written it.
  testing::patch_field(d.root() / "Accounts.DBF", 7, "AMOUNT", "      12.345");
}

void make_gable_folder(const Dir& d) { write_gable(d, gable_tables()); }

const std::string kClosing =
    "\r\n************************ IMPORTANT, PLEASE READ ALL **********************"
    "\r\n\r\nNow copy all files that end with SDF to the directory where Gable ver 2 is"
    "\r\ninstalled.  If one or more of the SDF files were created with 0 bytes"
    "\r\nyou must use the /A option or it will not copy.  For example, enter:"
    "\r\n\r\n                COPY *.SDF C:\\GABLE2 /A"
    "\r\n\r\nAfter starting up GABLE ver 2, your data will be automatically imported.";
// After those lines, when People.BAD lists anything: the list to print.
const std::string kPrintPeopleBad =
    "\r\n\r\nPlease enter the following command to print data that would not convert:"
    "\r\n\r\n                TYPE People.BAD > PRN"
    "\r\n\r\nLater, manually enter this data into Gable ver 2.";

int run(const TempDir& tmp, std::string_view tail, CapturedConsole& cap) {
  return run_gablev14(tail, tmp.dir(), *cap.console, testing::fixed_date());
}

TEST(Gablev14Folder, ConvertsGiversAndContributionsEndToEnd) {
  TempDir tmp;
  make_gable_folder(tmp.dir());
  const auto before = snapshot(tmp.path());
  CapturedConsole cap;
  ASSERT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kComplete)) << cap.text();

  auto file = [&](std::string_view name) { return read_file(tmp.path() / name); };
  EXPECT_EQ(file("People.BAD"),
            crlf_lines({
                "People in Gable module are listed below if there were any found:",
                person_bad_line("0000", "Zero", "Zoe"),
                "Contributions in Gable module are listed below if applicable:",
                contribution_bad_line("0", "01", "GENERAL", "99.00", "01/10/1993"),
            }));
  // In record order of the givers left; the name is first name, the first letter of the middle
  // name and the last name, rearranged last name first.
  EXPECT_EQ(
      file("Labels.SDF"),
      crlf_lines({
          giver_labels_sdf_line(
              {J1, "Adams, Amy B", "10 First St", "Albany", "NY", "12201", "518-555-0001"}),
          giver_labels_sdf_line({J3, "Baker, Bill", "20 Second St", "Boston", "MA", "02101", ""}),
          giver_labels_sdf_line(
              {J4, "Cole, Cara", "30 Third Ave", "Chicago", "IL", "60601", "312-555-0003"}),
          giver_labels_sdf_line({J2, "Adams, Al", "50 Fifth St", "Denver", "CO", "80201", ""}),
      }));
  // By family, then date (the empty date first); both contributions of envelope 20 belong to
  // the first giver of that number, none to the second. This program writes no envelope number.
  EXPECT_EQ(file("Gables.SDF"), crlf_lines({
                                    gables_sdf_line(J1, "", "02", "", "7.25"),
                                    gables_sdf_line(J1, "", "02", "19930101", "10.00"),
                                    gables_sdf_line(J1, "", "01", "19930201", "25.50"),
                                    gables_sdf_line(J2, "", "01", "19930105", "-3.00"),
                                    gables_sdf_line(J3, "", "01", "19930110", "12.35"),
                                    gables_sdf_line(J3, "", "01", "19930115", "50.00"),
                                }));
  EXPECT_EQ(file("GableAcc.SDF"),
            crlf_lines({gableacc_sdf_line("General"), gableacc_sdf_line("Building Fund"),
                        gableacc_sdf_line("Old")}));

  auto after = snapshot(tmp.path());
  for (const char* name : {"People.BAD", "Labels.SDF", "Gables.SDF", "GableAcc.SDF"})
    EXPECT_EQ(after.erase(name), 1u) << name;
  EXPECT_EQ(after, before);

  EXPECT_EQ(cap.text(),
            "\r\nWorking, Please wait....--"
            "\r\nFinding/Removing those that have not contributed."
            "\r\nCreating a temp database called People1.DBF and adding data from People.DBF"
            "\r\n>>>\r\n>>>>\r\n>>>>>"
            "\r\nCreating a file called Labels.SDF"
            "\r\nCreating a file called Gables.SDF"
            "\r\nCreating a file called GableAcc.SDF" +
                kClosing + kPrintPeopleBad);
}

// When People.BAD lists nothing under its two headings, the closing lines are the old product's
// alone: there is nothing to print.
TEST(Gablev14Folder, NothingToPrintWhenPeopleBadListsNobody) {
  TempDir tmp;
  make_table(tmp.dir(), "PEOPLE.DBF", kPeopleLayout,
             {{{"lname", "Adams"}, {"fname", "Amy"}, {"env_num", "  10"}},
              {{"lname", "Idle"}, {"fname", "Ian"}, {"env_num", "  40"}}});
  make_table(tmp.dir(), "Accounts.DBF", kAccountsLayout,
             {{{"accountnum", "01"}, {"env_num", "  10"}, {"amount", "5"}, {"date", "19930115"}}});
  make_table(tmp.dir(), "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "GENERAL"}}});
  CapturedConsole cap;
  ASSERT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kComplete)) << cap.text();
  EXPECT_EQ(read_file(tmp.path() / "People.BAD"),
            crlf_lines({"People in Gable module are listed below if there were any found:",
                        "Contributions in Gable module are listed below if applicable:"}));
  EXPECT_EQ(cap.text(),
            "\r\nWorking, Please wait...."
            "\r\nFinding/Removing those that have not contributed."
            "\r\nCreating a temp database called People1.DBF and adding data from People.DBF"
            "\r\n>>>\r\n>>>>\r\n>>>>>"
            "\r\nCreating a file called Labels.SDF"
            "\r\nCreating a file called Gables.SDF"
            "\r\nCreating a file called GableAcc.SDF" +
                kClosing);
}

// One contribution alone in People.BAD, or one giver alone, is a list to print.
TEST(Gablev14Folder, OneEntryUnderEitherHeadingIsAListToPrint) {
  for (const char* zero : {"giver", "contribution"}) {
    TempDir tmp;
    const bool giver = std::string(zero) == "giver";
    make_table(tmp.dir(), "PEOPLE.DBF", kPeopleLayout,
               {{{"lname", "Adams"}, {"env_num", "  10"}},
                {{"lname", "Zero"}, {"env_num", giver ? "   0" : "  20"}}});
    make_table(tmp.dir(), "Accounts.DBF", kAccountsLayout,
               {{{"accountnum", "01"}, {"env_num", "  10"}, {"amount", "5"}},
                {{"accountnum", "01"}, {"env_num", giver ? "  10" : "   0"}, {"amount", "25"}}});
    make_table(tmp.dir(), "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "GENERAL"}}});
    CapturedConsole cap;
    ASSERT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kComplete)) << cap.text();
    EXPECT_TRUE(cap.text().ends_with(kClosing + kPrintPeopleBad)) << zero << "\n" << cap.text();
  }
}

// With "/R" the same files and console but for the report's two lines; Report.htm is
// testdata/gable_report.htm, worked out from the folder above, with {folder} for its name.
TEST(Gablev14Folder, ReportTellsWhereEveryRecordAndEveryCentWent) {
  testing::expect_report_run({.program = run_gablev14,
                              .make_folder = make_gable_folder,
                              .plain_tail = "",
                              .report_tail = " /r",
                              .typed = "",
                              .closing = kClosing + kPrintPeopleBad,
                              .expected = "apps/gablev14/testdata/gable_report.htm"});
}

// Records the office deleted: each case's folder converts as the one without them.
const testing::DeletedCase kDeletedCases[] = {
    // Al Adams's contribution has no giver left: the run stops on it, as on any giver missing.
    testing::marked("GiverWhoseContributionsAreNotDeleted", "PEOPLE.DBF", 6, "", 2),
    testing::marked("GiverWithoutContributions", "PEOPLE.DBF", 4, "Idle"),
    testing::added("ContributionWithoutEnvelope", "Accounts.DBF",
                   {{"accountnum", "01"}, {"env_num", "0"}, {"amount", "7"}, {"date", "19930301"}},
                   "03/01/1993"),
    // Al Adams's only contribution but for this one.
    testing::added(
        "ContributionWithAGiversEnvelope", "Accounts.DBF",
        {{"accountnum", "01"}, {"env_num", "  50"}, {"amount", "8"}, {"date", "19930302"}},
        "03/02/1993"),
    testing::account_name("AccountName", "ACC_NUM.DBF", "RETIRED"),
};

class DeletedInTheOldProduct : public ::testing::TestWithParam<testing::DeletedCase> {};

TEST_P(DeletedInTheOldProduct, ConvertsAsIfTheRecordsWereNotThere) {
  testing::expect_as_if_not_there(run_gablev14, {gable_tables, write_gable}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, DeletedInTheOldProduct, ::testing::ValuesIn(kDeletedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gablev14Folder, VersionLineInLowerCaseChangesNothing) {
  TempDir tmp;
  make_gable_folder(tmp.dir());
  const auto before = snapshot(tmp.path());
  CapturedConsole cap;
  EXPECT_EQ(run(tmp, " /v ", cap), static_cast<int>(Exit::kComplete));
  EXPECT_EQ(cap.text(), "\r\nGablev14.EXE Version 1.0  2/26/94");
  EXPECT_EQ(snapshot(tmp.path()), before);
}

// The options of PRX2SDF are none of this program's: no number is asked for, no job text and no
// table is made, and the run is the one without them.
TEST(Gablev14Folder, SwitchesOfTheOtherProgramMeanNothing) {
  const std::pair<std::string_view, std::string_view> kSame[] = {{"/N /J /T", ""},
                                                                 {"/n/j/t /r", "/r"}};
  for (const auto& [tail, same] : kSame) {
    TempDir a, b;
    make_gable_folder(a.dir());
    make_gable_folder(b.dir());
    CapturedConsole x, y;
    EXPECT_EQ(run(a, tail, x), 0) << tail;
    EXPECT_EQ(run(b, same, y), 0) << same;
    EXPECT_EQ(x.text(), y.text()) << tail;
    auto files_a = snapshot(a.path()), files_b = snapshot(b.path());
    // The report names the tail as typed; the rest is the same byte for byte.
    EXPECT_EQ(files_a.erase("Report.htm"), files_b.erase("Report.htm"));
    EXPECT_EQ(files_a, files_b) << tail;
  }
}

TEST(Gablev14Folder, MissingAccountNamesStopBeforeAnythingIsCopied) {
  TempDir tmp;
  make_gable_folder(tmp.dir());
  ASSERT_TRUE(fs::remove(tmp.path() / "ACC_NUM.DBF"));
  const auto before = snapshot(tmp.path());
  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kNotStarted));
  EXPECT_EQ(cap.text(),
            "\r\nWorking, Please wait...."
            "\r\nThe ACC_NUM.DBF file was not found."
            "\r\nMake sure the above Gable ver 1.4 data files are in this directory."
            "\r\nLooked in: " +
                tmp.path().string() + "\r\n");
  EXPECT_EQ(snapshot(tmp.path()), before);
}

// A folder of PRX ver 3 holds the Gable module's tables too: gablev14 would make them into files
// for Gable ver 2 beside the member tables. It does not start there, with or without "/C", and
// says which program converts the folder; any one of the persons' or families' tables, in any
// letter case, makes a folder one of PRX ver 3.
TEST(Gablev14Folder, AFolderOfPrxVer3IsRefusedWithTheProgramThatConvertsIt) {
  const std::string refusal =
      "\r\nThis folder holds PRX ver 3 tables: convert it with PRX2SDF."
      "\r\n"
      "\r\nRun it in the folder that holds the Gable ver 1.4 tables (PEOPLE.DBF,"
      "\r\nACCOUNTS.DBF, ACC_NUM.DBF), or name that folder first:"
      "\r\n"
      "\r\n  gablev14 [FOLDER] [options]";
  for (const std::string table : {"MEMBERS.DBF", "family.dbf", "Pros_F.Dbf"})
    for (const std::string tail : {"", "/C", "/R"}) {
      TempDir tmp;
      make_gable_folder(tmp.dir());
      make_table(tmp.dir(), table, table == "MEMBERS.DBF" ? kMembersLayout : kFamilyLayout, {});
      const auto before = snapshot(tmp.path());
      CapturedConsole cap;
      EXPECT_EQ(run(tmp, tail, cap), static_cast<int>(Exit::kNotStarted)) << table << tail;
      EXPECT_EQ(cap.text(), refusal) << table << tail;
      EXPECT_EQ(snapshot(tmp.path()), before) << table << tail;
    }
  // In a window of the program's own, where the usage cannot be typed, what to do from File
  // Explorer follows.
  {
    TempDir tmp;
    make_gable_folder(tmp.dir());
    make_table(tmp.dir(), "MEMBERS.DBF", kMembersLayout, {});
    CapturedConsole cap;
    cap.console->keep_window_open();
    EXPECT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kNotStarted));
    EXPECT_EQ(cap.text(), refusal + "\r\n\r\nIn File Explorer: copy PRX2SDF.EXE into this " +
                              "folder and double-click it.");
  }
  // A table of another name is no sign of PRX ver 3: LABELS.DBF may be any program's.
  TempDir tmp;
  make_gable_folder(tmp.dir());
  make_table(tmp.dir(), "LABELS.DBF", kLabelsLayout, {});
  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "", cap), 0) << cap.text();
}

TEST(Gablev14Folder, ContributionWithoutGiverStopsAndPutsTheTablesBack) {
  TempDir tmp;
  make_gable_folder(tmp.dir());
  // A contribution of envelope 99, which no giver has, after the ones that find their giver.
  make_table(tmp.dir(), "Accounts.DBF", kAccountsLayout,
             {{{"accountnum", "01"}, {"env_num", "  10"}, {"amount", "5"}},
              {{"accountnum", "01"}, {"env_num", "  99"}, {"amount", "6"}},
              {{"accountnum", "01"}, {"env_num", "  20"}, {"amount", "7"}}});
  const auto before = snapshot(tmp.path());
  CapturedConsole cap("\n");
  EXPECT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kData));

  const std::string out = cap.text();
  const size_t envelope = out.find("\r\nEnvelope #:   99");
  const size_t problem = out.find("There is a problem. Could not find a person in PEOPLE1.DBF.");
  ASSERT_NE(envelope, std::string::npos) << out;
  ASSERT_NE(problem, std::string::npos) << out;
  EXPECT_LT(envelope, problem);
  EXPECT_EQ(out.find("Creating a file called"), std::string::npos) << "no import file after it";
  EXPECT_EQ(out.find("IMPORTANT"), std::string::npos) << "no closing lines after a stop";

  // The user's tables are back as they were; no copy, work table or index is left. The problem
  // list written before the stop may stay; no import file is made.
  auto after = snapshot(tmp.path());
  after.erase("People.BAD");
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace prx

namespace prx {
namespace {

// A giver's label name is his first name, middle initial and last name joined, of which
// Labels.SDF keeps 30 characters: a longer one is named, by the giver's record in PEOPLE.DBF as
// the old product numbers it (past a deleted giver, one without an envelope number and one
// without contributions, whom the run took out before).
TEST(Gablev14Folder, AGiversNameCutToItsColumnIsNamed) {
  auto folder = [](const Dir& d) {
    make_table(d, "PEOPLE.DBF", kPeopleLayout,
               {{{"*", ""}, {"lname", "Gone"}, {"fname", "Gary"}, {"env_num", "  10"}},
                {{"lname", "Zero"}, {"fname", "Zoe"}, {"env_num", "0000"}},
                {{"lname", "Idle"}, {"fname", "Ian"}, {"env_num", "  40"}},
                // 31 characters joined: the last letter is lost.
                {{"lname", "Vandenberghes"},
                 {"fname", "Maximilian Jose"},
                 {"mi", "X"},
                 {"env_num", "  10"}},
                // 30: kept whole.
                {{"lname", "Vandenberghe"},
                 {"fname", "Maximilian Jose"},
                 {"mi", "X"},
                 {"env_num", "  10"}},
                {{"lname", "Adams"}, {"fname", "Amy"}, {"env_num", "  20"}},
                // 15 + 3 + 15: the three blanks of no middle initial count too.
                {{"lname", "Fitzgerald-Wort"}, {"fname", "Bartholomew Jon"}, {"env_num", "  30"}},
                {{"lname", "Fitzgerald"}, {"fname", "Bartholomew Jo"}, {"env_num", "  30"}}});
    std::vector<testing::Row> gifts;
    for (const char* env : {"  10", "  20", "  30"})
      gifts.push_back(
          {{"accountnum", "01"}, {"env_num", env}, {"amount", "5"}, {"date", "19930115"}});
    make_table(d, "Accounts.DBF", kAccountsLayout, gifts);
    make_table(d, "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "GENERAL"}}});
  };
  const testing::FolderRun plain = testing::run_folder(run_gablev14, folder, "");
  ASSERT_EQ(plain.exit, 0) << plain.console;
  EXPECT_TRUE(plain.console.ends_with(
      "\r\n\r\nNot as stored: 2 values cut to their columns; GABLEV14 /R lists them."))
      << plain.console;
  const testing::FolderRun reported = testing::run_folder(run_gablev14, folder, "/R");
  ASSERT_EQ(reported.exit, 0) << reported.console;
  const std::string& report = reported.added.at("Report.htm");
  for (const char* row :
       {"<tr><td class=\"file\">PEOPLE.DBF</td><td class=\"n\">4</td><td>fname mi lname</td>"
        "<td><code>\"Maximilian Jose X Vandenberghes\"</code></td>"
        "<td><code>\"Vandenberghe, Maximilian Jose\"</code></td></tr>",
        "<tr><td class=\"file\">PEOPLE.DBF</td><td class=\"n\">7</td><td>fname mi lname</td>"
        "<td><code>\"Bartholomew Jon   Fitzgerald-Wort\"</code></td>"
        "<td><code>\"Fitzgerald-w, Bartholomew Jon\"</code></td></tr>"})
    EXPECT_NE(report.find(row), std::string::npos) << row << "\n" << report;
  EXPECT_NE(report.find("<h3>Values cut to their columns: 2</h3>"), std::string::npos);
}

}  // namespace
}  // namespace prx

namespace prx {
namespace {

// In a window of the program's own the closing's "GABLEV14 /R lists them." is a key at the
// window's wait: R converts again with the report, which lists them; the window waits again.
// Elsewhere nothing is offered.
TEST(Gablev14Window, TheClosingsAdviceToListWithRIsAKey) {
  for (bool own : {true, false}) {
    TempDir tmp;
    const Dir d = tmp.dir();
    // 31 characters joined: the last letter is lost on the label.
    make_table(d, "PEOPLE.DBF", kPeopleLayout,
               {{{"lname", "Vandenberghes"},
                 {"fname", "Maximilian Jose"},
                 {"mi", "X"},
                 {"env_num", "  10"}}});
    make_table(
        d, "Accounts.DBF", kAccountsLayout,
        {{{"accountnum", "01"}, {"env_num", "  10"}, {"amount", "5"}, {"date", "19930115"}}});
    make_table(d, "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "GENERAL"}}});
    CapturedConsole cap("r\nx\n");
    if (own) cap.console->keep_window_open();
    std::vector<std::string> tails;
    const int code = run_in_console(*cap.console, "", [&](std::string_view tail) {
      tails.emplace_back(tail);
      return run_gablev14(tail, d, *cap.console, testing::fixed_date());
    });
    EXPECT_EQ(code, 0);
    const std::string out = cap.text();
    const std::string offer =
        "\r\n\r\nPress R to run GABLEV14 /R now, any other key to close this window.";
    EXPECT_EQ(out.find(offer) != std::string::npos, own) << out;
    const std::vector<std::string> runs =
        own ? std::vector<std::string>{"", " /R"} : std::vector<std::string>{""};
    EXPECT_EQ(tails, runs);
    EXPECT_EQ(fs::exists(tmp.path() / "Report.htm"), own);
    if (own) {
      EXPECT_TRUE(out.ends_with("\r\n\r\nPress any key to close this window.\r\n")) << out;
    }
  }
}

}  // namespace
}  // namespace prx
