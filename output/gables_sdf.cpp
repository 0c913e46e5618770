#include <cstring>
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
#include "tables/layouts.h"
#include "tables/table.h"

namespace prx {

namespace {

// The report's view of one Gables.SDF line, under the contribution's account or giver and the
// line's year: its amount as the line has it (none when it did not fit the columns).
void count_written(Money& m, std::optional<int64_t> cents) {
  ++m.contributions_written;
  if (cents)
    m.written += *cents;
  else
    ++m.unwritten;
}

std::optional<int64_t> line_cents(std::string_view line) {
  return parse_cents(line.substr(kGablesAmountColumn, 12));
}

int line_year(std::string_view line) { return Date::parse(line.substr(kGablesDateColumn, 8)).year; }

// Both programs' Gables.SDF: every account1 record, by family, envelope and date (oldest first).
void write_contributions(Run& r, bool with_envelope) {
  ImportFile out(r, kGablesSdf, kAccount1, ImportFile::Announced::kFirst,
                 &kContributionsByFamilyEnvelopeDate);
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
  struct Tallies {
    MoneyTally accounts, giving;
    std::vector<ReportFacts::GiverLines> giver_lines;
  };
  std::vector<Tallies> tallies(facts.on ? workers() : 0);
  // The giver of each line, by its place in the file's order: looked up for all of them at once
  // by several threads, since the lines jump across the table and each of their records' givers
  // would be waited for in turn.
  std::vector<uint32_t> giver_at;
  if (facts.on) {
    giver_at.resize(t.count());
    spread(t.count(), size_t(1) << 16, [&](size_t, size_t first, size_t end) {
      for (size_t place = first; place < end; ++place) {
        const uint32_t recno = t.recno_at(static_cast<uint32_t>(place));
        giver_at[place] = recno <= facts.giver_of.size() ? facts.giver_of[recno - 1] : 0;
      }
    });
  }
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
        const int year = line_year(line);
        const std::optional<int64_t> cents = line_cents(line);
        count_written(tallies[part].accounts.at(c.accountnum, rec.text(accountnam), year), cents);
        // The giving per giver, by the giver's envelope as read.
        const uint32_t giver = giver_at[place];
        ReportFacts::GiverLines of{};
        if (giver != 0) {
          of.read = facts.givers[giver - 1].envelope;
          count_written(
              tallies[part].giving.at({}, std::string_view(of.read.data(), of.read.size()), year),
              cents);
        }
        // The line's family and envelope columns and its giver, each time they change in the
        // part's lines.
        std::memcpy(of.columns.data(), line.data(), of.columns.size());
        std::vector<ReportFacts::GiverLines>& seen = tallies[part].giver_lines;
        if (seen.empty() || seen.back().columns != of.columns || seen.back().read != of.read)
          seen.push_back(of);
        return true;
      },
      [](uint32_t, std::optional<std::string_view>) {});
  for (const Tallies& tally : tallies) {
    tally.accounts.add_to(facts);
    facts.giver_lines.insert(facts.giver_lines.end(), tally.giver_lines.begin(),
                             tally.giver_lines.end());
  }
  for (const Tallies& tally : tallies) tally.giving.add_giving_to(facts);
  contributions.lines += lines;
  if (facts.on) {
    // Every contribution has its line, and all of a giver's carry the number settled for it: the
    // givers' numbers are read off the records in record order, a pass the memory follows, rather
    // than line by line in the file's order, which jumps across the table.
    // Only a giver's first contribution tells, and his contributions mostly lie together: a
    // record of the giver of the record before it is passed over without being read.
    constexpr std::string_view kNone = "    ";
    uint32_t last = 0;
    for (uint32_t n = 1; n <= t.count(); ++n) {
      const uint32_t giver = n <= facts.giver_of.size() ? facts.giver_of[n - 1] : 0;
      if (giver == last) continue;
      last = giver;
      facts.contribution_written(n, with_envelope ? t.record(n).text(env_num) : kNone);
    }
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
