#include <span>
#include <string>
#include <string_view>

#include "console/dosfs.h"
#include "convert/phases.h"
#include "names/render.h"
#include "names/text.h"
#include "tables/value.h"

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

// Persons: envelope as stored, two blanks, last name, one blank, first name (37 characters).
class PersonLine {
 public:
  explicit PersonLine(const Table& t)
      : env_(t.field("env_num")), lname_(t.field("lname")), fname_(t.field("fname")) {}
  std::string operator()(const Table& t) const {
    std::string s;
    s.append(t.text(env_)).append("  ").append(t.text(lname_)).append(" ").append(t.text(fname_));
    return s;
  }

 private:
  Field env_, lname_, fname_;
};

// Contributions: envelope, two blanks, account number, account name, amount 12.2, date
// MM/DD/YYYY, each of the last three after one blank, and a closing blank (54 characters).
class ContributionLine {
 public:
  explicit ContributionLine(const Table& t)
      : env_(t.field("env_num")),
        num_(t.field("accountnum")),
        name_(t.field("accountnam")),
        amount_(t.field("amount")),
        date_(t.field("date")) {}
  std::string operator()(const Table& t) const {
    std::string s;
    s.append(t.text(env_)).append("  ").append(t.text(num_)).append(" ").append(t.text(name_));
    s.append(" ").append(number_text(t.number(amount_), 12, 2));
    s.append(" ").append(date_mdy(t.date(date_))).append(" ");
    return s;
  }

 private:
  Field env_, num_, name_, amount_, date_;
};

// Removes every record whose envelope number has no positive value and lists it under the
// table's heading. Pack only when something was removed: a pack also drops the records that
// carried a deletion mark before the run, which an untouched table keeps.
template <class Line>
void screen_table(Run& r, Table& t, TextFile& bad) {
  const Field env = t.field("env_num");
  const Line line(t);
  bool removed = false;
  for (t.first(); !t.eof(); t.skip()) {
    if (value_of(t.text(env)) > 0) continue;
    r.console.put("-");
    t.mark_deleted();
    bad.write(line(t));
    bad.write(kEol);
    removed = true;
  }
  if (removed) t.pack();
}

// The screening shared by both programs: the tables in their order into one problem list, every
// heading written even when nothing is listed under it.
void screen(Run& r, std::string_view bad_name, std::span<const Screened> tables, bool notes) {
  r.open(*tables.front().table);
  TextFile bad(r.dir, bad_name);
  if (notes) {
    r.console.line("Note:  '-' = Envelope numbers with a value of 0 can not be converted.");
    r.console.line("             Saving names in a file called EnvZero.BAD.  Enter manually.");
  }
  for (const Screened& s : tables) {
    Table& t = r.open(*s.table);
    bad.write(s.heading);
    bad.write(kEol);
    if (s.line == ListLine::kPerson)
      screen_table<PersonLine>(r, t, bad);
    else
      screen_table<ContributionLine>(r, t, bad);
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
  screen(r, "EnvZero.BAD", tables, /*notes=*/true);
}

void screen_gable_zero_envelopes(Run& r) {
  const Screened tables[] = {
      {&kPeople, kPeopleHeading, ListLine::kPerson},
      {&kAccounts, kContributionsHeading, ListLine::kContribution},
  };
  screen(r, "People.BAD", tables, /*notes=*/false);
}

}  // namespace prx
