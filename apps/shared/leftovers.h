// What earlier runs left in the folder, looked at before anything is made in it and cleared at the
// end. The run never writes a table of the folder (its changes live in memory), and it gives none a
// second name either: no copy, link or rename of a table or memo file is made, so their bytes,
// names, link counts and time stamps (the inode change time too, which backup and sync tools
// watch) stay as they are at every moment of a run. What is left to look at is the lock, the copy
// names an earlier run or another converter left ("MEMBERS.XXF"), the half-written ".part" and
// set-aside ".earlier" files of a killed run, and at the end the index files older versions wrote.
#pragma once

#include <string>
#include <vector>

#include "base/file_names.h"
#include "run/run.h"

namespace prx {

// Takes the folder's lock and looks at the folder before anything is made in it. Stops the run
// (Error::not_started, the folder untouched) when another run holds the lock, when the folder is
// another product's, and, naming every one at once, when two names differ only in letter case for
// one table or copy, or when a copy name holds something other than its table; a check records
// these last ones in its ending and carries on, changing nothing. Copy names that are the same
// file as their table, or hold the same bytes, and the half-written files of a killed run are
// removed (r.recovered says so); a copy name without its table is given the table's name.
void open_folder(Run& r);

// The start of the conversion in the folder: says so when open_folder() removed what an earlier
// run left. Nothing is made in the folder.
void say_recovered(Run& r);

// Lets every table go and deletes the index files (an older version of the programs wrote them).
// Used by the complete run and by every stop after the conversion started. Throws kDelete naming
// an index file it could not remove.
void clean_up(Run& r);

}  // namespace prx
