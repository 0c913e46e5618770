// Every call a run makes on the system, made to fail in turn. A whole run of each program on a copy
// of its sample folder is first counted: how many calls of each kind it makes (opens, reads,
// writes, syncs, renames, removals, folder listings, the lock, ...). Then it runs again once for
// every one of those calls and every error that call can meet (a full disk, a failing disk, no
// right to it), that one call failing, and once more as a disk that is gone: that call and every
// later one of its kind failing. Each time the run must end as the office is told it does:
// exit code 3 naming the file and saying what to do when what failed was the writing of a file,
// else either that or a complete run; the tables exactly as they were, contents and times; nothing
// in the folder but what was there and whole files of a complete run (no half file, no lock file);
// and the next run, with nothing failing, must complete with the files of an undisturbed run.
// This is the disk that fills at every stage of a run, without a disk to fill.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "apps/gablev14/gablev14.h"
#include "apps/prx2sdf/prx2sdf.h"
#include "base/file_names.h"
#include "platform/folder_lock.h"
#include "platform/os.h"
#include "testing/fixture.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::TempDir;

// The kinds of call counted and failed. A file closed after it was written is another kind than
// one closed after it was read, and so is an open to write.
enum Kind {
  kStatus,
  kSize,
  kList,
  kSameFile,
  kOpenRead,
  kOpenWrite,
  kRead,
  kLength,
  kWrite,
  kFlush,
  kSync,
  kCloseRead,
  kCloseWritten,
  kRename,
  kRemove,
  kFreeSpace,
  kWriteDenied,
  kLock,
  kUnlock,
  kKinds
};

struct KindInfo {
  const char* name;
  std::vector<int> errors;  // what the system may answer there
  bool must_stop;           // a failure there can only end the run with exit code 3
};
const KindInfo kInfo[kKinds] = {
    {"status", {EIO}, false},
    {"size", {EIO}, false},
    {"folder listing", {EACCES}, false},
    {"same file", {EIO}, false},
    {"open to read", {EIO, EACCES}, false},
    {"open to write", {ENOSPC, EIO, EACCES}, true},
    {"read", {EIO}, false},
    {"length", {EIO}, false},
    {"write", {ENOSPC, EIO}, true},
    {"flush", {ENOSPC, EIO}, true},
    {"sync", {ENOSPC, EIO}, true},
    {"close after reading", {EIO}, false},
    {"close after writing", {ENOSPC, EIO}, true},
    {"rename", {ENOSPC, EIO, EACCES}, true},
    {"remove", {EIO, EACCES}, false},
    {"free space", {EIO}, false},
    {"write check", {EACCES}, false},
    {"lock", {ENOSPC, EIO, EACCES}, true},
    {"unlock", {EIO}, false},
};

// The calls of one run: each counted by kind, and the `fail_at`-th of kind `fail_kind` failing
// with `error`. The table's calls are plain functions, so the state is the test's one global.
struct Injection {
  std::atomic<uint64_t> count[kKinds] = {};
  int fail_kind = kKinds;  // none
  uint64_t fail_at = 0;
  int error = 0;
  bool from_then_on = false;  // every call of the kind from that one on fails (a disk gone)
  std::atomic<bool> fired{false};
  fs::path failed_path;            // the file of the call that failed, where it has one
  std::atomic<uint64_t> after{0};  // calls made after the failure
  std::mutex files_lock;
  std::map<std::FILE*, std::pair<fs::path, bool>> files;  // open files: path, opened to write
  std::optional<os::FreeSpace> room;  // the disk's room and unit the system reports, else its own
};
Injection* g = nullptr;

const os::Calls& real() { return os::system_calls(); }

// Counts the call; true when it is the one to fail (errno then set).
bool fails(int kind, const fs::path& path = {}) {
  const uint64_t n = g->count[kind].fetch_add(1);
  if (g->fired) ++g->after;
  if (kind != g->fail_kind || n < g->fail_at || (n > g->fail_at && !g->from_then_on)) return false;
  if (n == g->fail_at) {
    g->failed_path = path;
    g->fired = true;
  }
  errno = g->error;
  return true;
}

fs::path path_of(std::FILE* f, bool* written = nullptr) {
  std::lock_guard<std::mutex> held(g->files_lock);
  const auto it = g->files.find(f);
  if (it == g->files.end()) return {};
  if (written) *written = it->second.second;
  return it->second.first;
}

std::error_code error_code_of() { return std::error_code(g->error, std::generic_category()); }

