// The check of a folder ("/C"): the whole conversion as a run makes it, writing nothing but the
// report, so that the office learns before converting what a run would write and every problem
// that would stop it, all at once.
#pragma once

#include "base/error.h"
#include "run/run.h"

namespace prx {

// Makes `r`, a run given "/C", a check: its import files and problem lists are only counted, the
// family identifiers go on past the limit of one run, every problem a run stops at that a check can
// carry on past is set aside and named, and the report is always written. `hush` is the run's
// console: it is hushed from the start of the conversion until the check ends.
void make_check(Run& r, HushedConsole& hush);

// The end of a check that went through every phase: the tables let go, the report written and
// the summary shown. Returns the exit code a run would end with: that of the first problem a run
// would meet (1 it would not start, 3 a table cannot be read, 2 it would stop on the data), 0
// when it would complete.
Exit finish_check(Run& r);

// A check that stopped at a problem it cannot carry on past (`exit`, shown already): the other
// problems it found before are shown too, and the exit code is the first problem's a run would
// meet.
Exit check_stopped(Run& r, Exit exit);

// The families the whole conversion of `r`'s folder needs, for a run stopped at the limit of one
// run: a check made in silence, after the stopped run has let its tables go.
uint32_t count_families(Run& r);

}  // namespace prx
