#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/file_names.h"
#include "base/value.h"
#include "convert/phases.h"
#include "names/render.h"
#include "names/text.h"
#include "platform/dosfs.h"
#include "platform/parallel.h"
#include "run/money_table.h"
#include "run/not_as_stored.h"

namespace prx {

namespace {

// What a removed record is listed as: a person (envelope, last and first name) or a contribution
// (envelope, account, amount and date).
enum class ListLine { kPerson, kContribution };

struct Screened {
  const TableDef* table;
  std::string_view heading;
  ListLine line;
};

constexpr std::string_view kEol = "\r\n";

// What the console says about EnvZero.BAD; the report shows it with the list.
constexpr std::string_view kEnvZeroNotes[] = {
    "Note:  '-' = Envelope numbers with a value of 0 can not be converted.",
    "             Saving names in a file called EnvZero.BAD.  Enter manually.",
};

// Persons: envelope as stored, two blanks, last name, one blank, first name (37 characters).
class PersonLine {
 public:
  static constexpr std::string_view kColumns[] = {"Envelope", "Last name", "First name"};

  explicit PersonLine(const Table& t)
      : env_(t.field("env_num")), lname_(t.field("lname")), fname_(t.field("fname")) {}
  // The cells of the record `rec`.
  void read(const RecordView& rec) {
    cells_[0].assign(rec.text(env_));
    cells_[1].assign(rec.text(lname_));
    cells_[2].assign(rec.text(fname_));
  }
  // The current record's cells.
  void read(const Table& t) { read(t.record(t.recno())); }
  void line(std::string& out) const {
    out.assign(cells_[0]).append("  ").append(cells_[1]).append(" ").append(cells_[2]);
  }
  std::span<const std::string> cells() const { return cells_; }

 private:
  Field env_, lname_, fname_;
  std::array<std::string, 3> cells_;
};

// A field as the list carries it when it cannot be read: its stored bytes, a NUL as a blank, in
// `width` columns.
std::string listed_as_stored(std::string_view stored, size_t width) {
  std::string s(stored.substr(0, width));
  std::replace(s.begin(), s.end(), '\0', ' ');
  s.resize(width, ' ');
  return s;
}

// Contributions: envelope, two blanks, account number, account name, amount 12.2, date
// MM/DD/YYYY, each of the last three after one blank, and a closing blank (54 characters). An
// amount that is no number as stored, or a date that is no date, is listed as stored: the office
// enters the contribution by hand from this line, and a reading of it ("    1,234.56" as 1.00)
// would be another amount.
class ContributionLine {
 public:
  static constexpr std::string_view kColumns[] = {"Envelope", "Account", "Account name", "Amount",
                                                  "Date"};

  explicit ContributionLine(const Table& t)
      : env_(t.field("env_num")),
        num_(t.field("accountnum")),
        name_(t.field("accountnam")),
        amount_(t.field("amount")),
        date_(t.field("date")) {}
  void read(const Table& t) {
    cells_[0].assign(t.text(env_));
    cells_[1].assign(t.text(num_));
    cells_[2].assign(t.text(name_));
    const std::string_view amount = t.raw(amount_), date = t.raw(date_);
    amount_as_stored_ = read_number(amount).form == NumberForm::kNotANumber;
    date_as_stored_ = date_form(date) == DateForm::kNotADate;
    cells_[3] =
        amount_as_stored_ ? listed_as_stored(amount, 12) : number_text(t.number(amount_), 12, 2);
    cells_[4] = date_as_stored_ ? listed_as_stored(date, 10) : date_mdy(t.date(date_));
  }
  // Names the current record's amount and date that the line carries as stored (record `recno` of
  // `file`, as the old product numbers it).
  void name_as_stored(const Table& t, NotCarried& named, std::string_view file,
                      uint32_t recno) const {
    if (amount_as_stored_)
      named.add(NotAsStored::kListedAsStored, file, recno, "amount", t.raw(amount_), cells_[3]);
    if (date_as_stored_)
      named.add(NotAsStored::kListedAsStored, file, recno, "date", t.raw(date_), cells_[4]);
  }
  void line(std::string& out) const {
    out.assign(cells_[0]).append("  ").append(cells_[1]).append(" ").append(cells_[2]);
    out.append(" ").append(cells_[3]).append(" ").append(cells_[4]).append(" ");
  }
  std::span<const std::string> cells() const { return cells_; }

