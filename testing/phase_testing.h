// Test support for the phases: a run's table (as the run holds it in memory, or the user's file
// when the run holds none) compared whole with the rows it should hold.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/run.h"
#include "tables/table.h"
#include "testing/fixture.h"
#include "tools/table_file.h"

namespace prx::testing {

// The run's clock of the tests: the fixed date (fixed_date()) and local time (fixed_clock()).
inline RunClock fixed_run_clock(Date d = Date{1993, 3, 2}) {
  return {fixed_date(d), fixed_clock()};
}

// A run of a phase test: a fresh folder, a console captured in memory (its input `input`) and a
// run of that folder on the fixed date, whose released tables stay in memory to be looked at. The
// test makes its tables in the folder, then calls the phase. Taken apart where it is made:
//   PhaseRun run;
//   auto& [tmp, dir, cap, r] = run;
struct PhaseRun {
  explicit PhaseRun(std::string input = "") : cap(std::move(input)) { r.keep_released = true; }
  TempDir tmp;
  Dir dir = tmp.dir();
  CapturedConsole cap;
  Run r{dir, *cap.console, {}, fixed_run_clock()};
};

// dump_table() of the table `file` as the run holds it.
inline std::string dump_table(const Run& r, std::string_view file, const Layout& layout) {
  const Table* t = r.find(file);
  if (!t) return dump_table(r.dir, file, layout);
  TempDir out;
  write_table(*t, out.dir());
  return dump_table(out.dir(), t->file(), layout);
}

// `file` holds exactly `rows` (each as make_table would write it), in record order, with deletion
// marks: as the run holds it, or on disk.
template <class Where>
void expect_table(const Where& where, std::string_view file, const Layout& layout,
                  const std::vector<Row>& rows) {
  TempDir want;
  make_table(want.dir(), file, layout, rows);
  EXPECT_EQ(dump_table(where, file, layout), dump_table(want.dir(), file, layout)) << file;
}

}  // namespace prx::testing
