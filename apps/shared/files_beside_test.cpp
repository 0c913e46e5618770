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
      {true, "", {}, {"LABELS.SDF", "Gables.SDF"}, "\r\n"},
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
       "\r\nPERSON.SDF, labels.bad are PRX2SDF's, from an earlier run, not from this one."
       "\r\nMove them to another folder before you print or copy the files of this run.\r\n\r\n"},
      {false,
       "",
       kGable,
       {"EnvZero.BAD"},
       "\r\nEnvZero.BAD is PRX2SDF's, from an earlier run, not from this one. Move it to"
       "\r\nanother folder before you print or copy the files of this run.\r\n\r\n"},
      {false, "", kGable, {"People.BAD", "Gables.SDF"}, "\r\n"},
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
    // What it names stays as it was.
    for (const std::string& f : k.others) {
      if (k.shown.find(f) != std::string::npos) {
        EXPECT_EQ(testing::read_file(tmp.path() / f), "earlier\r\n") << f;
      }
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
