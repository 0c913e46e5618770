// The run: the few run-wide values and the services every phase takes. Phases meet through tables
// on disk; the only tables that stay open across a phase boundary are the hand-overs, kept in the
// run's work areas.
#pragma once

#include <cstdint>
#include <filesystem>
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
  // Closes (writes back) one table, or all. A closed table without a memo file stays in memory,
  // the same as its file, so that the next phase to open it does not read it again; it is read
  // again when its file was changed meanwhile by anything but this run's tables.
  void close(const TableDef& def);
  void close_all();
  // Closes the table and lets it go from memory: for a phase that is the table's last reader.
  void release(const TableDef& def);
  // Closes every table without writing back what changed (the copies are about to be put back).
  void discard_all();
  // Makes `t`, opened by other means (a copy just written), the open table `def`.
  Table& adopt(const TableDef& def, std::unique_ptr<Table> t);
  // Deletes the table's files (.dbf, and .dbt for a memo layout) and creates it empty.
  Table& create(const TableDef& def);

  // What a file looked like when this run last wrote or read it.
  struct FileState {
    bool known = false;
    std::filesystem::file_time_type written{};
    uintmax_t size = 0;
    uint64_t device = 0, inode = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
  };

 private:
  // A closed table kept in memory, and its file's state at that time.
  struct Kept {
    std::unique_ptr<Table> table;
    FileState state;
  };
  void set_aside(std::string name, std::unique_ptr<Table> t);

  std::map<std::string, std::unique_ptr<Table>, std::less<>> open_;
  std::map<std::string, Kept, std::less<>> aside_;
};

}  // namespace prx
