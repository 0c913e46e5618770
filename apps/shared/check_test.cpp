// The check of a folder ("/C") and the stops in the office's terms, on folders whose data stop a
// run: the check lists every problem a run would stop at, ends with the run's exit code, and
// leaves the folder as it was but for Report.htm; a run names the first problem with what to
// correct; with "/R" every ending writes its report; no stale report or import file is trusted.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/gablev14/gablev14.h"
#include "apps/prx2sdf/prx2sdf.h"
#include "base/error.h"
#include "base/value.h"
#include "names/text.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/bytes.h"
#include "testing/fixture.h"
#include "tools/generator.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::make_table;
using testing::read_file;
using testing::snapshot;
using testing::TempDir;

using Files = std::map<std::string, std::string>;

struct Ran {
  int exit = -1;
  std::string console;  // CR LF turned into LF
};

Ran run(const TempDir& tmp, bool prx, std::string_view tail, std::string input = "\n") {
  CapturedConsole cap(std::move(input));
  Ran r;
  r.exit = prx ? run_prx2sdf(tail, tmp.dir(), *cap.console, testing::fixed_date(),
                             testing::fixed_clock())
               : run_gablev14(tail, tmp.dir(), *cap.console, testing::fixed_date(),
                              testing::fixed_clock());
  for (char c : cap.text())
    if (c != '\r') r.console.push_back(c);
  return r;
}

// The folder as it was, but for the files named.
Files without(Files files, std::initializer_list<std::string> names) {
  for (const auto& n : names) files.erase(n);
  return files;
}

// The contributions a run cannot tie to a giver, found from the tables alone: every live
// contribution with a positive envelope number whose four stored characters no live giver has.
// Record numbers as the tables number them.
std::vector<uint32_t> orphans_of(const Dir& dir) {
  std::set<std::string> givers;
  auto people = Table::open(dir, kPeople);
  const Field penv = people->field("env_num");
  for (people->first(); !people->eof(); people->skip())
    if (!people->deleted()) givers.insert(std::string(people->text(penv)));
  std::vector<uint32_t> found;
  auto accounts = Table::open(dir, kAccounts);
  const Field env = accounts->field("env_num");
  for (accounts->first(); !accounts->eof(); accounts->skip())
    if (!accounts->deleted() && value_of(accounts->text(env)) > 0 &&
        !givers.count(std::string(accounts->text(env))))
      found.push_back(accounts->recno());
  return found;
}

std::vector<uint32_t> records_named(const std::string& console, std::string_view table) {
  std::vector<uint32_t> found;
  const std::string mark = std::string(table) + ", record ";
  for (size_t at = console.find(mark); at != std::string::npos; at = console.find(mark, at + 1))
    found.push_back(static_cast<uint32_t>(std::stoul(console.substr(at + mark.size()))));
  return found;
}

TEST(Check, ListsEveryContributionWithoutAGiverAndChangesNothingButTheReport) {
  TempDir tmp;
  gen::Options o;
  o.orphans = 4;
  gen::generate(tmp.dir(), o);
  const std::vector<uint32_t> orphans = orphans_of(tmp.dir());
  ASSERT_EQ(orphans.size(), 4u);
  const Files before = snapshot(tmp.path());

  const Ran check = run(tmp, true, "/c");
  EXPECT_EQ(check.exit, static_cast<int>(Exit::kData)) << check.console;
  EXPECT_EQ(records_named(check.console, "Accounts.DBF"), orphans) << check.console;
  EXPECT_NE(check.console.find("A run would stop. Correct these problems in the old product"),
            std::string::npos);
  EXPECT_NE(check.console.find("4 contributions have an envelope number that belongs to no "
                               "giver:"),
            std::string::npos);
  EXPECT_EQ(check.console.find("Creating a file called"), std::string::npos)
      << "a check's phases work hushed";
  EXPECT_EQ(without(snapshot(tmp.path()), {"Report.htm"}), before);
  const std::string report = read_file(tmp.path() / "Report.htm");
  EXPECT_NE(report.find("Check report: PRX2SDF &mdash; nothing was converted"), std::string::npos);
  EXPECT_NE(report.find("<table id=\"orphans-table\">"), std::string::npos);
  for (uint32_t n : orphans)
    EXPECT_NE(report.find("<td class=\"n\">" + grouped(n) + "</td>"), std::string::npos) << n;
  // What the check set aside is accounted for: no table or cent is in red.
  EXPECT_EQ(report.find("class=\"wrong\""), report.find("class=\"wrong\">A run would stop"));

  // A run stops at the first of them, names it and what to correct, and says the check lists all.
  const Ran stop = run(tmp, true, "");
  EXPECT_EQ(stop.exit, static_cast<int>(Exit::kData));
  EXPECT_EQ(records_named(stop.console, "Accounts.DBF"), std::vector<uint32_t>{orphans.front()});
  EXPECT_NE(stop.console.find("\nThere is a problem. Could not find a person in PEOPLE1.DBF.\n"
                              "Accounts.DBF, record "),
            std::string::npos)
      << stop.console;
  EXPECT_NE(stop.console.find("\nPRX2SDF /C lists every such contribution at once.\n"
                              "Your tables were only read: they are as they were before this run."),
            std::string::npos)
      << stop.console;
  // A run without "/R" takes the check's report away: it is not about this run.
  EXPECT_FALSE(fs::exists(tmp.path() / "Report.htm"));
}

// A report without its section of the inputs (their times, and what changed since an earlier
// report).
std::string without_inputs(std::string report) {
  if (const size_t from = report.find("<section id=\"inputs\">"); from != std::string::npos)
    report.erase(from, report.find("</section>\n", from) + 11 - from);
  return report;
}

// The part of a report after its first section: where every record and cent went, the envelope
// numbers and the problem lists (not its inputs). A check's and a run's are the same for the same
// folder, but for the run's word that its files read back as written.
std::string after_the_run(const std::string& report) {
  std::string rest = report.substr(report.find("<section id=\"records\">"));
  const std::string check_heading = "<h3>Files a run would write</h3>";
  if (const size_t at = rest.find(check_heading); at != std::string::npos)
    rest.replace(at, check_heading.size(), "<h3>Files written</h3>");
  if (const size_t at = rest.find("<p id=\"files-read-back\">"); at != std::string::npos)
    rest.erase(at, rest.find("</p>\n", at) + 5 - at);
  // The inputs: the check reads the tables the run would find, at other times.
  return without_inputs(rest);
}