const os::Calls kFailing{
    .current_folder = [] { return real().current_folder(); },
    .status = [](const fs::path& p, bool follow) -> os::Status {
      if (fails(kStatus, p)) return {os::Kind::kNone, g->error};
      return real().status(p, follow);
    },
    .size = [](const fs::path& p) -> std::optional<uintmax_t> {
      if (fails(kSize, p)) return std::nullopt;
      return real().size(p);
    },
    .modified = [](const fs::path& p) { return real().modified(p); },
    .same_file = [](const fs::path& a,
                    const fs::path& b) { return !fails(kSameFile, a) && real().same_file(a, b); },
    .list = [](const fs::path& folder, std::vector<std::string>& names) -> int {
      if (fails(kList, folder)) return g->error;
      return real().list(folder, names);
    },
    .open = [](const fs::path& p, bool write) -> std::FILE* {
      if (fails(write ? kOpenWrite : kOpenRead, p)) return nullptr;
      std::FILE* f = real().open(p, write);
      if (f) {
        std::lock_guard<std::mutex> held(g->files_lock);
        g->files[f] = {p, write};
      }
      return f;
    },
    .read_at = [](std::FILE* f, uint64_t at, char* into, size_t bytes) -> int64_t {
      if (fails(kRead, path_of(f))) return -1;
      return real().read_at(f, at, into, bytes);
    },
    .length = [](std::FILE* f) -> int64_t {
      if (fails(kLength, path_of(f))) return -1;
      return real().length(f);
    },
    .write =
        [](std::FILE* f, const char* data, size_t bytes) {
          return !fails(kWrite, path_of(f)) && real().write(f, data, bytes);
        },
    .flush = [](std::FILE* f) { return !fails(kFlush, path_of(f)) && real().flush(f); },
    // What reaches the disk at a sync is not what is tested here: the sync is only counted, and
    // failed, and the tests do not wait for the disk.
    .sync = [](std::FILE* f) { return !fails(kSync, path_of(f)); },
    .start_writeback = [](std::FILE* f, uint64_t from,
                          uint64_t to) { real().start_writeback(f, from, to); },
    .close =
        [](std::FILE* f) {
          // The file is closed whatever the answer, as the system closes it.
          bool written = false;
          const fs::path p = path_of(f, &written);
          {
            std::lock_guard<std::mutex> held(g->files_lock);
            g->files.erase(f);
          }
          const bool failed = fails(written ? kCloseWritten : kCloseRead, p);
          const bool closed = real().close(f);
          if (failed) errno = g->error;
          return closed && !failed;
        },
    .rename =
        [](const fs::path& from, const fs::path& to, std::error_code& ec) {
          if (fails(kRename, from)) {
            ec = error_code_of();
            return false;
          }
          return real().rename(from, to, ec);
        },
    .remove =
        [](const fs::path& p, std::error_code& ec) {
          if (fails(kRemove, p)) {
            ec = error_code_of();
            return false;
          }
          return real().remove(p, ec);
        },
    .free_space = [](const fs::path& folder) -> std::optional<os::FreeSpace> {
      if (fails(kFreeSpace, folder)) return std::nullopt;
      if (g->room) return g->room;
      return real().free_space(folder);
    },
    .write_denied =
        [](const fs::path& p) {
          return fails(kWriteDenied, p) ? g->error : real().write_denied(p);
        },
    .lock = [](const fs::path& file) -> os::Locked {
      if (fails(kLock, file)) return {os::Locked::kFailed, -1, std::strerror(g->error)};
      return real().lock(file);
    },
    .unlock =
        [](const fs::path& file, intptr_t handle) {
          const bool failed = fails(kUnlock, file);
          const bool removed = real().unlock(file, handle);
          // The lock is let go all the same (the process would end with it); its file stays.
          if (failed) std::ofstream(file, std::ios::binary);
          return removed && !failed;
        },
};

