#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "convert/envelope_keys.h"
#include "convert/phases.h"
#include "names/render.h"
#include "names/text.h"
#include "platform/big_buffer.h"
#include "platform/parallel.h"
#include "run/problems.h"

namespace prx {

namespace {

// people1 in envelope order, so that a contribution finds the first giver with its envelope text.
Table& givers_by_envelope(Run& r) {
  Table& people1 = r.open(kPeople1);
  people1.build_index(kGiversByEnvelope);
  return people1;
}

// The identifiers found so far, by envelope text: a contribution-only folder's contributions
// change envelope at nearly every record. Givers are numbered from 1 in the order they are found.
class FoundGivers {
 public:
  // The number of the giver found for `envelope`, or 0.
  uint32_t find(uint32_t envelope) const { return numbers_.find(envelope); }
  uint32_t add(uint32_t envelope, std::string_view id) {
    ids_.emplace_back(id);
    numbers_.add(envelope, static_cast<uint32_t>(ids_.size()));
    return static_cast<uint32_t>(ids_.size());
  }
  const std::string& id(uint32_t number) const { return ids_[number - 1]; }

 private:
  EnvelopeMap numbers_;
  std::deque<std::string> ids_;  // by giver number; stays in place as it grows
};

// The contribution table as the folder holds it, read again at a stop or in a check only: the run's
// own copy has lost the record numbers the old product shows.
struct FolderContributions {
  explicit FolderContributions(const Run& r)
      : table(Table::open(r.dir, kAccounts)),
        env(table->field("env_num")),
        num(table->field("accountnum")),
        name(table->field("accountnam")),
        amount(table->field("amount")),
        date(table->field("date")) {}
  // Its account as the office reads it: "01 General Fund".
  std::string account(const RecordView& rec) const {
    return std::string(
        trim(std::string(trim(rec.text(num))) + " " + std::string(trim(rec.text(name)))));
  }
  std::unique_ptr<Table> table;
  Field env, num, name, amount, date;
};

// The contributions of the contribution table whose envelope texts are `missing`, as the folder
// holds them, one entry an envelope text in the order of its first record: read again from the
// disk, at a stop or in a check only, since the run's own copy has lost the record numbers the old
// product shows (its records are in envelope order, without those marked deleted). The givers of
// the people table are looked at for one of the same envelope number stored otherwise, or marked
// deleted.
std::vector<Orphan> describe_orphans(Run& r, const EnvelopeMap& missing) {
  Ending& ending = r.ending;
  ending.orphans_file = r.facts.table(Input::kAccounts).file;
  ending.givers_file = r.facts.table(Input::kPeople).file;
  std::vector<Orphan> found;
  try {
    const FolderContributions c(r);
    EnvelopeMap entry;                         // entry + 1, by envelope text
    std::vector<std::pair<Date, Date>> dates;  // each entry's earliest and latest
    for (uint32_t n = 1; n <= c.table->count(); ++n) {
      const RecordView rec = c.table->record(n);
      const uint32_t key = envelope_key(rec.text(c.env));
      if (rec.deleted() || missing.find(key) == 0) continue;
      uint32_t at = entry.find(key);
      if (at == 0) {
        Orphan o;
        o.recno = n;
        o.envelope = envelope_text(rec.text(c.env));
        o.account = c.account(rec);
        found.push_back(std::move(o));
        dates.emplace_back();
        at = static_cast<uint32_t>(found.size());
        entry.add(key, at);
      }
      Orphan& o = found[at - 1];
      o.last = n;
      ++o.count;
      o.cents += cents_of(rec.number(c.amount));
      const Date d = rec.date(c.date);
      auto& [earliest, latest] = dates[at - 1];
      if (d.empty()) continue;
      auto days = [](const Date& x) { return x.year * 10000 + x.month * 100 + x.day; };
      if (earliest.empty() || days(d) < days(earliest)) earliest = d;
      if (latest.empty() || days(d) > days(latest)) latest = d;
    }
    for (size_t k = 0; k < found.size(); ++k) {
      if (dates[k].first.empty()) continue;
      found[k].first_date = date_mdy(dates[k].first);
      found[k].last_date = date_mdy(dates[k].second);
    }
    // The giver most likely meant: a live one of the same number first, else a deleted one.
    const auto people = Table::open(r.dir, kPeople);
    const Field penv = people->field("env_num"), last = people->field("lname"),
                first = people->field("fname");
    struct Meant {
      std::string who;
      EnvelopeText stored;
    };
    std::map<int32_t, Meant> live, deleted;
    for (uint32_t n = 1; n <= people->count(); ++n) {
      const RecordView rec = people->record(n);
      const int32_t number = value_of(rec.text(penv));
      if (number <= 0) continue;
      auto& into = rec.deleted() ? deleted : live;
      if (into.count(number)) continue;
      std::string who = std::string(trim(rec.text(last)));
      if (!trim(rec.text(first)).empty()) who += ", " + std::string(trim(rec.text(first)));
      into.emplace(number, Meant{std::move(who), envelope_text(rec.text(penv))});
    }
    for (Orphan& o : found) {
      const int32_t number = value_of(std::string_view(o.envelope.data(), o.envelope.size()));
      const Meant* meant = nullptr;
      if (auto it = live.find(number); it != live.end()) {
        meant = &it->second;
        o.kind = Orphan::Giver::kStoredOtherwise;
      } else if (auto del = deleted.find(number); del != deleted.end()) {
        meant = &del->second;
        o.kind = Orphan::Giver::kDeleted;
      }
      if (!meant) continue;
      o.giver = meant->who;
      o.giver_stored = meant->stored;
    }
  } catch (const Error&) {
    // The tables were read once already; if they cannot be read again, the stop still names the
    // envelope number.
  }
  return found;
}

// A check carries on past the contributions without a giver: they are named (as read from the
// folder) and set aside, as if the contribution table did not hold them, their money with them.
// Where the givers' table cannot be read, no contribution finds a giver: they are set aside all
// the same, and none is taken for one without a giver.
void set_aside_orphans(Run& r, Table& account1, const EnvelopeMap& missing) {
  const bool judged = r.unread_for(Judged::kGivers).empty();
  if (judged) {
    r.ending.orphans = describe_orphans(r, missing);
    r.met(StopKind::kGiverMissing);
  }
  const Field env = account1.field("env_num"), num = account1.field("accountnum"),
              name = account1.field("accountnam"), amount = account1.field("amount"),
              date = account1.field("date");
  TableFate& fate = r.facts.table(Input::kAccounts);
  const LeftOut why = judged ? LeftOut::kNoGiver : LeftOut::kGiversUnread;
  for (account1.first(); !account1.eof(); account1.skip()) {
    if (missing.find(envelope_key(account1.text(env))) == 0) continue;
    account1.mark_deleted();
    ++fate.left_out[static_cast<size_t>(why)];
    if (r.facts.on) {
      const int year = account1.date(date).year;
      const int64_t cents = cents_of(account1.number(amount));
      Money& m = r.facts.money(account1.text(num), account1.text(name), year);
      Money& g = r.facts.giving_of(account1.text(env), year);
      m.set_aside += cents, g.set_aside += cents;
      ++m.contributions_set_aside, ++g.contributions_set_aside;
    }
  }
  account1.pack();
}

bool unreadable(const RecordView& rec, Field amount, Field date) {
  return read_number(rec.raw(amount)).form == NumberForm::kNotANumber ||
         date_form(rec.raw(date)) == DateForm::kNotADate;
}

// The contributions whose amount or date cannot be read, as the folder holds them: read again from
// the disk (as describe_orphans() does), each with the live giver of its envelope text. The
// screening has taken out the contributions without a positive envelope number already. With
// `first_only`, the first such contribution.
std::vector<UnreadableContribution> describe_unreadable(Run& r, bool first_only) {
  r.ending.orphans_file = r.facts.table(Input::kAccounts).file;
  std::vector<UnreadableContribution> found;
  try {
    const FolderContributions c(r);
    for (uint32_t n = 1; n <= c.table->count(); ++n) {
      const RecordView rec = c.table->record(n);
      if (rec.deleted() || value_of(rec.text(c.env)) <= 0 || !unreadable(rec, c.amount, c.date))
        continue;
      UnreadableContribution u;
      u.recno = n;
      u.envelope = envelope_text(rec.text(c.env));
      u.account = c.account(rec);
      u.amount = std::string(rec.raw(c.amount));
      u.date = std::string(rec.raw(c.date));
      u.bad_amount = read_number(u.amount).form == NumberForm::kNotANumber;
      u.bad_date = date_form(u.date) == DateForm::kNotADate;
      found.push_back(std::move(u));
      if (first_only) break;
    }
    std::map<std::string, std::string> givers;  // by envelope text, of these contributions only
    for (const UnreadableContribution& u : found)
      givers.emplace(std::string(u.envelope.data(), u.envelope.size()), std::string());
    const auto people = Table::open(r.dir, kPeople);
    const Field penv = people->field("env_num"), last = people->field("lname"),
                first = people->field("fname");
    for (uint32_t n = 1; n <= people->count(); ++n) {
      const RecordView rec = people->record(n);
      const auto it = givers.find(std::string(rec.text(penv)));
      if (rec.deleted() || it == givers.end() || !it->second.empty()) continue;
      it->second = std::string(trim(rec.text(last)));
      if (!trim(rec.text(first)).empty()) it->second += ", " + std::string(trim(rec.text(first)));
    }
    for (UnreadableContribution& u : found)
      u.giver = givers[std::string(u.envelope.data(), u.envelope.size())];
  } catch (const Error&) {
    // The tables were read once already; if they cannot be read again, what was found is named.
  }
  return found;
}

// An amount that is not a number, or a date that is not a date, would reach the import file
// changed: such a contribution stops the run like one without a giver, and a check names every
// one and carries on with them as read. Looked for by several threads at once, without a copy.
void stop_at_unreadable_values(Run& r, const Table& account1) {
  const Field amount = account1.field("amount"), date = account1.field("date");
  const auto parts = spread_results<uint8_t>(
      account1.count(), kRecordsPart, [&](size_t first, size_t end) -> uint8_t {
        for (size_t i = first; i < end; ++i)
          if (unreadable(account1.record(static_cast<uint32_t>(i + 1)), amount, date)) return 1;
        return 0;
      });
  if (std::find(parts.begin(), parts.end(), 1) == parts.end()) return;
  Ending& ending = r.ending;
  ending.unreadable_contributions = describe_unreadable(r, !r.options.check);
  if (r.options.check) {
    r.met(StopKind::kValueUnreadable);
    return;
  }
  std::vector<std::string> lines;
  for (const UnreadableContribution& u : ending.unreadable_contributions)
    for (auto& l : unreadable_contribution_lines(ending, u)) lines.push_back(std::move(l));
  for (auto& l : unreadable_contribution_advice(r.product)) lines.push_back(std::move(l));
  throw Error::data_stop(Stop::kValueUnreadable,
                         "There is a problem. A contribution's amount or date cannot be read.")
      .with_more(std::move(lines));
}

// Every contribution takes the family identifier of the first giver (in kGiversByEnvelope order)
// whose four envelope characters are its own, once every amount and date reads as stored. A
// contribution without a giver stops the run: it shows the envelope number and the record so the
// user knows which record to mend, and waits for a key. A check instead sets aside every
// contribution without a giver, and names them all. For the report, each giver found is counted in
// the run's facts under the same number, and each contribution keeps the number of its giver.
void tie_to_givers(Run& r, Table& account1, Table& people1) {
  const Field env = account1.field("env_num"), family_id = account1.field("familyid");
  const Field giver_id = people1.field("familyid"), lname = people1.field("lname"),
              fname = people1.field("fname");
  const Field street = people1.field("address"), city = people1.field("city"),
              state = people1.field("state"), zip = people1.field("zip");
  ReportFacts& facts = r.facts;
  stop_at_unreadable_values(r, account1);
  // account1 is in record order. Several threads at once each find the envelope texts of a part
  // of it, in the order they first come there; the parts' texts, in part order, then meet the
  // givers one by one, each text once (people1 does not change here), in the order of their first
  // contribution.
  // Each part's first contributions of each envelope, by record number.
  const auto firsts = spread_results<std::vector<uint32_t>>(
      account1.count(), kRecordsPart, [&](size_t first, size_t end) {
        EnvelopeMap seen;
        std::vector<uint32_t> found;
        // One envelope's contributions mostly come together (in prx2sdf always).
        uint32_t last = 0;
        for (size_t i = first; i < end; ++i) {
          const auto recno = static_cast<uint32_t>(i + 1);
          const uint32_t key = envelope_key(account1.record(recno).text(env));
          if (i > first && key == last) continue;
          last = key;
          if (seen.find(key) != 0) continue;
          seen.add(key, 1);
          found.push_back(recno);
        }
        return found;
      });
  FoundGivers found;
  EnvelopeMap missing;  // the envelope texts no giver has (a check's)
  for (const auto& part : firsts) {
    for (const uint32_t recno : part) {
      const std::string_view envelope = account1.record(recno).text(env);
      const uint32_t bytes = envelope_key(envelope);
      if (found.find(bytes) != 0 || missing.find(bytes) != 0) continue;
      if (!people1.seek(envelope)) {
        missing.add(bytes, 1);
        if (r.options.check) continue;
        r.console.line("Envelope #: " + std::string(envelope));
        r.console.line("There is a problem. Could not find a person in PEOPLE1.DBF.");
        Ending& ending = r.ending;
        // The stop names every contribution of this envelope text, as one entry.
        ending.orphans = describe_orphans(r, missing);
        std::vector<std::string> lines;
        for (const Orphan& o : ending.orphans)
          for (auto& l : orphan_lines(ending, o)) lines.push_back(std::move(l));
        for (auto& l : orphan_advice(r.product, ending.orphans)) lines.push_back(std::move(l));
        throw Error::data_stop(Stop::kGiverMissing).with_more(std::move(lines));
      }
      found.add(bytes, people1.text(giver_id));
      if (facts.on) {
        const uint32_t giver = facts.add_giver(people1.text(lname), people1.text(fname), envelope);
        const std::string_view address[] = {people1.text(street), people1.text(city),
                                            people1.text(state), people1.text(zip)};
        facts.giver_named(giver, people1.recno(), people1.text(giver_id), address);
      }
    }
  }
  if (missing.size() > 0) set_aside_orphans(r, account1, missing);
  const uint32_t count = account1.count();
  auto giver_of = [&](uint32_t recno) {
    return found.find(envelope_key(account1.record(recno).text(env)));
  };
  // Each record's giver is looked up once, for its family and, with "/R", for the report (the
  // records are written by several threads at once, each its own).
  if (facts.on) {
    // A number for each of millions of records: its memory is provided by several threads at
    // once before it is filled.
    facts.giver_of.reserve(count);
    provide(facts.giver_of.data(), size_t(count) * sizeof(uint32_t));
    facts.giver_of.assign(count, 0);
  }
  account1.set_text_each(family_id, [&](uint32_t recno) -> std::string_view {
    const uint32_t giver = giver_of(recno);
    if (facts.on) facts.giver_of[recno - 1] = giver;
    return found.id(giver);
  });
}

}  // namespace

void sort_contributions_ahead(Run& r) { r.sort_ahead(kAccounts, kContributionsByEnvelope); }

// Account1.DBF holds the contributions in envelope-text order (one envelope's contributions in
// their accounts order), each with its giver's family.
void build_contribution_records(Run& r) {
  // One image of the contributions at a time: accounts is put in envelope order where it lies,
  // and gives its memory back as account1 takes its records.
  Table& accounts = r.open_sorted(kAccounts, kContributionsByEnvelope);
  Table& account1 = r.create(kAccount1);
  account1.take_from(accounts);
  r.release(kAccounts);
  tie_to_givers(r, account1, givers_by_envelope(r));
  r.release(kPeople1);

  // Handed over to the envelope de-duplication: account1 in record order, the persons by family,
  // sequence and envelope, the families by identifier.
  account1.first();
  r.open(kCombM).build_index(kCombinedPersonsByFamily);
  Table& families = r.open(kCombF);
  families.build_index(kCombinedFamiliesById);
  if (r.facts.on) {
    // For the report's giving: each giver's family, when it bears another name than his.
    const Field labelname = families.field("labelname"), misc_code = families.field("misc_code");
    for (ReportFacts::Giver& g : r.facts.givers)
      if (!g.family.empty() && families.seek(g.family))
        r.facts.giver_family(g, families.text(labelname), families.text(misc_code));
    families.first();
  }
}

// The same tie for the contribution-only program: accounts appended straight to account1 in
// record order, with a progress line before each step.
void tie_gable_contributions(Run& r) {
  r.console.line(">>>");
  Table& people1 = givers_by_envelope(r);
  Table& account1 = r.create(kAccount1);
  r.console.line(">>>>");
  account1.take_from(r.open(kAccounts));
  r.release(kAccounts);
  r.console.line(">>>>>");
  tie_to_givers(r, account1, people1);
  r.close_all();
}

}  // namespace prx
