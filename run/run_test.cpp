#include "run/run.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/bytes.h"
#include "testing/fixture.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using namespace testing;

// The run's tables live in memory: a table a phase closed is opened again by the next phase as a
// fresh open leaves it (record order, record 1) with every change, while the user's file keeps
// its bytes throughout; a work table is never written; a released table cannot come back.
TEST(RunTables, ChangesStayInTheRunAndTheFolderIsOnlyRead) {
  TempDir tmp;
  Dir dir = tmp.dir();
  make_table(dir, "people.dbf", kPeopleLayout,
             {{{"lname", "Zed"}, {"env_num", "   2"}}, {{"lname", "Abel"}, {"env_num", "   1"}}});
  make_table(dir, "People1.DBF", kPeople1Layout, {{{"lname", "Stale"}}});
  const auto before = snapshot(tmp.path());
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, {}, fixed_run_clock());
  {
    Table& t = r.open(kPeople);
    // The last-name order of people1; people has the same field.
    t.build_index(IndexDef{"x.fdx", &kPeople, kGiversByLastName.parts, kGiversByLastName.length});
    EXPECT_EQ(t.recno(), 2u);
    t.set_text(t.field("lname"), "Adam");
    t.mark_deleted();
    r.close_all();
  }
  {
    Table& t = r.open(kPeople);
    EXPECT_FALSE(t.has_index());
    EXPECT_EQ(t.recno(), 1u);
    EXPECT_EQ(t.text(t.field("lname")).substr(0, 3), "Zed");
    t.pack();
    r.close(kPeople);
  }
  expect_table(r, "PEOPLE.DBF", kPeopleLayout, {{{"lname", "Zed"}, {"env_num", "   2"}}});
  // A work table starts empty, whatever a file of its name holds, and stays in the run.
  Table& fresh = r.create(kPeople1);
  EXPECT_EQ(fresh.count(), 0u);
  fresh.append_blank();
  r.close_all();
  EXPECT_EQ(r.open(kPeople1).count(), 1u);
  EXPECT_EQ(r.create(kPeople1).count(), 0u);
  EXPECT_EQ(snapshot(tmp.path()), before);

  r.release(kPeople);
  EXPECT_EQ(r.find("people.dbf"), nullptr);
  EXPECT_THROW(r.open(kPeople), std::logic_error);
  r.discard_all();
  EXPECT_EQ(snapshot(tmp.path()), before);
}

// A table put in order ahead, on a thread of its own, is found in that order by the phase that
// asks for it, as if sorted there; the phases in between see it sorted, and a sort that fails
// fails the next call that reaches the table. A run that discards its tables waits for the sort.
TEST(RunTables, ATableSortedAheadIsFoundInOrderAndItsFailureIsTheNextCallsOwn) {
  TempDir tmp;
  Dir dir = tmp.dir();
  make_table(dir, "ACCOUNTS.DBF", kAccountsLayout,
             {{{"env_num", "   3"}, {"amount", "3"}},
              {{"env_num", "   1"}, {"amount", "1"}},
              {{"env_num", "   2"}, {"amount", "2"}},
              {{"env_num", "   1"}, {"amount", "4"}}});
  const auto envelopes_and_amounts = [](Table& t) {
    std::string seen;
    for (t.first(); !t.eof(); t.skip())
      seen += std::string(t.text(t.field("env_num"))) + ":" +
              std::to_string(static_cast<int>(t.number(t.field("amount")))) + " ";
    return seen;
  };
  const std::string sorted = "   1:1    1:4    2:2    3:3 ";
  {
    CapturedConsole cap;
    prx::Run r(dir, *cap.console, {}, fixed_run_clock());
    r.sort_ahead(kAccounts, kContributionsByEnvelope);
    EXPECT_EQ(envelopes_and_amounts(r.open(kAccounts)), sorted);
    r.close_all();
    EXPECT_EQ(envelopes_and_amounts(r.open_sorted(kAccounts, kContributionsByEnvelope)), sorted);
  }
  {
    CapturedConsole cap;
    prx::Run r(dir, *cap.console, {}, fixed_run_clock());
    EXPECT_EQ(envelopes_and_amounts(r.open_sorted(kAccounts, kContributionsByEnvelope)), sorted);
  }
  {
    CapturedConsole cap;
    prx::Run r(dir, *cap.console, {}, fixed_run_clock());
    r.sort_ahead(kAccounts, kCombinedPersonsByFamily);  // an order of another table's fields
    EXPECT_THROW(r.open(kAccounts), std::logic_error);
    r.sort_ahead(kAccounts, kCombinedPersonsByFamily);
    r.discard_all();  // nothing thrown: the tables go all the same
  }
}

