#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "convert/phases.h"
#include "names/text.h"
#include "run/not_as_stored.h"
#include "testing/bytes.h"
#include "testing/fixture.h"
#include "testing/import_layouts.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using namespace testing;

std::string person_line(std::string_view env, std::string_view lname, std::string_view fname) {
  // The screening writes each line and its line end separately; the helper gives the line alone,
  // so the line end is added here.
  return person_bad_line(env, lname, fname) + "\r\n";
}

// `amount` and `date` as they must appear: 12 and 10 characters.
std::string contribution_line(std::string_view env, std::string_view num, std::string_view name,
                              std::string_view amount, std::string_view date) {
  // These two checks guard the test's own literals: a miscounted blank is reported with the value
  // itself instead of only as a difference somewhere in the whole list.
  EXPECT_EQ(amount.size(), 12u) << amount;
  EXPECT_EQ(date.size(), 10u) << date;
  return contribution_bad_line(env, num, name, amount, date) + "\r\n";
}

// Each note begins with its line break and ends without one, so the first dash for a removed
// record follows "manually." directly on the same line.
const std::string kNotes =
    "\r\nNote:  '-' = Envelope numbers with a value of 0 can not be converted."
    "\r\n             Saving names in a file called EnvZero.BAD.  Enter manually.";

// Envelope values of zero and below go (blank, zeros, a padded zero, letters, a minus); 0012, a
// padded 12 and 12AB have the value 12 and stay.
const std::vector<Row> kMembers = {
    {{"env_num", "0012"}, {"lname", "Smith"}, {"fname", "John"}},
    {{"env_num", ""}, {"lname", "Blank"}, {"fname", "Bob"}},
    {{"env_num", "0000"}, {"lname", "Zeros"}, {"fname", "Zoe"}},
    {{"env_num", "   0"}, {"lname", "Padded"}, {"fname", "Pat"}},
    {{"env_num", "ABCD"}, {"lname", "Letters"}, {"fname", "Lou"}},
    {{"env_num", "-12"}, {"lname", "Minus"}, {"fname", "Mia"}},
    {{"env_num", "  12"}, {"lname", "Right"}, {"fname", "Ray"}},
    {{"env_num", "12AB"}, {"lname", "Tail"}, {"fname", "Tom"}},
};

// Deleted in the old product, with an envelope number and without: listed nowhere, in a table
// with zero-envelope records and in one without.
const Row kDeletedWithEnvelope = {{"*", ""}, {"env_num", "0044"}, {"lname", "Marked"}};
// With the value 0 this record would be listed if the screening still saw it, while the one above,
// with the value 44, would stay in the table. Together they catch a deleted record leaking either
// way.
const Row kDeletedWithout = {{"*", ""}, {"env_num", "   0"}, {"lname", "Marked"}};

