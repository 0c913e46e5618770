#include "apps/prx2sdf/prx2sdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/shared/leftovers.h"
#include "apps/shared/program.h"
#include "base/error.h"
#include "platform/folder_lock.h"
#include "tables/table.h"
#include "testing/fixture.h"
#include "testing/phase_testing.h"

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
  Table::create(d, "MEMBERS.DBF", kMembersLayout, testing::kTestDay);
  Table::create(d, "p_mem.dbf", kMembersLayout, testing::kTestDay);
  Table::create(d, "Pros_M.dbf", kMembersLayout, testing::kTestDay);
  Table::create(d, "FAMILY.DBF", kFamilyLayout, testing::kTestDay);
  Table::create(d, "p_fam.DBF", kFamilyLayout, testing::kTestDay);
  Table::create(d, "PROS_F.dbf", kFamilyLayout, testing::kTestDay);
  Table::create(d, "LABELS.DBF", kLabelsLayout, testing::kTestDay);
  Table::create(d, "People.dbf", kPeopleLayout, testing::kTestDay);
  Table::create(d, "ACCOUNTS.DBF", kAccountsLayout, testing::kTestDay);
  Table::create(d, "acc_num.dbf", kAccNumLayout, testing::kTestDay);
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
  EXPECT_EQ(run(tmp, "/NV", cap), static_cast<int>(Exit::kNotStarted));
  std::string out = cap.text();
  EXPECT_NE(out.find("Enter number of the last envelope # used in VNT:"), std::string::npos);
  EXPECT_EQ(out.find("Version"), std::string::npos);
}

// The input ends at the "/N" question, without a line: no number was given, and the run ends
// there with exit code 1 before it looks at the folder (the lock, held here, is not asked for;
// "/T" makes no table, "/R" no report, "/V" shows no version line). An empty line is the number
// shown, 0, and a number without a line end is a number: both convert.
TEST(Prx2sdfStartUp, EndOfInputAtTheNumberIsNoNumberButAnEmptyLineIsZero) {
  const std::string prompt = "Enter number of the last envelope # used in VNT: ";
  const std::string refusal = "\r\nPlease enter a number from 0 to 9999.\r\n";
  const std::string none =
      "\r\nNo number was given, so nothing was done: run again and type the number.";
  struct Case {
    const char* tail;
    const char* typed;
    bool terminal;
    std::string console;
  };
  const Case cases[] = {
      {"/N", "", false, prompt + none},
      {"/n /t /r /j", "", false, prompt + none},
      {"/N/V", "", false, prompt + none},
      {"/N", "abc\n", false, prompt + refusal + prompt + none},
      {"/N", "", true, "\x1b[2J\x1b[H" + prompt + "0\x1b[1D" + none},
  };
  for (const Case& k : cases) {
    TempDir tmp;
    Dir d = tmp.dir();
    Table::create(d, "PEOPLE.DBF", kPeopleLayout,
                  testing::kTestDay);  // the tables "/T" converts with
    Table::create(d, "ACCOUNTS.DBF", kAccountsLayout, testing::kTestDay);
    Table::create(d, "ACC_NUM.DBF", kAccNumLayout, testing::kTestDay);
    auto before = snapshot(tmp.path());
    const auto held = FolderLock::take(d);
    ASSERT_TRUE(held);
    CapturedConsole cap(k.typed, k.terminal);
    EXPECT_EQ(run(tmp, k.tail, cap), static_cast<int>(Exit::kNotStarted)) << k.tail;
    EXPECT_EQ(cap.text(), k.console) << k.tail << ", typed '" << k.typed << "'";
    auto after = snapshot(tmp.path());
    after.erase(std::string(FolderLock::kFile));
    EXPECT_EQ(after, before) << k.tail << ", typed '" << k.typed << "'";
  }
  for (const char* typed : {"\n", "\r\n", "12"}) {
    TempDir tmp;
    make_prx_folder(tmp.dir());
    CapturedConsole cap(typed);
    EXPECT_EQ(run(tmp, "/N", cap), static_cast<int>(Exit::kComplete)) << cap.text();
    EXPECT_TRUE(cap.text().starts_with(prompt + "\r\nWorking, Please wait....")) << cap.text();
    EXPECT_TRUE(cap.text().ends_with("from the TOOLS menu.")) << cap.text();
  }
}

