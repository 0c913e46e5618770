// The room a run needs on the folder's disk, looked at before anything is written: a run that
// cannot fit stops at once with nothing written, instead of part-way with a full disk (a stick
// with little room left). A disk that fills all the same (another program writing) still ends
// the run cleanly, as any file that cannot be written does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "run/run.h"

namespace prx {

// What the run will write in the folder, estimated from the record counts of the input tables'
// headers (WritesPerRecord, run/inputs.h): the lines of each import file, how many problem lists,
// the report's bytes.
struct Writes {
  std::map<std::string_view, uint64_t> import_files;
  uint64_t problem_lists = 0;
  uint64_t report = 0;
  // The room it takes on a disk of allocation unit `unit`, each file rounded up to whole units as
  // the disk gives them: the import files and problem lists (`files`), the report (`report`).
  uint64_t room(uint64_t unit, bool files, bool report) const;
};
Writes writes_of(const Run& r);

// A size as the office reads it, "112.4 MB", "640 KB" (units of 1,024 as Windows shows them),
// rounded up, or down when `up` is false.
std::string size_text(uint64_t bytes, bool up);

// Stops the run (kNoRoom, exit 3) when the disk holds less room than it will take, each file
// rounded up to the disk's allocation unit: the earlier run's files it replaces give their room
// back only after its own have taken their names, so they count for nothing. A check counts the
// room of the run it checks for, and of its own report, and stops as that run would. The message
// says how much the run needs and how much is free. Nothing when the system cannot say.
void check_room(const Run& r);

}  // namespace prx
