// The import files read back from the disk before they take their names: a disk that gives back
// another byte than it was given stops the run (exit 3) with no import file of the run left and
// the earlier run's files as they were; the look at the lines and at Gables.SDF's money finds what
// differs from what was written.
#include "apps/shared/read_back.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "apps/gablev14/gablev14.h"
#include "apps/prx2sdf/prx2sdf.h"
#include "output/lines.h"
#include "platform/os.h"
#include "testing/fixture.h"
#include "tools/generator.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::snapshot;
using testing::TempDir;

// A disk that changes one byte of Gables.SDF once it was written: every read of the file gives
// byte `at` with one bit turned. The table's calls are plain functions, so the state is global.
struct ChangedByte {
  std::mutex lock;
  std::set<std::FILE*> gables;
  uint64_t at = 30;  // in the first line's amount
};
ChangedByte* g = nullptr;

std::FILE* open_file(const fs::path& p, bool write) {
  std::FILE* f = os::system_calls().open(p, write);
  if (f && !write && p.filename().string().starts_with("Gables.SDF")) {
    std::lock_guard<std::mutex> hold(g->lock);
    g->gables.insert(f);
  }
  return f;
}

int64_t read_at(std::FILE* f, uint64_t offset, char* into, size_t bytes) {
  const int64_t n = os::system_calls().read_at(f, offset, into, bytes);
  std::lock_guard<std::mutex> hold(g->lock);
  if (n > 0 && g->gables.count(f) && offset <= g->at && g->at < offset + uint64_t(n))
    into[g->at - offset] ^= 0x01;
  return n;
}

bool close_file(std::FILE* f) {
  {
    std::lock_guard<std::mutex> hold(g->lock);
    g->gables.erase(f);
  }
  return os::system_calls().close(f);
}

struct Ran {
  int exit = -1;
  std::string console;  // CR LF turned into LF
};

Ran run(const TempDir& tmp, bool prx, std::string_view tail) {
  CapturedConsole cap("\n");
  Ran r;
  r.exit = prx ? run_prx2sdf(tail, tmp.dir(), *cap.console, testing::fixed_date())
               : run_gablev14(tail, tmp.dir(), *cap.console, testing::fixed_date());
  for (char c : cap.text())
    if (c != '\r') r.console.push_back(c);
  return r;
}

Ran run_on_changing_disk(const TempDir& tmp, bool prx, std::string_view tail) {
  ChangedByte state;
  g = &state;
  os::Calls calls = os::system_calls();
  calls.open = open_file;
  calls.read_at = read_at;
  calls.close = close_file;
  os::ReplaceCalls replaced(calls);
  Ran r = run(tmp, prx, tail);
  g = nullptr;
  return r;
}

TEST(ReadBack, ADiskThatChangesAByteOfGablesSdfStopsTheRunWithNoImportFileOfIt) {
  for (const bool prx : {true, false}) {
    for (const std::string_view tail : {"", "/R"}) {
      for (const bool earlier_run : {false, true}) {
        SCOPED_TRACE(std::string(prx ? "prx2sdf " : "gablev14 ") + std::string(tail) +
                     (earlier_run ? " after an earlier run" : ""));
        TempDir tmp;
        gen::Options o;
        o.kind = prx ? gen::Kind::kPrx : gen::Kind::kGable;
        gen::generate(tmp.dir(), o);
        if (earlier_run) {
          ASSERT_EQ(run(tmp, prx, "").exit, 0);
        }
        std::map<std::string, std::string> before = snapshot(tmp.path());

        const Ran stopped = run_on_changing_disk(tmp, prx, tail);
        EXPECT_EQ(stopped.exit, 3) << stopped.console;
        EXPECT_NE(stopped.console.find(
                      "\nGables.SDF: does not read back from the disk as it was written (error "
                      "17)\nThe disk did not keep what was written: none of this run's import "
                      "files was\nkept. Run again on another disk, or copy the folder to this "
                      "computer's own\ndisk (a local folder) and run there.\n"),
                  std::string::npos)
            << stopped.console;
        // The folder as it was: the tables, and the earlier run's files where there were any;
        // with "/R" the report of the stop beside them.
        std::map<std::string, std::string> after = snapshot(tmp.path());
        if (!tail.empty()) {
          ASSERT_TRUE(after.count("Report.htm"));
          EXPECT_NE(after["Report.htm"].find("does not read back from the disk"),
                    std::string::npos);
          EXPECT_EQ(after["Report.htm"].find("files-read-back"), std::string::npos);
          after.erase("Report.htm");
          before.erase("Report.htm");
        }
        EXPECT_EQ(after, before);  // no import file of the run, nor a part of one

        // A sound disk: the run completes, as if nothing had happened.
        const Ran sound = run(tmp, prx, tail);
        EXPECT_EQ(sound.exit, 0) << sound.console;
      }
    }
  }
}

ReportFacts::ImportFile file(uint32_t lines, uint32_t length) {
  return {"Labels.SDF", lines, length};
}

