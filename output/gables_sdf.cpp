#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "output/import_file.h"
#include "output/lines.h"
#include "output/sdf_file.h"
#include "output/writers.h"
#include "platform/parallel.h"
#include "run/money_table.h"
#include "tables/layouts.h"
#include "tables/prefetch.h"
#include "tables/table.h"

namespace prx {

namespace {

// The report's view of one Gables.SDF line, under the contribution's account or giver and the
// line's year: its amount as the line has it (none when it did not fit the columns).
void count_written(Money& m, int64_t cents) {
  ++m.contributions_written;
  if (cents != kNoAmount)
    m.written += cents;
  else
    ++m.unwritten;
}

// The money of the accounts a part's lines are of, by the stored bytes of the account's number and
// name and the year: each account a row, in the order met. A giver's lines mostly alternate
// between a few accounts, and one number may be spelt in several ways ("General Fund", "GENERAL
// FUND"): the account last met under the line's number and the head of its name is tried first.
class AccountTally {
 public:
  explicit AccountTally(const YearColumns& years) : money_(years, 0) {}
  Money& at(std::string_view number, std::string_view name, int year) {
    uint32_t& last = last_met_[hash(number, name)];
    if (last == 0 || !same(keys_[last - 1], number, name)) last = row(number, name);
    return money_.at(last - 1, year);
  }
  // To the facts, account by account in the order met.
  void add_to(ReportFacts& facts) const {
    money_.each([&](uint32_t row, int year, const Money& m) {
      if (m.contributions_written == 0) return;
      const std::string_view key = keys_[row];
      const size_t digits = static_cast<unsigned char>(key[0]);
      facts.money(key.substr(1, digits), key.substr(1 + digits), year) += m;
    });
  }

 private:
  static bool same(std::string_view key, std::string_view number, std::string_view name) {
    return key.size() == 1 + number.size() + name.size() &&
           static_cast<unsigned char>(key[0]) == number.size() &&
           key.substr(1, number.size()) == number && key.substr(1 + number.size()) == name;
  }
  static size_t hash(std::string_view number, std::string_view name) {
    uint64_t h = number.size();
    for (const char c : number) h = h * 31 + static_cast<unsigned char>(c);
    for (const char c : name.substr(0, 4)) h = h * 31 + static_cast<unsigned char>(c);
    return (h * 0x9E3779B97F4A7C15u) >> (64 - kLastMetBits);  // the high bits, well mixed
  }
  // The row (from 1) of the account, a new one at the end if not met before.
  uint32_t row(std::string_view number, std::string_view name) {
    // The key made in the same text every time: one looked up is not a new text.
    looked_up_.assign(1, static_cast<char>(number.size())).append(number).append(name);
    if (const auto it = rows_.find(looked_up_); it != rows_.end()) return it->second;
    const uint32_t row = static_cast<uint32_t>(keys_.size() + 1);
    rows_.emplace(looked_up_, row);
    keys_.push_back(looked_up_);
    money_.add_row();
    return row;
  }
  // Slots enough that the few accounts of a church seldom share one.
  static constexpr int kLastMetBits = 12;
  std::array<uint32_t, size_t(1) << kLastMetBits> last_met_{};  // row + 1, by hash()
  std::map<std::string, uint32_t> rows_;                        // row + 1 by key
  std::string looked_up_;
  std::vector<std::string> keys_;  // by row: the number's size, the number, the name
  YearTable<Money> money_;
};

// A check's giving by giver number and year, where the lines come in record order and one giver's
// need not come together (gablev14's contributions stand as the office entered them): a key of
// one word, the giver and year last met tried first.
class GiverTally {
 public:
  Money& at(uint32_t giver, int year) {
    // The giver, then the year (0 to 9999).
    return money_.at(WordKey{uint64_t(giver) << 16 | static_cast<uint16_t>(year)});
  }
  // f(giver, year, money) for every giver and year, in the order met.
  template <class F>
  void each(F f) const {
    for (const auto& e : money_.entries())
      f(static_cast<uint32_t>(e.key.bits >> 16), static_cast<int>(e.key.bits & 0xFFFF), e.money);
  }

