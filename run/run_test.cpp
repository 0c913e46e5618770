#include "run/run.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tables/layouts.h"
#include "tables/table.h"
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
  prx::Run r(dir, *cap.console, fixed_date());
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

}  // namespace
}  // namespace prx
