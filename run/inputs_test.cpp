#include "run/inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prx {
namespace {

std::vector<std::string> files_of(const std::vector<const InputTable*>& tables) {
  std::vector<std::string> out;
  for (const InputTable* t : tables) out.emplace_back(t->def->file);
  return out;
}

using Files = std::vector<std::string>;

// Each program's view of the catalogue, in the order the old programs used: the report's rows
// (and the reading of the tables a stop has not read yet), the missing-file lines (PRX2SDF's
// labels last), and the tables "/T" creates (each person table with its family table).
TEST(InputTables, EachViewKeepsTheOldProgramsOrder) {
  struct Case {
    const char* view;
    std::vector<const InputTable*> tables;
    Files files;
  } cases[] = {
      {"prx2sdf reads",
       tables_read_by(Program::kPrx2sdf),
       {"members.dbf", "p_mem.dbf", "pros_m.dbf", "family.dbf", "p_fam.dbf", "pros_f.dbf",
        "labels.dbf", "people.dbf", "accounts.dbf", "acc_num.dbf"}},
      {"prx2sdf looks for",
       tables_looked_for(Program::kPrx2sdf),
       {"members.dbf", "p_mem.dbf", "pros_m.dbf", "family.dbf", "p_fam.dbf", "pros_f.dbf",
        "people.dbf", "accounts.dbf", "acc_num.dbf", "labels.dbf"}},
      {"gablev14 reads",
       tables_read_by(Program::kGablev14),
       {"people.dbf", "accounts.dbf", "acc_num.dbf"}},
      {"gablev14 looks for",
       tables_looked_for(Program::kGablev14),
       {"people.dbf", "accounts.dbf", "acc_num.dbf"}},
      {"/T creates",
       tables_created(),
       {"members.dbf", "family.dbf", "p_mem.dbf", "p_fam.dbf", "pros_m.dbf", "pros_f.dbf",
        "labels.dbf"}},
  };
  for (const Case& c : cases) EXPECT_EQ(files_of(c.tables), c.files) << c.view;
  Files created;
  for (const InputTable* t : tables_created()) created.emplace_back(t->created);
  EXPECT_EQ(created, (Files{"Members.DBF", "Family.DBF", "P_Mem.DBF", "P_Fam.DBF", "Pros_M.DBF",
                            "Pros_F.DBF", "Labels.DBF"}));
}

// The run counts a table's first read for the report only for an input table; the work tables it
// makes (comb_m, people1, ...) are none.
TEST(InputTables, EveryInputTableIsFoundByItsDefinitionAndNoWorkTableIs) {
  for (const InputTable& t : input_tables()) {
    EXPECT_EQ(input_of(*t.def), t.input) << t.def->file;
    EXPECT_EQ(&input_table(t.input), &t) << t.def->file;
  }
  for (const TableDef* work : {&kCombM, &kCombF, &kPeople1, &kAccount1, &kDupenv})
    EXPECT_EQ(input_of(*work), std::nullopt) << work->file;
}

}  // namespace
}  // namespace prx
