// The input tables: every table of the user's folder that one of the two programs reads, listed
// once. Per table its layout, which program reads it and what a run of that program writes per
// record, the line shown when its file is missing, and whether "/T" creates it. A program's
// start-up check, "/T", the room check and the report's rows all take their tables from here, each
// in the order the old programs used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tables/layouts.h"

namespace prx {

// The input tables, in the order the report lists them (the catalogue's order).
enum class Input : uint8_t {
  kMembers,
  kPMem,
  kProsM,
  kFamily,
  kPFam,
  kProsF,
  kLabels,
  kPeople,
  kAccounts,
  kAccNum,
};
inline constexpr size_t kInputCount = 10;

// The two programs, by the tables they read.
enum class Program : uint8_t { kPrx2sdf, kGablev14 };

// What a run writes for one record of an input table: the line it becomes in the import file
// `into`, CR LF included (a record listed in a problem list instead takes about as much or less),
// and its row of the report. The room check (apps/shared/room.h) counts it from the table header's
// records, each import file on its own, since the disk gives each file whole clusters.
struct WritesPerRecord {
  uint32_t bytes = 0;
  uint32_t report_bytes = 0;
  std::string_view into;
};

struct InputTable {
  Input input;
  const TableDef* def;
  // The line a program shows when the file is not in the folder, as the old programs spelt it.
  std::string_view missing;
  // The place of that line among the missing ones: the old PRX2SDF looked for the labels last.
  uint8_t looked_for;
  // "/T" creates the table empty when it is missing, under this spelling; empty for a table that
  // "/T" never creates (the Gable module's, which a folder of Gable tables holds).
  std::string_view created;
  // The place among the tables "/T" creates: each person table with its family table.
  uint8_t made;
  // What a run of each program writes per record; none where the program does not read the table.
  std::optional<WritesPerRecord> prx2sdf, gablev14;

  const std::optional<WritesPerRecord>& writes_of(Program p) const {
    return p == Program::kPrx2sdf ? prx2sdf : gablev14;
  }
  bool read_by(Program p) const { return writes_of(p).has_value(); }
  const WritesPerRecord& writes(Program p) const { return *writes_of(p); }
};

// The whole catalogue, in the order of Input.
std::span<const InputTable> input_tables();
const InputTable& input_table(Input i);
// The input table `def` is; none for a work table.
std::optional<Input> input_of(const TableDef& def);

// The tables `p` reads, in the report's order: the order a stop reads the tables not read yet in.
std::vector<const InputTable*> tables_read_by(Program p);
// The tables `p` looks for before it starts, in the order of their missing-file lines.
std::vector<const InputTable*> tables_looked_for(Program p);
// The tables "/T" creates empty where they are missing, in the order it makes them.
std::vector<const InputTable*> tables_created();
// The persons and families of PRX ver 3 (members, prior members, prospects): the tables only a
// folder of PRX ver 3 holds, in the catalogue's order. (A folder of Gable ver 1.4 holds the Gable
// module's tables too, and a table named LABELS.DBF may be any program's.)
std::vector<const InputTable*> member_tables();

}  // namespace prx
