#include "apps/prx2sdf/prx2sdf.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "apps/prx2sdf/program.h"
#include "apps/prx2sdf/safekeeping.h"
#include "tables/error.h"
#include "tables/table.h"
#include "testing/fixture.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::snapshot;
using testing::TempDir;

// The folder without the import files and problem lists a complete run adds.
std::map<std::string, std::string> tables_of(const fs::path& dir) {
  auto files = snapshot(dir);
  std::erase_if(files, [](const auto& f) {
    std::string ext = fs::path(f.first).extension().string();
    return ext == ".SDF" || ext == ".BAD";
  });
  return files;
}

// The ten input tables, spelled the way DOS users' folders hold them, all empty but a table of
// the user's own beside them.
void make_prx_folder(const Dir& d) {
  Table::create(d, "MEMBERS.DBF", kMembersLayout);
  Table::create(d, "p_mem.dbf", kMembersLayout);
  Table::create(d, "Pros_M.dbf", kMembersLayout);
  Table::create(d, "FAMILY.DBF", kFamilyLayout);
  Table::create(d, "p_fam.DBF", kFamilyLayout);
  Table::create(d, "PROS_F.dbf", kFamilyLayout);
  Table::create(d, "LABELS.DBF", kLabelsLayout);
  Table::create(d, "People.dbf", kPeopleLayout);
  Table::create(d, "ACCOUNTS.DBF", kAccountsLayout);
  Table::create(d, "acc_num.dbf", kAccNumLayout);
  testing::make_table(d, "OTHER.DBF", kAccNumLayout, {{{"acc_num", "Kept as it is"}}});
}

int run(const TempDir& tmp, std::string_view tail, CapturedConsole& cap) {
  return run_prx2sdf(tail, tmp.dir(), *cap.console, testing::fixed_date());
}

TEST(Prx2sdfStartUp, VersionLineEndsTheRunInEitherCase) {
  for (const char* tail : {"/V", "/v", "  /x/v  "}) {
    TempDir tmp;
    CapturedConsole cap;
    EXPECT_EQ(run(tmp, tail, cap), 0) << tail;
    EXPECT_EQ(cap.text(), "\r\nPRX2SDF.EXE Version 1.2 Jul 7th 1993") << tail;
    EXPECT_TRUE(testing::list_dir(tmp.path()).empty());
  }
}

TEST(Prx2sdfStartUp, NumberPromptComesBeforeTheVersionLine) {
  TempDir tmp;
  CapturedConsole cap("42\n");
  EXPECT_EQ(run(tmp, "/n/v", cap), 0);
  std::string out = cap.text();
  size_t prompt = out.find("Enter number of the last envelope # used in VNT: ");
  size_t version = out.find("PRX2SDF.EXE Version 1.2 Jul 7th 1993");
  ASSERT_NE(prompt, std::string::npos);
  ASSERT_NE(version, std::string::npos);
  EXPECT_LT(prompt, version);
}

TEST(Prx2sdfStartUp, NvAsksForTheNumberButIsNoVersionOption) {
  TempDir tmp;
  CapturedConsole cap("7\n");
  EXPECT_EQ(run(tmp, "/NV", cap), static_cast<int>(Exit::kMissing));
  std::string out = cap.text();
  EXPECT_NE(out.find("Enter number of the last envelope # used in VNT:"), std::string::npos);
  EXPECT_EQ(out.find("Version"), std::string::npos);
}

TEST(Prx2sdfStartUp, MissingTablesAreAllNamedAndNothingIsChanged) {
  TempDir tmp;
  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kMissing));
  EXPECT_EQ(cap.text(),
            "\r\nWorking, Please wait...."
            "\r\nThe Members.DBF  file was not found. "
            "\r\nThe P_Mem.DBF  file was not found."
            "\r\nThe Pros_M.DBF  file was not found."
            "\r\nThe FAMILY.DBF file was not found."
            "\r\nThe P_FAM.DBF file was not found."
            "\r\nThe Pros_F.DBF file was not found."
            "\r\nThe PEOPLE.DBF file was not found."
            "\r\nThe ACCOUNTS.DBF file was not found."
            "\r\nThe ACC_NUM.DBF file was not found."
            "\r\nThe Labels.DBF file was not found."
            "\r\nMake sure the above PRX ver 3 data files are in this directory."
            "\r\n"
            "\r\nIf you are converting ONLY Gable files ENTER: PRX2SDF /T");
  EXPECT_TRUE(testing::list_dir(tmp.path()).empty());
}

