// The run: the few run-wide values and the services every phase takes. Phases meet through tables
// on disk; the only tables that stay open across a phase boundary are the hand-overs, kept in the
// run's work areas.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/dosfs.h"
#include "names/family_id.h"
#include "tables/layouts.h"
#include "tables/table.h"

namespace prx {

class Run {
 public:
  Run(Dir dir, Console& console, DateSource today);

  Dir dir;
  Console& console;
  FamilyIds ids;              // one identifier sequence for the whole run
  int32_t last_envelope = 0;  // last envelope number used in the new product ("/N")
  bool job_text = false;      // "/J": Person.SDF carries the job text
  // Files the run itself created (work tables and their memo files, as named on disk): the
  // clean-up may delete these although they have no safekeeping copy.
  std::set<std::string> created;
  // The safekeeping copies this run made, as named on disk.
  std::vector<std::string> kept;

  // The open table `def`: the one a previous phase handed over, or freshly opened from disk.
  Table& open(const TableDef& def);
  bool is_open(const TableDef& def) const;
  // Closes (writes back) one table, or all.
  void close(const TableDef& def);
  void close_all();
  // Closes every table without writing back what changed (the copies are about to be put back).
  void discard_all();
  // Deletes the table's files (.dbf, and .dbt for a memo layout) and creates it empty.
  Table& create(const TableDef& def);

 private:
  std::map<std::string, std::unique_ptr<Table>, std::less<>> open_;
};

}  // namespace prx