 private:
  Field env_, num_, name_, amount_, date_;
  std::array<std::string, 5> cells_;
  bool amount_as_stored_ = false, date_as_stored_ = false;
};

// The contribution money the screening reads and sets aside, by account and year (for the report
// only); what it lets through is counted as Gables.SDF writes it. Tallied by several threads at
// once, each a part of the table, in the pass that finds the records to list.
class ScreenedMoney {
 public:
  // A part's money: by account and, for the giving per giver, by envelope text.
  struct Tallies {
    MoneyTally accounts;
    GivingTally givers;
    void add(const Tallies& next) { accounts.add(next.accounts), givers.add(next.givers); }
    void add_to(ReportFacts& facts) const { accounts.add_to(facts), givers.add_to(facts); }
    // The date last read, as stored, and its year: the contributions of a day mostly come
    // together.
    std::string_view date;
    int year = 0;
  };

  explicit ScreenedMoney(const Table& t)
      : num_(t.field("accountnum")),
        name_(t.field("accountnam")),
        env_(t.field("env_num")),
        amount_(t.field("amount")),
        date_(t.field("date")) {}
  void count(const RecordView& rec, bool listed, Tallies& tally) const {
    if (const std::string_view date = rec.raw(date_); date != tally.date)
      tally.date = date, tally.year = Date::parse(date).year;
    const int year = tally.year;
    Money& m = tally.accounts.at(rec.text(num_), rec.text(name_), year);
    Money& g = tally.givers.at(rec.text(env_), year);
    // An amount stored in its written form, as nearly all are, is read off its columns: what
    // cents_of() gives for its number, without a number written out again.
    const int64_t written = written_cents(rec.raw(amount_));
    const int64_t cents = written != kNoAmount ? written : cents_of(rec.number(amount_));
    m.read += cents, g.read += cents;
    ++m.contributions_read, ++g.contributions_read;
    if (listed) {
      m.set_aside += cents, g.set_aside += cents;
      ++m.contributions_set_aside, ++g.contributions_set_aside;
    }
  }

