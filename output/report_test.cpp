// The report on facts made by hand: figures that do not add up are said so, in red, in the row
// and in the outcome.
#include "output/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fixture.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using testing::CapturedConsole;
using testing::TempDir;

// The facts of a report to be written, begun as a run of PRX2SDF at the fixed time begins them.
ReportFacts& begun(ReportFacts& f) {
  f.on = true;
  f.program = "PRX2SDF";
  f.version = "PRX2SDF.EXE Version 1.2 Jul 7th 1993";
  f.started = testing::fixed_clock()();
  return f;
}

TEST(Report, RowsThatDoNotAddUpAreRed) {
  TempDir tmp;
  CapturedConsole cap;
  prx::Run r(tmp.dir(), *cap.console, {}, testing::fixed_run_clock());
  ReportFacts& f = begun(r.facts);
  // Two persons lost on the way, one made twice, one table in order.
  f.read(kMembers, "MEMBERS.DBF", 5);
  f.table(Input::kMembers).into = "Person.SDF";
  f.table(Input::kMembers).lines = 3;
  f.read(kLabels, "LABELS.DBF", 2);
  f.table(Input::kLabels).lines = 2;
  f.table(Input::kLabels).left_out[static_cast<size_t>(LeftOut::kBlankLabel)] = 1;
  f.read(kAccNum, "ACC_NUM.DBF", 1);
  f.table(Input::kAccNum).lines = 1;
  // A cent lost, and an amount too large for its columns.
  Money& m = f.money("01", "GENERAL FUND", 1993);
  m.read = 1001, m.written = 1000;
  Money& big = f.money("02", "BUILDING", 0);
  big.read = 123456789050, big.unwritten = 1;
  r.ending.finished = true;  // a run that went through to its end

  write_report(r);
  r.written.name_all();  // the run's files take their names, as at its end
  const std::string page = testing::read_file(tmp.path() / "Report.htm");
  EXPECT_EQ(cap.text(), "\r\nCreating a file called Report.htm");

  for (const std::string& want : {
           std::string("<tr class=\"wrong\"><td class=\"file\">MEMBERS.DBF</td><td "
                       "class=\"n\">5</td><td class=\"n\">3</td>"),
           std::string("<td>no: 2 records unaccounted for</td></tr>"),
           std::string("<tr class=\"wrong\"><td class=\"file\">LABELS.DBF</td>"),
           std::string("<td>1 blank</td><td>no: 1 record more than read</td></tr>"),
           std::string("<tr><td class=\"file\">ACC_NUM.DBF</td>"),
           std::string("<tr class=\"wrong\"><td>01 GENERAL FUND</td><td>1993</td><td "
                       "class=\"n\">10.01</td><td class=\"n\">0.00</td><td "
                       "class=\"n\">10.00</td><td class=\"n wrong\">0.01</td></tr>"),
           std::string("<tr class=\"wrong\"><td>02 BUILDING</td><td>no date</td>"),
           std::string("<p class=\"wrong\">1 amount did not fit the twelve columns of "
                       "Gables.SDF and stand there as asterisks.</p>"),
           std::string("<span class=\"wrong\">2 tables do not add up (in red below).</span>"),
           std::string("<span class=\"wrong\">The money read and written differ by "
                       "1,234,567,890.51 (in red below).</span>"),
       })
    EXPECT_NE(page.find(want), std::string::npos) << want;
  EXPECT_EQ(page.find("PEOPLE.DBF"), std::string::npos) << "only the tables the run read";
}

// What the report of a run that ended so says of the money and the files: a stopped run wrote
// nothing, which only its outcome shows in red, with the money read and no chart of zeros; what a
// complete run wrote stands beside what it read.
// Too many families, at a run's stop and in a check: the part of the report in the office's words
// the console shows, as one paragraph.
TEST(Report, TooManyFamiliesIsSaidInTheConsoleWords) {
  for (const bool check : {false, true}) {
    TempDir tmp;
    CapturedConsole cap;
    prx::Run r(tmp.dir(), *cap.console, {}, testing::fixed_run_clock());
    begun(r.facts);
    r.ending.check = check;
    r.ending.exit = 2;
    r.ending.families = 30000;
    r.ending.lines = {"Too Many Records to convert using this method"};
    if (check) r.written.write_nothing();
    write_report(r);
    r.written.name_all();
    const std::string page = testing::read_file(tmp.path() / "Report.htm");
    EXPECT_NE(page.find("<section id=\"stops\">\n<h2>What stops a run</h2>\n"
                        "<h3>Too many families</h3>\n<p id=\"families\">This folder holds "
                        "30,000 families; one run can convert 28,739. Every family, giver without "
                        "a family and converted label is one of them. Delete in the old product "
                        "the families, prospects or labels you no longer need, then run "
                        "again.</p>\n</section>\n"),
              std::string::npos)
        << check;
  }
}

