#include "convert/people1.h"
#include "convert/phases.h"

namespace prx {

// Every giver becomes a family of its own: one new identifier each, in upper-cased last-name
// order, none matched with another and none skipped.
void give_givers_family_ids(Run& r) {
  Table& people1 = make_people1(r);
  const Field family_id = people1.field("familyid");
  for (people1.first(); !people1.eof(); people1.skip())
    people1.set_text(family_id, r.next_family_id());
  r.close_all();
}

}  // namespace prx
