// Independent checks of how a user's table is bound to its declared layout.
#include <gtest/gtest.h>

#include <vector>

#include "base/error.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/fixture.h"

namespace prx {
namespace {

using namespace testing;

// The members layout with one field changed.
std::vector<FieldDef> members_with(std::string_view name, FieldType type, uint8_t width) {
  std::vector<FieldDef> fields(kMembersLayout.fields.begin(), kMembersLayout.fields.end());
  for (auto& f : fields)
    if (f.name == name) f = FieldDef{f.name, type, width, 0};
  return fields;
}

// Extra fields and another field order open; a declared field of another width is fatal.
TEST(AuditBinding, ExtraFieldsAndOrderFreeWidthChecked) {
  TempDir tmp;
  std::vector<FieldDef> fields(kMembersLayout.fields.rbegin(), kMembersLayout.fields.rend());
  fields.push_back({"extra", FieldType::kChar, 7, 0});
  const Layout reordered{"members", fields};
  make_table(tmp.dir(), "members.dbf", reordered,
             {{{"env_num", "0012"}, {"lname", "Smith"}, {"extra", "keepme"}}});
  auto t = Table::open(tmp.dir(), kMembers);
  EXPECT_EQ(t->text(t->field("env_num")), "0012");
  EXPECT_EQ(t->text(t->field("lname")), "Smith          ");
  t.reset();

  const auto narrow = members_with("lname", FieldType::kChar, 14);
  make_table(tmp.dir(), "p_mem.dbf", Layout{"members", narrow}, {});
  try {
    Table::open(tmp.dir(), kPMem);
    FAIL() << "a field of another width opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), Code::kFieldWidth);
  }
}

// Only a missing field or one of another width stops the run: "Opening a table whose file lacks a
// declared field, or has it with another width, is a fatal error". A declared field of the same
// name and width but another type (here joined_ch stored as C(8)) is refused by the engine.
// A declared field of the right width but another type would be misread (a character date read
// as a date, a number as text): such a file is of another version and stops the run like a field
// of another width.
TEST(AuditBinding, FieldOfSameWidthButOtherTypeIsRefused) {
  TempDir tmp;
  const auto fields = members_with("joined_ch", FieldType::kChar, 8);
  make_table(tmp.dir(), "members.dbf", Layout{"members", fields},
             {{{"env_num", "0012"}, {"joined_ch", "19930302"}}});
  try {
    Table::open(tmp.dir(), kMembers);
    FAIL() << "opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), Code::kFieldWidth);
    EXPECT_NE(e.line().find("joined_ch"), std::string::npos) << e.line();
  }
}

}  // namespace
}  // namespace prx