// The check's console counts the lines of each of `files` as the run in `run_dir` wrote them.
void expect_counts_of(const Ran& check, const TempDir& run_dir,
                      std::initializer_list<std::string> files) {
  for (const std::string& file : files) {
    const std::string written = read_file(run_dir.path() / file);
    const std::string lines =
        grouped(static_cast<uint64_t>(std::count(written.begin(), written.end(), '\n')));
    char want[64];
    std::snprintf(want, sizeof want, "\n  %-14s %12s line", file.c_str(), lines.c_str());
    EXPECT_NE(check.console.find(want), std::string::npos) << want << check.console;
  }
}

TEST(Check, OnASoundFolderWritesOnlyTheReportWithTheCountsOfARun) {
  for (const bool prx : {true, false}) {
    TempDir check_dir, run_dir;
    gen::Options o;
    o.kind = prx ? gen::Kind::kPrx : gen::Kind::kGable;
    gen::generate(check_dir.dir(), o);
    gen::generate(run_dir.dir(), o);
    const Files before = snapshot(check_dir.path());

    const Ran check = run(check_dir, prx, "/C");
    EXPECT_EQ(check.exit, 0) << check.console;
    EXPECT_EQ(without(snapshot(check_dir.path()), {"Report.htm"}), before);
    EXPECT_NE(check.console.find("\nA run would complete: nothing in the data stops it.\n"),
              std::string::npos)
        << check.console;
    const Ran conversion = run(run_dir, prx, "/R");
    ASSERT_EQ(conversion.exit, 0) << conversion.console;
    EXPECT_EQ(after_the_run(read_file(check_dir.path() / "Report.htm")),
              after_the_run(read_file(run_dir.path() / "Report.htm")));
    // The console's counts are those of the files the run wrote.
    expect_counts_of(check, run_dir, {"Labels.SDF", "Gables.SDF", "GableAcc.SDF"});
  }
}

// Every entry of a folder with its bytes and time of last change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> entries_of(const fs::path& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> entries;
  for (const auto& e : fs::directory_iterator(dir))
    entries[e.path().filename().string()] = {read_file(e.path()), e.last_write_time()};
  return entries;
}

// A check with "/T" of a folder of Gable tables makes the member-side tables only in its memory:
// the folder is as it was but for the check's report, and it counts what the run that makes them
// on disk writes.
TEST(Check, WithTTheMissingTablesAreHeldInMemoryAndTheFolderIsLeftAsItIs) {
  TempDir check_dir, run_dir;
  fs::copy(testing::source_file("sample/gable"), check_dir.path());
  fs::copy(testing::source_file("sample/gable"), run_dir.path());
  auto before = entries_of(check_dir.path());

  const Ran check = run(check_dir, true, "/T /C");
  auto after = entries_of(check_dir.path());
  EXPECT_EQ(after.erase("Report.htm"), 1u);
  EXPECT_TRUE(after == before) << check.console;
  EXPECT_NE(check.console.find("\nA run with /T would first create these tables empty: "
                               "Members.DBF, Family.DBF,\n    Family.DBT, P_Mem.DBF, P_Fam.DBF, "
                               "P_Fam.DBT, Pros_M.DBF, Pros_F.DBF,\n    Pros_F.DBT, "
                               "Labels.DBF.\n"),
            std::string::npos)
      << check.console;

  const Ran conversion = run(run_dir, true, "/T /R");
  EXPECT_EQ(check.exit, conversion.exit) << conversion.console;
  EXPECT_TRUE(fs::exists(run_dir.path() / "Members.DBF"));
  EXPECT_EQ(after_the_run(read_file(check_dir.path() / "Report.htm")),
            after_the_run(read_file(run_dir.path() / "Report.htm")));
  expect_counts_of(check, run_dir, {"Labels.SDF", "Person.SDF", "Gables.SDF", "GableAcc.SDF"});
}

