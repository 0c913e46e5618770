// Every kind of damaged table of testing/damaged.h in a whole run of each program: the run either
// converts exactly as it converts the sound equivalent of the damaged file, or stops with exit
// code 3 and a line naming the file (exit code 2 for a contribution's amount or date that cannot
// be read, the record named) — and either way every file of the user's is afterwards
// byte-identical, and no copy, work table or index file is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "apps/gablev14/gablev14.h"
#include "apps/prx2sdf/prx2sdf.h"
#include "base/value.h"
#include "run/inputs.h"
#include "run/problems.h"
#include "testing/damaged.h"
#include "testing/fixture.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::Damage;
using testing::TempDir;

using Files = std::map<std::string, std::string>;

Files snapshot(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::error_code ec;
    files[e.path().filename().string()] =
        fs::is_regular_file(e.symlink_status(ec)) ? testing::read_file(e.path()) : "(not a file)";
  }
  return files;
}

// The tables a program reads, as the catalogue spells them.
std::set<std::string> tables_of(prx::Program p) {
  std::set<std::string> files;
  for (const InputTable* t : tables_read_by(p)) files.emplace(t->def->file);
  return files;
}

// The tables of the sound folder that a folder of Gable ver 1.4 may hold: all but the persons and
// families of PRX ver 3, whose folder gablev14 does not convert.
std::set<std::string> gable_folder() {
  std::set<std::string> files;
  for (const testing::SoundTable& t : testing::sound_tables()) files.insert(t.file);
  for (const InputTable* t : member_tables()) files.erase(lower(t->def->file));
  return files;
}

struct Program {
  const char* name;
  std::function<int(std::string_view, const Dir&, Console&, DateSource, Clock)> run;
  std::set<std::string> reads;   // the sound tables it opens
  std::set<std::string> folder;  // the sound tables of its folder; empty: all of them
};

const Program kPrograms[] = {
    {"prx2sdf", run_prx2sdf, tables_of(prx::Program::kPrx2sdf), {}},
    {"gablev14", run_gablev14, tables_of(prx::Program::kGablev14), gable_folder()},
};

struct Result {
  int exit = -1;
  std::string console;
  Files before, after;
  // The files the run added: its import files and problem lists.
  Files added() const {
    Files out;
    for (const auto& [name, data] : after)
      if (!before.count(name)) out[name] = data;
    return out;
  }
};

Result run_in(const TempDir& tmp, const Program& p, std::string_view options = "") {
  Result r;
  r.before = snapshot(tmp.path());
  CapturedConsole cap;
  r.exit = p.run(options, tmp.dir(), *cap.console, testing::fixed_date(), testing::fixed_clock());
  r.console = cap.text();
  r.after = snapshot(tmp.path());
  return r;
}

// The sound folder of `p`, `changed` (when given) read the way the damaged file reads.
std::vector<testing::SoundTable> sound_folder(const Program& p, const Damage* changed = nullptr) {
  std::vector<testing::SoundTable> tables;
  for (testing::SoundTable& t : testing::sound_tables())
    if (p.folder.empty() || p.folder.count(t.file)) tables.push_back(std::move(t));
  if (changed && changed->reads_as)
    for (auto& t : tables)
      if (t.file == changed->table) changed->reads_as(t.rows);
  return tables;
}

bool is_output(const std::string& name) {
  std::string n = lower(name);
  return n.ends_with(".sdf") || n.ends_with(".bad");
}

// What a stop may leave besides the user's files: complete problem lists and import files only.
void expect_only_whole_outputs(const Result& r) {
  for (const auto& [name, data] : r.added()) {
    EXPECT_TRUE(is_output(name)) << name << " left behind";
    if (lower(name).ends_with(".sdf") && !data.empty()) {
      EXPECT_TRUE(data.ends_with("\r\n")) << name << " ends inside a line";
    }
  }
}

TEST(DamagedRuns, SoundFolderConvertsCompletelyAndIsLeftAsItWas) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    TempDir tmp;
    testing::make_tables(tmp.dir(), sound_folder(p));
    Result r = run_in(tmp, p);
    EXPECT_EQ(r.exit, 0) << r.console;
    for (const auto& [name, data] : r.before) EXPECT_EQ(r.after.at(name), data) << name;
    for (const auto& [name, data] : r.added()) EXPECT_TRUE(is_output(name)) << name;
    EXPECT_TRUE(r.added().count("Gables.SDF")) << r.console;
    EXPECT_FALSE(r.added().at("Gables.SDF").empty());
  }
}

