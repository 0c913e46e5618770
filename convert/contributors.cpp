#include <vector>

#include "convert/envelope_keys.h"
#include "convert/people1.h"
#include "convert/phases.h"
#include "platform/parallel.h"

namespace prx {

// Only givers with at least one contribution are carried over. Envelope numbers are compared as
// the four stored characters here, not by value.
void mark_non_contributors(Run& r) {
  EnvelopeMap contributed;
  {
    // The envelopes of the contributions, gathered by several threads at once, each from a part
    // of the records, and joined.
    const Table& accounts = r.open(kAccounts);
    const Field env = accounts.field("env_num");
    const auto seen =
        spread_results<EnvelopeMap>(accounts.count(), kRecordsPart, [&](size_t first, size_t end) {
          EnvelopeMap mine;
          // One envelope's contributions often come together.
          uint32_t last = 0;
          for (size_t i = first; i < end; ++i) {
            const uint32_t key =
                envelope_key(accounts.record(static_cast<uint32_t>(i + 1)).text(env));
            if (key == last && mine.size() > 0) continue;
            last = key;
            if (mine.find(key) == 0) mine.add(key, 1);
          }
          return mine;
        });
    for (const EnvelopeMap& part : seen)
      part.each([&](uint32_t key, uint32_t) {
        if (contributed.find(key) == 0) contributed.add(key, 1);
      });
  }
  // The people table holds no other mark: those of the old product went as it was read.
  Table& people = r.open(kPeople);
  const Field env = people.field("env_num");
  for (people.first(); !people.eof(); people.skip())
    if (contributed.find(envelope_key(people.text(env))) == 0) people.mark_deleted();
  r.close_all();
}

void take_out_non_contributors(Run& r) {
  Table& people = r.open(kPeople);
  r.console.line("Finding/Removing those that have not contributed.");
  std::vector<uint32_t> gone = people.marked();
  TableFate& fate = r.facts.table(Input::kPeople);
  fate.left_out[size_t(LeftOut::kNoContributions)] += static_cast<uint32_t>(gone.size());
  if (r.facts.on) fate.take_out(std::move(gone));
  people.pack();
  r.close_all();
}

void remove_non_contributors(Run& r) {
  mark_non_contributors(r);
  take_out_non_contributors(r);
}

Table& make_people1(Run& r) {
  r.console.line("Creating a temp database called People1.DBF and adding data from People.DBF");
  Table& people1 = r.create(kPeople1);
  people1.append_from(r.open(kPeople));
  r.release(kPeople);
  people1.build_index(kGiversByLastName);
  return people1;
}

void screen_contributors(Run& r) {
  take_out_non_contributors(r);
  make_people1(r);
  r.open(kCombM).build_index(kCombinedPersonsByLastName);
}

}  // namespace prx
