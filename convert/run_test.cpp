#include "convert/run.h"

#include <gtest/gtest.h>

#include <string>

#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/fixture.h"

namespace prx {
namespace {

using namespace testing;

// A table a phase closed is opened again by the next phase as a fresh open leaves it (record
// order, record 1) with what was written, whether it comes from memory or from its file; a file
// changed behind the run's back is read again; a released or re-created table starts from disk.
TEST(RunTables, TablesOpenedAgainHoldTheirFileWhereverTheyComeFrom) {
  TempDir tmp;
  Dir dir = tmp.dir();
  make_table(dir, "people.dbf", kPeopleLayout,
             {{{"lname", "Zed"}, {"env_num", "   2"}}, {{"lname", "Abel"}, {"env_num", "   1"}}});
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, fixed_date());
  {
    Table& t = r.open(kPeople);
    // The last-name order of people1; people has the same field.
    t.build_index(IndexDef{"x.fdx", &kPeople, kTemp1.parts, kTemp1.length});
    EXPECT_EQ(t.recno(), 2u);
    t.set_text(t.field("lname"), "Adam");
    r.close_all();
  }
  const std::string written = dump_table(dir, "people.dbf", kPeopleLayout);
  EXPECT_NE(written.find("Adam"), std::string::npos);
  {
    Table& t = r.open(kPeople);
    EXPECT_FALSE(t.has_index());
    EXPECT_EQ(t.recno(), 1u);
    EXPECT_FALSE(t.found());
    EXPECT_EQ(t.text(t.field("lname")).substr(0, 3), "Zed");
    r.close(kPeople);
  }
  // Changed on disk by something other than the run: the change is seen.
  {
    auto other = Table::open(dir, kPeople);
    other->set_text(other->field("lname"), "Yves");
  }
  {
    Table& t = r.open(kPeople);
    EXPECT_EQ(t.text(t.field("lname")).substr(0, 4), "Yves");
    t.go(2);
    EXPECT_EQ(t.text(t.field("lname")).substr(0, 4), "Adam");
    r.release(kPeople);
  }
  // Replaced on disk by a file of the same size and time: still seen, by its new file number.
  make_table(dir, "people.dbf", kPeopleLayout,
             {{{"lname", "Xena"}, {"env_num", "   2"}}, {{"lname", "Abel"}, {"env_num", "   1"}}});
  {
    Table& t = r.open(kPeople);
    EXPECT_EQ(t.text(t.field("lname")).substr(0, 4), "Xena");
    r.close(kPeople);
  }
  make_table(dir, "people.dbf", kPeopleLayout, {{{"lname", "Wolf"}}});
  {
    Table& t = r.open(kPeople);
    EXPECT_EQ(t.count(), 1u);
    EXPECT_EQ(t.text(t.field("lname")).substr(0, 4), "Wolf");
  }
  r.close_all();
  // A created table starts empty, whatever was kept of it.
  Table& fresh = r.create(kPeople1);
  EXPECT_EQ(fresh.count(), 0u);
  fresh.append_blank();
  r.close_all();
  EXPECT_EQ(r.create(kPeople1).count(), 0u);
  r.discard_all();
}

}  // namespace
}  // namespace prx
