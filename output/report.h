// The conversion report ("/R"): Report.htm, one self-contained HTML page (no script, no other
// file) of what the run read and wrote: the run, where every record went, the money per account
// and year, the envelope numbers that changed, and the problem lists. Every figure comes from the
// facts the phases and writers counted as they worked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_names.h"
#include "output/report_inputs.h"
#include "run/run.h"

namespace prx {

// What every report carries in its head, so that a later run knows the file as one of ours.
inline constexpr std::string_view kReportMark = "PRX2SDF conversion report";

// What a report holds that the read-back of the import files does not change: the folder's
// earlier report, read before this one takes its name, and the sections from the money on, made
// side by side on the machine's cores from the facts and the ending as they stand. A run makes it
// while its files are read back; a read-back that fails changes the ending, and the report of
// that stop is made anew.
struct ReportBody {
  std::optional<EarlierInputs> earlier;
  std::vector<std::string> text;  // the sections' markup, in the page's order
};
ReportBody report_body(const Run& r);

// Writes Report.htm like the import files (beside its name, renamed when complete), after the
// run's tables are back; at any ending: a stop heads it with its cause and the problems found. A
// check's report is the one file it writes, named at once.
void write_report(Run& r);
// The same with its body made beforehand by report_body(r), the ending unchanged since.
void write_report(Run& r, ReportBody body);

// The folder's Report.htm (or `report`) is one a run of these programs wrote (it carries
// kReportMark), not a file of the user's that has the name.
bool written_by_us(const Dir& dir, std::string_view report = kReportFile);

// What names the report `report` (as spelt on the disk) that a run of these programs wrote, by
// the run or check it reports and its date and time: "Report.htm of the run of 03/02/2026 10:00",
// "Report.htm of the check of ...", or "Report.htm of an earlier run" where it gives none.
std::string earlier_report(const Dir& dir, std::string_view report);

}  // namespace prx