TEST(Prx2sdfStartUp, MissingTablesAreAllNamedAndNothingIsChanged) {
  TempDir tmp;
  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kNotStarted));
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
            "\r\nLooked in: " +
                tmp.path().string() +
                "\r\n"
                "\r\nIf you are converting ONLY Gable files ENTER: PRX2SDF /T");
  EXPECT_TRUE(testing::list_dir(tmp.path()).empty());
}

TEST(Prx2sdfStartUp, OnlyGableTablesWithoutTNamesTheSevenAndTheHint) {
  TempDir tmp;
  Dir d = tmp.dir();
  Table::create(d, "PEOPLE.DBF", kPeopleLayout, testing::kTestDay);
  Table::create(d, "ACCOUNTS.DBF", kAccountsLayout, testing::kTestDay);
  Table::create(d, "ACC_NUM.DBF", kAccNumLayout, testing::kTestDay);
  auto before = snapshot(tmp.path());
  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kNotStarted));
  std::string out = cap.text();
  EXPECT_EQ(out.find("PEOPLE.DBF file was not found"), std::string::npos);
  EXPECT_NE(out.find("The Labels.DBF file was not found."), std::string::npos);
  EXPECT_NE(out.find("ENTER: PRX2SDF /T"), std::string::npos);
  EXPECT_EQ(snapshot(tmp.path()), before);
}

TEST(Prx2sdfStartUp, TCreatesTheMemberSideTablesButNeverTheGableOnes) {
  TempDir tmp;
  Dir d = tmp.dir();
  Table::create(d, "ACCOUNTS.DBF", kAccountsLayout, testing::kTestDay);
  Table::create(d, "ACC_NUM.DBF", kAccNumLayout, testing::kTestDay);
  auto before = snapshot(tmp.path());
  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "/t", cap), static_cast<int>(Exit::kNotStarted));
  std::string out = cap.text();
  EXPECT_NE(out.find("The PEOPLE.DBF file was not found."), std::string::npos);
  EXPECT_EQ(out.find("Members.DBF  file was not found"), std::string::npos);
  // A run that cannot start changes nothing: the tables "/T" made are gone again.
  EXPECT_EQ(snapshot(tmp.path()), before);

  // Once the conversion starts they stay, like every table of the folder; the report names them
  // in the order they were made, each person table with its family table.
  Table::create(d, "PEOPLE.DBF", kPeopleLayout, testing::kTestDay);
  CapturedConsole again;
  EXPECT_EQ(run(tmp, "/t /r", again), 0) << again.text();
  for (const char* f : {"Members.DBF", "Family.DBF", "Family.DBT", "P_Mem.DBF", "P_Fam.DBF",
                        "P_Fam.DBT", "Pros_M.DBF", "Pros_F.DBF", "Pros_F.DBT", "Labels.DBF"})
    EXPECT_TRUE(fs::exists(tmp.path() / f)) << f;
  // Dated by the run's clock, as every table the run makes: 2 March 1993.
  EXPECT_EQ(testing::read_file(tmp.path() / "Members.DBF").substr(1, 3), "\x5d\x03\x02");
}

