// The room a run needs: a disk that cannot hold what the run writes refuses it before anything is
// written, saying how much it needs and how much is free; one that can lets it complete. The disk's
// free space is pretended (PRX_PRETEND_FREE_BYTES) at sizes taken from what undisturbed runs write.
#include "apps/shared/room.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "apps/gablev14/gablev14.h"
#include "apps/prx2sdf/prx2sdf.h"
#include "base/error.h"
#include "testing/fixture.h"
#include "tools/generator.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::snapshot;
using testing::TempDir;

// The free space a run sees, for the length of a scope.
class PretendFree {
 public:
  explicit PretendFree(uint64_t bytes) {
    ::setenv("PRX_PRETEND_FREE_BYTES", std::to_string(bytes).c_str(), 1);
  }
  ~PretendFree() { ::unsetenv("PRX_PRETEND_FREE_BYTES"); }
  PretendFree(const PretendFree&) = delete;
  PretendFree& operator=(const PretendFree&) = delete;
};

int run(const TempDir& tmp, bool prx, std::string_view tail, CapturedConsole& cap) {
  return prx ? run_prx2sdf(tail, tmp.dir(), *cap.console, testing::fixed_date())
             : run_gablev14(tail, tmp.dir(), *cap.console, testing::fixed_date());
}

// The folder but for the report, whose page names the folder it was written in.
std::map<std::string, std::string> but_report(std::map<std::string, std::string> files) {
  if (auto it = files.find("Report.htm"); it != files.end()) it->second = "a report";
  return files;
}

// The bytes of the files in `after` that `before` does not hold, or holds otherwise.
uint64_t written(const std::map<std::string, std::string>& before,
                 const std::map<std::string, std::string>& after) {
  uint64_t bytes = 0;
  for (const auto& [name, data] : after)
    if (auto it = before.find(name); it == before.end() || it->second != data) bytes += data.size();
  return bytes;
}

TEST(Room, SizesAreShownAsTheOfficeReadsThem) {
  constexpr uint64_t kMb = 1 << 20;
  struct Case {
    uint64_t bytes;
    bool up;
    const char* text;
  } cases[] = {
      {0, true, "0 KB"},
      {1, true, "1 KB"},
      {1023, false, "0 KB"},
      {640 << 10, true, "640 KB"},
      {kMb, true, "1.0 MB"},
      {kMb + 1, true, "1.1 MB"},
      {kMb + 1, false, "1.0 MB"},
      {150 * kMb - 1, false, "149.9 MB"},
      {150 * kMb - 1, true, "150.0 MB"},
      {3 * kMb * 512, true, "1.5 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes, c.up), c.text) << c.bytes;
}

// For both programs, with and without the report, and for a check: a disk a little smaller than
// what the run writes refuses it with nothing written; one half again as large lets it complete.
// A check needs the room of the run it checks for, and is refused alike.
TEST(Room, ARunTheDiskCannotHoldStopsBeforeItWritesAnything) {
  struct Case {
    bool prx;
    const char* tail;
    const char* measured;  // the run whose files tell the room needed
  } cases[] = {{true, "", ""},      {true, "/R", "/R"}, {true, "/C", ""},      {false, "", ""},
               {false, "/R", "/R"}, {false, "/C", ""},  {false, "/C /R", "/R"}};
  for (const auto& c : cases) {
    const std::string what = std::string(c.prx ? "prx2sdf " : "gablev14 ") + c.tail;
    gen::Options o;
    o.kind = c.prx ? gen::Kind::kPrx : gen::Kind::kGable;
    o.families = 1500;
    o.persons = 3900;
    o.givers = 900;
    o.contributions = 30000;
    TempDir measured;
    gen::generate(measured.dir(), o);
    const auto tables = snapshot(measured.path());
    CapturedConsole undisturbed;
    ASSERT_EQ(run(measured, c.prx, c.measured, undisturbed), 0) << what << undisturbed.text();
    const uint64_t bytes = written(tables, snapshot(measured.path()));
    ASSERT_GT(bytes, 0u) << what;
    TempDir ref;
    gen::generate(ref.dir(), o);
    CapturedConsole unlimited;
    ASSERT_EQ(run(ref, c.prx, c.tail, unlimited), 0) << what << unlimited.text();

    TempDir small;
    gen::generate(small.dir(), o);
    CapturedConsole refused;
    {
      PretendFree free(bytes - 1);
      EXPECT_EQ(run(small, c.prx, c.tail, refused), static_cast<int>(Exit::kFatal)) << what;
    }
    EXPECT_EQ(snapshot(small.path()), tables) << what << ": something was written";
    const std::string text = refused.text();
    EXPECT_NE(
        text.find("\r\nNot enough room on the disk for this run (error 15)\r\nIt writes about "),
        std::string::npos)
        << what << text;
    EXPECT_NE(text.find(" into this folder; the disk has " + size_text(bytes - 1, false) +
                        " free.\r\nNothing was written. Make room on the disk (or copy the folder "
                        "to a disk with\r\nmore room), then run again."),
              std::string::npos)
        << what << text;
    EXPECT_EQ(text.find("Your tables"), std::string::npos) << what << text;

    TempDir roomy;
    gen::generate(roomy.dir(), o);
    CapturedConsole complete;
    {
      PretendFree free(bytes + bytes / 2);
      EXPECT_EQ(run(roomy, c.prx, c.tail, complete), 0) << what << complete.text();
    }
    EXPECT_EQ(but_report(snapshot(roomy.path())), but_report(snapshot(ref.path()))) << what;
  }
}

// The import files, problem lists and report of an earlier run stay beside the new ones until
// these have taken their names, so they give no room to write them in: a disk whose free space
// alone is too small for the run refuses it, the earlier files as they were; one with room for the
// run beside them lets it complete.
TEST(Room, TheFilesARunReplacesGiveNoRoomBeforeItsEnd) {
  for (bool prx : {true, false}) {
    gen::Options o;
    o.kind = prx ? gen::Kind::kPrx : gen::Kind::kGable;
    o.contributions = 30000;
    TempDir tmp;
    gen::generate(tmp.dir(), o);
    const auto tables = snapshot(tmp.path());
    CapturedConsole first;
    ASSERT_EQ(run(tmp, prx, "/R", first), 0) << first.text();
    const auto done = snapshot(tmp.path());
    const uint64_t bytes = written(tables, done);
    CapturedConsole refused;
    {
      PretendFree free(bytes / 2);
      EXPECT_EQ(run(tmp, prx, "/R", refused), static_cast<int>(Exit::kFatal)) << refused.text();
    }
    EXPECT_EQ(snapshot(tmp.path()), done);
    CapturedConsole again;
    {
      PretendFree free(bytes + bytes / 2);
      EXPECT_EQ(run(tmp, prx, "/R", again), 0) << again.text();
    }
    EXPECT_EQ(but_report(snapshot(tmp.path())), but_report(done));
  }
}

}  // namespace
}  // namespace prx