TEST(Prx2sdfStartUp, OnlyGableTablesWithoutTNamesTheSevenAndTheHint) {
  TempDir tmp;
  Dir d = tmp.dir();
  Table::create(d, "PEOPLE.DBF", kPeopleLayout);
  Table::create(d, "ACCOUNTS.DBF", kAccountsLayout);
  Table::create(d, "ACC_NUM.DBF", kAccNumLayout);
  auto before = snapshot(tmp.path());
  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kMissing));
  std::string out = cap.text();
  EXPECT_EQ(out.find("PEOPLE.DBF file was not found"), std::string::npos);
  EXPECT_NE(out.find("The Labels.DBF file was not found."), std::string::npos);
  EXPECT_NE(out.find("ENTER: PRX2SDF /T"), std::string::npos);
  EXPECT_EQ(snapshot(tmp.path()), before);
}

TEST(Prx2sdfStartUp, TCreatesTheMemberSideTablesButNeverTheGableOnes) {
  TempDir tmp;
  Dir d = tmp.dir();
  Table::create(d, "ACCOUNTS.DBF", kAccountsLayout);
  Table::create(d, "ACC_NUM.DBF", kAccNumLayout);
  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "/t", cap), static_cast<int>(Exit::kMissing));
  std::string out = cap.text();
  EXPECT_NE(out.find("The PEOPLE.DBF file was not found."), std::string::npos);
  EXPECT_EQ(out.find("Members.DBF  file was not found"), std::string::npos);
  for (const char* f : {"Members.DBF", "Family.DBF", "Family.DBT", "P_Mem.DBF", "P_Fam.DBF",
                        "P_Fam.DBT", "Pros_M.DBF", "Pros_F.DBF", "Pros_F.DBT", "Labels.DBF"})
    EXPECT_TRUE(fs::exists(tmp.path() / f)) << f;
}

TEST(Prx2sdfRun, CompleteRunLeavesEveryTableByteIdenticalUnderItsOwnName) {
  TempDir tmp;
  make_prx_folder(tmp.dir());
  testing::write_file(tmp.path() / "OLD.FDX", "an index of another program");
  testing::write_file(tmp.path() / "my.data.dbf", testing::read_file(tmp.path() / "OTHER.DBF"));
  testing::write_file(tmp.path() / "my.other.dbf", testing::read_file(tmp.path() / "acc_num.dbf"));
  auto before = snapshot(tmp.path());
  before.erase("OLD.FDX");

  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "", cap), 0) << cap.text();
  EXPECT_EQ(tables_of(tmp.path()), before);
  std::string out = cap.text();
  EXPECT_NE(
      out.find("\r\n************************ IMPORTANT, PLEASE READ ALL **********************"
               "\r\n\r\nPlease enter the following commands to print data that would not "
               "convert:"
               "\r\n\r\n                TYPE EnvZero.BAD > PRN"
               "\r\n                TYPE Labels.BAD > PRN"
               "\r\n\r\nLater, manually enter this data into VNT."
               "\r\n\r\n\r\nNow copy all files that end with SDF to the directory where VNT "
               "has been"
               "\r\ninstalled.  If one or more of the SDF files were created with 0 bytes"
               "\r\nyou must use the /A option or it will not copy.  For example, enter:"
               "\r\n\r\n                COPY *.SDF C:\\VNT /A"
               "\r\n\r\nAfter starting up VNT, Import these SDF files from the TOOLS menu."),
      std::string::npos);
  EXPECT_TRUE(out.ends_with("from the TOOLS menu."));
}