// The report names the options the run was given, each with what it did, a check's first; in a
// check "/R" adds nothing.
TEST(Prx2sdfReport, NamesTheOptionsTheRunWasGiven) {
  constexpr std::string_view kMade =
      "<b>/T</b> member-side tables created empty: Members.DBF, Family.DBF, P_Mem.DBF, "
      "P_Fam.DBF, Pros_M.DBF, Pros_F.DBF, Labels.DBF<br>\n";
  const struct Case {
    std::string_view tail, input;
    bool gable_only;  // the folder holds only the Gable module's tables
    std::string rows;
  } cases[] = {
      {"/r", "", false, "<b>/R</b> this report, Report.htm<br>\n"},
      {"/T /R /J /N", "500\n", true,
       "<b>/N</b> last envelope number used in VNT: 500<br>\n"
       "<b>/J</b> Person.SDF carries each person's job text<br>\n" +
           std::string(kMade) + "<b>/R</b> this report, Report.htm<br>\n"},
      {"/t/r", "", false,
       "<b>/T</b> no member-side table was missing<br>\n<b>/R</b> this report, Report.htm<br>\n"},
      {"/r /c /t", "", true,
       "<b>/C</b> a check: nothing is converted, only this report is written<br>\n"
       "<b>/T</b> a run would create these member-side tables empty: Members.DBF, Family.DBF, "
       "P_Mem.DBF, P_Fam.DBF, Pros_M.DBF, Pros_F.DBF, Labels.DBF<br>\n"},
      {"/n/C", "\n", false,
       "<b>/C</b> a check: nothing is converted, only this report is written<br>\n"
       "<b>/N</b> last envelope number used in VNT: 0<br>\n"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    if (c.gable_only) {
      Table::create(tmp.dir(), "PEOPLE.DBF", kPeopleLayout, testing::kTestDay);
      Table::create(tmp.dir(), "ACCOUNTS.DBF", kAccountsLayout, testing::kTestDay);
      Table::create(tmp.dir(), "ACC_NUM.DBF", kAccNumLayout, testing::kTestDay);
    } else {
      make_prx_folder(tmp.dir());
    }
    CapturedConsole cap{std::string(c.input)};
    ASSERT_EQ(run(tmp, c.tail, cap), 0) << c.tail << cap.text();
    const std::string report = testing::read_file(tmp.path() / "Report.htm");
    const std::string_view head = "<th scope=\"row\">Options</th><td>";
    const size_t from = report.find(head) + head.size();
    EXPECT_EQ(report.substr(from, report.find("as typed:", from) - from), c.rows) << c.tail;
  }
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

// What a killed run leaves (copy names of its tables, as second names or as copies of the same
// bytes, half-written files, its lock file) is removed by the next run, which then converts; a
// copy without its table becomes the table again. A ".part" of another kind is the user's.
TEST(Prx2sdfRun, ARunAfterAKilledRunRemovesWhatItLeft) {
  TempDir tmp;
  make_prx_folder(tmp.dir());
  auto original = snapshot(tmp.path());
  for (const auto& [name, bytes] : original) {
    std::error_code ec;
    fs::create_hard_link(tmp.path() / name, tmp.path() / copy_name(name), ec);
    if (ec || name == "FAMILY.DBT") testing::write_file(tmp.path() / copy_name(name), bytes);
  }
  fs::remove(tmp.path() / "OTHER.DBF");  // its copy is all that is left
  testing::write_file(tmp.path() / "FAMILY.XXT.part", "half a copy");
  testing::write_file(tmp.path() / "Labels.SDF.part", "half an import file");
  testing::write_file(tmp.path() / "Report.htm.part", "half a report");
  testing::write_file(tmp.path() / "temp5.fdx.part", "half an index of an older version");
  testing::write_file(tmp.path() / "Minutes.doc.part", "the user's");
  testing::write_file(tmp.path() / std::string(FolderLock::kFile), "");

  CapturedConsole cap;
  EXPECT_EQ(run(tmp, "", cap), 0) << cap.text();
  auto kept = original;
  kept["Minutes.doc.part"] = "the user's";
  EXPECT_EQ(tables_of(tmp.path()), kept);
  EXPECT_NE(cap.text().find("An earlier run did not finish: what it left was removed."),
            std::string::npos);
}

// A run killed while its files took their names leaves the earlier run's files set aside
// ("<name>.earlier"). When its set was not whole (a ".part" is still there, or a name set aside is
// empty) the next run's first look puts the earlier files back, over what the killed run named;
// when it was whole, the earlier files go. A check shows it, as it converts nothing.
TEST(Prx2sdfRun, TheEarlierFilesAKilledRunSetAsideComeBackUnlessItsFilesWereWhole) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> left, then;
  } cases[] = {
      {"a file still half-written",
       {{"Labels.SDF.earlier", "earlier labels"},
        {"Labels.SDF", "new labels"},
        {"Person.SDF.part", "half"},
        {"EnvZero.BAD", "new list"}},
       {{"Labels.SDF", "earlier labels"}, {"EnvZero.BAD", "new list"}}},
      {"a name set aside and not taken",
       {{"Labels.SDF.earlier", "earlier labels"},
        {"Person.SDF.earlier", "earlier persons"},
        {"Labels.SDF", "new labels"}},
       {{"Labels.SDF", "earlier labels"}, {"Person.SDF", "earlier persons"}}},
      {"every file named",
       {{"Labels.SDF.earlier", "earlier labels"},
        {"Labels.SDF", "new labels"},
        {"Person.SDF", "new persons"}},
       {{"Labels.SDF", "new labels"}, {"Person.SDF", "new persons"}}},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    make_prx_folder(tmp.dir());
    const auto tables = snapshot(tmp.path());
    for (const auto& [name, bytes] : c.left) testing::write_file(tmp.path() / name, bytes);
    CapturedConsole cap;
    EXPECT_EQ(run(tmp, "/C", cap), 0) << c.what << cap.text();
    auto expected = tables;
    expected.insert(c.then.begin(), c.then.end());
    auto after = snapshot(tmp.path());
    after.erase("Report.htm");
    EXPECT_EQ(after, expected) << c.what;
    EXPECT_NE(cap.text().find("An earlier run did not finish: what it left was removed."),
              std::string::npos)
        << c.what << cap.text();
  }
}

