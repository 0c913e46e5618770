// Safekeeping of the user's tables: every table and memo file of the folder is copied aside before
// any table is changed, and put back when the run ends — complete or stopped.
#pragma once

#include <string>
#include <vector>

#include "convert/run.h"

namespace prx {

// Copies every "*.dbf" to ".xxf" and every "*.dbt" to ".xxt" (the extension after the last dot
// replaced, its letter case followed), flushed to disk. Copies left by an earlier run that never
// restored are the only originals: they are put back first, that run's work files removed and one
// console line says so. A copy that cannot be made stops the run (kSafekeeping) before any table
// is changed, and the copies this run made are removed again.
void keep_copies(Run& r);

// Closes everything, deletes the index files and the tables whose copy is in place or that the run
// created, and renames the copies back. Used by the complete run and by every stop after
// keep_copies. Throws kDelete naming a file it could not put back.
void restore_tables(Run& r);

// Name of the safekeeping copy of `name` ("MEMBERS.DBF" -> "MEMBERS.XXF"), and back.
std::string copy_name(const std::string& name);
std::string original_name(const std::string& copy);

}  // namespace prx