TEST(ScreenZeroEnvelopes, ListsAndRemovesEveryRecordWithoutAPositiveEnvelope) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  std::vector<Row> members = kMembers;
  // Placed between Blank and Zeros, the deleted record sits among records that must be listed, so
  // the reading order has to hold around it. The table now has 8 + 2 = 10 records.
  members.insert(members.begin() + 2, kDeletedWithout);
  members.push_back(kDeletedWithEnvelope);
  make_table(dir, "members.dbf", kMembersLayout, members);
  // Nothing here has an envelope value of zero or below except a record already deleted, so the
  // screening lists nothing and does not pack this table. The deleted records must be gone from it
  // all the same.
  make_table(dir, "pros_m.dbf", kMembersLayout,
             {kDeletedWithout, {{"env_num", "   7"}, {"lname", "Keep"}}, kDeletedWithEnvelope});
  make_table(dir, "p_mem.dbf", kMembersLayout, {});
  make_table(dir, "people.dbf", kPeopleLayout,
             {{{"env_num", "0"}, {"lname", "Giver"}, {"fname", "Gus"}}});
  // The first row has no date and must be listed with a blank one that keeps its slashes. The last
  // has a negative amount: -1234.5 becomes "-1234.50", 8 characters, with 4 blanks in front to
  // fill the 12.
  make_table(
      dir, "accounts.dbf", kAccountsLayout,
      {{{"env_num", ""}, {"accountnum", "01"}, {"accountnam", "General Fund"}, {"amount", "25"}},
       {{"*", ""}, {"env_num", "0"}, {"accountnum", "01"}, {"amount", "3"}},
       {{"env_num", "  12"}, {"accountnum", "01"}, {"amount", "10"}, {"date", "19930110"}},
       {{"*", ""}, {"env_num", "  12"}, {"accountnum", "01"}, {"amount", "4"}},
       {{"env_num", "-5"},
        {"accountnum", "12"},
        {"accountnam", "Building"},
        {"amount", "-1234.5"},
        {"date", "19930115"}}});

  screen_zero_envelopes(r);
  r.written.name_all();  // the run's files take their names, as at its end

  EXPECT_EQ(read_file(tmp.path() / "EnvZero.BAD"),
            "Members are listed below if there were any found:\r\n" +
                person_line("", "Blank", "Bob") + person_line("0000", "Zeros", "Zoe") +
                person_line("   0", "Padded", "Pat") + person_line("ABCD", "Letters", "Lou") +
                person_line("-12", "Minus", "Mia") +
                "Prospects are listed below if there were any found:\r\n"
                "Prior Members are listed below if there were any found:\r\n"
                "People in Gable module are listed below if there were any found:\r\n" +
                person_line("0", "Giver", "Gus") +
                "Contributions in Gable module are listed below if applicable:\r\n" +
                contribution_line("", "01", "General Fund", "       25.00", "  /  /    ") +
                contribution_line("-5", "12", "Building", "    -1234.50", "01/15/1993"));
  // One dash per removed record, in table order: five members, one person from people, two
  // contributions. Prospects and prior members add none, and the notes come before all of them
  // because they are printed before the first table is screened.
  EXPECT_EQ(cap.text(), kNotes + "-----" + "-" + "--");

  // Rows 0, 6 and 7 have the value 12 in three spellings. They must keep their order and their
  // envelope text as stored, since the screening only removes records and never rewrites the
  // field.
  expect_table(r, "members.dbf", kMembersLayout, {kMembers[0], kMembers[6], kMembers[7]});
  expect_table(r, "pros_m.dbf", kMembersLayout, {{{"env_num", "   7"}, {"lname", "Keep"}}});
  expect_table(
      r, "accounts.dbf", kAccountsLayout,
      {{{"env_num", "  12"}, {"accountnum", "01"}, {"amount", "10"}, {"date", "19930110"}}});
  EXPECT_EQ(dump_table(r, "people.dbf", kPeopleLayout), "");
  EXPECT_EQ(dump_table(r, "p_mem.dbf", kMembersLayout), "");

  // Every record read is listed or left out as deleted in the old product, or stays.
  struct Fate {
    Input table;
    uint32_t read, listed, deleted;
  };
  // Read less listed less deleted is what stays: 10 - 5 - 2 = 3 for members, 3 - 0 - 2 = 1 for
  // prospects, 5 - 2 - 2 = 1 for accounts. A record counted twice or missed breaks that sum.
  for (const Fate& f :
       {Fate{Input::kMembers, 10, 5, 2}, Fate{Input::kProsM, 3, 0, 2}, Fate{Input::kPMem, 0, 0, 0},
        Fate{Input::kPeople, 1, 1, 0}, Fate{Input::kAccounts, 5, 2, 2}}) {
    const TableFate& t = r.facts.table(f.table);
    EXPECT_EQ(t.read, f.read) << t.file;
    EXPECT_EQ(t.listed, f.listed) << t.file;
    EXPECT_EQ(t.left_out[size_t(LeftOut::kMarkedDeleted)], f.deleted) << t.file;
  }
}

TEST(ScreenZeroEnvelopes, CleanTablesGiveTheFiveHeadingsAndOnlyTheNotes) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  for (const char* file : {"members.dbf", "pros_m.dbf", "p_mem.dbf"})
    make_table(dir, file, kMembersLayout, {{{"env_num", "   1"}}});
  make_table(dir, "people.dbf", kPeopleLayout, {});
  make_table(dir, "accounts.dbf", kAccountsLayout, {});
  // The old list has a differently cased name. The new one must replace its contents and keep that
  // spelling, with no second file beside it, as the folder listing below confirms.
  write_file(tmp.path() / "ENVZERO.BAD", "left from an earlier run\r\n");

  screen_zero_envelopes(r);
  r.written.name_all();  // the run's files take their names, as at its end
  // Printing one more line shows where the console was left: the line brings its own break, so
  // nothing may stand between the notes and it.
  r.console.line("Next phase");

  EXPECT_EQ(read_file(tmp.path() / "ENVZERO.BAD"),
            "Members are listed below if there were any found:\r\n"
            "Prospects are listed below if there were any found:\r\n"
            "Prior Members are listed below if there were any found:\r\n"
            "People in Gable module are listed below if there were any found:\r\n"
            "Contributions in Gable module are listed below if applicable:\r\n");
  EXPECT_EQ(list_dir(tmp.path()),
            (std::vector<std::string>{"ENVZERO.BAD", "accounts.dbf", "members.dbf", "p_mem.dbf",
                                      "people.dbf", "pros_m.dbf"}));
  EXPECT_EQ(cap.text(), kNotes + "\r\nNext phase");
}