// Ends the test program when a run does not end: a failure must never leave a run waiting.
class Watchdog {
 public:
  explicit Watchdog(std::string what)
      : thread_([this, what = std::move(what)] {
          std::unique_lock<std::mutex> held(lock_);
          if (!ended_.wait_for(held, std::chrono::seconds(120), [this] { return done_; })) {
            std::fprintf(stderr, "the run does not end: %s\n", what.c_str());
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> held(lock_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

using RunFunction = int (*)(std::string_view, const Dir&, Console&, DateSource, Clock);

// A run of one program on a copy of a sample folder (of the source tree), with a command tail;
// `earlier` is the tail of a complete run before it, whose files this one replaces, or none.
struct Case {
  const char* label;  // the test's name
  const char* program;
  RunFunction run;
  const char* sample;
  const char* tail;
  const char* earlier;
  // The tables "/T" made stay once a run has started, so that the report of the run after it
  // finds none missing.
  bool makes_tables = false;
};
const Case kCases[] = {
    {"Prx2sdfReport", "prx2sdf", run_prx2sdf, "sample/prx", "/R", nullptr},
    {"Prx2sdfReplacing", "prx2sdf", run_prx2sdf, "sample/prx", "", "/R"},
    {"Prx2sdfCheck", "prx2sdf", run_prx2sdf, "sample/prx", "/C", nullptr},
    {"Prx2sdfMakingTables", "prx2sdf", run_prx2sdf, "sample/gable", "/T /R", nullptr, true},
    {"Gablev14Report", "gablev14", run_gablev14, "sample/gable", "/R", nullptr},
    {"Gablev14Replacing", "gablev14", run_gablev14, "sample/gable", "", "/R"},
    {"Gablev14Check", "gablev14", run_gablev14, "sample/gable", "/C", nullptr},
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.program << (*c.tail ? " " : " without options") << c.tail << " in a copy of "
       << c.sample;
  if (c.earlier) *out << " after a run " << c.earlier;
}

using Files = std::map<std::string, std::string>;
using Times = std::map<std::string, fs::file_time_type>;

// A report without its section of the inputs.
std::string without_inputs(std::string report) {
  const size_t from = report.find("<section id=\"inputs\">");
  if (from == std::string::npos) return report;
  const std::string_view end = "</section>\n";
  const size_t to = report.find(end, from);
  return report.erase(from, to + end.size() - from);
}

// Every file of the folder with its bytes.
Files files_of(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::string& bytes = files[e.path().filename().string()];
    bytes.resize(e.file_size());
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A report's inputs carry the times its folder's tables were written, and a run compares them
    // with the report an earlier (failed) run left: the rest of the page is compared.
    if (kind_of(e.path().filename().string()) == FileKind::kReport) bytes = without_inputs(bytes);
  }
  return files;
}

// The names of the files that are not the same in both folders, for a message.
std::string differences(const Files& a, const Files& b) {
  std::string names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names += " " + name;
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names += " " + name;
  return names;
}

Times times_of(const fs::path& dir) {
  Times t;
  for (const auto& e : fs::directory_iterator(dir))
    t[e.path().filename().string()] = e.last_write_time();
  return t;
}

int run(const Case& c, std::string_view tail, const fs::path& dir, std::string& console) {
  CapturedConsole cap;
  const int rc = c.run(tail, Dir(dir), *cap.console, testing::fixed_date(), testing::fixed_clock());
  console = cap.text() + cap.err.str();
  return rc;
}

// `dir` emptied, then filled with copies of the files of `start`.
void copy_folder(const fs::path& start, const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  for (const auto& e : fs::directory_iterator(start))
    fs::copy_file(e.path(), dir / e.path().filename());
}

// The name the office knows the failed call's file by: a half-written file is named as the whole.
std::string office_name(const fs::path& p) {
  std::string name = p.filename().string();
  if (name.ends_with(".part")) name.resize(name.size() - 5);
  return name;
}

// An import file, problem list or report, which a run may replace, unlike the tables.
bool output_file(const std::string& name) {
  const FileKind kind = kind_of(name);
  return kind == FileKind::kImportFile || kind == FileKind::kProblemList ||
         kind == FileKind::kReport;
}

// An import file or problem list: what a stopped run must not leave of its own.
bool import_or_list(const std::string& name) {
  const FileKind kind = kind_of(name);
  return kind == FileKind::kImportFile || kind == FileKind::kProblemList;
}

// `name` without the suffix of a file set aside or half-written.
std::string stem_of(const std::string& name, std::string_view suffix) {
  return name.substr(0, name.size() - suffix.size());
}

// One run of `c` in `dir` (a copy of `start`) with `injection` failing its call; checks how it
// ends, the folder afterwards and the run after it. `complete` is what an undisturbed run leaves.
void check_failure(const Case& c, const fs::path& start, const fs::path& dir, const Files& before,
                   const Files& complete, Injection& injection, const std::string& point) {
  SCOPED_TRACE(point);
  const KindInfo& info = kInfo[injection.fail_kind];
  copy_folder(start, dir);
  const Times times = times_of(dir);
  g = &injection;
  std::string console;
  int rc;
  {
    Watchdog watch(point);
    os::ReplaceCalls failing(kFailing);
    rc = run(c, c.tail, dir, console);
  }
  ASSERT_TRUE(injection.fired) << "the run made fewer calls than the counted one";
  EXPECT_LT(injection.after, 100000u) << "the run goes on and on after the failure";

  // The exit code, and what the console says: a file that cannot be written is never a complete
  // run; any stop names the file and says what to do.
  if (info.must_stop) {
    EXPECT_EQ(rc, 3) << console;
  }
  if (rc != 0) {
    ASSERT_EQ(rc, 3) << console;
    EXPECT_NE(console.find(" (error "), std::string::npos) << console;
    EXPECT_NE(console.find("again"), std::string::npos) << "says what to do\n" << console;
    if (injection.fail_kind != kStatus && injection.fail_kind != kList) {
      EXPECT_NE(console.find(office_name(injection.failed_path)), std::string::npos)
          << "names " << office_name(injection.failed_path) << "\n"
          << console;
    }
  }

  // The tables as they were, and nothing in the folder but what was there and whole files.
  const Files after = files_of(dir);
  for (const auto& [name, bytes] : before) {
    if (output_file(name)) continue;
    ASSERT_TRUE(after.count(name)) << name << " is gone";
    EXPECT_EQ(after.at(name), bytes) << name << " changed";
    EXPECT_EQ(fs::last_write_time(dir / name), times.at(name)) << name << " was written";
  }
  // No file of a stopped run under the name of an import file or problem list (these runs meet
  // no stop on the data, which keeps its problem lists), and the earlier run's as they were. Only
  // a disk that refuses every rename keeps an earlier file set aside, with the new one beside it:
  // the next run puts it back.
  const bool renames_gone = injection.fail_kind == kRename && injection.from_then_on;
  if (rc != 0) {
    for (const auto& [name, bytes] : before) {
      if (!import_or_list(name)) continue;
      const bool kept = after.count(name) && after.at(name) == bytes;
      const std::string aside = earlier_name(name);
      const bool set_aside = renames_gone && after.count(aside) && after.at(aside) == bytes;
      EXPECT_TRUE(kept || set_aside) << "the earlier run's " << name << " is not as it was\n"
                                     << console;
    }
    for (const auto& [name, bytes] : after) {
      if (!import_or_list(name)) continue;
      EXPECT_TRUE(before.count(name) && before.at(name) == bytes)
          << name << " of the stopped run is left under its name\n"
          << console;
    }
  }
  for (const auto& [name, bytes] : after) {
    const bool as_before = before.count(name) && before.at(name) == bytes;
    const bool as_complete = complete.count(name) && complete.at(name) == bytes;
    // An earlier file set aside that the disk would not let go of once the run's files had their
    // names, or could not put back; the next run removes it, or puts it back.
    const bool set_aside = kind_of(name) == FileKind::kEarlier &&
                           before.count(stem_of(name, kEarlierSuffix)) &&
                           before.at(stem_of(name, kEarlierSuffix)) == bytes &&
                           (injection.fail_kind == kRemove || renames_gone);
    const bool beside_set_aside = kind_of(name) == FileKind::kPart && renames_gone &&
                                  after.count(earlier_name(stem_of(name, kPartSuffix)));
    // The report of a stop is the whole page of that stop.
    const bool stop_report =
        name == "Report.htm" && rc != 0 && bytes.ends_with("</body>\n</html>\n");
    // A lock file the system would not remove; the next run takes it over.
    const bool left_lock =
        name == FolderLock::kFile && injection.fail_kind == kUnlock && bytes.empty();
    EXPECT_TRUE(as_before || as_complete || stop_report || left_lock || set_aside ||
                beside_set_aside)
        << name << " is left behind, or half written\n"
        << console;
  }
  if (rc == 0) {
    for (const auto& [name, bytes] : complete)
      EXPECT_TRUE(after.count(name) && after.at(name) == bytes)
          << name << " is not as a complete run leaves it\n"
          << console;
  }

  // The next run, with nothing failing, completes as if nothing had happened.
  Injection none;
  g = &none;
  std::string next;
  {
    os::ReplaceCalls counting(kFailing);
    ASSERT_EQ(run(c, c.tail, dir, next), 0) << next;
  }
  Files again = files_of(dir);
  if (c.makes_tables && again.count("Report.htm")) again["Report.htm"] = complete.at("Report.htm");
  EXPECT_TRUE(again == complete) << "the run after the failure leaves these otherwise:"
                                 << differences(again, complete) << "\n"
                                 << next;
}

class FailingCalls : public ::testing::TestWithParam<Case> {};

TEST_P(FailingCalls, EveryCallOfARunFailsInTurnAndTheRunEndsCleanly) {
  const Case& c = GetParam();
  const std::string name = ::testing::PrintToString(c);
  TempDir start, work;
  for (const auto& e : fs::directory_iterator(testing::source_file(c.sample)))
    fs::copy_file(e.path(), start.path() / e.path().filename());
  std::string console;
  if (c.earlier) {
    ASSERT_EQ(run(c, c.earlier, start.path(), console), 0) << console;
    // The earlier run's import files and problem lists told apart from the same files of the run
    // that replaces them.
    for (const auto& [name, bytes] : files_of(start.path()))
      if (import_or_list(name))
        std::ofstream(start.path() / name, std::ios::binary | std::ios::app) << "earlier\r\n";
  }
  const Files before = files_of(start.path());

  // The undisturbed run, its calls counted.
  copy_folder(start.path(), work.path());
  Injection counted;
  g = &counted;
  {
    os::ReplaceCalls counting(kFailing);
    ASSERT_EQ(run(c, c.tail, work.path(), console), 0) << console;
  }
  const Files complete = files_of(work.path());

  uint64_t points = 0;
  for (int kind = 0; kind < kKinds; ++kind) {
    const uint64_t calls = counted.count[kind];
    for (uint64_t at = 0; at < calls; ++at) {
      // Each error once; the first also as a disk that is gone, failing every call after it.
      for (size_t e = 0; e <= kInfo[kind].errors.size(); ++e) {
        Injection one;
        one.fail_kind = kind;
        one.fail_at = at;
        one.from_then_on = e == kInfo[kind].errors.size();
        one.error = kInfo[kind].errors[one.from_then_on ? 0 : e];
        const std::string point = name + ": " + kInfo[kind].name + " " + std::to_string(at + 1) +
                                  " of " + std::to_string(calls) +
                                  (one.from_then_on ? " and every one after it" : "") +
                                  " fails with " + std::strerror(one.error);
        check_failure(c, start.path(), work.path(), before, complete, one, point);
        ++points;
        if (HasFailure()) return;
      }
    }
  }
  g = nullptr;
  std::printf("%s: %llu failure points, every one ended cleanly\n", name.c_str(),
              static_cast<unsigned long long>(points));
  RecordProperty("failure_points", std::to_string(points));
}

// The lines of a refusal for room, from its first line to its advice.
std::string room_lines(const std::string& console) {
  const size_t from = console.find("Not enough room on the disk");
  const size_t to = console.find("then run again.", from);
  if (from == std::string::npos || to == std::string::npos) return {};
  return console.substr(from, to - from);
}

// A USB stick of 256 KB clusters with 768 KB free: each file a run writes takes whole clusters, so
// the sample folders, whose files hold far less than 768 KB, take more than the stick has. The
// run and the check alike refuse before anything is written, with the same lines (exit code 3);
// the same free space in clusters of 4 KB lets the run complete.
TEST(FailingCallsRoom, ADiskWhoseClustersTheRunDoesNotFitRefusesTheRunAndTheCheckAlike) {
  for (const Case& c : {kCases[0], kCases[4]}) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    for (const auto& e : fs::directory_iterator(testing::source_file(c.sample)))
      fs::copy_file(e.path(), dir.path() / e.path().filename());
    const Files before = files_of(dir.path());
    std::string said[2];
    for (int check = 0; check < 2; ++check) {
      Injection stick;
      stick.room = os::FreeSpace{768 << 10, 256 << 10};
      g = &stick;
      std::string& console = said[check];
      int rc;
      {
        os::ReplaceCalls clusters(kFailing);
        rc = run(c, check ? "/C" : "", dir.path(), console);
      }
      EXPECT_EQ(rc, 3) << console;
      EXPECT_NE(console.find("Not enough room on the disk for this run (error 15)\r\nIt writes "
                             "about "),
                std::string::npos)
          << console;
      EXPECT_NE(console.find(" into this folder; the disk has 768 KB free.\r\n"), std::string::npos)
          << console;
      EXPECT_TRUE(files_of(dir.path()) == before)
          << "written:" << differences(files_of(dir.path()), before);
    }
    EXPECT_FALSE(room_lines(said[0]).empty());
    EXPECT_EQ(room_lines(said[0]), room_lines(said[1]));

    Injection roomy;
    roomy.room = os::FreeSpace{768 << 10, 4 << 10};
    g = &roomy;
    std::string console;
    {
      os::ReplaceCalls clusters(kFailing);
      EXPECT_EQ(run(c, "", dir.path(), console), 0) << console;
    }
  }
  g = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Runs, FailingCalls, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace prx
