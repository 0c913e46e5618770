// What a complete run leaves beside its own files is named above the closing lines, as spelt on
// the disk: the tables "/T" made, which stay, and the files of the other program from an earlier
// run of it, which "COPY *.SDF" and the office's printing would take for this run's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/gablev14/gablev14.h"
#include "apps/prx2sdf/prx2sdf.h"
#include "run/inputs.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/fixture.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::TempDir;

constexpr std::string_view kClosingStart =
    "************************ IMPORTANT, PLEASE READ ALL **********************";

// The lines a complete run shows before its closing lines, after the screen is cleared.
std::string before_closing(const std::string& text) {
  const size_t end = text.find(kClosingStart);
  const size_t start = text.rfind("Creating a file called GableAcc.SDF", end);
  if (end == std::string::npos || start == std::string::npos) return "(no closing) " + text;
  const size_t line = text.find("\r\n", start);
  return text.substr(line, end - line);
}

TEST(FilesBeside, TheTablesTMadeAndTheOtherProgramsFilesAreNamed) {
  struct Case {
    bool prx;                          // prx2sdf, else gablev14
    std::string_view tail;             // the command tail
    std::vector<std::string> present;  // inputs already there (all others but the Gable ones made)
    std::vector<std::string> others;   // files of an earlier run beside the tables
    std::string shown;                 // what comes between the progress and the closing lines
  };
  const std::vector<std::string> kGable = {"PEOPLE.DBF", "Accounts.DBF", "ACC_NUM.DBF"};
  const Case kCases[] = {
      // Every member-side table made, each memo file after its table.
      {true,
       "/T",
       kGable,
       {},
       "\r\nThese tables were made empty by /T and stay in this folder: Members.DBF,"
       "\r\nFamily.DBF, Family.DBT, P_Mem.DBF, P_Fam.DBF, P_Fam.DBT, Pros_M.DBF,"
       "\r\nPros_F.DBF, Pros_F.DBT, Labels.DBF.\r\n\r\n"},
      // Only the one missing, in the spelling it was made in.
      {true,
       "/t",
       {"PEOPLE.DBF", "Accounts.DBF", "ACC_NUM.DBF", "MEMBERS.DBF", "FAMILY.DBF", "P_MEM.DBF",
        "P_FAM.DBF", "Pros_M.dbf", "Pros_F.dbf"},
       {},
       "\r\nThis table was made empty by /T and stays in this folder: Labels.DBF.\r\n\r\n"},
      // Nothing made, nothing left: nothing between.
      {true, "/T", {}, {}, "\r\n"},
      // Its own files of an earlier run, replaced, as the disk spelt them.
      {true,
       "",
       {},
       {"LABELS.SDF", "Gables.SDF"},
       "\r\nLABELS.SDF, Gables.SDF of an earlier run were replaced by this run's.\r\n\r\n"},
      // A gablev14 problem list beside the files of prx2sdf.
      {true,
       "/T",
       kGable,
       {"People.BAD"},
       "\r\nThese tables were made empty by /T and stay in this folder: Members.DBF,"
       "\r\nFamily.DBF, Family.DBT, P_Mem.DBF, P_Fam.DBF, P_Fam.DBT, Pros_M.DBF,"
       "\r\nPros_F.DBF, Pros_F.DBT, Labels.DBF."
       "\r\nPeople.BAD is GABLEV14's, from an earlier run, not from this one. Move it to"
       "\r\nanother folder before you print or copy the files of this run.\r\n\r\n"},
      // The files of prx2sdf beside those of gablev14, as spelt on the disk.
      {false,
       "",
       kGable,
       {"PERSON.SDF", "labels.bad", "Labels.SDF"},
       "\r\nLabels.SDF of an earlier run was replaced by this run's."
       "\r\nPERSON.SDF, labels.bad are PRX2SDF's, from an earlier run, not from this one."
       "\r\nMove them to another folder before you print or copy the files of this run.\r\n\r\n"},
      {false,
       "",
       kGable,
       {"EnvZero.BAD"},
       "\r\nEnvZero.BAD is PRX2SDF's, from an earlier run, not from this one. Move it to"
       "\r\nanother folder before you print or copy the files of this run.\r\n\r\n"},
      {false,
       "",
       kGable,
       {"People.BAD", "Gables.SDF"},
       "\r\nPeople.BAD, Gables.SDF of an earlier run were replaced by this run's.\r\n\r\n"},
  };
  for (const Case& k : kCases) {
    TempDir tmp;
    const Program p = k.prx ? Program::kPrx2sdf : Program::kGablev14;
    for (const InputTable* t : tables_read_by(p)) {
      if (k.present.empty())
        Table::create(tmp.dir(), t->def->file, *t->def->layout, testing::kTestDay);
      for (const std::string& name : k.present)
        if (same_dos_name(name, t->def->file))
          Table::create(tmp.dir(), name, *t->def->layout, testing::kTestDay);
    }
    for (const std::string& f : k.others) testing::write_file(tmp.path() / f, "earlier\r\n");
    CapturedConsole cap;
    const int exit = k.prx ? run_prx2sdf(k.tail, tmp.dir(), *cap.console, testing::fixed_date())
                           : run_gablev14(k.tail, tmp.dir(), *cap.console, testing::fixed_date());
    EXPECT_EQ(exit, 0) << k.tail << cap.text();
    EXPECT_EQ(before_closing(cap.text()), k.shown) << k.tail;
    // What it names as the other program's stays as it was; what it replaced is its own.
    const size_t by = k.shown.find(" replaced by this run's");
    const std::string replaced = by == std::string::npos ? "" : k.shown.substr(0, by);
    for (const std::string& f : k.others) {
      if (k.shown.find(f) == std::string::npos) continue;
      EXPECT_EQ(testing::read_file(tmp.path() / f) == "earlier\r\n",
                replaced.find(f) == std::string::npos)
          << f;
    }
  }
}

