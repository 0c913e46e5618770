// Help and version requests of both programs: the usage text (testdata/*_help.txt) or the version
// line, exit code 0, and nothing else: no screen cleared, no number asked for, no file of the
// folder looked at or made, no lock taken. Every other tail keeps the meaning it has always had.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/gablev14/gablev14.h"
#include "apps/prx2sdf/prx2sdf.h"
#include "console/folder_lock.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/fixture.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::snapshot;
using testing::TempDir;

void prx_folder(const Dir& d) {
  for (const TableDef* t : {&kMembers, &kPMem, &kProsM, &kFamily, &kPFam, &kProsF, &kLabels,
                            &kPeople, &kAccounts, &kAccNum})
    Table::create(d, t->file, *t->layout);
}

void gable_folder(const Dir& d) {
  for (const TableDef* t : {&kPeople, &kAccounts, &kAccNum}) Table::create(d, t->file, *t->layout);
}

struct Program {
  const char* name;
  std::function<int(std::string_view, const Dir&, Console&, DateSource, Clock)> run;
  void (*make_folder)(const Dir&);
  const char* usage;  // the expected usage text, in the source tree
  std::string version;
};

const Program kPrograms[] = {
    {"prx2sdf", run_prx2sdf, prx_folder, "apps/prx2sdf/testdata/prx2sdf_help.txt",
     "PRX2SDF.EXE Version 1.2 Jul 7th 1993\r\n"},
    {"gablev14", run_gablev14, gable_folder, "apps/gablev14/testdata/gablev14_help.txt",
     "Gablev14.EXE Version 1.0  2/26/94\r\n"},
};

// Every spelling, alone and among other words and options, glued DOS switches included.
const char* const kHelpTails[] = {
    "/?",
    "/h",
    "/H",
    "-h",
    "-H",
    "--help",
    "--HELP",
    "--Help",
    "help",
    "HELP",
    "  /n /?  ",
    "/N/?",
    "/j/t --help",
    "/v -h",
    "xyz /H",
    "/?/v",
    "/x/h/y",
    "\t/r\thelp",
    "--version --help",
    "--help --version",
};
const char* const kVersionTails[] = {"--version", "--VERSION", "/n --version", "/t /r --version",
                                     "  --version\t"};

struct Answer {
  int exit;
  std::string console;
  bool input_untouched;
};

Answer ask(const Program& p, std::string_view tail, const Dir& dir, bool terminal) {
  CapturedConsole cap("42\n", terminal);
  const int exit = p.run(tail, dir, *cap.console, testing::fixed_date(), testing::fixed_clock());
  return {exit, cap.text(), cap.in.peek() == '4'};
}

TEST(HelpRequests, UsageTextOrVersionLineAndNothingElse) {
  for (const Program& p : kPrograms) {
    TempDir tmp;
    const std::string usage = ask(p, "--help", tmp.dir(), false).console;
    testing::expect_file(p.usage, usage);
    ASSERT_TRUE(usage.starts_with(p.version)) << p.name;

    p.make_folder(tmp.dir());
    const auto before = snapshot(tmp.path());
    // A run that looked for the folder's lock would be refused while the test holds it.
    const auto held = FolderLock::take(tmp.dir());
    ASSERT_TRUE(held);
    const TempDir gone;
    const fs::path missing = gone.path() / "no such folder";
    const Dir nowhere(missing);
    auto check = [&](std::string_view tail, const std::string& expected) {
      for (bool terminal : {false, true}) {
        for (const Dir& dir : {tmp.dir(), nowhere}) {
          const Answer a = ask(p, tail, dir, terminal);
          EXPECT_EQ(a.exit, 0) << p.name << " '" << tail << "'";
          // Byte for byte: no control sequence on a terminal either, no line before the text.
          EXPECT_EQ(a.console, expected) << p.name << " '" << tail << "' terminal " << terminal;
          EXPECT_TRUE(a.input_untouched) << p.name << " '" << tail << "': a number was asked for";
        }
      }
      EXPECT_FALSE(fs::exists(missing)) << p.name << " '" << tail << "'";
    };
    for (const char* tail : kHelpTails) check(tail, usage);
    for (const char* tail : kVersionTails) check(tail, p.version);
    auto after = snapshot(tmp.path());
    after.erase(std::string(FolderLock::kFile));
    EXPECT_EQ(after, before) << p.name;
  }
}

// Words that only look like a help request are no help request: each tail runs exactly as the
// tail beside it, which the options' substring rule gives it.
TEST(HelpRequests, OtherTailsKeepTheirMeaning) {
  const std::pair<const char*, const char*> kSame[] = {
      {"/HJ", ""},     {"-help", ""},    {"/help", ""},     {"helpme", ""},     {"--helpme", ""},
      {"x/h.txt", ""}, {"h", ""},        {"/-h", ""},       {"--version2", ""}, {"version", ""},
      {"-hv", ""},     {"/hj /j", "/J"}, {"xyz/r-h", "/R"},
  };
  for (const Program& p : kPrograms) {
    for (const auto& [tail, same] : kSame) {
      TempDir a, b;
      p.make_folder(a.dir());
      p.make_folder(b.dir());
      const Answer x = ask(p, tail, a.dir(), false), y = ask(p, same, b.dir(), false);
      EXPECT_EQ(x.exit, y.exit) << p.name << " '" << tail << "'";
      EXPECT_EQ(x.console, y.console) << p.name << " '" << tail << "'";
      auto files_a = snapshot(a.path()), files_b = snapshot(b.path());
      // The report names its folder; the rest is the same byte for byte.
      EXPECT_EQ(files_a.erase("Report.htm"), files_b.erase("Report.htm"));
      EXPECT_EQ(files_a, files_b) << p.name << " '" << tail << "'";
    }
  }
}

// The programs themselves, as a shell runs them: the text on standard output, exit code 0, the
// folder as it was.
TEST(HelpRequests, TheProgramsAnswerOnTheirStandardOutput) {
  const char* bin = std::getenv("PRX_BIN_DIR");
  if (!bin) GTEST_SKIP() << "PRX_BIN_DIR not set";
  for (const Program& p : kPrograms) {
    TempDir tmp, out;
    p.make_folder(tmp.dir());
    const auto before = snapshot(tmp.path());
    for (const auto& [args, expected] :
         {std::pair<std::string, std::string>{"--help",
                                              testing::read_file(testing::source_file(p.usage))},
          {"/?", testing::read_file(testing::source_file(p.usage))},
          {"--version", p.version}}) {
      const std::string cmd = "cd '" + tmp.path().string() + "' && '" + bin + "/" + p.name + "' " +
                              args + " </dev/null >'" + (out.path() / "out").string() + "'";
      EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << cmd;
      EXPECT_EQ(testing::read_file(out.path() / "out"), expected) << cmd;
      EXPECT_EQ(snapshot(tmp.path()), before) << cmd;
    }
  }
}

}  // namespace
}  // namespace prx
