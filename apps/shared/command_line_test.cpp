// The folder on the command line: a word that names an existing folder is the folder to convert,
// its letters no options; every other word is the DOS command tail, read by its rules as always.
// The programs themselves, run from another folder on a folder named, do exactly what a run in
// that folder does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/shared/program.h"
#include "console/console.h"
#include "testing/fixture.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::snapshot;
using testing::TempDir;

// Folders whose paths hold "/c", "/t", "/r" and "/n" (a check, /T, a report, the number), blanks
// and accented letters.
constexpr const char* kLetters = "church/tables/records/new";
constexpr const char* kSpelled = "Église Saint-Loup/Brüder und Schwestern";

TEST(CommandLine, AWordNamingAFolderIsTheFolderAndTheRestIsTheTail) {
  TempDir tmp;
  const std::string root = tmp.path().string();
  fs::create_directories(tmp.path() / kLetters);
  fs::create_directories(tmp.path() / kSpelled);
  const std::string letters = root + "/" + kLetters, spelled = root + "/" + kSpelled;
  struct Case {
    std::vector<std::string> words;
    std::string tail;
    std::optional<std::string> folder;  // as spelt on the disk
  };
  const Case kCases[] = {
      // The folder alone, before and after the tails of the old product.
      {{letters}, "", letters},
      {{letters, "/J/R"}, "/J/R", letters},
      {{"/J/R", letters}, "/J/R", letters},
      {{letters, "/n", "/j"}, "/n /j", letters},
      {{"/n", letters, "/j"}, "/n /j", letters},
      {{"/n", "/j", letters}, "/n /j", letters},
      {{"xyz/n", letters}, "xyz/n", letters},
      {{letters, "xyz/n"}, "xyz/n", letters},
      {{spelled, "/N/J"}, "/N/J", spelled},
      {{"/t", spelled}, "/t", spelled},
      // Made whole and spelt as on the disk: no "." or "..", no separator at the end.
      {{letters + "/"}, "", letters},
      {{root + "/church/./tables/../tables/records/new"}, "", letters},
      {{root + "/Église Saint-Loup/../" + kSpelled + "/."}, "", spelled},
      // A word that names no folder is not guessed at: it stays in the tail, as it always was.
      {{root + "/church/tablez", "/R"}, root + "/church/tablez /R", std::nullopt},
      {{root + "/" + kLetters + "/MEMBERS.DBF"},
       root + "/" + kLetters + "/MEMBERS.DBF",
       std::nullopt},
      {{"/N", "/V"}, "/N /V", std::nullopt},
      {{"", "/N"}, " /N", std::nullopt},
      {{}, "", std::nullopt},
  };
  for (const Case& k : kCases) {
    const CommandLine line = read_command_line(k.words);
    std::string typed;
    for (const std::string& w : k.words) typed += "[" + w + "]";
    EXPECT_EQ(line.tail, k.tail) << typed;
    ASSERT_EQ(line.folder.has_value(), k.folder.has_value()) << typed;
    if (k.folder) {
      EXPECT_EQ(line.folder->root().text(), *k.folder) << typed;
    }
    EXPECT_EQ(line.folders.size(), k.folder ? 1u : 0u) << typed;
  }
  // Two folders: both named, as typed, so that the program refuses them.
  const CommandLine two = read_command_line(std::vector<std::string>{letters, "/N", spelled});
  EXPECT_EQ(two.folders, (std::vector<std::string>{letters, spelled}));
  EXPECT_EQ(two.tail, "/N");
}

// What a shell shows and leaves of one run of a program.
struct Outcome {
  int exit;
  std::string out, err;
  std::map<std::string, std::string> files;
};