// The report of an earlier run that a run or check replaces, or that a run without "/R" removes,
// is named by the run or check it reported and its date and time, at a complete run's closing, at
// a stop and in a check's summary; a report of the user's is never one of them.
TEST(FilesBeside, TheReportOfAnEarlierRunReplacedOrRemovedIsNamed) {
  struct Case {
    const char* what;
    std::vector<std::string> tails;  // the runs, one after the other; the last one's console
    bool users_report;               // a Report.htm of the user's is in the folder
    bool stop;                       // the folder holds a contribution without a giver
    std::string line;                // the last run names the earlier report so
  };
  const Case kCases[] = {
      {"removed by a plain run",
       {"/R", ""},
       false,
       false,
       "Report.htm of the run of 03/02/1993 10:00 was removed: it is not about this run."},
      {"replaced by a run",
       {"/R", "/R"},
       false,
       false,
       "Report.htm of the run of 03/02/1993 10:00 was replaced by this run's."},
      {"a run's replaced by a check",
       {"/R", "/C"},
       false,
       false,
       "Report.htm of the run of 03/02/1993 10:00 was replaced by this check's."},
      {"a check's replaced by a run",
       {"/C", "/R"},
       false,
       false,
       "Report.htm of the check of 03/02/1993 10:00 was replaced by this run's."},
      {"a check's beside the user's",
       {"/C", "/C"},
       true,
       false,
       "Report-check.htm of the check of 03/02/1993 10:00 was replaced by this check's."},
      {"removed by a run that stops",
       {"/R", ""},
       false,
       true,
       "Report.htm of the run of 03/02/1993 10:00 was removed: it is not about this run."},
      {"replaced by the report of a stop",
       {"/R", "/R"},
       false,
       true,
       "Report.htm of the run of 03/02/1993 10:00 was replaced by this run's."},
      {"none before", {"/R"}, false, false, ""},
      {"the user's is never named so", {"/C"}, true, false, ""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    TempDir tmp;
    testing::make_table(tmp.dir(), "PEOPLE.DBF", kPeopleLayout,
                        {{{"lname", "Hall"}, {"fname", "Ann"}, {"env_num", "  10"}}});
    testing::make_table(tmp.dir(), "Accounts.DBF", kAccountsLayout,
                        {{{"accountnum", "01"},
                          {"env_num", k.stop ? "  99" : "  10"},
                          {"amount", "6"},
                          {"date", "19930301"}}});
    testing::make_table(tmp.dir(), "ACC_NUM.DBF", kAccNumLayout, {});
    if (k.users_report) testing::write_file(tmp.path() / "Report.htm", "<p>Minutes</p>\r\n");
    std::string out;
    int exit = -1;
    for (const std::string& tail : k.tails) {
      CapturedConsole cap("\n");
      exit = run_gablev14(tail, tmp.dir(), *cap.console, testing::fixed_date(),
                          testing::fixed_clock());
      out = cap.text();
    }
    EXPECT_EQ(exit, static_cast<int>(k.stop ? Exit::kData : Exit::kComplete)) << out;
    if (k.line.empty()) {
      EXPECT_EQ(out.find(" of an earlier run"), std::string::npos) << out;
      EXPECT_EQ(out.find(" was re"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find("\r\n" + k.line), std::string::npos) << out;
    }
    if (k.users_report) {
      EXPECT_EQ(testing::read_file(tmp.path() / "Report.htm"), "<p>Minutes</p>\r\n");
    }
  }
}

// A run that stops once it has started names them too, after the stop's lines: the tables "/T"
// made stay all the same.
TEST(FilesBeside, AStopNamesThemAfterItsLines) {
  TempDir tmp;
  testing::make_table(tmp.dir(), "PEOPLE.DBF", kPeopleLayout,
                      {{{"lname", "Hall"}, {"fname", "Ann"}, {"env_num", "  10"}}});
  // A contribution of envelope 99, which no giver has.
  testing::make_table(tmp.dir(), "Accounts.DBF", kAccountsLayout,
                      {{{"accountnum", "01"}, {"env_num", "  99"}, {"amount", "6"}}});
  testing::make_table(tmp.dir(), "ACC_NUM.DBF", kAccNumLayout, {});
  testing::write_file(tmp.path() / "People.BAD", "earlier\r\n");
  CapturedConsole cap("\n");
  EXPECT_EQ(run_prx2sdf("/T", tmp.dir(), *cap.console, testing::fixed_date()),
            static_cast<int>(Exit::kData));
  const std::string out = cap.text();
  const size_t back =
      out.find("Your tables were only read: they are as they were before this run.");
  const size_t named = out.find(
      "\r\nThese tables were made empty by /T and stay in this folder: Members.DBF,"
      "\r\nFamily.DBF, Family.DBT, P_Mem.DBF, P_Fam.DBF, P_Fam.DBT, Pros_M.DBF,"
      "\r\nPros_F.DBF, Pros_F.DBT, Labels.DBF."
      "\r\nPeople.BAD is GABLEV14's, from an earlier run, not from this one. Move it to"
      "\r\nanother folder before you print or copy the files of this run.");
  ASSERT_NE(back, std::string::npos) << out;
  ASSERT_NE(named, std::string::npos) << out;
  EXPECT_LT(back, named);
  EXPECT_TRUE(fs::exists(tmp.path() / "Pros_F.DBT"));
  EXPECT_EQ(testing::read_file(tmp.path() / "People.BAD"), "earlier\r\n");
}

}  // namespace
}  // namespace prx
