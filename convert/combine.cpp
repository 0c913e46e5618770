#include <string>

#include "convert/phases.h"

namespace prx {

namespace {

// A family table, the letter that tells its group in comb_f and the console column of its
// progress counter.
struct FamilySource {
  const TableDef* table;
  char origin;
  int column;
};

constexpr FamilySource kFamilySources[] = {
    {&kFamily, 'M', 11},
    {&kPFam, 'F', 33},
    {&kProsF, 'P', 58},
};

// The origin letter replaces the fourth character of misc_code; the first three keep the user's
// value. It is written into the user's table so that the append carries it into comb_f.
void mark_origin(Run& r, Table& t, const FamilySource& s) {
  const Field misc = t.field("misc_code");
  for (t.first(); !t.eof(); t.skip()) {
    r.console.counter(s.column, static_cast<long>(t.recno()));
    std::string code(t.text(misc).substr(0, 3));
    code.resize(3, ' ');
    code += s.origin;
    t.set_text(misc, code);
  }
}

}  // namespace

void combine_households(Run& r) {
  r.console.line("Combining Members, Prior Members and Prospects");
  Table& comb_m = r.create(kCombM);
  constexpr const TableDef* kPersonTables[] = {&kMembers, &kPMem, &kProsM};
  // One image for all the persons, and one for all the families, each made at once.
  uint32_t person_records = 0;
  for (const TableDef* t : kPersonTables) person_records += r.open(*t).count();
  comb_m.reserve(person_records);
  const Field env = comb_m.field("env_num");
  size_t source = 0;
  for (const TableDef* persons : kPersonTables) {
    const uint32_t start = comb_m.count() + 1;
    comb_m.append_from(r.open(*persons));
    r.release(*persons);  // comb_m holds them from now on
    // Where each table's persons stand in comb_m, and (for the report) the envelope each has
    // before the matching and the renumbering change it.
    r.facts.person_ends[source++] = comb_m.count();
    if (!r.facts.on) continue;
    for (uint32_t n = start; n <= comb_m.count(); ++n) {
      comb_m.go(n);
      r.facts.person_envelopes.push_back(envelope_text(comb_m.text(env)));
    }
  }
  r.close_all();

  Table& comb_f = r.create(kCombF);
  r.console.line("Combining families...");
  r.console.line("Families->               Prior->               Prospect->");
  uint32_t family_records = 0;
  for (const FamilySource& s : kFamilySources) family_records += r.open(*s.table).count();
  comb_f.reserve(family_records);
  for (const FamilySource& s : kFamilySources) mark_origin(r, r.open(*s.table), s);
  for (const FamilySource& s : kFamilySources) comb_f.append_from(r.open(*s.table));
  r.close_all();
}

}  // namespace prx