// Files this program would never leave: a run does not start, and the folder stays as it is.
TEST(Prx2sdfRun, CopiesItDidNotMakeAndSecondNamesStopBeforeAnything) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> setup;
    std::vector<std::string> lines;
  } cases[] = {
      {"a copy that differs from its table",
       [](const fs::path& p) { testing::write_file(p / "MEMBERS.XXF", "a table of 1995"); },
       {"These copy files differ from the tables they are named for:", "  MEMBERS.DBF",
        "  MEMBERS.XXF", "(not a copy of MEMBERS.DBF)", "rename it to the table's name"}},
      {"one table under two names",
       [](const fs::path& p) { fs::copy_file(p / "MEMBERS.DBF", p / "members.dbf"); },
       {"These files have the same name but for the letter case:", "  MEMBERS.DBF", "  members.dbf",
        "then run again. Nothing was changed."}},
      {"one copy under two names",
       [](const fs::path& p) {
         fs::copy_file(p / "OTHER.DBF", p / "OTHER.XXF");
         fs::copy_file(p / "OTHER.DBF", p / "other.xxf");
       },
       {"  OTHER.XXF", "  other.xxf"}},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    make_prx_folder(tmp.dir());
    c.setup(tmp.path());
    auto before = snapshot(tmp.path());
    CapturedConsole cap;
    EXPECT_EQ(run(tmp, "/t", cap), static_cast<int>(Exit::kNotStarted)) << c.what;
    EXPECT_EQ(snapshot(tmp.path()), before) << c.what;
    for (const auto& l : c.lines)
      EXPECT_NE(cap.text().find(l), std::string::npos) << c.what << ": " << l << "\n" << cap.text();
    EXPECT_EQ(cap.text().find("Working"), std::string::npos) << c.what;
  }
}

TEST(Prx2sdfRun, ASecondRunInTheFolderIsRefused) {
  TempDir tmp;
  make_prx_folder(tmp.dir());
  auto before = snapshot(tmp.path());
  {
    auto held = FolderLock::take(tmp.dir());
    ASSERT_TRUE(held);
    CapturedConsole cap;
    EXPECT_EQ(run(tmp, "", cap), static_cast<int>(Exit::kNotStarted));
    EXPECT_EQ(cap.text(),
              "\r\nAnother conversion is running in this folder: wait for its end, then run "
              "again.");
    before[std::string(FolderLock::kFile)] = "";
    EXPECT_EQ(snapshot(tmp.path()), before);
    before.erase(std::string(FolderLock::kFile));
  }
  EXPECT_EQ(snapshot(tmp.path()), before);
}

// The console of a stop that waits for a key, which looks at the folder when the key is asked for.
class KeyWatch final : public Console {
 public:
  explicit KeyWatch(fs::path dir) : dir_(std::move(dir)) {}
  void put(std::string_view text) override { out += text; }
  void clear() override {}
  void column(int) override {}
  std::optional<int32_t> read_number(int32_t initial) override { return initial; }
  void wait_key() override { folder_at_key = testing::list_dir(dir_); }
  void flush() override {}
  std::string out;
  std::vector<std::string> folder_at_key = {"no key asked"};

 private:
  fs::path dir_;
};

TEST(Prx2sdfRun, AStopLeavesTheFolderAsItWasBeforeItWaitsForAKey) {
  TempDir tmp;
  make_prx_folder(tmp.dir());
  auto original = snapshot(tmp.path());
  KeyWatch console(tmp.path());
  prx::Run r(tmp.dir(), console, {}, testing::fixed_run_clock());
  int code = guarded(r, [&]() -> Exit {
    open_folder(r);
    start_conversion(r);
    r.create(kCombF);
    Table& acc_num = r.open(kAccNum);
    acc_num.append_blank();
    acc_num.set_text(acc_num.field("acc_num"), "changed in the run only");
    r.open(kMembers).pack();
    throw Error::data_stop(Stop::kGiverMissing);
  });
  EXPECT_EQ(code, static_cast<int>(Exit::kData));
  EXPECT_EQ(snapshot(tmp.path()), original);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : original) names.push_back(name);
  EXPECT_EQ(console.folder_at_key, names);
  EXPECT_EQ(console.out, "\r\nYour tables were only read: they are as they were before this run.");
}

