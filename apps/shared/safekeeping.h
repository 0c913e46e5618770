// Safekeeping of the user's tables. The run never writes a table of the folder (its changes live in
// memory), yet every table and memo file is given a copy name for the length of the run, as the
// old product's users know it: a second name of the file where the file system has them, a
// complete copy otherwise. Every way a run ends removes the copy names again.
#pragma once

#include <string>
#include <vector>

#include "base/file_names.h"
#include "run/run.h"

namespace prx {

// Takes the folder's lock and looks at the folder before anything is made in it. Stops the run
// (Error::not_started, the folder untouched) when another run holds the lock, when two names differ
// only in letter case for one table or copy, or when a copy name holds something other than its
// table. Copy names that are the same file as their table, or hold the same bytes, and the
// half-written files of a killed run are removed (r.recovered says so); a copy name without its
// table is given the table's name.
void open_folder(Run& r);

// Gives every "*.dbf" the copy name ".xxf" and every "*.dbt" ".xxt" (the extension after the last
// dot replaced, its letter case followed). A copy that cannot be made stops the run
// (kSafekeeping) and the copies already made are removed again.
void keep_copies(Run& r);

// Lets every table go, deletes the index files and removes the copy names. Used by the complete
// run and by every stop after keep_copies. Throws kDelete naming a copy it could not remove.
void restore_tables(Run& r);

}  // namespace prx