TEST(ScreenGableZeroEnvelopes, PeopleThenAccountsIntoPeopleBadWithoutNotes) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  // The file names differ in case from those used to read the tables back below, so this also
  // covers finding a table whatever the case of its name.
  make_table(dir, "PEOPLE.DBF", kPeopleLayout,
             {{{"env_num", "  12"}, {"lname", "Kept"}},
              {{"env_num", "    "}, {"lname", "Gone"}, {"fname", "Gail"}}});
  make_table(dir, "Accounts.DBF", kAccountsLayout,
             {{{"env_num", "0"}, {"accountnum", "3"}, {"amount", "0.5"}, {"date", "19931231"}}});
  // The Gable tables only: the member-side tables are not looked at.

  screen_gable_zero_envelopes(r);
  r.written.name_all();  // the run's files take their names, as at its end

  EXPECT_EQ(read_file(tmp.path() / "People.BAD"),
            "People in Gable module are listed below if there were any found:\r\n" +
                person_line("", "Gone", "Gail") +
                "Contributions in Gable module are listed below if applicable:\r\n" +
                contribution_line("0", "3", "", "        0.50", "12/31/1993"));
  // One dash for Gail's record and one for the contribution; this screening prints no notes.
  EXPECT_EQ(cap.text(), "--");
  EXPECT_EQ(dump_table(r, "accounts.dbf", kAccountsLayout), "");
  EXPECT_EQ(dump_table(r, "people.dbf", kPeopleLayout).substr(0, 16), " Kept           ");
}

TEST(ScreenGableZeroEnvelopes, BothHeadingsEvenWhenNothingIsRemoved) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_table(dir, "people.dbf", kPeopleLayout, {});
  make_table(dir, "accounts.dbf", kAccountsLayout, {});

  screen_gable_zero_envelopes(r);
  r.written.name_all();  // the run's files take their names, as at its end

  EXPECT_EQ(read_file(tmp.path() / "People.BAD"),
            "People in Gable module are listed below if there were any found:\r\n"
            "Contributions in Gable module are listed below if applicable:\r\n");
  // Without notes and without removals the console stays untouched, although the list file is
  // still written.
  EXPECT_EQ(cap.text(), "");
}

