// Help and version requests of both programs: the usage text (testdata/*_help.txt) or the
// versions, exit code 0, and nothing else: no screen cleared, no number asked for, no file of the
// folder looked at or made, no lock taken. An option of the kind other programs take ("-x") is
// refused the same way, on the error output with exit code 1. Every other tail keeps the meaning it
// has always had.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "apps/gablev14/gablev14.h"
#include "apps/prx2sdf/prx2sdf.h"
#include "platform/folder_lock.h"
#include "run/inputs.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/fixture.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::snapshot;
using testing::TempDir;

// Every table the program reads, empty.
void make_folder(const Dir& d, prx::Program p) {
  for (const InputTable* t : tables_read_by(p))
    Table::create(d, t->def->file, *t->def->layout, testing::kTestDay);
}
void prx_folder(const Dir& d) { make_folder(d, prx::Program::kPrx2sdf); }
void gable_folder(const Dir& d) { make_folder(d, prx::Program::kGablev14); }

struct Program {
  const char* name;
  std::function<int(std::string_view, const Dir&, Console&, DateSource, Clock)> run;
  void (*make_folder)(const Dir&);
  const char* usage;  // the expected usage text, in the source tree
  std::string version_line;
};

const Program kPrograms[] = {
    {"prx2sdf", run_prx2sdf, prx_folder, "apps/prx2sdf/testdata/prx2sdf_help.txt",
     "PRX2SDF.EXE Version 1.2 Jul 7th 1993"},
    {"gablev14", run_gablev14, gable_folder, "apps/gablev14/testdata/gablev14_help.txt",
     "Gablev14.EXE Version 1.0  2/26/94"},
};

// The version of the release packages, as CMakeLists.txt gives it to project().
std::string package_version() {
  const std::string cmake = testing::read_file(testing::source_file("CMakeLists.txt"));
  std::smatch m;
  if (!std::regex_search(cmake, m, std::regex(R"(project\(prx2sdf VERSION ([0-9.]+))")))
    return "(no version in CMakeLists.txt)";
  return m[1];
}

// What "--version" shows: the program and the package's version, then the program's own line.
std::string versions(const Program& p) {
  return std::string(p.name) + " " + package_version() + "\r\n" + p.version_line + "\r\n";
}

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
  std::string console, errors;
  bool input_untouched;
};

Answer ask(const Program& p, std::string_view tail, const Dir& dir, bool terminal) {
  CapturedConsole cap("42\n", terminal);
  const int exit = p.run(tail, dir, *cap.console, testing::fixed_date(), testing::fixed_clock());
  return {exit, cap.text(), cap.err.str(), cap.in.peek() == '4'};
}

// Every tail given to `check` in a folder the program could convert, whose lock the test holds (a
// run that looked for it would be refused), and in a folder that is not there: the folder stays as
// it was, the other is never made.
void in_both_folders(
    const Program& p,
    const std::function<void(std::function<Answer(std::string_view, bool)>)>& check) {
  TempDir tmp;
  p.make_folder(tmp.dir());
  const auto before = snapshot(tmp.path());
  const auto held = FolderLock::take(tmp.dir());
  ASSERT_TRUE(held);
  const TempDir gone;
  const fs::path missing = gone.path() / "no such folder";
  const Dir nowhere(missing);
  check([&](std::string_view tail, bool terminal) {
    const Answer a = ask(p, tail, tmp.dir(), terminal), b = ask(p, tail, nowhere, terminal);
    EXPECT_EQ(a.exit, b.exit) << p.name << " '" << tail << "'";
    EXPECT_EQ(a.console, b.console) << p.name << " '" << tail << "'";
    EXPECT_EQ(a.errors, b.errors) << p.name << " '" << tail << "'";
    EXPECT_FALSE(fs::exists(missing)) << p.name << " '" << tail << "'";
    return a;
  });
  auto after = snapshot(tmp.path());
  after.erase(std::string(FolderLock::kFile));
  EXPECT_EQ(after, before) << p.name;
}

TEST(HelpRequests, UsageTextOrVersionsAndNothingElse) {
  for (const Program& p : kPrograms) {
    TempDir tmp;
    const std::string usage = ask(p, "--help", tmp.dir(), false).console;
    testing::expect_file(p.usage, usage);
    ASSERT_TRUE(usage.starts_with(p.version_line + "\r\n")) << p.name;
    in_both_folders(p, [&](auto ask_in) {
      auto check = [&](std::string_view tail, const std::string& expected) {
        for (bool terminal : {false, true}) {
          const Answer a = ask_in(tail, terminal);
          EXPECT_EQ(a.exit, 0) << p.name << " '" << tail << "'";
          // Byte for byte: no control sequence on a terminal either, no line before the text.
          EXPECT_EQ(a.console, expected) << p.name << " '" << tail << "' terminal " << terminal;
          EXPECT_EQ(a.errors, "") << p.name << " '" << tail << "'";
          EXPECT_TRUE(a.input_untouched) << p.name << " '" << tail << "': a number was asked for";
        }
      };
      for (const char* tail : kHelpTails) check(tail, usage);
      for (const char* tail : kVersionTails) check(tail, versions(p));
    });
  }
}

