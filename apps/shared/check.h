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
// the summary shown. Returns the exit code a run would end with: 0 when it would complete, 2
// when it would stop on the data.
Exit finish_check(Run& r);

// The families the whole conversion of `r`'s folder needs, for a run stopped at the limit of one
// run: a check made in silence, after the stopped run has let its tables go.
uint32_t count_families(Run& r);

}  // namespace prx