// The date every run sees, through libfaketime where it is installed (the family identifiers and
// the tables "/T" makes are dated); without it two runs close together see the same day.
std::string fixed_date() {
  for (const fs::path lib : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1"})
    if (fs::exists(lib))
      return "LD_PRELOAD='" + lib.string() +
             "' FAKETIME='2026-03-02 10:00:00' ASAN_OPTIONS=verify_asan_link_order=0 ";
  return "";
}

Outcome run_program(const std::string& program, const fs::path& cwd, const std::string& args,
                    const fs::path& scratch) {
  testing::write_file(scratch / "in", "12\n");
  const std::string bin = std::getenv("PRX_BIN_DIR");
  const std::string cmd = "cd '" + cwd.string() + "' && " + fixed_date() + "'" + bin + "/" +
                          program + "' " + args + " <'" + (scratch / "in").string() + "' >'" +
                          (scratch / "out").string() + "' 2>'" + (scratch / "err").string() + "'";
  const int status = std::system(cmd.c_str());
  Outcome o{WEXITSTATUS(status),
            testing::read_file(scratch / "out"),
            testing::read_file(scratch / "err"),
            {}};
  testing::expect_lines_fit(o.out);
  testing::expect_lines_fit(o.err);
  return o;
}

void copy_sample(std::string_view kind, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(testing::source_file("sample/" + std::string(kind)), to);
}

// From another current folder, with the tails of the old product before and after the folder:
// the same exit code, console and files, byte for byte, as a run in the folder itself; the current
// folder is left as it was.
TEST(CommandLine, TheProgramsConvertTheFolderNamedFromAnotherFolder) {
  if (!std::getenv("PRX_BIN_DIR")) GTEST_SKIP() << "PRX_BIN_DIR not set";
  struct Case {
    const char* program;
    const char* kind;
    const char* before;  // the tail before the folder
    const char* after;   // and after it
  };
  const Case kCases[] = {
      {"prx2sdf", "prx", "", ""},      {"prx2sdf", "prx", "/J/R", ""},
      {"prx2sdf", "prx", "", "/J/R"},  {"prx2sdf", "prx", "/n", "/j"},
      {"prx2sdf", "prx", "", "/n /j"}, {"prx2sdf", "prx", "xyz/n", ""},
      {"prx2sdf", "gable", "", "/T"},  {"prx2sdf", "prx", "", "/v"},
      {"gablev14", "gable", "", ""},   {"gablev14", "gable", "/r", ""},
      {"gablev14", "gable", "", "/C"}, {"gablev14", "prx", "", "/v"},
      {"prx2sdf", "none", "", ""},
  };
  for (const char* place : {kLetters, kSpelled}) {
    for (const Case& k : kCases) {
      TempDir tmp, scratch;
      const fs::path named = tmp.path() / place, here = tmp.path() / "here",
                     other = tmp.path() / "other";
      if (std::string_view(k.kind) != "none") {
        copy_sample(k.kind, named);
        copy_sample(k.kind, here);
      } else {
        fs::create_directories(named);
        fs::create_directories(here);
      }
      fs::create_directories(other);
      const std::string tail = std::string(k.before) + " " + k.after;
      const Outcome in_it = run_program(k.program, here, tail, scratch.path());
      const std::string args =
          std::string(k.before) + " '" + named.string() + "' " + std::string(k.after);
      const Outcome from_other = run_program(k.program, other, args, scratch.path());
      const std::string what = std::string(k.program) + " " + args;
      EXPECT_EQ(from_other.exit, in_it.exit) << what;
      // The not-found ending names the folder looked in; all else is the same.
      std::string expected = in_it.out;
      for (size_t at = 0; (at = expected.find(here.string(), at)) != std::string::npos;
           at += named.string().size())
        expected.replace(at, here.string().size(), named.string());
      EXPECT_EQ(from_other.out, expected) << what;
      EXPECT_EQ(from_other.err, in_it.err) << what;
      auto a = snapshot(named), b = snapshot(here);
      // The report names its folder.
      EXPECT_EQ(a.erase("Report.htm"), b.erase("Report.htm")) << what;
      EXPECT_EQ(a, b) << what;
      EXPECT_TRUE(testing::list_dir(other).empty()) << what;
    }
  }
}

// A folder that is not there is no folder: its letters are read as the tail's, as they always
// were, and the not-found ending names the folder looked in, the current one. Two folders are
// refused before anything is done.
TEST(CommandLine, NoFolderIsGuessedAtAndTwoAreRefused) {
  if (!std::getenv("PRX_BIN_DIR")) GTEST_SKIP() << "PRX_BIN_DIR not set";
  TempDir tmp, scratch;
  const fs::path here = tmp.path() / "here", a = tmp.path() / "a", b = tmp.path() / "b";
  for (const fs::path& p : {here, a, b}) fs::create_directories(p);
  // "/v" of "/vanished" is the version line.
  const Outcome gone =
      run_program("prx2sdf", here, "'" + tmp.path().string() + "/vanished'", scratch.path());
  EXPECT_EQ(gone.exit, 0);
  EXPECT_EQ(gone.out, "\r\nPRX2SDF.EXE Version 1.2 Jul 7th 1993\r\n");
  const Outcome missing = run_program("gablev14", here, "nowhere", scratch.path());
  EXPECT_EQ(missing.exit, 1);
  EXPECT_NE(missing.out.find("in this directory.\r\nLooked in: " + here.string() + "\r\n"),
            std::string::npos)
      << missing.out;
  for (const char* program : {"prx2sdf", "gablev14"}) {
    const Outcome two =
        run_program(program, here, "'" + a.string() + "' /N '" + b.string() + "'", scratch.path());
    EXPECT_EQ(two.exit, 1) << program;
    EXPECT_EQ(two.out, "") << program;
    // The first line names both folders, broken between words where it is wider than a line.
    std::string named;
    for (const std::string& l : wrap_words("More than one folder was named (" + a.string() + ", " +
                                           b.string() + "): nothing was done."))
      named += l + "\r\n";
    EXPECT_EQ(two.err, named + "Name only the folder to convert.\r\n") << program;
    for (const fs::path& p : {here, a, b}) EXPECT_TRUE(testing::list_dir(p).empty()) << program;
  }
}

}  // namespace
}  // namespace prx