TEST(ReadBack, LinesAreThoseWrittenInCountLengthAndLineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t lines, length;
    bool as_written;
  };
  const Case cases[] = {
      {"two lines of three", "abc\r\ndef\r\n", 2, 3, true},
      {"no line", "", 0, 3, true},
      {"a line lost", "abc\r\n", 2, 3, false},
      {"a line more", "abc\r\ndef\r\nghi\r\n", 2, 3, false},
      {"a line longer", "abcd\r\nde\r\n", 2, 3, false},
      {"a line end of LF alone", "abc\ndef\r\n\r", 2, 3, false},
      {"the last line end lost", "abc\r\ndef", 2, 3, false},
      {"no length known", "abc\r\n", 1, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lines_as_written(c.bytes, file(c.lines, c.length)), c.as_written) << c.what;
}

TEST(ReadBack, GablesSdfMoneyPerAccountAndYearIsTheMoneyWritten) {
  // Lines of Gables.SDF: family, envelope, account, date, amount, and the rest of the line.
  auto line = [](std::string_view account, std::string_view date, std::string_view amount) {
    std::string l = "000001  0012" + std::string(account) + std::string(date) + std::string(amount);
    l.resize(kGablesLineLength, ' ');
    return l + "\r\n";
  };
  const std::string file =
      line("1 ", "19920105", "       10.50") + line("1 ", "19920112", "        2.25") +
      line("2 ", "19930101", "************") + line("1 ", "        ", "        5.00");
  ReportFacts facts;
  facts.money("1", "General", 1992).written = 1275;
  facts.money("2", "Building", 1993).unwritten = 1;
  facts.money("1", "General", 0).written = 500;
  facts.money("3", "Missions", 1991).read = 700;  // set aside: nothing written
  EXPECT_TRUE(money_as_written(file, facts));

  facts.money("1", "General", 1992).written = 1276;
  EXPECT_FALSE(money_as_written(file, facts));
  facts.money("1", "General", 1992).written = 1275;
  facts.money("2", "Building", 1993).unwritten = 0;
  EXPECT_FALSE(money_as_written(file, facts));
  facts.money("2", "Building", 1993).unwritten = 1;
  EXPECT_FALSE(money_as_written(file + line("4 ", "19910101", "        1.00"), facts));
  // A year nothing was read or written in: its money is counted all the same, and none is none.
  EXPECT_FALSE(money_as_written(file + line("1 ", "19950105", "        1.00"), facts));
  EXPECT_TRUE(money_as_written(file + line("1 ", "19950105", "        0.00"), facts));
}

// With the report's giving per giver, Gables.SDF's money per giver and year is counted again from
// the lines, each giver known by his family and envelope columns: money moved from one giver to
// another, the account's the same, is not as written. Givers whose lines carry the same columns
// (Gablev14's lines of one family have no envelope) are counted together.
TEST(ReadBack, GablesSdfMoneyPerGiverAndYearIsTheMoneyWritten) {
  auto line = [](std::string_view family, std::string_view envelope, std::string_view date,
                 std::string_view amount) {
    std::string l = std::string(family) + "  " + std::string(envelope) + "1 " + std::string(date) +
                    std::string(amount);
    l.resize(kGablesLineLength, ' ');
    return l + "\r\n";
  };
  auto columns = [](std::string_view family, std::string_view envelope) {
    std::array<char, 12> c;
    const std::string text = std::string(family) + "  " + std::string(envelope);
    std::memcpy(c.data(), text.data(), c.size());
    return c;
  };
  const std::string file = line("000001", "0012", "19920105", "       10.50") +
                           line("000001", "0012", "19930105", "        1.00") +
                           line("000002", "0013", "19920112", "        2.25") +
                           line("000003", "    ", "19920101", "        3.00") +
                           line("000003", "    ", "19920102", "        4.00");
  ReportFacts facts;
  facts.money("1", "General", 1992).written = 1975;
  facts.money("1", "General", 1993).written = 100;
  facts.giver_lines = {{columns("000001", "0012"), envelope_text("12")},
                       {columns("000002", "0013"), envelope_text("13")},
                       {columns("000003", "    "), envelope_text("14")},
                       {columns("000003", "    "), envelope_text("15")}};
  facts.giving_of("12", 1992).written = 1050;
  facts.giving_of("12", 1993).written = 100;
  facts.giving_of("13", 1992).written = 225;
  facts.giving_of("14", 1992).written = 500;  // with 15's, one family's lines without envelope
  facts.giving_of("15", 1992).written = 200;
  facts.giving_of("16", 1992).read = 900;  // set aside: nothing written
  EXPECT_TRUE(money_as_written(file, facts));

  facts.giving_of("14", 1992).written = 300;
  facts.giving_of("15", 1992).written = 400;
  EXPECT_TRUE(money_as_written(file, facts));

  facts.giving_of("12", 1992).written = 1000;
  facts.giving_of("13", 1992).written = 275;
  EXPECT_FALSE(money_as_written(file, facts));  // 0.50 of giver 12 counted as 13's
  facts.giving_of("12", 1992).written = 1050;
  facts.giving_of("13", 1992).written = 225;
  facts.giving_of("12", 1993).written = 0;
  facts.giving_of("12", 1992).written = 1150;
  EXPECT_FALSE(money_as_written(file, facts));  // in another year
  facts.giving_of("12", 1993).written = 100;
  facts.giving_of("12", 1992).written = 1050;
  // A line whose giver's columns no line was written with.
  std::string moved = file;
  moved[5] = '9';
  EXPECT_FALSE(money_as_written(moved, facts));
  EXPECT_TRUE(money_as_written(file, facts));
}

}  // namespace
}  // namespace prx