// Gablev14 folder of `givers` givers with a contribution each, every giver a family of its own:
// envelope texts in three spellings, so that each giver has a text of its own.
void many_givers(const Dir& dir, int givers) {
  std::vector<testing::Row> people, contributions;
  for (int i = 0; i < givers; ++i) {
    const int n = i % 9999 + 1;
    char text[8];
    std::snprintf(text, sizeof text, i < 9999 ? "%4d" : i < 2 * 9999 ? "%-4d" : "%04d", n);
    people.push_back({{"lname", "Giver" + std::to_string(i)}, {"env_num", text}});
    contributions.push_back({{"accountnum", "01"}, {"env_num", text}, {"amount", "1"}});
  }
  make_table(dir, "PEOPLE.DBF", kPeopleLayout, people);
  make_table(dir, "ACCOUNTS.DBF", kAccountsLayout, contributions);
  make_table(dir, "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "GENERAL"}}});
}

TEST(Check, TooManyFamiliesAreCountedAgainstTheLimitOfOneRun) {
  TempDir tmp;
  many_givers(tmp.dir(), 28741);
  const Files before = snapshot(tmp.path());

  const Ran stop = run(tmp, false, "");
  EXPECT_EQ(stop.exit, static_cast<int>(Exit::kData));
  EXPECT_NE(stop.console.find("\nToo Many Records to convert using this method\n"
                              "This folder holds 28,741 families; one run can convert 28,739.\n"
                              "Every family, giver without a family and converted label is one "
                              "of them.\n"),
            std::string::npos)
      << stop.console;

  EXPECT_EQ(without(snapshot(tmp.path()), {"People.BAD"}), before) << "the stop's list only";
  const Files stopped = snapshot(tmp.path());
  const Ran check = run(tmp, false, "/C");
  EXPECT_EQ(check.exit, static_cast<int>(Exit::kData));
  EXPECT_NE(check.console.find("\nThis folder holds 28,741 families; one run can convert "
                               "28,739.\n"),
            std::string::npos)
      << check.console;
  EXPECT_EQ(without(snapshot(tmp.path()), {"Report.htm"}), stopped)
      << "a check writes no problem list";
  EXPECT_NE(read_file(tmp.path() / "Report.htm").find("This folder holds 28,741 families"),
            std::string::npos);
}

TEST(Check, EveryTableThatCannotBeReadIsNamedAsSpeltOnTheDisk) {
  TempDir tmp;
  gen::generate(tmp.dir(), gen::Options{});
  // Two tables of the office's that cannot be read: a FoxPro table, and one cut short.
  const fs::path members = tmp.path() / "MEMBERS.DBF", people = tmp.path() / "PEOPLE.DBF";
  ASSERT_TRUE(fs::exists(members) && fs::exists(people));
  std::string bytes = read_file(members);
  bytes[0] = '\x30';
  testing::write_file(members, bytes);
  fs::rename(people, tmp.path() / "People.Dbf");
  fs::resize_file(tmp.path() / "People.Dbf", fs::file_size(tmp.path() / "People.Dbf") / 2);
  const Files before = snapshot(tmp.path());

  for (const std::string tail : {"", "/R", "/C"}) {
    const Ran r = run(tmp, true, tail);
    EXPECT_EQ(r.exit, static_cast<int>(Exit::kFatal)) << tail;
    const std::string& out = r.console;
    const size_t foxpro = out.find(
        "\nMEMBERS.DBF: is a Visual FoxPro table, not a dBASE III table (error 2)\n"
        "This is not the table the old product keeps under this name.");
    const size_t cut = out.find("\nPeople.Dbf: ");
    EXPECT_NE(foxpro, std::string::npos) << tail << out;
    EXPECT_NE(cut, std::string::npos) << tail << out;
    EXPECT_LT(foxpro, cut);
    EXPECT_NE(out.find("The table is damaged. Repair it in the old product"), std::string::npos)
        << out;
    if (tail.empty()) {
      EXPECT_EQ(snapshot(tmp.path()), before);
      continue;
    }
    // With "/R" and in a check, the report names both at its top.
    const std::string report = read_file(tmp.path() / "Report.htm");
    EXPECT_TRUE(report.find("Stopped (exit code 3)") != std::string::npos ||
                report.find("Check (exit code 3)") != std::string::npos);
    EXPECT_NE(report.find("<table id=\"unreadable-table\">"), std::string::npos);
    EXPECT_NE(report.find("<td>People.Dbf: "), std::string::npos);
    EXPECT_EQ(without(snapshot(tmp.path()), {"Report.htm"}), before);
    fs::remove(tmp.path() / "Report.htm");
  }
}

TEST(Check, NoReportOrImportFileOfAnEarlierRunIsTakenForThisRuns) {
  TempDir tmp;
  gen::Options o;
  gen::generate(tmp.dir(), o);
  // A report and import files of an earlier run, and then a contribution without a giver.
  ASSERT_EQ(run(tmp, true, "/R").exit, 0);
  ASSERT_TRUE(fs::exists(tmp.path() / "Report.htm"));
  ASSERT_EQ(run(tmp, true, "").exit, 0);
  EXPECT_FALSE(fs::exists(tmp.path() / "Report.htm")) << "the earlier run's report is gone";

  // A file of the user's that has the report's name is only named.
  testing::write_file(tmp.path() / "REPORT.HTM", "<html>the office's own</html>");
  const Ran own = run(tmp, true, "");
  EXPECT_EQ(own.exit, 0);
  EXPECT_EQ(read_file(tmp.path() / "REPORT.HTM"), "<html>the office's own</html>");
  EXPECT_NE(own.console.find("\nREPORT.HTM in this folder was not written by this program; it is "
                             "left as it is."),
            std::string::npos)
      << own.console;
  // A run that would write its report over it does not start.
  const Files with_own = snapshot(tmp.path());
  const Ran refused = run(tmp, true, "/R");
  EXPECT_EQ(refused.exit, static_cast<int>(Exit::kNotStarted)) << refused.console;
  EXPECT_NE(refused.console.find("\nREPORT.HTM in this folder was not written by this program, "
                                 "and this run would\n"),
            std::string::npos)
      << refused.console;
  EXPECT_EQ(snapshot(tmp.path()), with_own);
  fs::remove(tmp.path() / "REPORT.HTM");

  make_table(tmp.dir(), "ACCOUNTS.DBF", kAccountsLayout,
             {{{"accountnum", "01"}, {"env_num", "9998"}, {"amount", "5"}}});
  // The earlier run's files, told apart from what this run would write.
  for (const char* name :
       {"Labels.SDF", "Person.SDF", "Gables.SDF", "GableAcc.SDF", "EnvZero.BAD", "Labels.BAD"})
    testing::write_file(tmp.path() / name, std::string("earlier ") + name);
  const Ran stop = run(tmp, true, "/R");
  EXPECT_EQ(stop.exit, static_cast<int>(Exit::kData));
  // No import file of the stopped run is left: the earlier ones are as they were. The problem list
  // written before the stop is this run's; the one it did not reach is the earlier run's still.
  for (const char* name : {"Labels.SDF", "Person.SDF", "Gables.SDF", "GableAcc.SDF", "Labels.BAD"})
    EXPECT_EQ(read_file(tmp.path() / name), std::string("earlier ") + name) << name;
  EXPECT_NE(read_file(tmp.path() / "EnvZero.BAD"), "earlier EnvZero.BAD");
  EXPECT_NE(stop.console.find(
                "\nThese import files are from an earlier run, not from your data as it is now:\n"
                "  Labels.SDF, Person.SDF, Gables.SDF, GableAcc.SDF\n"
                "Do not import them into VNT."),
            std::string::npos)
      << stop.console;
  // The stop's report replaces the earlier one and names its cause.
  const std::string report = read_file(tmp.path() / "Report.htm");
  EXPECT_NE(report.find("<span class=\"wrong\">Stopped (exit code 2)</span>: A contribution has "
                        "an envelope number that belongs to no giver."),
            std::string::npos);
  EXPECT_NE(report.find("<td><code>\"9998\"</code></td>"), std::string::npos);
}

// A check is made to learn what is wrong: a Report.htm of the user's does not keep it from
// checking. It writes its report under the first name of Report-check.htm, Report-check-2.htm ...
// that no file of the user's has (its own of an earlier check it replaces), says so on its last
// lines, and leaves the user's files as they are.
TEST(Check, AReportOfTheUsersOwnIsLeftAsItIsAndTheCheckReportsUnderAnotherName) {
  for (const bool prx : {true, false}) {
    TempDir tmp;
    gen::Options o;
    o.kind = prx ? gen::Kind::kPrx : gen::Kind::kGable;
    gen::generate(tmp.dir(), o);
    testing::write_file(tmp.path() / "report.HTM", "<html>the office's own</html>");
    const Files before = snapshot(tmp.path());
    const std::string program = prx ? "PRX2SDF" : "Gablev14";

    const Ran first = run(tmp, prx, "/C");
    EXPECT_EQ(first.exit, 0) << first.console;
    EXPECT_TRUE(first.console.ends_with(
        "\nA run would complete: nothing in the data stops it.\n"
        "\nreport.HTM in this folder was not written by this program; it is left as it is."
        "\nA report of this check is in Report-check.htm: open it in a web browser."))
        << first.console;
    EXPECT_EQ(without(snapshot(tmp.path()), {"Report-check.htm"}), before);
    const std::string report = read_file(tmp.path() / "Report-check.htm");
    EXPECT_NE(report.find("Check report: " + program + " &mdash; nothing was converted"),
              std::string::npos);

    // Its own report of the earlier check it replaces; a file of the user's of that name it
    // passes by.
    const Ran again = run(tmp, prx, "/C");
    EXPECT_NE(again.console.find("\nA report of this check is in Report-check.htm:"),
              std::string::npos)
        << again.console;
    // The same but for its inputs, which it compares with the earlier check's.
    EXPECT_EQ(without_inputs(read_file(tmp.path() / "Report-check.htm")), without_inputs(report));
    testing::write_file(tmp.path() / "Report-check.htm", "the office's too");
    const Ran third = run(tmp, prx, "/C");
    EXPECT_NE(third.console.find("\nA report of this check is in Report-check-2.htm:"),
              std::string::npos)
        << third.console;
    EXPECT_EQ(read_file(tmp.path() / "Report-check-2.htm"), report);
    EXPECT_EQ(read_file(tmp.path() / "Report-check.htm"), "the office's too");
    EXPECT_EQ(read_file(tmp.path() / "report.HTM"), "<html>the office's own</html>");

    // A run with "/R" keeps the user's file too: it does not start.
    const Files checked = snapshot(tmp.path());
    EXPECT_EQ(run(tmp, prx, "/R").exit, static_cast<int>(Exit::kNotStarted));
    EXPECT_EQ(snapshot(tmp.path()), checked);
  }
}

// Spoilt the ways offices spoil their folders.
void save_as_visual_foxpro(const fs::path& table) {
  std::string bytes = read_file(table);
  bytes[0] = '\x30';
  testing::write_file(table, bytes);
}
void cut_short(const fs::path& table) { fs::resize_file(table, fs::file_size(table) / 2); }
// The header counts `n` records fewer than the file holds.
void count_fewer(const fs::path& table, uint32_t n) {
  std::string bytes = read_file(table);
  uint32_t count = 0;
  std::memcpy(&count, bytes.data() + 4, 4);
  count -= n;
  std::memcpy(bytes.data() + 4, &count, 4);
  testing::write_file(table, bytes);
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One check lists every problem of the folder, past every one it can carry on past, and ends with
// the exit code the run ends with: that of the first problem the run meets (it does not start
// before it reads a table; it reads the tables phase by phase). What needs a table it cannot read
// is named as not checked, never taken for a problem of the data.
TEST(Check, OnePassNamesEveryProblemAndEndsWithTheRunsExitCode) {
  const std::string orphans = "\n3 contributions have an envelope number that belongs to no giver:";
  const std::string foxpro =
      "\nP_MEM.DBF: is a Visual FoxPro table, not a dBASE III table (error 2)\n";
  const std::string twins = "\nThese files have the same name but for the letter case:\n";
  const std::string copies = "\nThese copy files differ from the tables they are named for:\n";
  struct Case {
    const char* what;
    bool prx;
    std::function<void(const fs::path&)> spoil;
    Exit exit;  // of the run and of the check
    std::vector<std::string> check_says, check_does_not_say, run_says;
  } cases[] = {
      {"a report of the user's, a table of another product, one cut short, records after a "
       "header's count and contributions without a giver",
       true,
       [](const fs::path& p) {
         testing::write_file(p / "Report.htm", "<html>the office's own</html>");
         save_as_visual_foxpro(p / "P_MEM.DBF");
         cut_short(p / "FAMILY.DBF");
         count_fewer(p / "LABELS.DBF", 5);
       },
       Exit::kFatal,
       {foxpro, "\nFAMILY.DBF: is cut off inside record ",
        "\nLABELS.DBF holds 5 records after the ", orphans,
        "\nNot checked until the tables above can be read:\n"
        "  whether the families fit in one run (P_MEM.DBF, FAMILY.DBF)\n"
        "  whether a free envelope number is left for all who need one (P_MEM.DBF)\n",
        "\nReport.htm in this folder was not written by this program; it is left as it is.\n"
        "A report of this check is in Report-check.htm: open it in a web browser."},
       {"A run would complete"},
       {foxpro, "\nFAMILY.DBF: is cut off inside record "}},
      {"the givers' table cut short: its contributions are not taken for ones without a giver",
       true,
       [](const fs::path& p) { cut_short(p / "PEOPLE.DBF"); },
       Exit::kFatal,
       {"\nPEOPLE.DBF: is cut off inside record ",
        "\n  whether every contribution has a giver (PEOPLE.DBF)\n"},
       {"belongs to no giver"},
       {"\nPEOPLE.DBF: is cut off inside record "}},
      {"the same for gablev14",
       false,
       [](const fs::path& p) { cut_short(p / "PEOPLE.DBF"); },
       Exit::kFatal,
       {"\nPEOPLE.DBF: is cut off inside record ",
        "\n  whether every contribution has a giver (PEOPLE.DBF)\n"
        "  whether the families fit in one run (PEOPLE.DBF)\n"},
       {"belongs to no giver", "envelope number is left"},
       {"\nPEOPLE.DBF: is cut off inside record "}},
      {"a table read after the contributions: the run stops at a contribution first",
       true,
       [](const fs::path& p) { save_as_visual_foxpro(p / "LABELS.DBF"); },
       Exit::kData,
       {"\nLABELS.DBF: is a Visual FoxPro table", orphans,
        "\n  whether the families fit in one run (LABELS.DBF)\n"},
       {},
       {"\nThere is a problem. Could not find a person in PEOPLE1.DBF.\n"}},
      {"two names of a table, a copy file that differs and a table missing",
       true,
       [](const fs::path& p) {
         fs::copy_file(p / "MEMBERS.DBF", p / "members.dbf");
         testing::write_file(p / "PEOPLE.XXF", "a table of 1995");
         fs::remove(p / "P_FAM.DBF");
         fs::remove(p / "P_FAM.DBT");
       },
       Exit::kNotStarted,
       {"\nA run would not start. Correct these problems first:\n" + twins + "  MEMBERS.DBF ",
        "\n  members.dbf ", copies, "\n  PEOPLE.XXF ", "\nThe P_FAM.DBF file was not found.\n",
        "\nIf you are converting ONLY Gable files ENTER: PRX2SDF /T\n", orphans,
        "\n  whether the families fit in one run (MEMBERS.DBF, P_FAM.DBF)\n"},
       {"Nothing was changed."},
       // One message names both, and only then that nothing was changed.
       {twins, "\n  members.dbf ", "then run again.\n" + copies.substr(1), "\n  PEOPLE.XXF ",
        "or delete the other, then run again. Nothing was changed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    gen::Options o;
    o.kind = c.prx ? gen::Kind::kPrx : gen::Kind::kGable;
    o.orphans = 3;
    gen::generate(tmp.dir(), o);
    c.spoil(tmp.path());
    const Files before = snapshot(tmp.path());

    const Ran check = run(tmp, c.prx, "/C");
    EXPECT_EQ(check.exit, static_cast<int>(c.exit)) << check.console;
    for (const std::string& l : c.check_says)
      EXPECT_TRUE(has(check.console, l)) << l << check.console;
    for (const std::string& l : c.check_does_not_say)
      EXPECT_FALSE(has(check.console, l)) << l << check.console;
    const std::string report_file = before.count("Report.htm") ? "Report-check.htm" : "Report.htm";
    EXPECT_EQ(without(snapshot(tmp.path()), {report_file}), before);
    const std::string report = read_file(tmp.path() / report_file);
    EXPECT_TRUE(has(report, "Check (exit code " + std::to_string(static_cast<int>(c.exit))))
        << report.substr(0, 3000);
    fs::remove(tmp.path() / report_file);

    const Ran conversion = run(tmp, c.prx, "");
    EXPECT_EQ(conversion.exit, static_cast<int>(c.exit)) << conversion.console;
    for (const std::string& l : c.run_says)
      EXPECT_TRUE(has(conversion.console, l)) << l << conversion.console;
  }
}

// A disk too small for the run stops it once it has started, after the look for its tables: a
// check that found a table missing ends as the run would, not started, and names it.
TEST(Check, ADiskTooSmallComesAfterWhatKeepsARunFromStarting) {
  TempDir tmp;
  gen::Options o;
  o.kind = gen::Kind::kGable;
  gen::generate(tmp.dir(), o);
  ::setenv("PRX_PRETEND_FREE_BYTES", "1", 1);
  const Ran no_room = run(tmp, false, "/C");
  EXPECT_EQ(no_room.exit, static_cast<int>(Exit::kFatal)) << no_room.console;
  fs::remove(tmp.path() / "ACC_NUM.DBF");
  const Files before = snapshot(tmp.path());
  for (const std::string tail : {"/C", ""}) {
    const Ran r = run(tmp, false, tail);
    EXPECT_EQ(r.exit, static_cast<int>(Exit::kNotStarted)) << tail << r.console;
    EXPECT_TRUE(has(r.console, "\nThe ACC_NUM.DBF file was not found.\n")) << tail << r.console;
    EXPECT_EQ(snapshot(tmp.path()), before) << tail;
  }
  ::unsetenv("PRX_PRETEND_FREE_BYTES");
}

TEST(Check, NamesTheRecordsAfterAHeadersCountAsARunDoes) {
  TempDir tmp;
  gen::Options o;
  o.kind = gen::Kind::kGable;
  gen::generate(tmp.dir(), o);
  // The contribution table's header counts one record fewer than its file holds.
  const fs::path accounts = tmp.path() / "Accounts.DBF";
  ASSERT_TRUE(fs::exists(accounts));
  std::string bytes = read_file(accounts);
  uint32_t count = 0;
  std::memcpy(&count, bytes.data() + 4, 4);
  --count;
  std::memcpy(bytes.data() + 4, &count, 4);
  testing::write_file(accounts, bytes);
  const std::string line = "\nAccounts.DBF holds 1 record after the " + std::to_string(count) +
                           " its header counts: not converted.\n";
  for (const std::string tail : {"", "/C"}) {
    const Ran r = run(tmp, false, tail);
    EXPECT_EQ(r.exit, 0) << tail << r.console;
    EXPECT_NE(r.console.find(line), std::string::npos) << tail << r.console;
  }
}

// A Gable ver 1.4 folder whose contributions hold amounts and dates as other programs and old
// repairs leave them: record 2's amount and record 4's date cannot be read, nor record 5's
// amount and date; record 3's amount is left-aligned and NUL-padded, and reads as it always did.
// Record 6 has an envelope number no giver has.
void unreadable_values_folder(const TempDir& tmp) {
  make_table(tmp.dir(), "PEOPLE.DBF", kPeopleLayout,
             {{{"lname", "Smith"}, {"fname", "John"}, {"env_num", "  12"}},
              {{"lname", "Jones"}, {"env_num", "  20"}}});
  std::vector<testing::Row> contributions;
  for (const char* env : {"  12", "  12", "  20", "  20", "  12", "  99"})
    contributions.push_back({{"accountnum", "01"},
                             {"accountnam", "General Fund"},
                             {"env_num", env},
                             {"amount", "5"},
                             {"date", "19930105"}});
  make_table(tmp.dir(), "ACCOUNTS.DBF", kAccountsLayout, contributions);
  make_table(tmp.dir(), "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "GENERAL"}}});
  const fs::path accounts = tmp.path() / "ACCOUNTS.DBF";
  testing::patch_field(accounts, 2, "AMOUNT", "    1,234.56");
  testing::patch_field(accounts, 3, "AMOUNT", std::string("12.50\0\0\0\0\0\0\0", 12));
  testing::patch_field(accounts, 4, "DATE", "20260230");
  testing::patch_field(accounts, 5, "AMOUNT", "************");
  testing::patch_field(accounts, 5, "DATE", "NotAYear");
}

TEST(Check, AmountsAndDatesThatCannotBeReadStopARunAndTheCheckListsThemAll) {
  TempDir tmp;
  unreadable_values_folder(tmp);
  const Files before = snapshot(tmp.path());
  const std::string advice =
      "A run cannot go on: a contribution's amount must be a number and its date a\n"
      "date, or it would reach Gable ver 2 changed. In Gable ver 1.4, enter the\n"
      "amount (digits and one decimal point) or the date again, then run again.\n";
  const std::string record2 =
      "ACCOUNTS.DBF, record 2: a contribution with the envelope number \"  12\"\n"
      "  giver Smith, John; account 01 General Fund\n"
      "  amount stored as \"    1,234.56\": not a number\n";

  // A run stops at the first of them, like a contribution without a giver.
  const Ran stop = run(tmp, false, "/R");
  EXPECT_EQ(stop.exit, static_cast<int>(Exit::kData));
  EXPECT_EQ(stop.console,
            "\nWorking, Please wait....\n"
            "Finding/Removing those that have not contributed.\n"
            "Creating a temp database called People1.DBF and adding data from People.DBF\n"
            ">>>\n>>>>\n>>>>>\n"
            "There is a problem. A contribution's amount or date cannot be read.\n" +
                record2 + advice +
                "GABLEV14 /C lists every such contribution at once.\n"
                "Your tables were only read: they are as they were before this run.\n"
                "A report of this run is in Report.htm: open it in a web browser.");
  EXPECT_EQ(without(snapshot(tmp.path()), {"Report.htm", "People.BAD"}), before);
  const std::string stopped = read_file(tmp.path() / "Report.htm");
  EXPECT_NE(stopped.find("<span class=\"wrong\">Stopped (exit code 2)</span>: A contribution has "
                         "an amount or date that cannot be read. A run cannot go on: "),
            std::string::npos);
  EXPECT_NE(stopped.find("<h3>Contributions whose amount or date cannot be read: 1</h3>"),
            std::string::npos);

  // The check names every one, beside the contribution without a giver, and carries on.
  const Ran check = run(tmp, false, "/C");
  EXPECT_EQ(check.exit, static_cast<int>(Exit::kData));
  const std::string listed =
      "\n3 contributions have an amount or date that cannot be read:\n" + record2 +
      "ACCOUNTS.DBF, record 4: a contribution with the envelope number \"  20\"\n"
      "  giver Jones; account 01 General Fund\n"
      "  date stored as \"20260230\": not a date\n"
      "ACCOUNTS.DBF, record 5: a contribution with the envelope number \"  12\"\n"
      "  giver Smith, John; account 01 General Fund\n"
      "  amount stored as \"************\": not a number\n"
      "  date stored as \"NotAYear\": not a date\n" +
      advice +
      "\nReport.htm of the run of 03/02/1993 10:00 was replaced by this check's."
      // The stopped run did not read the account names.
      "\nNo table changed since the report Report.htm. Read by only one of the two:"
      "\nACC_NUM.DBF."
      "\nA report of this check is in Report.htm: open it in a web browser.";
  EXPECT_TRUE(check.console.ends_with(listed)) << check.console;
  EXPECT_NE(check.console.find("\n1 contribution has an envelope number that belongs to no "
                               "giver:\nACCOUNTS.DBF, record 6: "),
            std::string::npos)
      << check.console;
  EXPECT_NE(check.console.find("\n  Gables.SDF                5 lines\n"), std::string::npos)
      << "only the contribution without a giver is set aside";
  EXPECT_EQ(without(snapshot(tmp.path()), {"Report.htm", "People.BAD"}), before);
  const std::string report = read_file(tmp.path() / "Report.htm");
  EXPECT_NE(report.find("<h3>Contributions whose amount or date cannot be read: 3</h3>\n<p>The "
                        "check carried on past these contributions; a run stops at the first."),
            std::string::npos);
  EXPECT_NE(report.find("<tr><td class=\"file\">ACCOUNTS.DBF</td><td class=\"n\">5</td><td><code>"
                        "\"12\"</code></td><td>Smith, John</td><td>01 General Fund</td><td "
                        "class=\"wrong\"><code>\"************\"</code></td><td class=\"wrong\">"
                        "<code>\"NotAYear\"</code></td></tr>"),
            std::string::npos);

  // Corrected, the folder converts; the amount padded with NULs is read as it always was.
  const fs::path accounts = tmp.path() / "ACCOUNTS.DBF";
  testing::patch_field(accounts, 2, "AMOUNT", "     1234.56");
  testing::patch_field(accounts, 4, "DATE", "19930228");
  testing::patch_field(accounts, 5, "AMOUNT", "        5.00");
  testing::patch_field(accounts, 5, "DATE", "        ");
  testing::patch_field(accounts, 6, "ENV_NUM", "  20");
  ASSERT_EQ(run(tmp, false, "").exit, 0);
  const std::string gables = read_file(tmp.path() / "Gables.SDF");
  for (const std::string amount : {"     1234.56", "       12.50"})
    EXPECT_NE(gables.find(amount), std::string::npos) << amount << "\n" << gables;
}

// A contribution without an envelope number is listed to be entered by hand, not converted: its
// amount that is no number is listed as stored and named, and the run completes. The check names
// it the same way, in both programs.
TEST(Check, AZeroEnvelopeContributionsUnreadableAmountIsListedAsStoredAndNamed) {
  for (const bool prx : {true, false}) {
    TempDir tmp;
    if (prx) {
      gen::generate(tmp.dir(), gen::Options{});
    } else {
      make_table(tmp.dir(), "PEOPLE.DBF", kPeopleLayout,
                 {{{"lname", "Smith"}, {"fname", "John"}, {"env_num", "  12"}}});
      make_table(tmp.dir(), "ACCOUNTS.DBF", kAccountsLayout,
                 {{{"env_num", "  12"}, {"amount", "5"}, {"date", "19930105"}}});
      make_table(tmp.dir(), "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "GENERAL"}}});
    }
    fs::path accounts;
    for (const auto& e : fs::directory_iterator(tmp.path()))
      if (lower(e.path().filename().string()) == "accounts.dbf") accounts = e.path();
    testing::patch_field(accounts, 1, "ENV_NUM", "   0");
    testing::patch_field(accounts, 1, "AMOUNT", "    1,234.56");
    const std::string line = "Not as stored: 1 listed amount/date, not readable; " +
                             std::string(prx ? "PRX2SDF" : "GABLEV14") + " /R lists them.";

    const Ran check = run(tmp, prx, "/C");
    EXPECT_EQ(check.exit, 0) << check.console;
    EXPECT_NE(check.console.find("\n" + line.substr(0, line.find(';')) + "; see Report.htm.\n"),
              std::string::npos)
        << check.console;

    const Ran conversion = run(tmp, prx, "");
    EXPECT_EQ(conversion.exit, 0) << conversion.console;
    EXPECT_NE(conversion.console.find("\n" + line), std::string::npos) << conversion.console;
    const std::string list = read_file(tmp.path() / (prx ? "EnvZero.BAD" : "People.BAD"));
    EXPECT_NE(list.find("\r\n   0  "), std::string::npos) << list;
    EXPECT_NE(list.find(" " + std::string("    1,234.56") + " "), std::string::npos) << list;
    EXPECT_EQ(list.find("1.00"), std::string::npos) << list;
  }
}

// Every line of a console within 80 columns.
void expect_fits(const std::string& console) {
  for (size_t at = 0; at < console.size();) {
    const size_t end = std::min(console.find('\n', at), console.size());
    EXPECT_LE(end - at, 80u) << console.substr(at, end - at);
    at = end + 1;
  }
}

// A Gable ver 1.4 folder whose contributions without a giver are of three kinds: Smith, John
// (envelope 12) marked deleted with his 32 contributions kept; envelope 99, which no giver has;
// "0020", which Jones has as "  20". Record 1 is a contribution of a live giver.
void orphans_folder(const TempDir& tmp, bool mixed) {
  std::vector<testing::Row> people = {
      {{"*", ""}, {"lname", "Smith"}, {"fname", "John"}, {"env_num", "  12"}},
      {{"lname", "Brown"}, {"fname", "Ann"}, {"env_num", "  30"}}};
  if (mixed) people.push_back({{"lname", "Jones"}, {"env_num", "  20"}});
  make_table(tmp.dir(), "PEOPLE.DBF", kPeopleLayout, people);
  std::vector<testing::Row> contributions = {
      {{"accountnum", "01"}, {"env_num", "  30"}, {"amount", "7"}, {"date", "19930103"}}};
  for (int k = 0; k < 32; ++k) {
    const std::string day = std::to_string(10 + k % 18);
    contributions.push_back({{"accountnum", k % 2 ? "02" : "01"},
                             {"accountnam", k % 2 ? "Building" : "General Fund"},
                             {"env_num", "  12"},
                             {"amount", std::to_string(10 + k) + ".50"},
                             {"date", (k < 16 ? "199302" : "199307") + day}});
  }
  if (mixed) {
    contributions.push_back({{"accountnum", "01"}, {"env_num", "  99"}, {"amount", "3"}});
    contributions.push_back(
        {{"accountnum", "01"}, {"env_num", "  99"}, {"amount", "4.25"}, {"date", "19930606"}});
    contributions.push_back({{"accountnum", "01"},
                             {"accountnam", "General Fund"},
                             {"env_num", "0020"},
                             {"amount", "25"},
                             {"date", "19930704"}});
  }
  make_table(tmp.dir(), "ACCOUNTS.DBF", kAccountsLayout, contributions);
  make_table(tmp.dir(), "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "GENERAL"}}});
}

// Smith's contributions, as one entry.
const std::string kSmith =
    "ACCOUNTS.DBF, records 2 to 33: 32 contributions of envelope \"  12\"\n"
    "  832.00 in all, dated 02/10/1993 to 07/27/1993\n"
    "  the giver: Smith, John in PEOPLE.DBF, marked deleted\n";
const std::string kSmithAdvice =
    "A run cannot go on: every contribution must belong to a giver, and the giver of\n"
    "this envelope number is marked deleted. Recall him in Gable ver 1.4,\n"
    "then run again.\n";
const std::string kFiles =
    "  Labels.SDF                1 line\n"
    "  Gables.SDF                1 line\n"
    "  GableAcc.SDF              1 line\n"
    "  People.BAD                0 entries\n\n"
    "A run would stop. Correct these problems in the old product first:\n\n";

const std::string kCheckHead =
    "\nWorking, Please wait....\n"
    "Checking the data: nothing is converted and no file is written but\n"
    "Report.htm, the report of this check. Please wait....\n"
    "****************** CHECK OF THIS FOLDER: NOTHING WAS CONVERTED *****************\n\n"
    "Once the problems below are corrected, a run would write about:\n";

// One deleted giver with many contributions is one entry: his name, envelope and table, how many,
// their total, the first and last date, and the advice to recall him.
TEST(Check, ADeletedGiversContributionsAreOneEntry) {
  TempDir tmp;
  orphans_folder(tmp, false);
  const Ran check = run(tmp, false, "/C");
  EXPECT_EQ(check.exit, static_cast<int>(Exit::kData));
  EXPECT_EQ(check.console,
            kCheckHead + kFiles +
                "32 contributions have an envelope number that belongs to no giver:\n" + kSmith +
                kSmithAdvice +
                "The check set these contributions aside to carry on.\n\n"
                "A report of this check is in Report.htm: open it in a web browser.");
  expect_fits(check.console);

  // A run stops at the first of them, the old product's lines kept, and names the whole entry.
  const Ran stop = run(tmp, false, "");
  EXPECT_EQ(stop.exit, static_cast<int>(Exit::kData));
  EXPECT_NE(stop.console.find("\nEnvelope #:   12\n"
                              "There is a problem. Could not find a person in PEOPLE1.DBF.\n" +
                              kSmith + kSmithAdvice +
                              "GABLEV14 /C lists every such contribution at once.\n"),
            std::string::npos)
      << stop.console;
  expect_fits(stop.console);
}

// Deleted, missing and stored otherwise in one folder: one entry each, in the order of their first
// records, and the advice for both fixes. A run names the entry it stops at; the report lists the
// entries as the check does.
TEST(Check, GiversDeletedMissingAndStoredOtherwiseAreAnEntryEach) {
  TempDir tmp;
  orphans_folder(tmp, true);
  const Ran check = run(tmp, false, "/C");
  EXPECT_EQ(check.exit, static_cast<int>(Exit::kData));
  EXPECT_EQ(check.console,
            kCheckHead + kFiles +
                "35 contributions have an envelope number that belongs to no giver:\n" + kSmith +
                "ACCOUNTS.DBF, records 34 to 35: 2 contributions of envelope \"  99\"\n"
                "  7.25 in all, all dated 06/06/1993\n"
                "  PEOPLE.DBF has no giver of this number\n"
                "ACCOUNTS.DBF, record 36: a contribution with the envelope number \"0020\"\n"
                "  25.00, dated 07/04/1993, account 01 General Fund\n"
                "  PEOPLE.DBF has Jones under \"  20\", not \"0020\"\n"
                "A run cannot go on: every contribution must belong to a giver. Where the giver\n"
                "is marked deleted, recall him in Gable ver 1.4; where no giver has the\n"
                "number, give the contributions the envelope number of the right giver, or enter\n"
                "the giver. Then run again.\n"
                "The check set these contributions aside to carry on.\n\n"
                "A report of this check is in Report.htm: open it in a web browser.");
  expect_fits(check.console);
  const std::string report = read_file(tmp.path() / "Report.htm");
  const size_t table = report.find("<table id=\"orphans-table\">");
  ASSERT_NE(table, std::string::npos);
  const size_t body = report.find("<tbody>\n", table) + 8;
  EXPECT_EQ(
      report.substr(body, report.find("</tbody>", body) - body),
      "<tr><td class=\"file\">ACCOUNTS.DBF</td><td class=\"n\">2</td><td class=\"n\">33</td>"
      "<td><code>\"12\"</code></td><td class=\"n\">32</td><td class=\"n\">832.00</td>"
      "<td>02/10/1993</td><td>07/27/1993</td><td>Smith, John (PEOPLE.DBF, marked deleted)</td>"
      "<td>Recall the giver</td></tr>\n"
      "<tr><td class=\"file\">ACCOUNTS.DBF</td><td class=\"n\">34</td><td class=\"n\">35</td>"
      "<td><code>\"99\"</code></td><td class=\"n\">2</td><td class=\"n\">7.25</td>"
      "<td>06/06/1993</td><td>06/06/1993</td><td><span class=\"none\">none</span></td>"
      "<td>Give the envelope number of the right giver, or enter the giver</td></tr>\n"
      "<tr><td class=\"file\">ACCOUNTS.DBF</td><td class=\"n\">36</td><td class=\"n\">36</td>"
      "<td><code>\"0020\"</code></td><td class=\"n\">1</td><td class=\"n\">25.00</td>"
      "<td>07/04/1993</td><td>07/04/1993</td><td>Jones (PEOPLE.DBF, stored as <code>\"20\""
      "</code>)</td><td>Give the envelope number of the right giver</td></tr>\n");
  EXPECT_NE(report.find("<h3>Contributions whose envelope number belongs to no giver: 35</h3>"),
            std::string::npos);

  // A missing giver alone: the run stops at it, named with its two contributions.
  testing::patch_field(tmp.path() / "PEOPLE.DBF", 1, "ENV_NUM", "  40");
  testing::patch_field(tmp.path() / "ACCOUNTS.DBF", 36, "ENV_NUM", "  20");
  for (uint32_t n = 2; n <= 33; ++n)
    testing::patch_field(tmp.path() / "ACCOUNTS.DBF", n, "ENV_NUM", "  30");
  const Ran stop = run(tmp, false, "/R");
  EXPECT_EQ(stop.exit, static_cast<int>(Exit::kData));
  EXPECT_NE(stop.console.find(
                "\nEnvelope #:   99\n"
                "There is a problem. Could not find a person in PEOPLE1.DBF.\n"
                "ACCOUNTS.DBF, records 34 to 35: 2 contributions of envelope \"  99\"\n"
                "  7.25 in all, all dated 06/06/1993\n"
                "  PEOPLE.DBF has no giver of this number\n"
                "A run cannot go on: every contribution must belong to a giver, and no giver has\n"
                "this envelope number. In Gable ver 1.4, give the contributions the envelope\n"
                "number of the right giver, or enter the giver, then run again.\n"
                "GABLEV14 /C lists every such contribution at once.\n"),
            std::string::npos)
      << stop.console;
  expect_fits(stop.console);
  const std::string stopped = read_file(tmp.path() / "Report.htm");
  EXPECT_NE(stopped.find("<h3>Contributions whose envelope number belongs to no giver: 2</h3>"),
            std::string::npos);
}

TEST(Check, NoFreeEnvelopeNumberSaysWhatTheOfficeCanDo) {
  TempDir tmp;
  gen::generate(tmp.dir(), gen::Options{});
  for (const std::string tail : {"/N", "/N /C"}) {
    const Ran r = run(tmp, true, tail, "9999\n");
    EXPECT_EQ(r.exit, static_cast<int>(Exit::kData)) << tail;
    EXPECT_NE(r.console.find("\nNo free envelope number is left above 9999: envelope numbers end "
                             "at 9999.\nEvery person and giver needs an envelope number from 1 "
                             "to 9999, and none is left\nto give. Type a lower number as the "
                             "last one used in VNT at /N, or give fewer\n"),
              std::string::npos)
        << tail << r.console;
  }
}

}  // namespace
}  // namespace prx
