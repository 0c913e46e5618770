#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/envelope.h"
#include "convert/envelope_keys.h"
#include "convert/free_envelope.h"
#include "convert/phases.h"
#include "names/text.h"
#include "platform/parallel.h"

namespace prx {

namespace {

constexpr int32_t kEnvelopes = kLastEnvelope;

// How often each envelope number 1..9999 is used: by persons of comb_m, and by runs of
// contributions in account1 with the same stored text (a run counts once). Only 0, 1 and more
// than 1 matter; the counts are fixed once counted.
struct Usage {
  std::array<uint32_t, kEnvelopes + 1> persons{};
  std::array<uint32_t, kEnvelopes + 1> contributions{};

  static bool in_range(int32_t v) { return in_envelope_range(v); }
  // Used by at most one person and one run of contributions.
  bool once(int32_t v) const { return persons[v] <= 1 && contributions[v] <= 1; }
};

Usage count_usage(Table& comb_m, Table& account1) {
  Usage u;
  const Field person_env = comb_m.field("env_num");
  for (uint32_t n = 1; n <= comb_m.count(); ++n) {
    comb_m.go(n);
    const int32_t v = value_of(comb_m.text(person_env));
    if (Usage::in_range(v)) ++u.persons[v];
  }
  // account1 is in record order. A run starts where the envelope text changes; the runs are
  // counted by several threads at once, each a part of the records.
  const Field env = account1.field("env_num");
  const auto counted = spread_results<std::vector<uint32_t>>(
      account1.count(), kRecordsPart, [&](size_t first, size_t end) {
        std::vector<uint32_t> runs(kEnvelopes + 1, 0);
        uint32_t before = first == 0 ? 0 : envelope_key(account1.record(uint32_t(first)).text(env));
        for (size_t i = first; i < end; ++i) {
          const std::string_view text = account1.record(static_cast<uint32_t>(i + 1)).text(env);
          const uint32_t key = envelope_key(text);
          if (i > 0 && key == before) continue;
          before = key;
          const int32_t v = value_of(text);
          if (Usage::in_range(v)) ++runs[v];
        }
        return runs;
      });
  for (const auto& runs : counted)
    for (int32_t v = 1; v <= kEnvelopes; ++v) u.contributions[v] += runs[v];
  return u;
}

// Writes the counts into dupenv, where the next-free-envelope search reads them. A count above 99
// does not fit the two-digit fields and is kept as 99: only "more than one" matters.
void store_usage(Table& dupenv, const Usage& u) {
  const Field persons = dupenv.field("comb_m"), contributions = dupenv.field("accounts");
  for (int32_t v = 1; v <= kEnvelopes; ++v) {
    if (u.persons[v] == 0 && u.contributions[v] == 0) continue;
    dupenv.go(static_cast<uint32_t>(v));
    dupenv.set_number(persons, std::min<uint32_t>(u.persons[v], 99));
    dupenv.set_number(contributions, std::min<uint32_t>(u.contributions[v], 99));
  }
}

// The envelope a person keeps: his number in normal form when nobody else uses it, otherwise the
// next free number above the last one used in the new product.
std::string settled(Run& r, Table& dupenv, const Usage& u, int32_t v) {
  if (u.once(v)) return envelope_form(v);
  return next_free_envelope(dupenv, r.options.last_envelope);
}

// Where each group of contributions (one family, one envelope text, consecutive in account1)
// begins, in record order, found by several threads at once, each a part of the records; and,
// last, the end of the table.
std::vector<uint32_t> group_starts(const Table& account1, Field env, Field family_id) {
  const auto parts = spread_results<std::vector<uint32_t>>(
      account1.count(), kRecordsPart, [&](size_t first, size_t end) {
        std::vector<uint32_t> starts;
        for (size_t i = first; i < end; ++i) {
          const auto recno = static_cast<uint32_t>(i + 1);
          const RecordView rec = account1.record(recno);
          if (recno > 1) {
            const RecordView before = account1.record(recno - 1);
            if (envelope_key(rec.text(env)) == envelope_key(before.text(env)) &&
                rec.text(family_id) == before.text(family_id))
              continue;
          }
          starts.push_back(recno);
        }
        return starts;
      });
  std::vector<uint32_t> starts;
  for (const auto& part : parts) starts.insert(starts.end(), part.begin(), part.end());
  starts.push_back(account1.count() + 1);
  return starts;
}

// Each group of contributions is settled against the first person of the giver's family, in the
// live kCombinedPersonsByFamily order, who carries exactly that envelope text: both take the
// settled number. A group whose family has no such person loses its envelope number.
void settle_contributions(Run& r, Table& account1, Table& comb_m, Table& dupenv, const Usage& u) {
  const Field env = account1.field("env_num"), family_id = account1.field("familyid");
  const Field person_env = comb_m.field("env_num"), person_family = comb_m.field("familyid");
  const std::vector<uint32_t> starts = group_starts(account1, env, family_id);
  for (size_t g = 0; g + 1 < starts.size(); ++g) {
    const uint32_t start = starts[g], end = starts[g + 1];
    account1.go(start);
    const std::string group_env(account1.text(env));
    const std::string group_family(account1.text(family_id));

    bool person = false;
    for (comb_m.seek(group_family); !comb_m.eof() && comb_m.text(person_family) == group_family;
         comb_m.skip()) {
      if (comb_m.text(person_env) == group_env) {
        person = true;
        break;
      }
    }
    std::string number = "    ";
    if (person) {
      const int32_t v = value_of(group_env);
      // Values of 0 and below never reach this phase; such a number is left as it is.
      number = Usage::in_range(v) ? settled(r, dupenv, u, v) : group_env;
      comb_m.set_text(person_env, number);
    }
    // Most groups keep the number they hold: their records are left as they are, rather than
    // every contribution's envelope written again across the table.
    if (number != group_env) account1.set_text_run(env, start, end, number);
  }
}

// The persons in the order they were combined: a unique number in normal form, a shared one
// replaced by a free number. A person renumbered with his contributions holds a free number now
// and keeps it.
void convert_persons(Run& r, Table& comb_m, Table& dupenv, const Usage& u) {
  r.console.line("Converting Comb_M Envelope numbers.");
  const Field env = comb_m.field("env_num");
  for (comb_m.first(); !comb_m.eof(); comb_m.skip()) {
    const int32_t v = value_of(comb_m.text(env));
    if (Usage::in_range(v)) comb_m.set_text(env, settled(r, dupenv, u, v));
  }
}

}  // namespace

// Makes every person's envelope number unique: numbers used more than once, by persons or by
// contributions, are replaced by free numbers above the "/N" number, first for the persons who
// have contributions (with those contributions), then for the others.
void dedupe_envelopes(Run& r) {
  Table& dupenv = r.create(kDupenv);
  r.console.line("Adding 9999 temp records to check for duplicates.");
  for (int32_t v = 1; v <= kEnvelopes; ++v) dupenv.append_blank();
  r.console.line("Finished adding records ...");
  r.console.line("Flagging Numbers currently in use.");

  Table& account1 = r.open(kAccount1);
  Table& comb_m = r.open(kCombM);
  comb_m.use_order(kCombinedPersonsByFamily);
  const Usage u = count_usage(comb_m, account1);
  store_usage(dupenv, u);

  settle_contributions(r, account1, comb_m, dupenv, u);
  r.close_all();

  Table& persons = r.open(kCombM);
  Table& usage = r.open(kDupenv);
  convert_persons(r, persons, usage, u);
  r.close_all();
}

}  // namespace prx
