// The report on facts made by hand: figures that do not add up are said so, in red, in the row
// and in the outcome.
#include "output/report.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fixture.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using testing::CapturedConsole;
using testing::TempDir;

TEST(Report, RowsThatDoNotAddUpAreRed) {
  TempDir tmp;
  CapturedConsole cap;
  prx::Run r(tmp.dir(), *cap.console, {}, testing::fixed_run_clock());
  ReportFacts& f = r.facts;
  f.on = true;
  f.program = "PRX2SDF";
  f.version = "PRX2SDF.EXE Version 1.2 Jul 7th 1993";
  f.started = testing::fixed_clock()();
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
  f.ending.finished = true;  // a run that went through to its end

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

}  // namespace
}  // namespace prx