 private:
  Field num_, name_, env_, amount_, date_;
};

// Removes every record whose envelope number has no positive value and lists it under the
// table's heading. The records deleted in the old product are gone already, as the run read the
// table: the pack takes out only those listed here. With `money`, the pass that finds them counts
// the money of every record too.
template <class Line>
void screen_table(Run& r, Table& t, TextFile& bad, Input input, TableFate& fate,
                  ProblemGroup& group, const ScreenedMoney* money) {
  const Field env = t.field("env_num");
  // The records that go (one in many) are found by several threads at once, each a part of the
  // reading order, and then listed in that order.
  struct Part {
    std::vector<uint32_t> going;
    ScreenedMoney::Tallies money;
  };
  std::vector<Part> parts =
      spread_results<Part>(t.count(), kRecordsPart, [&](size_t first, size_t end) {
        Part part;
        for (size_t pos = first; pos < end; ++pos) {
          const uint32_t recno = t.recno_at(static_cast<uint32_t>(pos));
          const RecordView rec = t.record(recno);
          const bool listed = value_of(rec.text(env)) <= 0;
          if (listed) part.going.push_back(recno);
          if (money) money->count(rec, listed, part.money);
        }
        return part;
      });
  // The money is joined and handed to the facts beside the listing and the pack, which touch
  // neither the tallies nor the facts' money.
  std::optional<Background> joining;
  if (money && !parts.empty()) {
    joining.emplace([&parts, &facts = r.facts] {
      // In part order: an account's spellings as one loop would meet them.
      for (size_t i = 1; i < parts.size(); ++i) parts.front().money.add(parts[i].money);
      parts.front().money.add_to(facts);
    });
  }
  // The records listed, in the reading order.
  std::vector<uint32_t> listed;
  for (const Part& part : parts) listed.insert(listed.end(), part.going.begin(), part.going.end());
  // With "/R", the report's entries of the persons listed and their names among the possible
  // duplicates: made by several threads, each a part of the listing, from the records as read
  // (tens of thousands of persons may have no envelope), each part its own, joined in the
  // listing's order.
  constexpr bool kPersons = std::is_same_v<Line, PersonLine>;
  if constexpr (kPersons) {
    if (r.facts.on) {
      const bool named = ReportFacts::names_listed(input);
      struct Listed {
        EntryCells entries;
        std::vector<NamedRecord> persons;
        KeptTexts texts;  // the persons' names
      };
      std::vector<Listed> parts_listed =
          spread_results<Listed>(listed.size(), 2048, [&](size_t first, size_t end) {
            Listed part;
            if (named) part.persons.reserve(end - first);
            PersonLine person(t);
            for (size_t i = first; i < end; ++i) {
              person.read(t.record(listed[i]));
              const auto cells = person.cells();
              part.entries.add(cells);
              if (named)
                part.persons.push_back(
                    ReportFacts::person_listed(input, fate.stored_recno(listed[i]), cells[1],
                                               cells[2], fate.listed_in, part.texts));
            }
            return part;
          });
      // Joined in the listing's order, each part's blocks as they are.
      for (Listed& part : parts_listed) {
        group.entries.add(std::move(part.entries));
        if (named) r.facts.persons_listed.push_back(std::move(part.persons));
        r.facts.named_texts.take(std::move(part.texts));
      }
    }
  }
  Line line(t);
  std::string text;
  for (const uint32_t recno : listed) {
    t.go(recno);
    r.console.put("-");
    t.mark_deleted();
    line.read(t);
    if constexpr (std::is_same_v<Line, ContributionLine>)
      line.name_as_stored(t, r.facts.named(), fate.file, fate.stored_recno(recno));
    line.line(text);
    bad.write(text);
    bad.write(kEol);
    ++group.count;
    if constexpr (!kPersons)
      if (r.facts.on) group.entries.add(line.cells());
  }
  fate.listed += group.count;
  if (group.count > 0) {
    if (r.facts.on) fate.take_out(std::move(listed));
    t.pack();
  }
  if (joining) joining->wait();
}

// The screening shared by both programs: the tables in their order into one problem list, every
// heading written even when nothing is listed under it.
void screen(Run& r, std::string_view bad_name, std::span<const Screened> tables, bool notes) {
  r.open(*tables.front().table);
  TextFile bad(r.dir, bad_name, r.written);
  if (notes) {
    for (std::string_view note : kEnvZeroNotes) r.console.line(note);
  }
  ProblemList& list =
      r.facts.problem_list(bad_name, notes ? std::span<const std::string_view>(kEnvZeroNotes)
                                           : std::span<const std::string_view>());
  for (const Screened& s : tables) {
    Table& t = r.open(*s.table);
    bad.write(s.heading);
    bad.write(kEol);
    const Input input = *input_of(*s.table);
    TableFate& fate = r.facts.table(input);
    fate.listed_in = list.file;
    if (s.line == ListLine::kPerson) {
      ProblemGroup& group = list.add_group(s.heading, PersonLine::kColumns);
      screen_table<PersonLine>(r, t, bad, input, fate, group, nullptr);
    } else {
      ProblemGroup& group = list.add_group(s.heading, ContributionLine::kColumns);
      std::optional<ScreenedMoney> money;
      if (r.facts.on) money.emplace(t);
      screen_table<ContributionLine>(r, t, bad, input, fate, group, money ? &*money : nullptr);
    }
    r.close(*s.table);
  }
  bad.close();
  r.close_all();
}

constexpr std::string_view kPeopleHeading =
    "People in Gable module are listed below if there were any found:";
constexpr std::string_view kContributionsHeading =
    "Contributions in Gable module are listed below if applicable:";

}  // namespace

void screen_zero_envelopes(Run& r) {
  const Screened tables[] = {
      {&kMembers, "Members are listed below if there were any found:", ListLine::kPerson},
      {&kProsM, "Prospects are listed below if there were any found:", ListLine::kPerson},
      {&kPMem, "Prior Members are listed below if there were any found:", ListLine::kPerson},
      {&kPeople, kPeopleHeading, ListLine::kPerson},
      {&kAccounts, kContributionsHeading, ListLine::kContribution},
  };
  screen(r, kEnvZeroBad, tables, /*notes=*/true);
}

void screen_gable_zero_envelopes(Run& r) {
  const Screened tables[] = {
      {&kPeople, kPeopleHeading, ListLine::kPerson},
      {&kAccounts, kContributionsHeading, ListLine::kContribution},
  };
  screen(r, kPeopleBad, tables, /*notes=*/false);
}

}  // namespace prx
