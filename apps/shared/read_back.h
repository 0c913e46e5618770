// The import files read back from the disk once written whole, before they take their names: a
// disk, a USB stick or a network folder that keeps something else than it was given (a bad
// sector, a sync client that rewrites the file, a full stick that says it took it all) stops the
// run instead of leaving import files the office would trust.
#pragma once

#include <string_view>

#include "run/report_facts.h"
#include "run/run.h"

namespace prx {

// The file's lines are those written: as many, each `length` characters and its CR LF, looked at
// as the run looks at a file read back in one piece.
bool lines_as_written(std::string_view bytes, const ReportFacts::ImportFile& file);
// Gables.SDF's money per account and year, counted again from its lines, is the money written.
bool money_as_written(std::string_view bytes, const ReportFacts& facts);

// Reads every import file of the run back, in pieces of whole lines looked at as they come, and
// checks it; throws kNotKept naming the first that does not hold what was written (the stop
// removes the run's files). Sets facts.read_back.
void read_back(Run& r);

}  // namespace prx