 private:
  MoneyByKey<WordKey> money_;
};

// Both programs' Gables.SDF: every account1 record, by family, envelope and date (oldest first).
// A check writes no file and reads none back: what it counts of the lines (how many, and their
// money by account, year and giver) comes to the same in any order, so it makes them in record
// order, without the file's order (at 10,000,000 contributions some 80 MB and its sort), counts
// the giving by giver in a tally that needs no giver's lines together, and keeps no note of whose
// each line is. The accounts' spellings are not met here first in either order: the screening
// has met every one of them, reading every contribution.
void write_contributions(Run& r, bool with_envelope) {
  const bool in_record_order = r.options.check;
  ImportFile out(r, kGablesSdf, kAccount1, ImportFile::Announced::kFirst,
                 in_record_order ? nullptr : &kContributionsByFamilyEnvelopeDate);
  Table& t = out.table();
  const LineFields<ContributionRecord> f(t, kGablesColumns);
  const Field env_num = f.field("env_num"), date = f.field("date"), amount = f.field("amount");
  const Field accountnam = t.field("accountnam");
  TextFile& file = out.create();
  ReportFacts& facts = r.facts;
  TableFate& contributions = facts.table(Input::kAccounts);
  contributions.into = out.name();
  // The money written, tallied where the lines are made: a tally per part, by account and by
  // giver; and who each line is of, for the read-back.
  const YearColumns years = facts.on ? YearColumns::of(facts) : YearColumns();
  struct Tallies {
    explicit Tallies(const YearColumns& years) : accounts(years) {}
    AccountTally accounts;
    RunTally<Money> giving;  // by giver number, in the file's order
    GiverTally giving_met;   // in record order (a check's)
    std::vector<ReportFacts::GiverLines> giver_lines;
    // The giver of the last of them.
    uint32_t giver = 0;
  };
  std::vector<Tallies> tallies(facts.on ? workers() : 0, Tallies(years));
  const std::vector<uint32_t>& giver_of = facts.giver_of;
  const uint32_t records = t.count();
  const size_t lines = write_lines(
      t, file, kGablesLineLength,
      [&](const RecordView& rec, std::string& line, size_t part, uint32_t place) {
        // An amount stored in the line's form already (as nearly all are) is copied as it
        // stands instead of being read and written again.
        const std::string_view stored = rec.raw(amount);
        const bool as_stored = stored.size() == 12 && is_number_text(stored, 2);
        ContributionRecord c = f.read(rec);
        if (!as_stored) c.amount = rec.number(amount);
        if (as_stored)
          gables_line(c, stored, rec.raw(date), with_envelope, line);
        else
          gables_line(c, with_envelope, line);
        if (tallies.empty()) return true;
        Tallies& tally = tallies[part];
        // The line's date columns hold the contribution's date, or blanks (year 0) for none; its
        // amount columns the stored amount where it was copied. Read off the record rather than
        // off the line just made, which is still on its way to the memory.
        const int year = c.date.year;
        const int64_t cents =
            line_cents(as_stored ? stored : std::string_view(line).substr(kGablesAmountColumn, 12));
        count_written(tally.accounts.at(c.accountnum, rec.text(accountnam), year), cents);
        // The giver of the line's record: the lines jump across the table, so the giver of a
        // line a little further on is asked for now.
        if (const uint32_t ahead = place + kPrefetchAhead; ahead < records)
          if (const uint32_t recno = t.recno_at(ahead); recno <= giver_of.size())
            prefetch(&giver_of[recno - 1]);
        const uint32_t recno = t.recno_at(place);
        const uint32_t giver = recno <= giver_of.size() ? giver_of[recno - 1] : 0;
        if (giver != 0)
          count_written(
              in_record_order ? tally.giving_met.at(giver, year) : tally.giving.at(giver, year),
              cents);
        if (in_record_order) return true;  // a check's: no read-back needs them
        // The line's family and envelope columns and its giver's envelope as read, each time
        // they change in the part's lines. The line just made is still on its way to the
        // memory: its columns are looked at character by character, as they were made, rather
        // than as whole words.
        ReportFacts::GiverLines* last =
            tally.giver_lines.empty() ? nullptr : &tally.giver_lines.back();
        bool changed = last == nullptr || giver != tally.giver;
        for (size_t i = 0; !changed && i < last->columns.size(); ++i)
          changed = last->columns[i] != line[i];
        if (changed) {
          tally.giver = giver;
          ReportFacts::GiverLines& of = tally.giver_lines.emplace_back();
          for (size_t i = 0; i < of.columns.size(); ++i) of.columns[i] = line[i];
          if (giver != 0) of.read = facts.givers[giver - 1].envelope;
        }
        return true;
      },
      [](uint32_t, std::optional<std::string_view>) {});
  contributions.lines += lines;
  if (facts.on) {
    // The giving per giver, by the giver's envelope as read: the parts' runs added up by giver
    // number and year first, each giver's envelope then looked up once.
    YearTable<Money> giving(years, facts.givers.size() + 1);
    for (const Tallies& tally : tallies) {
      tally.accounts.add_to(facts);
      facts.giver_lines.insert(facts.giver_lines.end(), tally.giver_lines.begin(),
                               tally.giver_lines.end());
      const auto add = [&](uint32_t giver, int year, const Money& m) {
        giving.at(giver, year) += m;
      };
      tally.giving.each(add);
      tally.giving_met.each(add);
    }
    giving.each([&](uint32_t giver, int year, const Money& m) {
      if (m.contributions_written == 0) return;
      const EnvelopeText& read = facts.givers[giver - 1].envelope;
      facts.giving_of(std::string_view(read.data(), read.size()), year) += m;
    });
    // Every contribution has its line, and all of a giver's carry the number settled for it: the
    // givers' numbers are read off the records in record order, a pass the memory follows, rather
    // than line by line in the file's order, which jumps across the table.
    // Only a giver's first contribution tells: each part of the table notes the first record of
    // every giver it meets, and the parts' notes are taken in record order.
    const std::vector<std::vector<uint32_t>> firsts = spread_results<std::vector<uint32_t>>(
        t.count(), kRecordsPart, [&](size_t first, size_t end) {
          std::vector<uint32_t> found;
          std::vector<bool> met(facts.givers.size() + 1);
          for (size_t n = first + 1; n <= end && n <= facts.giver_of.size(); ++n)
            if (const uint32_t giver = facts.giver_of[n - 1]; giver != 0 && !met[giver]) {
              met[giver] = true;
              found.push_back(static_cast<uint32_t>(n));
            }
          return found;
        });
    constexpr std::string_view kNone = "    ";
    for (const std::vector<uint32_t>& found : firsts)
      for (const uint32_t n : found)
        facts.contribution_written(n, with_envelope ? t.record(n).text(env_num) : kNone);
  }
  out.close(lines, kGablesLineLength);
  r.release(kAccount1);  // the last reader of the contributions
  r.close_all();
}

}  // namespace

void write_gables_sdf(Run& r) { write_contributions(r, true); }

void write_gables_sdf_no_envelope(Run& r) { write_contributions(r, false); }

void write_gable_accounts(Run& r) {
  // The account names in their record order.
  ImportFile out(r, kGableAccSdf, kAccNum, ImportFile::Announced::kFirst, nullptr);
  out.write(
      kAccountColumns,
      [](const AccountRecord& name, std::string& line) {
        account_line(name.acc_num, line);
        return true;
      },
      [](uint32_t, const AccountRecord&, std::optional<std::string_view>) {},
      &r.facts.table(Input::kAccNum));
  // The last writer: everything the run still holds is closed before the clean-up.
  r.close_all();
}

}  // namespace prx
