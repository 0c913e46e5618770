#include "testing/report_run.h"

#include <gtest/gtest.h>

#include "testing/fixture.h"

namespace prx::testing {

void expect_report_run(const ReportRun& run) {
  TempDir plain, reported;
  run.make_folder(plain.dir());
  run.make_folder(reported.dir());
  CapturedConsole without(run.typed), with(run.typed);
  ASSERT_EQ(run.program(run.plain_tail, plain.dir(), *without.console, fixed_date(), fixed_clock()),
            0)
      << without.text();
  ASSERT_EQ(
      run.program(run.report_tail, reported.dir(), *with.console, fixed_date(), fixed_clock()), 0)
      << with.text();

  auto after = snapshot(reported.path());
  std::string report = after["Report.htm"];
  after.erase("Report.htm");
  EXPECT_EQ(after, snapshot(plain.path()));

  const std::string out = without.text();
  ASSERT_TRUE(out.ends_with(run.closing)) << out;
  EXPECT_EQ(with.text(), out.substr(0, out.size() - run.closing.size()) +
                             "\r\nCreating a file called Report.htm" + run.closing +
                             "\r\n\r\nA report of this conversion is in Report.htm: open it in a "
                             "web browser.");

  const std::string folder = reported.path().string();
  for (size_t at = report.find(folder); at != std::string::npos;
       at = report.find(folder, at + std::string_view("{folder}").size()))
    report.replace(at, folder.size(), "{folder}");
  expect_file(run.expected, report);
}

}  // namespace prx::testing
