// Every kind of damaged table the programs meet, against the engine: opened by its layout and every
// field of every record read, each gives either the reading dBASE gives or the one-line fatal
// error that names the file and the problem, and reading never changes a file.
#include "testing/damaged.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "base/error.h"
#include "base/value.h"
#include "tables/table.h"
#include "testing/fixture.h"
#include "tools/table_file.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::Damage;
using testing::snapshot;
using testing::TempDir;

// What reading the damaged table gave: every field's value, or the fatal error's line.
struct Outcome {
  bool fatal = false;
  Code code = Code::kNone;
  std::string text;  // the values read, or the error's line
};

Outcome read_table(const Dir& dir, const testing::SoundTable& t) {
  try {
    return {false, Code::kNone,
            testing::dump_table(dir, t.file, *t.layout, testing::Numbers::kRead)};
  } catch (const Error& e) {
    return {e.exit() == Exit::kFatal, e.code(), e.line()};
  }
}

// The same in a child process running as the user nobody (root reads any file).
Outcome read_table_as_nobody(const fs::path& dir, const testing::SoundTable& t) {
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) return {false, Code::kNone, "no pipe"};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fd[0]);
    Outcome o{false, Code::kNone, "cannot become nobody"};
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) o = read_table(Dir(dir), t);
    std::string msg =
        std::string(1, o.fatal ? 'F' : 'R') + static_cast<char>(static_cast<int>(o.code)) + o.text;
    if (::write(pipe_fd[1], msg.data(), msg.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipe_fd[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fd[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  ::close(pipe_fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got.size() < 2) return {false, Code::kNone, "child gave nothing"};
  return {got[0] == 'F', static_cast<Code>(got[1]), got.substr(2)};
}

bool contains_nocase(std::string_view hay, std::string_view needle) {
  return lower(hay).find(lower(needle)) != std::string::npos;
}

TEST(DamagedTables, EveryKindReadsFaithfullyOrStopsNamingTheFileAndTheProblem) {
  int kinds = 0;
  for (const Damage& d : testing::damages())
    [&] {
      SCOPED_TRACE(d.kind);
      const testing::SoundTable& sound = testing::sound_table(d.table);
      TempDir tmp;
      testing::make_tables(tmp.dir(), {sound});
      d.apply(tmp.path());
      const auto before = snapshot(tmp.path());

      Outcome got;
      if (d.needs_ordinary_user && ::geteuid() == 0)
        got = read_table_as_nobody(tmp.path(), sound);
      else
        got = read_table(tmp.dir(), sound);
      ++kinds;

      if (d.fatal) {
        ASSERT_TRUE(got.fatal) << "read as:\n" << got.text;
        EXPECT_EQ(got.code, *d.fatal) << got.text;
        EXPECT_TRUE(contains_nocase(got.text, d.names + ": ")) << got.text;
        EXPECT_NE(got.text.find("(error " + std::to_string(static_cast<int>(*d.fatal)) + ")"),
                  std::string::npos)
            << got.text;
        for (const std::string& w : d.words)
          EXPECT_NE(got.text.find(w), std::string::npos) << "\"" << w << "\" in: " << got.text;
        EXPECT_EQ(got.text.find('\n'), std::string::npos) << "one line: " << got.text;
      } else {
        ASSERT_FALSE(got.fatal) << got.text;
        std::vector<testing::Row> rows = sound.rows;
        if (d.reads_as) d.reads_as(rows);
        TempDir same;
        testing::make_table(same.dir(), sound.file, *sound.layout, rows);
        EXPECT_EQ(got.text, testing::dump_table(same.dir(), sound.file, *sound.layout,
                                                testing::Numbers::kRead));
        if (!d.needs_ordinary_user) {
          auto t = Table::open(tmp.dir(), sound.file, *sound.layout);
          EXPECT_EQ(t->uncounted(), d.uncounted);
          EXPECT_EQ(t->memo_missing(), d.memo_missing);
        }
      }
      if (!d.needs_ordinary_user) {
        EXPECT_EQ(snapshot(tmp.path()), before) << "reading changed a file";
      }
    }();
  EXPECT_GE(kinds, 90);
}

// A table read faithfully and written back (one record rewritten) reads the same afterwards: only
// the counted records are kept, and the file is sound again.
TEST(DamagedTables, SoundOddTablesWrittenBackReadTheSame) {
  for (const Damage& d : testing::damages()) {
    if (d.fatal) continue;
    SCOPED_TRACE(d.kind);
    const testing::SoundTable& sound = testing::sound_table(d.table);
    TempDir tmp;
    testing::make_tables(tmp.dir(), {sound});
    d.apply(tmp.path());
    const std::string read =
        testing::dump_table(tmp.dir(), sound.file, *sound.layout, testing::Numbers::kRead);
    {
      auto t = Table::open(tmp.dir(), sound.file, *sound.layout);
      Field first = t->field(sound.layout->fields[0].name);
      t->first();
      if (!t->eof()) t->set_text(first, std::string(t->text(first)));
      write_table(*t, tmp.dir());
    }
    EXPECT_EQ(testing::dump_table(tmp.dir(), sound.file, *sound.layout, testing::Numbers::kRead),
              read);
  }
}

}  // namespace
}  // namespace prx
