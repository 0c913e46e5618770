#include "apps/shared/check.h"

#include <cstdio>
#include <string>
#include <vector>

#include "apps/shared/leftovers.h"
#include "apps/shared/program.h"
#include "base/value.h"
#include "output/report.h"
#include "run/problems.h"

namespace prx {

namespace {

// "  Gables.SDF          12,345 lines": what a run would write, one file a line.
std::string file_line(std::string_view file, uint64_t n, std::string_view one,
                      std::string_view many) {
  const std::string count = grouped(n);
  char line[96];
  // The widths pad but never cut, so a longer name shifts the columns; snprintf ends the line at
  // 95 characters.
  std::snprintf(line, sizeof line, "  %-14s %12s %s", std::string(file).c_str(), count.c_str(),
                std::string(n == 1 ? one : many).c_str());
  return line;
}

// `line` in console lines of at most 79 columns, broken after a comma and a blank ("MEMBERS.DBF,
// P_MEM.DBF"), the parts after the first indented by four blanks.
std::vector<std::string> within_a_line(const std::string& line) {
  constexpr size_t kWidth = 79;
  std::vector<std::string> parts;
  std::string rest = line;
  while (rest.size() > kWidth) {
    const size_t cut = rest.rfind(", ", kWidth - 1);
    if (cut == std::string::npos || cut < 8) break;
    parts.push_back(rest.substr(0, cut + 1));
    rest = "    " + rest.substr(cut + 2);
  }
  parts.push_back(rest);
  return parts;
}

// Every problem found that a run stops at, each group after an empty line, in the catalogue's
// order (what keeps a run from starting, the tables that cannot be read, too many families, the
// contributions without a giver or whose values cannot be read), then what could not be judged
// for want of a table.
void show_problems(Run& r) {
  Console& c = r.console;
  const Ending& e = r.ending;
  for (const StopEntry& kind : stop_kinds()) {
    if (!kind.listed) continue;
    const std::vector<std::string> lines = kind.listed(r.product, e);
    if (lines.empty()) continue;
    c.line("");
    for (const std::string& l : lines) c.line(l);
  }
  if (!e.unjudged.empty()) {
    c.line("");
    c.line(std::string(kUnjudgedHeading) + ":");
    for (const std::string& l : e.unjudged)
      for (const std::string& part : within_a_line(l)) c.line(part);
  }
}

void show_summary(Run& r) {
  Console& c = r.console;
  const ReportFacts& f = r.facts;
  const Ending& e = r.ending;
  c.clear();
  c.line("****************** CHECK OF THIS FOLDER: NOTHING WAS CONVERTED *****************");
  c.line("");
  c.line(stops(e) ? "Once the problems below are corrected, a run would write about:"
                  : "A run would write:");
  for (const auto& file : f.import_files) c.line(file_line(file.file, file.lines, "line", "lines"));
  for (const ProblemList& list : f.problem_lists)
    c.line(file_line(list.file, list.entries(), "entry", "entries"));
  c.line("");
  if (!f.created.empty()) {
    // Made only in the check's memory: the folder is left as it is.
    for (const std::string& l : within_a_line(
             "A run with /T would first create these tables empty: " + listed(f.created) + "."))
      c.line(l);
    c.line("");
  }
  if (show_uncounted_records(c, f, true)) c.line("");
  if (show_not_as_stored(c, f, r.product.program)) c.line("");
  if (!stops(e))
    c.line("A run would complete: nothing in the data stops it.");
  else if (!e.not_started.empty())
    c.line("A run would not start. Correct these problems first:");
  else
    c.line("A run would stop. Correct these problems in the old product first:");
  show_problems(r);
  c.line("");
  if (!f.users_report.empty()) c.line(left_as_it_is(f.users_report));
  if (const std::string replaced = report_replaced(f, true); !replaced.empty()) c.line(replaced);
  if (!f.inputs_since.empty()) c.line(f.inputs_since);
  if (f.report_file.empty())
    c.line("No report of this check was written: every name it may take is a file of yours.");
  else
    c.line("A report of this check is in " + f.report_file + ": open it in a web browser.");
}

// What the check could not judge for want of a table, one line each.
void name_unjudged(Run& r) {
  Ending& e = r.ending;
  e.unjudged.clear();
  for (const Judged j : kJudged)
    if (const std::string tables = r.unread_for(j); !tables.empty())
      e.unjudged.push_back("  " + std::string(judged_text(j)) + " (" + tables + ")");
}

}  // namespace

void make_check(Run& r, HushedConsole& hush) {
  r.hush = &hush;
  r.facts.on = true;
  r.ending.check = true;
  r.written.write_nothing();
  r.ids.count_past_limit();
}

Exit finish_check(Run& r) {
  clean_up(r);
  Ending& e = r.ending;
  // The count of families holds only where every table that makes or joins one was read.
  if (r.ids.drawn() > kFamilyIdLimit && r.unread_for(Judged::kFamilies).empty()) {
    e.families = r.ids.drawn();
    r.met(StopKind::kFamilies);
  }
  name_unjudged(r);
  const Exit exit = r.first_stop();
  if (r.count_only) return exit;
  r.hush->hushed = false;
  e.exit = static_cast<int>(exit);
  if (!r.facts.report_file.empty()) write_report(r);
  show_summary(r);
  return exit;
}

Exit check_stopped(Run& r, Exit exit) {
  r.met(exit);
  // Stopped before its conversion, it has judged nothing yet: only what keeps a run from starting
  // is known.
  if (r.started) name_unjudged(r);
  const Ending& e = r.ending;
  bool found = !e.unjudged.empty();
  for (const StopEntry& kind : stop_kinds())
    found = found || (kind.found && !kind.found_at_end && kind.found(e));
  if (found) {
    r.console.line("");
    r.console.line("The check found these problems, too, before it stopped:");
    show_problems(r);
    r.console.line("");
  }
  r.ending.exit = r.ending.first_stop;
  return r.first_stop();
}

uint32_t count_families(Run& r) {
  if (!r.product.convert) return 0;
  r.discard_all();  // first: the memory it frees is what the count needs
  HushedConsole quiet(r.console);
  const Date today = r.clock.today();
  Run count(Dir(r.dir.root()), quiet, r.options, {[today] { return today; }, r.clock.now});
  count.product = r.product;
  make_check(count, quiet);
  count.made_empty = r.made_empty;
  count.count_only = true;
  count.facts.on = false;  // nothing of the report is kept
  quiet.hushed = true;
  try {
    r.product.convert(count);
  } catch (const Error&) {
    // Another stop further on: the families drawn until then are the count's floor.
  }
  return count.ids.drawn();
}

}  // namespace prx