// Deleted in the old product, a record of an input table is taken out as the table is first read,
// counted as left out and (with "/R") named by what names it; the account names keep theirs,
// each an account by its place. A table without any is left as it is.
TEST(RunTables, RecordsDeletedInTheOldProductAreTakenOutAsATableIsRead) {
  struct Case {
    const TableDef* def;
    Row deleted;
    std::vector<std::string> cells;  // as the report names it; none: the record stays
  };
  const Row person = {{"*", ""}, {"lname", "Gone"}, {"fname", "Gus"}, {"env_num", "  12"}};
  const std::vector<std::string> person_cells = {"Gone           ", "Gus            ", "  12"};
  const Row family = {{"*", ""}, {"familyid", "A12"}, {"labelname", "The Gones"}};
  const std::vector<std::string> family_cells = {"The Gones" + std::string(16, ' '), "A12   "};
  const Case cases[] = {
      {&kMembers, person, person_cells},
      {&kPMem, person, person_cells},
      {&kProsM, person, person_cells},
      {&kFamily, family, family_cells},
      {&kPFam, family, family_cells},
      {&kProsF, family, family_cells},
      {&kLabels,
       {{"*", ""}, {"line1", "Old Label"}, {"line3", "SALEM IL"}},
       {"Old Label" + std::string(24, ' '), std::string(33, ' '),
        "SALEM IL" + std::string(25, ' ')}},
      {&kPeople, person, person_cells},
      {&kAccounts,
       {{"*", ""},
        {"env_num", "   0"},
        {"accountnum", "01"},
        {"amount", "12.5"},
        {"date", "19930110"}},
       {"01/10/1993", "       12.50", "   0", "01", std::string(20, ' ')}},
      {&kAccNum, {{"*", ""}, {"acc_num", "OLD FUND"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def->file);
    TempDir tmp;
    const Row kept = {{std::string(c.def->layout->fields[0].name), "kept"}};
    make_table(tmp.dir(), c.def->file, *c.def->layout, {kept, c.deleted, kept});
    for (const bool report : {false, true}) {
      CapturedConsole cap;
      prx::Run r(tmp.dir(), *cap.console, {}, fixed_run_clock());
      r.facts.on = report;
      const bool stays = c.cells.empty();
      EXPECT_EQ(r.open(*c.def).count(), stays ? 3u : 2u);
      r.close_all();
      EXPECT_EQ(r.open(*c.def).count(), stays ? 3u : 2u) << "taken out once, for the whole run";
      const TableFate& fate = r.facts.table(*input_of(*c.def));
      EXPECT_EQ(fate.read, 3u);
      EXPECT_EQ(fate.left_out[size_t(LeftOut::kMarkedDeleted)], stays ? 0u : 1u);
      if (report && !stays) {
        ASSERT_EQ(fate.deleted.entries.size(), 1u);
        std::vector<std::string> entry;
        for (const std::string_view cell : fate.deleted.entries.entry(0)) entry.emplace_back(cell);
        EXPECT_EQ(entry, c.cells);
        EXPECT_EQ(fate.deleted.columns.size(), c.cells.size());
      } else {
        EXPECT_TRUE(fate.deleted.entries.empty());
      }
    }
  }
}

// Whole records after those the header counts are not read; the run's facts keep how many, for
// the console and the report.
TEST(RunTables, RecordsAfterTheHeadersCountAreKeptInTheFacts) {
  TempDir tmp;
  Dir dir = tmp.dir();
  const std::vector<Row> five(5, Row{{"lname", "Someone"}, {"env_num", "   1"}});
  make_table(dir, "MEMBERS.DBF", kMembersLayout, five);
  make_table(dir, "p_mem.dbf", kMembersLayout, five);
  std::string image = read_file(tmp.path() / "MEMBERS.DBF");
  put_le32(image, 4, 2);
  write_file(tmp.path() / "MEMBERS.DBF", image);
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, {}, fixed_run_clock());
  EXPECT_EQ(r.open(kMembers).count(), 2u);
  EXPECT_EQ(r.open(kPMem).count(), 5u);
  const TableFate& members = r.facts.table(Input::kMembers);
  EXPECT_EQ(members.file, "MEMBERS.DBF");
  EXPECT_EQ(members.read, 2u);
  EXPECT_EQ(members.uncounted, 3u);
  EXPECT_EQ(r.facts.uncounted(), std::vector<const TableFate*>{&members});
}

// The run's clock is read at every identifier drawn, so that those drawn after midnight carry the
// new day; the sequence's counters go on.
TEST(RunClock, EachFamilyIdentifierIsDatedWhenItIsDrawn) {
  TempDir tmp;
  CapturedConsole cap;
  Date today{1993, 3, 2};
  int reads = 0;
  prx::Run r(tmp.dir(), *cap.console, {},
             {[&] {
                ++reads;
                return today;
              },
              fixed_clock()});
  EXPECT_EQ(r.next_family_id(), "3#\"!!!");
  today = Date{1993, 3, 3};
  EXPECT_EQ(r.next_family_id(), "3##!!\"");
  EXPECT_EQ(reads, 2);
}

}  // namespace
}  // namespace prx
