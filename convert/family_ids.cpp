#include <string>
#include <unordered_map>
#include <vector>

#include "convert/phases.h"

namespace prx {

namespace {

struct Pair {
  const TableDef* family;
  const IndexDef* family_index;
  const TableDef* persons;
  const IndexDef* person_index;
};

// Gives every family of one group a new identifier and its persons the same one.
//
// The persons are grouped by the identifier they carried when the pair's conversion began, and
// each group is handed out once, to the first family (in old-identifier order, then record order)
// that carries it. So a person is given a new identifier at most once: a new identifier that
// happens to equal a later family's old one never pulls that family's persons across, and of two
// families with the same old identifier the first takes all the persons. Persons whose identifier
// no family of the group carries keep it.
void convert_pair(Run& r, const Pair& p, bool first_pair) {
  Table& persons = r.open(*p.persons);
  persons.build_index(*p.person_index);
  Table& families = r.open(*p.family);
  families.build_index(*p.family_index);
  if (first_pair) r.console.line("Converting existing FamilyID's to new format.");

  // Both walks go by the index order taken once; the key changes below then go straight to the
  // records instead of reordering a live index.
  const std::vector<uint32_t> person_order = persons.order();
  const std::vector<uint32_t> family_order = families.order();
  persons.clear_index();
  families.clear_index();

  const Field person_id = persons.field("familyid");
  const Field family_id = families.field("familyid");

  std::unordered_map<std::string, std::vector<uint32_t>> persons_of;
  for (uint32_t rec : person_order) {
    persons.go(rec);
    persons_of[std::string(persons.text(person_id))].push_back(rec);
  }

  for (uint32_t rec : family_order) {
    families.go(rec);
    const std::string id = r.next_family_id();  // drawn for every family, with persons or without
    auto group = persons_of.find(std::string(families.text(family_id)));
    if (group != persons_of.end()) {
      for (uint32_t person : group->second) {
        persons.go(person);
        persons.set_text(person_id, id);
      }
      persons_of.erase(group);
    }
    families.set_text(family_id, id);
  }
  r.close(*p.family);
  r.close(*p.persons);
}

}  // namespace

void convert_family_ids(Run& r) {
  const Pair pairs[] = {
      {&kFamily, &kFamiliesById, &kMembers, &kMembersByFamily},
      {&kPFam, &kPriorFamiliesById, &kPMem, &kPriorMembersByFamily},
      {&kProsF, &kProspectFamiliesById, &kProsM, &kProspectsByFamily},
  };
  bool first = true;
  for (const Pair& p : pairs) {
    convert_pair(r, p, first);
    first = false;
  }
  r.close_all();
}

}  // namespace prx
