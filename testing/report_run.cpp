/*
 * Runs a conversion program on folders made for the test and compares whole outcomes: exit code,
 * console text and files. One group of checks sets a run with a report against one without, which
 * may differ only by the report and the console lines about it. The other sets a folder with
 * deleted records against one changed to what those records should amount to, using pairs of
 * changes held in a DeletedCase. run_folder() is the shared step: it makes a fresh folder, runs
 * the program at the fixed date and time, and returns what came of it.
 */
#include "testing/report_run.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "base/file_names.h"
#include "testing/fixture.h"

namespace prx::testing {

namespace {

// The report with {folder} for every mention of the folder it was written in.
std::string with_folder_named(std::string report, const std::filesystem::path& dir) {
  // The temporary folder has a new name on every run, so the report could not match an expected
  // file without this. Each search resumes after the placeholder just put in.
  const std::string folder = dir.string();
  for (size_t at = report.find(folder); at != std::string::npos;
       at = report.find(folder, at + std::string_view("{folder}").size()))
    report.replace(at, folder.size(), "{folder}");
  return report;
}

// The console's lines about values not carried as stored name the option that lists them; with
// the report written, they name the report instead.
std::string as_reported(std::string closing) {
  // Replaces everything from the last "; " before the option up to the end of the sentence: "Not
  // as stored: 2 dates; x /R lists them." becomes "Not as stored: 2 dates; see Report.htm." The
  // search goes on from the replaced part, past the lead already handled.
  constexpr std::string_view kLead = "Not as stored: ", kOption = " /R lists them.";
  for (size_t at = closing.find(kLead); at != std::string::npos; at = closing.find(kLead, at)) {
    const size_t end = closing.find(kOption, at);
    const size_t from = closing.rfind("; ", end);
    closing.replace(from, end + kOption.size() - from, "; see Report.htm.");
    at = from;
  }
  return closing;
}

}  // namespace

// Both folders are made by the same function, and only the one that gets a report needs fixed file
// times, as the report shows them.
void expect_report_run(const ReportRun& run) {
  TempDir plain, reported;
  run.make_folder(plain.dir());
  run.make_folder(reported.dir());
  fix_file_times(reported.path());
  CapturedConsole without(run.typed), with(run.typed);
  ASSERT_EQ(run.program(run.plain_tail, plain.dir(), *without.console, fixed_date(), fixed_clock()),
            0)
      << without.text();
  ASSERT_EQ(
      run.program(run.report_tail, reported.dir(), *with.console, fixed_date(), fixed_clock()), 0)
      << with.text();

  auto after = snapshot(reported.path());
  const std::string report_file(kReportFile);
  // A missing report gives empty text here, which then fails against the expected file. It is
  // taken out of the snapshot so that all other files, inputs included, must equal those of the
  // plain run.
  std::string report = after[report_file];
  after.erase(report_file);
  EXPECT_EQ(after, snapshot(plain.path()));

  const std::string out = without.text();
  // The closing must end the plain output, because the next step cuts it off by its length and
  // puts the line about creating the report between the two parts.
  ASSERT_TRUE(out.ends_with(run.closing)) << out;
  EXPECT_EQ(with.text(), out.substr(0, out.size() - run.closing.size()) +
                             "\r\nCreating a file called Report.htm" + as_reported(run.closing) +
                             "\r\n\r\nA report of this conversion is in Report.htm: open it in a "
                             "web browser.");

  expect_file(run.expected, with_folder_named(report, reported.path()));
}

// Judges nothing itself; the caller checks the exit code. `added` holds only names that were not
// there before the run, so a change to an input file does not show in it.
FolderRun run_folder(const Program& program, const std::function<void(const Dir&)>& make_folder,
                     std::string_view tail, const std::string& typed) {
  TempDir tmp;
  make_folder(tmp.dir());
  const auto before = snapshot(tmp.path());
  CapturedConsole cap(typed);
  FolderRun r;
  r.exit = program(tail, tmp.dir(), *cap.console, fixed_date(), fixed_clock());
  r.console = cap.text();
  for (auto& [name, data] : snapshot(tmp.path()))
    if (!before.count(name))
      r.added[name] = name == kReportFile ? with_folder_named(data, tmp.path()) : data;
  return r;
}

// googletest finds this by its name and uses it to show a case in its messages.
void PrintTo(const DeletedCase& c, std::ostream* os) { *os << c.name; }

// Both folders get `prepare`; only the first also gets the row, marked deleted, at the end of its
// table. An empty `prepare` is replaced because calling an empty std::function throws. The lambdas
// hold copies, as they run after this function has returned.
DeletedCase added(const char* name, std::string file, Row row, std::string named,
                  std::function<void(std::vector<TableRows>&)> prepare) {
  if (!prepare) prepare = [](std::vector<TableRows>&) {};
  return {name,
          [=](std::vector<TableRows>& t) {
            prepare(t);
            rows_of(t, file).push_back(deleted(row));
          },
          prepare, file, named};
}

// Marks a row the table already has, against a folder where that row is erased: with rows A, B, C
// and index 1, A, deleted B, C is set against A, C. An index past the end throws in at(), which
// runs first. Without `named`, the file is left empty too, which turns off the search for the
// record in the report.
DeletedCase marked(const char* name, std::string file, size_t index, std::string named, int exit) {
  return {name,
          [=](std::vector<TableRows>& t) {
            Row& row = rows_of(t, file).at(index);
            row = deleted(row);
          },
          [=](std::vector<TableRows>& t) {
            auto& rows = rows_of(t, file);
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
          },
          named.empty() ? "" : file,
          named,
          exit};
}

// Here the other folder is not without the record: it has the same row undeleted, with the number
// alone and its other fields blank. So a deleted account name must convert like an account that
// has no name.
DeletedCase account_name(const char* name, std::string file, std::string account) {
  return {name,
          [=](std::vector<TableRows>& t) {
            rows_of(t, file).push_back(deleted({{"acc_num", account}}));
          },
          [=](std::vector<TableRows>& t) {
            rows_of(t, file).push_back({{"acc_num", account}});
          },
          "", ""};
}

// Runs both folders and wants the same exit code, console and added files, then, for a case that
// completes, runs the first folder again with a report and looks for the deleted record in it.
void expect_as_if_not_there(const Program& program, const CaseFolder& folder,
                            const DeletedCase& c) {
  // Gets the tables afresh for every folder, so one change never builds on another. `change` is
  // copied because the function is called later.
  auto made = [&](const std::function<void(std::vector<TableRows>&)>& change) {
    return [&folder, change](const Dir& d) {
      std::vector<TableRows> tables = folder.tables();
      change(tables);
      folder.write(d, tables);
    };
  };
  // A stop waits for a key.
  const FolderRun with = run_folder(program, made(c.with), "", "\n");
  const FolderRun without = run_folder(program, made(c.without), "", "\n");
  EXPECT_EQ(with.exit, c.exit) << with.console;
  EXPECT_EQ(with.exit, without.exit);
  // The one difference: a stop on contributions without a giver names the giver deleted in the
  // old product whose number they carry, as the one they most likely belong to, and says to recall
  // him, where without him no giver has the number. Both without the giver's line and the advice:
  auto but_giver = [](std::string console) {
    // Keeps the stop message and the two lines after it, then removes everything up to the start
    // of the line that holds the /C advice. Output without the stop comes back unchanged, so
    // completed runs are compared in full.
    const std::string stop = "Could not find a person in PEOPLE1.DBF.\r\n";
    size_t at = console.find(stop);
    if (at == std::string::npos) return console;
    at += stop.size();
    for (int line = 0; line < 2; ++line) at = console.find("\r\n", at) + 2;
    const size_t end = console.find(" /C lists every such contribution", at);
    console.erase(at, console.rfind("\r\n", end) + 2 - at);
    return console;
  };
  // The lines about the giver are removed before the comparison, so they are checked here on the
  // full output.
  if (with.exit == 2) {
    EXPECT_NE(with.console.find(", marked deleted\r\n"), std::string::npos) << with.console;
    EXPECT_NE(with.console.find("Recall him in"), std::string::npos) << with.console;
  }
  const std::string console = but_giver(with.console);
  EXPECT_EQ(console, but_giver(without.console));
  EXPECT_EQ(with.added, without.added);
  // A stopped run is done here; only a completed one has a report to look at.
  if (c.exit != 0) return;

  const FolderRun reported = run_folder(program, made(c.with), "/R", "\n");
  ASSERT_EQ(reported.exit, 0) << reported.console;
  // at() throws when the run added no report, which fails the test.
  const std::string& report = reported.added.at(std::string(kReportFile));
  EXPECT_EQ(report.find("class=\"wrong\""), std::string::npos) << "every figure adds up";
  if (!c.file.empty()) {
    EXPECT_NE(report.find("<h4>" + c.file + ": "), std::string::npos) << c.file;
    EXPECT_NE(report.find("<td>" + c.named + "</td>"), std::string::npos) << c.named;
  }
}

// Gives the section with both its tags, or empty text when no section has the id. It ends at the
// first closing tag, so it suits sections that hold no others.
std::string report_section(const std::string& report, std::string_view id) {
  const size_t from = report.find("<section id=\"" + std::string(id) + "\">");
  if (from == std::string::npos) return "";
  const std::string_view end = "</section>\n";
  return report.substr(from, report.find(end, from) + end.size() - from);
}

// Runs the same folder with and without /R and returns the report, having checked that it is the
// only file the option adds. The report's entry must be erased before that comparison.
std::string report_of_run(const Program& program,
                          const std::function<void(const Dir&)>& make_folder) {
  const FolderRun plain = run_folder(program, make_folder, "");
  EXPECT_EQ(plain.exit, 0) << plain.console;
  FolderRun reported = run_folder(program, make_folder, "/R");
  EXPECT_EQ(reported.exit, 0) << reported.console;
  const std::string report_file(kReportFile);
  std::string report = std::move(reported.added[report_file]);
  reported.added.erase(report_file);
  EXPECT_EQ(reported.added, plain.added);
  return report;
}

}  // namespace prx::testing