// A console that looks at the folder's tables each time the run shows something: every phase, the
// stops and the closing lines. Each table must be the one file of its name, with the inode change
// time it had before the run (a second name, a rename or a copy made over it would change either).
class TableWatch final : public Console {
 public:
  explicit TableWatch(fs::path dir) : dir_(std::move(dir)), before_(state()) {}
  void put(std::string_view text) override {
    out += text;
    ++looks;
    if (const std::string now = state(); now != before_ && changed.empty()) changed = now;
  }
  void clear() override {}
  void column(int) override {}
  std::optional<int32_t> read_number(int32_t initial) override { return initial; }
  void wait_key() override {}
  void flush() override {}
  std::string out, changed;
  int looks = 0;

 private:
  // Each table and memo file, its link count and change time; and any copy name in the folder.
  std::string state() const {
    std::string s;
    for (const auto& name : testing::list_dir(dir_)) {
      const std::string ext = fs::path(name).extension().string();
      if (dos_key(ext) == ".xxf" || dos_key(ext) == ".xxt") s += name + " is there\n";
      if (dos_key(ext) != ".dbf" && dos_key(ext) != ".dbt") continue;
      struct stat st {};
      if (::stat((dir_ / name).c_str(), &st) != 0) {
        s += name + " is gone\n";
        continue;
      }
      s += name + " links " + std::to_string(st.st_nlink) + " changed " +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + "\n";
    }
    return s;
  }
  fs::path dir_;
  std::string before_;
};

// No table or memo file is given a second name, copied over or renamed at any moment of a run:
// complete, with the report, a check, and a stop on the data.
TEST(Prx2sdfRun, NoTableIsGivenASecondNameAtAnyMomentOfARun) {
  struct Case {
    const char* tail;
    int exit;
    bool orphan;  // a contribution whose giver is missing stops the run
  } cases[] = {{"", 0, false}, {"/R /J", 0, false}, {"/C", 0, false}, {"", 2, true}};
  for (const auto& c : cases) {
    TempDir tmp;
    make_prx_folder(tmp.dir());
    if (c.orphan)
      testing::make_table(tmp.dir(), "ACCOUNTS.DBF", kAccountsLayout,
                          {{{"env_num", "  17"}, {"amount", "5.00"}}});
    std::error_code ec;
    fs::create_hard_link(tmp.path() / "OTHER.DBF", tmp.path() / "Other.sav", ec);
    ASSERT_FALSE(ec);  // a table that has two names of the user's keeps them, and no third
    const auto before = snapshot(tmp.path());
    TableWatch watch(tmp.path());
    EXPECT_EQ(run_prx2sdf(c.tail, tmp.dir(), watch, testing::fixed_date()), c.exit)
        << c.tail << watch.out;
    EXPECT_GT(watch.looks, 3) << c.tail;
    EXPECT_EQ(watch.changed, "") << c.tail;
    EXPECT_EQ(fs::hard_link_count(tmp.path() / "OTHER.DBF"), 2u);
    for (const auto& [name, bytes] : before)
      EXPECT_EQ(testing::read_file(tmp.path() / name), bytes) << c.tail << ": " << name;
  }
}

// The lines of `text` (CR LF between them) that end with "close this window.": the waits of a
// window of the program's own, in the order shown.
std::vector<std::string> window_waits(const std::string& text) {
  std::vector<std::string> waits;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(at, end - at);
    if (line.ends_with("close this window.")) waits.emplace_back(line);
    EXPECT_LE(line.size(), 80u) << line;
    at = end + 2;
  }
  return waits;
}