TEST(Report, AStoppedRunShowsWhatWasReadAndThatNothingWasWritten) {
  struct Case {
    const char* what;
    int exit;
    std::vector<std::string> kept;  // the problem lists the stop left in the folder
    std::vector<std::string> want;  // in the page
    std::vector<std::string> not_want;
  };
  const std::string stopped_money =
      "<b id=\"money-not-written\">Nothing was written to Gables.SDF, because the run stopped</b>";
  const std::string read_only_money =
      "<tr><td>01 GENERAL FUND</td><td>1993</td><td class=\"n\">10.01</td><td "
      "class=\"n\">0.01</td></tr>\n<tr class=\"total\"><th colspan=\"2\">Total</th><td "
      "class=\"n\">10.01</td><td class=\"n\">0.01</td></tr>";
  const Case cases[] = {
      {"a stop on the data",
       2,
       {"EnvZero.BAD"},
       {"<span class=\"wrong\">Stopped (exit code 2)</span>",
        "No import file was written; the problem list this run completed before the stop is in "
        "the folder: EnvZero.BAD.",
        "<p id=\"files-stopped\">The run stopped, so it wrote no import file. The problem list "
        "it completed before the stop is in the folder:</p>",
        "<tr><td class=\"file\">EnvZero.BAD</td><td class=\"n\">2 entries</td></tr>\n</tbody>",
        stopped_money, read_only_money, "<h3>EnvZero.BAD: 2 entries</h3>",
        "<h3>Labels.BAD: 1 entry, not left in the folder: the run stopped</h3>",
        "Set aside are the contributions listed in EnvZero.BAD; those deleted"},
       {"Labels.SDF", "<td class=\"file\">Labels.BAD", "<svg", "Written", "Difference",
        "did not fit"}},
      {"a damaged table",
       3,
       {},
       {"<span class=\"wrong\">Stopped (exit code 3)</span>",
        "Nothing was written: no import file or problem list of this run is in the folder.",
        "<p id=\"files-stopped\">The run stopped, so it wrote no import file and no problem "
        "list.</p>",
        stopped_money, read_only_money,
        "<h3>EnvZero.BAD: 2 entries, not left in the folder: the run stopped</h3>",
        "listed in EnvZero.BAD, which this run did not leave in the folder; those deleted"},
       {"files-table", "Labels.SDF", "<svg", "Written", "Difference", "did not fit"}},
      {"a complete run",
       0,
       {},
       {"<h3>Files written</h3>",
        "<tr><td class=\"file\">Labels.SDF</td><td class=\"n\">3 lines</td></tr>",
        "<tr><td class=\"file\">Labels.BAD</td><td class=\"n\">1 entry</td></tr>",
        "<td class=\"n\">10.01</td><td class=\"n\">0.01</td><td class=\"n\">10.00</td><td "
        "class=\"n\">0.00</td></tr>",
        "<svg", "Every record read is accounted for"},
       {"wrong", "money-not-written", "files-stopped"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    CapturedConsole cap;
    prx::Run r(tmp.dir(), *cap.console, {}, testing::fixed_run_clock());
    ReportFacts& f = begun(r.facts);
    f.read(kAccounts, "Accounts.DBF", 3);
    TableFate& gifts = f.table(Input::kAccounts);
    gifts.into = "Gables.SDF", gifts.lines = 2, gifts.listed_in = "EnvZero.BAD", gifts.listed = 1;
    Money& m = f.money("01", "GENERAL FUND", 1993);
    m.read = 1001, m.set_aside = 1, m.written = c.exit == 0 ? 1000 : 0;
    f.wrote("Labels.SDF", 3);  // before the stop, or complete
    f.problem_list("EnvZero.BAD", {}).add_group("", {}).count = 2;
    f.problem_list("Labels.BAD", {}).add_group("", {}).count = 1;  // half-written at a stop
    r.ending.exit = c.exit;
    r.ending.finished = c.exit == 0;
    r.ending.kept = c.kept;
    if (c.exit != 0) r.ending.lines = {"The cause."};

    write_report(r);
    r.written.name_all();
    const std::string file = testing::read_file(tmp.path() / "Report.htm");
    const std::string page = file.substr(file.find("<body>"));  // not the style's rules
    for (const std::string& want : c.want) EXPECT_NE(page.find(want), std::string::npos) << want;
    for (const std::string& no : c.not_want) EXPECT_EQ(page.find(no), std::string::npos) << no;
    size_t red = 0;
    for (size_t at = page.find("wrong"); at != std::string::npos; at = page.find("wrong", at + 1))
      ++red;
    EXPECT_EQ(red, c.exit == 0 ? 0 : 1) << "no red but the outcome";
  }
}

}  // namespace
}  // namespace prx