TEST(Prx2sdfRun, ARunAfterAKilledRunPutsTheEarlierCopiesBackFirst) {
  TempDir tmp;
  make_prx_folder(tmp.dir());
  auto original = snapshot(tmp.path());
  // What a run killed half-way leaves: copies beside changed tables, a work table, an index and a
  // copy that was still being written.
  for (const auto& [name, bytes] : original)
    testing::write_file(tmp.path() / copy_name(name), bytes);
  testing::write_file(tmp.path() / "MEMBERS.DBF", "changed by the killed run");
  fs::remove(tmp.path() / "OTHER.DBF");  // its copy is all that is left
  Table::create(tmp.dir(), "Comb_M.DBF", kMembersLayout);
  testing::write_file(tmp.path() / "temp5.fdx", "index");
  testing::write_file(tmp.path() / "FAMILY.XXT.part", "half a copy");

  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "", cap), 0) << cap.text();
  EXPECT_EQ(tables_of(tmp.path()), original);
  EXPECT_NE(cap.text().find("An earlier run did not finish"), std::string::npos);
}

TEST(Prx2sdfRun, AStopAfterSafekeepingPutsTheTablesBack) {
  TempDir tmp;
  make_prx_folder(tmp.dir());
  auto original = snapshot(tmp.path());
  CapturedConsole cap;
  prx::Run r(tmp.dir(), *cap.console, testing::fixed_date());
  int code = guarded(r, [&]() -> Exit {
    keep_copies(r);
    tmp.dir().write("MEMBERS.DBF", "changed");
    r.create(kCombF);
    Table& members = r.open(kAccNum);
    members.append_blank();
    throw Error::data_stop("Too Many Records to convert using this method", true);
  });
  EXPECT_EQ(code, static_cast<int>(Exit::kData));
  EXPECT_EQ(snapshot(tmp.path()), original);
  EXPECT_EQ(cap.text(),
            "\r\nToo Many Records to convert using this method"
            "\r\nYour data files have been put back as they were before this run.");
}

TEST(Prx2sdfRun, ACopyThatCannotBeMadeStopsBeforeAnythingChanges) {
  TempDir tmp;
  make_prx_folder(tmp.dir());
  auto original = snapshot(tmp.path());
  // A folder standing where the copy of one table must go.
  fs::create_directory(tmp.path() / "People.xxf");
  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kFatal));
  fs::remove(tmp.path() / "People.xxf");
  EXPECT_EQ(snapshot(tmp.path()), original);
  EXPECT_NE(cap.text().find("People.dbf: cannot be copied aside"), std::string::npos) << cap.text();
}

TEST(Safekeeping, CopyNamesReplaceTheLastExtensionInItsOwnCase) {
  struct Case {
    const char* original;
    const char* copy;
  } cases[] = {
      {"MEMBERS.DBF", "MEMBERS.XXF"}, {"members.dbf", "members.xxf"},
      {"FAMILY.DBT", "FAMILY.XXT"},   {"Family.Dbt", "Family.Xxt"},
      {"my.data.dbf", "my.data.xxf"}, {"my.other.dbf", "my.other.xxf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(copy_name(c.original), c.copy);
    EXPECT_EQ(original_name(c.copy), c.original);
  }
}

TEST(Prx2sdfProgram, ExitCodesOfTheProgramItself) {
  const char* bin = std::getenv("PRX_BIN_DIR");
  if (!bin) GTEST_SKIP() << "PRX_BIN_DIR not set";
  TempDir tmp;
  std::string cd = "cd '" + tmp.path().string() + "' && '" + std::string(bin) + "/prx2sdf'";
  EXPECT_EQ(WEXITSTATUS(std::system((cd + " /V </dev/null >/dev/null").c_str())), 0);
  EXPECT_EQ(WEXITSTATUS(std::system((cd + " </dev/null >/dev/null").c_str())), 1);
}

}  // namespace
}  // namespace prx