// Nothing can be typed into a window of the program's own (started from File Explorer): an
// ending whose advice is a command that runs the program again offers, at the window's one wait,
// the key that does it now, which runs it; any other key closes the window. The stop's own key
// wait is that wait. A console shared with a command prompt shows the advice alone and takes the
// stop's one key. Each key is a line of input here.
TEST(Prx2sdfWindow, AdviceToRunAgainIsAKeyAtTheWindowsOneWait) {
  const std::string kClose = "Press any key to close this window.";
  const std::string kOfferT = "Press T to run PRX2SDF /T now, any other key to close this window.";
  const std::string kOfferC = "Press C to run PRX2SDF /C now, any other key to close this window.";
  const std::string kPrompt =
      "in File Explorer, type cmd in the address bar of the folder and press Enter.";
  enum Folder { kGableOnly, kOrphan, kComplete };
  struct Case {
    const char* what;
    Folder folder;
    bool own;
    const char* keys;
    int exit;
    std::vector<std::string> waits;
    const char* shown;      // the last run shows it
    const char* not_shown;  // no run shows it
    const char* left;       // the input no wait took
  };
  const Case cases[] = {
      {"only Gable tables, T",
       kGableOnly,
       true,
       "t\nx\n",
       0,
       {kOfferT, kClose},
       "IMPORTANT, PLEASE READ ALL",
       "Press any key.",
       ""},
      {"only Gable tables, another key",
       kGableOnly,
       true,
       "x\nt\n",
       1,
       {kOfferT},
       "ENTER: PRX2SDF /T",
       "IMPORTANT",
       "t"},
      {"only Gable tables, end of input",
       kGableOnly,
       true,
       "",
       1,
       {kOfferT},
       "ENTER: PRX2SDF /T",
       "IMPORTANT",
       ""},
      {"only Gable tables, a prompt's console",
       kGableOnly,
       false,
       "t\n",
       1,
       {},
       "ENTER: PRX2SDF /T",
       "Press",
       "t"},
      {"a stop, C",
       kOrphan,
       true,
       "C\nx\n",
       2,
       {kOfferC, kClose},
       "CHECK OF THIS FOLDER: NOTHING WAS CONVERTED",
       "IMPORTANT",
       ""},
      {"a stop, Enter",
       kOrphan,
       true,
       "\nc\n",
       2,
       {kOfferC},
       "PRX2SDF /C lists every",
       "CHECK",
       "c"},
      {"a stop, a prompt's console",
       kOrphan,
       false,
       "c\nc\n",
       2,
       {},
       "PRX2SDF /C lists every",
       "CHECK",
       "c"},
      {"complete", kComplete, true, "c\n", 0, {kClose}, kPrompt.c_str(), "Press C", ""},
      {"complete, a prompt's console", kComplete, false, "c\n", 0, {}, "IMPORTANT", "cmd", "c"},
  };
  for (const Case& k : cases) {
    TempDir tmp;
    const Dir d = tmp.dir();
    if (k.folder == kGableOnly) {
      Table::create(d, "PEOPLE.DBF", kPeopleLayout, testing::kTestDay);
      Table::create(d, "ACCOUNTS.DBF", kAccountsLayout, testing::kTestDay);
      Table::create(d, "ACC_NUM.DBF", kAccNumLayout, testing::kTestDay);
    } else {
      make_prx_folder(d);
    }
    if (k.folder == kOrphan)
      testing::make_table(d, "ACCOUNTS.DBF", kAccountsLayout,
                          {{{"env_num", "  17"}, {"amount", "5.00"}}});
    CapturedConsole cap(k.keys);
    if (k.own) cap.console->keep_window_open();
    std::vector<std::string> tails;
    const int code = run_in_console(*cap.console, "", [&](std::string_view tail) {
      tails.emplace_back(tail);
      return run_prx2sdf(tail, d, *cap.console, testing::fixed_date());
    });
    EXPECT_EQ(code, k.exit) << k.what;
    const std::string out = cap.text();
    EXPECT_EQ(window_waits(out), k.waits) << k.what << out;
    EXPECT_EQ(tails.size(), k.waits.size() > 1 ? 2u : 1u) << k.what;
    const std::string last = out.substr(out.rfind("Working, Please wait...."));
    EXPECT_NE(last.find(k.shown), std::string::npos) << k.what << out;
    EXPECT_EQ(out.find(k.not_shown), std::string::npos) << k.what << out;
    std::string left;
    std::getline(cap.in, left);
    EXPECT_EQ(left, k.left) << k.what;
  }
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
  // No number at the end of the input: nothing is done in a folder that would convert.
  make_prx_folder(tmp.dir());
  const auto before = snapshot(tmp.path());
  EXPECT_EQ(WEXITSTATUS(std::system((cd + " /N </dev/null >/dev/null").c_str())), 1);
  EXPECT_EQ(snapshot(tmp.path()), before);
  // An empty line is 0.
  const TempDir typed;
  testing::write_file(typed.path() / "enter", "\n");
  EXPECT_EQ(WEXITSTATUS(std::system(
                (cd + " /N <'" + (typed.path() / "enter").string() + "' >/dev/null").c_str())),
            0);
}

}  // namespace
}  // namespace prx
