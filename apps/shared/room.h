// The room a run needs on the folder's disk, looked at before anything is written: a run that
// cannot fit stops at once with nothing written, instead of part-way with a full disk (a stick
// with little room left). A disk that fills all the same (another program writing) still ends
// the run cleanly, as any file that cannot be written does.
#pragma once

#include <cstdint>
#include <string>

#include "run/run.h"

namespace prx {

// The bytes the run will write in the folder, estimated from the record counts of the input
// tables' headers (WritesPerRecord, run/inputs.h) and whether it writes the report: for a check
// only the report.
uint64_t bytes_to_write(const Run& r);

// A size as the office reads it, "112.4 MB", "640 KB" (units of 1,024 as Windows shows them),
// rounded up, or down when `up` is false.
std::string size_text(uint64_t bytes, bool up);

// Stops the run (kNoRoom, exit 3) when the disk holds less free space than bytes_to_write(),
// counting the room of the earlier import files, problem lists and report the run replaces. The
// message says how much the run needs and how much is free. Nothing when the system cannot say.
void check_room(const Run& r);

}  // namespace prx