// A contribution without an envelope number goes to the problem list, to be entered by hand from
// its line: an amount that is no number and a date that is no date are listed as stored (a NUL as
// a blank) and named by the record the old product shows, never as a reading of them (" 1,234.56"
// as 1.00). Amounts and dates that read are listed as always. The same in both programs' lists.
TEST(ScreenZeroEnvelopes, AmountsAndDatesThatCannotBeReadAreListedAsStored) {
  struct Case {
    std::string amount, date;  // as stored: 12 and 8 characters
    std::string listed_amount, listed_date;
    bool amount_named, date_named;
  };
  const std::string nuls(7, '\0');
  const std::vector<Case> cases = {
      {"    1,234.56", "19930105", "    1,234.56", "01/05/1993", true, false},
      {"     1.5E+02", "19930105", "     1.5E+02", "01/05/1993", true, false},
      {"************", "19930105", "************", "01/05/1993", true, false},
      {"1.234,56    ", "19930105", "1.234,56    ", "01/05/1993", true, false},
      {std::string("  12\0"
                   "34.00  ",
                   12),
       "19930105", "  12 34.00  ", "01/05/1993", true, false},
      {"12.50" + nuls, "19930105", "       12.50", "01/05/1993", false, false},
      {"       25.00", "NotAYear", "       25.00", "NotAYear  ", false, true},
      {"       25.00", "20260230", "       25.00", "20260230  ", false, true},
      {"       25.00", "00000000", "       25.00", "  /  /    ", false, false},
      {"       25.00", std::string(8, '\0'), "       25.00", "  /  /    ", false, false},
      {"            ", "        ", "        0.00", "  /  /    ", false, false},
      {"************", "19931341", "************", "19931341  ", true, true},
  };
  for (const bool gable : {false, true}) {
    PhaseRun run;
    auto& [tmp, dir, cap, r] = run;
    r.facts.on = true;
    if (!gable) {
      for (const char* file : {"members.dbf", "pros_m.dbf", "p_mem.dbf"})
        make_table(dir, file, kMembersLayout, {});
    }
    make_table(dir, "people.dbf", kPeopleLayout, {});
    // Record 1 was deleted in the old product: the others keep the numbers it shows.
    std::vector<Row> rows = {{{"*", ""}, {"env_num", "   0"}, {"accountnum", "01"}}};
    for (size_t i = 0; i < cases.size(); ++i)
      rows.push_back({{"env_num", "   0"}, {"accountnum", "01"}, {"accountnam", "General Fund"}});
    make_table(dir, "Accounts.DBF", kAccountsLayout, rows);
    for (size_t i = 0; i < cases.size(); ++i) {
      patch_field(tmp.path() / "Accounts.DBF", uint32_t(i + 2), "AMOUNT", cases[i].amount);
      patch_field(tmp.path() / "Accounts.DBF", uint32_t(i + 2), "DATE", cases[i].date);
    }

    if (gable)
      screen_gable_zero_envelopes(r);
    else
      screen_zero_envelopes(r);
    r.written.name_all();

    std::string want = "Contributions in Gable module are listed below if applicable:\r\n";
    std::vector<NamedValue> named;
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      want += contribution_line("   0", "01", "General Fund", c.listed_amount, c.listed_date);
      const uint32_t recno = uint32_t(i + 2);
      if (c.amount_named)
        named.push_back({"Accounts.DBF", recno, "amount", c.amount, c.listed_amount});
      if (c.date_named) named.push_back({"Accounts.DBF", recno, "date", c.date, c.listed_date});
    }
    const std::string list = read_file(tmp.path() / (gable ? "People.BAD" : "EnvZero.BAD"));
    EXPECT_EQ(list.substr(list.find("Contributions")), want) << gable;
    EXPECT_EQ(list.find('\0'), std::string::npos);

    const NamedValues& got = r.facts.named().of(NotAsStored::kListedAsStored);
    EXPECT_EQ(got.count, named.size());
    ASSERT_EQ(got.entries.size(), named.size());
    for (size_t i = 0; i < named.size(); ++i) {
      const NamedValue& g = got.entries[i];
      const NamedValue& n = named[i];
      EXPECT_EQ(g.file, n.file);
      EXPECT_EQ(g.recno, n.recno);
      EXPECT_EQ(g.field, n.field);
      // Without the blanks and NULs that pad them.
      auto unpadded = [](std::string s) {
        return s.erase(s.find_last_not_of(std::string_view(" \0", 2)) + 1);
      };
      EXPECT_EQ(g.stored, unpadded(n.stored)) << g.recno;
      EXPECT_EQ(g.written, unpadded(n.written)) << g.recno;
    }
    EXPECT_EQ(r.facts.named().total(), named.size());
  }
}

// A members table of another version (no envelope field) stops the run with the engine's error
// before the problem list is made.
TEST(ScreenZeroEnvelopes, TableWithoutADeclaredFieldIsFatal) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  std::vector<FieldDef> fields(kMembersLayout.fields.begin(), kMembersLayout.fields.end());
  // The erase goes by position, so it relies on env_num being the first field of the layout.
  fields.erase(fields.begin());  // env_num
  const Layout old_members{"members", fields};
  // Only this table is made: the run has to stop at members, the first one screened, before it
  // asks for the other four.
  make_table(dir, "members.dbf", old_members, {{{"lname", "Smith"}}});

  try {
    screen_zero_envelopes(r);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), Code::kNoField);
    EXPECT_EQ(e.exit(), Exit::kFatal);
  }
  // The screening opens its first table before it starts the list file, and that order has to stay
  // for a failed opening to leave no list behind.
  EXPECT_FALSE(dir.exists("EnvZero.BAD"));
}

}  // namespace
}  // namespace prx