void every_kind(const Program& p) {
  const bool root = ::geteuid() == 0;
  int runs = 0, stops = 0, refusals = 0;
  std::optional<Files> sound_output;  // what the sound folder converts to, made once
  for (const Damage& d : testing::damages())
    [&] {
      if (d.needs_ordinary_user && root)
        return;  // root reads it anyway: see tools/readonly_test.sh
      if (!p.folder.empty() && !p.folder.count(d.table)) return;  // never in its folder
      SCOPED_TRACE(std::string(p.name) + ": " + d.kind);
      TempDir tmp;
      testing::make_tables(tmp.dir(), sound_folder(p));
      d.apply(tmp.path());
      Result r = run_in(tmp, p);
      ++runs;
      if (d.fatal && p.reads.count(d.table)) ++refusals;

      // Whatever happened, the user's files are exactly as they were.
      for (const auto& [name, data] : r.before) {
        auto it = r.after.find(name);
        ASSERT_NE(it, r.after.end()) << name << " is gone\n" << r.console;
        EXPECT_EQ(it->second, data) << name << " changed\n" << r.console;
      }
      expect_only_whole_outputs(r);

      const bool reads = p.reads.count(d.table) > 0;
      if (r.exit == 3) {
        ++stops;
        // A program may refuse a table it does not read only because it cannot copy it aside.
        EXPECT_TRUE(d.fatal || !reads) << "a sound file refused:\n" << r.console;
        std::string names = d.fatal && reads ? d.names : d.table.substr(0, d.table.size() - 1);
        EXPECT_NE(lower(r.console).find(lower(names)), std::string::npos)
            << "the message names " << names << ":\n"
            << r.console;
        // In the office's terms: the file as the folder spells it, what is wrong with its code at
        // the end of the message (on its last line where it takes more than one), then what to do.
        const size_t code = r.console.find(" (error ");
        ASSERT_NE(code, std::string::npos) << r.console;
        const size_t end = r.console.find("\r\n", code);
        size_t start = std::string::npos;
        for (const auto& [name, data] : r.before)
          if (const size_t at = r.console.rfind("\r\n" + name + ": ", code);
              at != std::string::npos && (start == std::string::npos || at > start))
            start = at;
        ASSERT_NE(start, std::string::npos) << "the message names a file as the folder spells it:\n"
                                            << r.console;
        const std::string line = r.console.substr(start + 2, end - start - 2);
        EXPECT_LE(std::count(line.begin(), line.end(), '\n'), 1) << line;
        const std::vector<std::string> advice =
            file_advice(static_cast<Code>(std::stoi(r.console.substr(code + 8))));
        ASSERT_FALSE(advice.empty()) << line;
        EXPECT_EQ(r.console.substr(end, advice.front().size() + 2), "\r\n" + advice.front())
            << r.console;
        return;
      }
      ASSERT_FALSE(d.fatal && reads) << "exit " << r.exit << " on a damaged table:\n" << r.console;
      if (d.stops_run && reads) {
        EXPECT_EQ(r.exit, 2) << r.console;
        EXPECT_NE(r.console.find("\r\nThere is a problem. A contribution's amount or date cannot "
                                 "be read.\r\n" +
                                 d.table + ", record "),
                  std::string::npos)
            << r.console;
        for (const auto& [name, data] : r.added())
          EXPECT_FALSE(lower(name).ends_with(".sdf")) << name << ": no import file after a stop";
        return;
      }
      ASSERT_EQ(r.exit, 0) << r.console;
      // Records after the header's count are named before the closing lines, and only they.
      const size_t named = r.console.find(d.table + " holds " + std::to_string(d.uncounted) +
                                          (d.uncounted == 1 ? " record " : " records "));
      EXPECT_EQ(named != std::string::npos, reads && d.uncounted > 0) << r.console;
      EXPECT_EQ(r.console.find("its header") != std::string::npos, reads && d.uncounted > 0)
          << r.console;
      if (named != std::string::npos) {
        EXPECT_LT(named, r.console.find("IMPORTANT"));
      }
      Files want;
      if (reads && d.reads_as) {
        TempDir same;
        testing::make_tables(same.dir(), sound_folder(p, &d));
        Result w = run_in(same, p);
        ASSERT_EQ(w.exit, 0) << w.console;
        want = w.added();
      } else {
        if (!sound_output) {
          TempDir same;
          testing::make_tables(same.dir(), sound_folder(p));
          sound_output = run_in(same, p).added();
        }
        want = *sound_output;
      }
      EXPECT_EQ(r.added(), want) << "converted otherwise than its sound equivalent";
    }();
  EXPECT_GT(runs, 90);
  EXPECT_GE(stops, refusals);
  EXPECT_GT(refusals, 20);
}

TEST(DamagedRuns, Prx2sdfConvertsEveryKindLikeItsSoundEquivalentOrStopsWithExitThree) {
  every_kind(kPrograms[0]);
}

TEST(DamagedRuns, Gablev14ConvertsEveryKindLikeItsSoundEquivalentOrStopsWithExitThree) {
  every_kind(kPrograms[1]);
}

// Texts padded with NULs, as several writers pad them, in every table of the folder, and a NUL
// inside a text: no NUL byte reaches any file a run or a check writes, and the import files and
// problem lists are those of the folder stored with blanks.
TEST(DamagedRuns, NoNulOfATextReachesAnyFileARunOrACheckWrites) {
  std::vector<const Damage*> nuls;
  const std::vector<Damage> all = testing::damages();
  for (const Damage& d : all)
    if (d.kind == "5 every text padded with NULs" || d.kind == "5 a NUL inside a text")
      nuls.push_back(&d);
  ASSERT_GE(nuls.size(), 8u);
  for (const Program& p : kPrograms)
    for (const char* options : {"/R", "/C"}) {
      SCOPED_TRACE(std::string(p.name) + " " + options);
      TempDir tmp, same;
      testing::make_tables(tmp.dir(), sound_folder(p));
      std::vector<testing::SoundTable> blanks = sound_folder(p);
      for (const Damage* d : nuls) {
        if (!p.folder.empty() && !p.folder.count(d->table)) continue;  // never in its folder
        d->apply(tmp.path());
        if (d->reads_as) d->reads_as(testing::rows_of(blanks, d->table));
      }
      testing::make_tables(same.dir(), blanks);
      const Result r = run_in(tmp, p, options), want = run_in(same, p, options);
      ASSERT_EQ(r.exit, want.exit) << r.console;
      EXPECT_EQ(r.console.find('\0'), std::string::npos) << r.console;
      size_t written = 0;
      for (const auto& [name, data] : r.after)
        if (!r.before.count(name)) {
          ++written;
          EXPECT_EQ(data.find('\0'), std::string::npos) << name << " holds a NUL";
          if (is_output(name)) {
            EXPECT_EQ(data, want.after.at(name)) << name;
          }
        }
      EXPECT_GE(written, 1u);
    }
}

}  // namespace
}  // namespace prx
