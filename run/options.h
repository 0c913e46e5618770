// What the command tail asks of a run: the options, found once in the tail, as every phase reads
// them.
#pragma once

#include <cstdint>

namespace prx {

struct Options {
  bool ask_number = false;      // "/N": the last envelope number is asked for before anything else
  int32_t last_envelope = 0;    // the number typed at that question; new numbers go above it
  bool job_text = false;        // "/J": Person.SDF carries the job text
  bool create_missing = false;  // "/T": the missing member-side tables are created empty
  bool report = false;          // "/R": the conversion report is written
  // "/C": a check of the folder, which converts as a run does but writes no import file and no
  // problem list, carries on past every problem it can, and writes only the report.
  bool check = false;
  bool version = false;  // "/V": the version line, and nothing else
};

}  // namespace prx
