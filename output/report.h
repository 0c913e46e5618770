// The conversion report ("/R"): Report.htm, one self-contained HTML page (no script, no other
// file) of what the run read and wrote: the run, where every record went, the money per account
// and year, the envelope numbers that changed, and the problem lists. Every figure comes from the
// facts the phases and writers counted as they worked.
#pragma once

#include <string_view>

#include "run/run.h"

namespace prx {

inline constexpr std::string_view kReportFile = "Report.htm";

// Writes Report.htm like the import files (beside its name, renamed when complete), after the
// run's tables are back.
void write_report(Run& r);

}  // namespace prx
