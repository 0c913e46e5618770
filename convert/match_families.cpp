#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/phases.h"
#include "names/label_name.h"
#include "names/text.h"

namespace prx {

namespace {

// The table in the order the methods search it: as the previous phase handed it over when it is
// in that order, put in it otherwise.
Table& in_order(Run& r, const TableDef& def, const IndexDef& order) {
  Table& t = r.open(def);
  t.use_order(order);
  return t;
}

// Method 1: the same last name (without regard to letter case) and the same envelope value. The
// recognised person takes the giver's envelope text, which ties his contributions to him later.
void match_by_name_and_envelope(Run& r, Table& people1, Table& comb_m) {
  r.console.line("Adding FamilyID To People1.DBF using method 1.");
  const Field p_lname = people1.field("lname"), p_env = people1.field("env_num"),
              p_fam = people1.field("familyid");
  const Field m_lname = comb_m.field("lname"), m_env = comb_m.field("env_num"),
              m_fam = comb_m.field("familyid");
  for (people1.first(); !people1.eof(); people1.skip()) {
    const std::string name = upper(people1.text(p_lname));
    const int32_t envelope = value_of(people1.text(p_env));
    for (comb_m.seek(name); !comb_m.eof() && same_but_case(comb_m.text(m_lname), name);
         comb_m.skip()) {
      if (value_of(comb_m.text(m_env)) != envelope) continue;
      people1.set_text(p_fam, comb_m.text(m_fam));
      comb_m.set_text(m_env, people1.text(p_env));
      ++r.facts.table(Input::kPeople).joined[0];
      break;
    }
  }
}

// Method 2: a family found by the start of the address, then the first of its persons (in record
// order) whose nickname or first name, at full stored width, occurs in the giver's last and first
// name (letter case significant), or whose envelope value is the giver's.
void match_by_address(Run& r, Table& people1, Table& comb_m) {
  Table& comb_f = r.open(kCombF);
  comb_f.build_index(kCombinedFamiliesByAddress);
  r.console.line("Adding FamilyID To People1.DBF using method 2.");

  // The persons of each family in record order; familyid does not change in this phase.
  const Field m_fam = comb_m.field("familyid"), m_env = comb_m.field("env_num"),
              goes_by = comb_m.field("goes_by"), fname = comb_m.field("fname");
  std::unordered_map<std::string, std::vector<uint32_t>> family_persons;
  for (uint32_t n = 1; n <= comb_m.count(); ++n) {
    comb_m.go(n);
    family_persons[std::string(comb_m.text(m_fam))].push_back(n);
  }

  const Field p_lname = people1.field("lname"), p_fname = people1.field("fname"),
              p_env = people1.field("env_num"), p_fam = people1.field("familyid"),
              p_address = people1.field("address");
  const Field f_fam = comb_f.field("familyid");
  for (people1.first(); !people1.eof(); people1.skip()) {
    if (!all_blank(people1.text(p_fam))) continue;
    if (!comb_f.seek(kCombinedFamiliesByAddress.parts[0].key_of(people1.text(p_address)))) continue;
    auto persons = family_persons.find(std::string(comb_f.text(f_fam)));
    if (persons == family_persons.end()) continue;
    std::string name_text(people1.text(p_lname));
    name_text += people1.text(p_fname);
    const int32_t envelope = value_of(people1.text(p_env));
    for (uint32_t n : persons->second) {
      comb_m.go(n);
      if (contains(name_text, comb_m.text(goes_by)) || contains(name_text, comb_m.text(fname)) ||
          value_of(comb_m.text(m_env)) == envelope) {
        people1.set_text(p_fam, comb_m.text(m_fam));
        comb_m.set_text(m_env, people1.text(p_env));
        ++r.facts.table(Input::kPeople).joined[1];
        break;
      }
    }
  }
  r.close_all();
}

// Method 3: the same telephone number, characters 5 to 12, for givers whose number has its last
// four characters filled. Only the family is taken; no person is touched.
void match_by_phone(Run& r) {
  Table& comb_f = r.open(kCombF);
  comb_f.build_index(kCombinedFamiliesByPhone);
  Table& people1 = r.open(kPeople1);
  r.console.line("Adding FamilyID To People1.DBF using method 3.");
  const Field phone = people1.field("phone"), p_fam = people1.field("familyid");
  const Field f_fam = comb_f.field("familyid");
  for (people1.first(); !people1.eof(); people1.skip()) {
    if (!all_blank(people1.text(p_fam))) continue;
    const std::string_view number = people1.text(phone);
    if (all_blank(number.substr(8, 4))) continue;
    if (!comb_f.seek(kCombinedFamiliesByPhone.parts[0].key_of(number))) continue;
    people1.set_text(p_fam, comb_f.text(f_fam));
    ++r.facts.table(Input::kPeople).joined[2];
  }
  r.close_all();
}

// Every giver still without a family gets one of his own, appended to comb_f with his address and
// a label name of first, middle and last name. It carries no origin letter and has no person.
void assign_new_families(Run& r) {
  constexpr size_t kLabelWidth = 25;  // comb_f's labelname
  Table& people1 = r.open(kPeople1);
  Table& comb_f = r.open(kCombF);
  r.console.line("Assigning a FamilyID to all those that do not yet have one.");
  const Field p_fam = people1.field("familyid"), p_fname = people1.field("fname"),
              p_mi = people1.field("mi"), p_lname = people1.field("lname");
  const Field p_address = people1.field("address"), p_city = people1.field("city"),
              p_state = people1.field("state"), p_zip = people1.field("zip");
  const Field f_fam = comb_f.field("familyid"), f_label = comb_f.field("labelname"),
              f_address = comb_f.field("address"), f_city = comb_f.field("city"),
              f_state = comb_f.field("state"), f_zip = comb_f.field("zip");
  for (people1.first(); !people1.eof(); people1.skip()) {
    if (!all_blank(people1.text(p_fam))) continue;
    r.console.put("+");
    const std::string id = r.next_family_id();
    std::string label(trim_right(people1.text(p_fname)));
    label += ' ';
    const std::string_view middle = trim_right(people1.text(p_mi));
    if (!middle.empty()) label.append(middle).append(" ");
    label += trim_right(people1.text(p_lname));
    people1.set_text(p_fam, id);
    comb_f.append_blank();
    comb_f.set_text(f_fam, id);
    comb_f.set_text(f_label, label.substr(0, kLabelWidth));
    if (!cut_off(label, kLabelWidth).empty()) {
      const TableFate& fate = r.facts.table(Input::kPeople);
      r.facts.named().add(NotAsStored::kCut, fate.file, fate.stored_recno(people1.recno()),
                          "fname mi lname", label,
                          trim(label_name_column(label.substr(0, kLabelWidth))));
    }
    comb_f.set_text(f_address, people1.text(p_address));
    comb_f.set_text(f_city, people1.text(p_city));
    comb_f.set_text(f_state, people1.text(p_state));
    comb_f.set_text(f_zip, people1.text(p_zip));
  }
  r.close_all();
}

}  // namespace

// The methods run in order of falling certainty; each later one only sees the givers the earlier
// ones left without a family, and whoever is left after method 3 gets a new family.
void match_family_ids(Run& r) {
  Table& people1 = in_order(r, kPeople1, kGiversByLastName);
  Table& comb_m = in_order(r, kCombM, kCombinedPersonsByLastName);
  match_by_name_and_envelope(r, people1, comb_m);
  match_by_address(r, people1, comb_m);
  match_by_phone(r);
  assign_new_families(r);
}

}  // namespace prx