// A word that starts with "-" and is no request: one line naming it as typed, then the usage text,
// all on the error output, exit code 1, before anything else (no number asked for, no version line
// of "/V", no help of "--help" beside it).
TEST(HelpRequests, UnknownOptionsAreRefusedBeforeAnythingElse) {
  const std::pair<const char*, const char*> kRefused[] = {
      // tail                  the word named
      {"-v", "-v"},
      {"-V", "-V"},
      {"--foo", "--foo"},
      {"-x", "-x"},
      {"-", "-"},
      {"--", "--"},
      {"-help", "-help"},
      {"--helpme", "--helpme"},
      {"--version2", "--version2"},
      {"--Version=1", "--Version=1"},
      {"-hv", "-hv"},
      {"-Jörg", "-Jörg"},
      {"/N -v", "-v"},
      {"/v --foo", "--foo"},
      {"--help -x", "-x"},
      {"-x --version", "-x"},
      {"  /n/j\t-q /t", "-q"},
      {"-a -b", "-a"},
  };
  for (const Program& p : kPrograms) {
    TempDir tmp;
    const std::string usage = ask(p, "--help", tmp.dir(), false).console;
    in_both_folders(p, [&](auto ask_in) {
      for (const auto& [tail, word] : kRefused) {
        for (bool terminal : {false, true}) {
          const Answer a = ask_in(tail, terminal);
          EXPECT_EQ(a.exit, 1) << p.name << " '" << tail << "'";
          EXPECT_EQ(a.console, "") << p.name << " '" << tail << "' terminal " << terminal;
          EXPECT_EQ(a.errors,
                    "Unknown option " + std::string(word) + ": nothing was done.\r\n\r\n" + usage)
              << p.name << " '" << tail << "' terminal " << terminal;
          EXPECT_TRUE(a.input_untouched) << p.name << " '" << tail << "': a number was asked for";
        }
      }
    });
  }
}

// Words that only look like a help request are no help request: each tail runs exactly as the
// tail beside it, which the options' substring rule gives it.
TEST(HelpRequests, OtherTailsKeepTheirMeaning) {
  const std::pair<const char*, const char*> kSame[] = {
      {"/HJ", ""}, {"/help", ""}, {"helpme", ""},   {"x/h.txt", ""},
      {"h", ""},   {"/-h", ""},   {"version", ""},  {"/X", ""},
      {"abc", ""}, {"x-y", ""},   {"/hj /j", "/J"}, {"xyz/r-h", "/R"},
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

// The programs themselves, as a shell runs them: the text on standard output (a refusal on
// standard error), the exit code, the folder as it was.
TEST(HelpRequests, TheProgramsAnswerOnTheirOwnOutputs) {
  const char* bin = std::getenv("PRX_BIN_DIR");
  if (!bin) GTEST_SKIP() << "PRX_BIN_DIR not set";
  for (const Program& p : kPrograms) {
    TempDir tmp, out;
    p.make_folder(tmp.dir());
    const auto before = snapshot(tmp.path());
    const std::string usage = testing::read_file(testing::source_file(p.usage));
    struct Case {
      std::string args;
      int exit;
      std::string out, err;
    };
    for (const Case& k :
         {Case{"--help", 0, usage, ""}, Case{"/?", 0, usage, ""},
          Case{"--version", 0, versions(p), ""},
          Case{"-x", 1, "", "Unknown option -x: nothing was done.\r\n\r\n" + usage}}) {
      const std::string cmd = "cd '" + tmp.path().string() + "' && '" + bin + "/" + p.name + "' " +
                              k.args + " </dev/null >'" + (out.path() / "out").string() + "' 2>'" +
                              (out.path() / "err").string() + "'";
      EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), k.exit) << cmd;
      EXPECT_EQ(testing::read_file(out.path() / "out"), k.out) << cmd;
      EXPECT_EQ(testing::read_file(out.path() / "err"), k.err) << cmd;
      EXPECT_EQ(snapshot(tmp.path()), before) << cmd;
    }
  }
}

// The usage text is the platform's: on Linux the exit code of a signal and no Windows code; the
// README named where it is. A program of an installed package (share/doc/prx2sdf/README.md beside
// its bin folder, as in /usr) names that file; one without it, as built, the source's README.
TEST(HelpRequests, TheUsageTextIsThePlatformsAndNamesTheReadmeWhereItIs) {
  const char* bin = std::getenv("PRX_BIN_DIR");
  if (!bin) GTEST_SKIP() << "PRX_BIN_DIR not set";
  for (const Program& p : kPrograms) {
    TempDir tmp;
    const std::string usage = testing::read_file(testing::source_file(p.usage));
    EXPECT_NE(usage.find("128+n ended by signal n.\r\n"), std::string::npos) << p.name;
    for (const char* other : {"0xC000013A", "(POSIX)", "Windows", "README.TXT"})
      EXPECT_EQ(usage.find(other), std::string::npos) << p.name << ": " << other;
    const fs::path prefix = tmp.path() / "Kirche ü" / "usr", doc = prefix / "share/doc/prx2sdf";
    fs::create_directories(prefix / "bin");
    fs::copy_file(fs::path(bin) / p.name, prefix / "bin" / p.name);
    struct Case {
      bool installed;
      std::string line;
    };
    for (const Case& k : {Case{false, "More in README.md, the README of the source.\r\n"},
                          Case{true, "More in " + (doc / "README.md").string() + ".\r\n"}}) {
      if (k.installed) {
        fs::create_directories(doc);
        testing::write_file(doc / "README.md", "# PRX2SDF and Gablev14\n");
      }
      const std::string cmd = "cd '" + tmp.path().string() + "' && '" +
                              (prefix / "bin" / p.name).string() + "' --help >'" +
                              (tmp.path() / "out").string() + "'";
      EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << cmd;
      const std::string shown = testing::read_file(tmp.path() / "out");
      EXPECT_EQ(shown.substr(0, usage.rfind("More in ")), usage.substr(0, usage.rfind("More in ")))
          << cmd;
      EXPECT_TRUE(shown.ends_with("\r\n\r\n" + k.line)) << shown;
    }
  }
}

}  // namespace
}  // namespace prx
