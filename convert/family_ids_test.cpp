#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "testing/fixture.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using namespace testing;

// The identifiers of a run on 2 March 1993, in the order they are drawn: year 3, month "#",
// day '"', then high, middle and low counter characters.
const std::string d1 = "3#\"!!!", d2 = "3#\"!!\"", d3 = "3#\"!!#", d4 = "3#\"!!$", d5 = "3#\"!!%",
                  d6 = "3#\"!!&", d7 = "3#\"!!'", d8 = "3#\"!!(";

Row family(std::string id, std::string tag) { return {{"familyid", id}, {"salutation", tag}}; }
Row person(std::string id, std::string tag) { return {{"familyid", id}, {"lname", tag}}; }

// Families are visited in old-identifier order and draw one identifier each; a family's persons
// are those that carried its old identifier when the group's conversion began.
TEST(ConvertFamilyIds, EveryFamilyAndItsPersonsGetOneNewIdentifier) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  // Visiting order: blank (F6), "3#"!!!" (F3), A00001 (F2, then its twin F4), B00002 (F1), ZZZZZZ.
  make_table(dir, "family.dbf", kFamilyLayout,
             {family("B00002", "F1"), family("A00001", "F2"), family(d1, "F3"),
              family("A00001", "F4"), family("ZZZZZZ", "F5"), family("", "F6")});
  make_table(dir, "members.dbf", kMembersLayout,
             {person("A00001", "M1"), person("B00002", "M2"), person("", "M3"), person(d1, "M4"),
              person("A00001", "M5"), person("QQQQQQ", "M6"), person(d2, "M7")});
  // The same old identifiers in another group are another group's families.
  make_table(dir, "p_fam.dbf", kFamilyLayout, {family("C00003", "G1"), family("A00001", "G2")});
  make_table(dir, "p_mem.dbf", kMembersLayout,
             {person("C00003", "P1"), person("A00001", "P2"), person("B00002", "P3")});
  make_table(dir, "pros_f.dbf", kFamilyLayout, {});
  make_table(dir, "pros_m.dbf", kMembersLayout, {person("A00001", "R1")});

  convert_family_ids(r);

  expect_table(r, "family.dbf", kFamilyLayout,
               {family(d5, "F1"), family(d3, "F2"), family(d2, "F3"), family(d4, "F4"),
                family(d6, "F5"), family(d1, "F6")});
  // M3 got d1 from the blank family and keeps it although F3's old identifier is d1; M4 is F3's.
  // The duplicate A00001 (F4) takes no persons; M6 and M7 have no family and keep theirs.
  expect_table(r, "members.dbf", kMembersLayout,
               {person(d3, "M1"), person(d5, "M2"), person(d1, "M3"), person(d2, "M4"),
                person(d3, "M5"), person("QQQQQQ", "M6"), person(d2, "M7")});
  expect_table(r, "p_fam.dbf", kFamilyLayout, {family(d8, "G1"), family(d7, "G2")});
  expect_table(r, "p_mem.dbf", kMembersLayout,
               {person(d8, "P1"), person(d7, "P2"), person("B00002", "P3")});
  expect_table(r, "pros_m.dbf", kMembersLayout, {person("A00001", "R1")});
  EXPECT_EQ(cap.text(), "\r\nConverting existing FamilyID's to new format.");
  for (const char* index :
       {"temp5.fdx", "temp6.fdx", "temp7.fdx", "temp8.fdx", "temp9.fdx", "temp10.fdx"})
    EXPECT_FALSE(dir.exists(index)) << index;
  EXPECT_EQ(r.next_family_id(), "3#\"!!)") << "the sequence runs on for the later phases";
}

// A new identifier equal to a later family's old one: without care, that family's search would
// find the persons just given it and take them over. Here the first family's new identifier d1 is
// the old identifier of the second; each keeps its own persons.
TEST(ConvertFamilyIds, NewIdentifierEqualToALaterOldOneTakesNoPersonsAcross) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_table(dir, "family.dbf", kFamilyLayout, {family(d1, "Later"), family("111111", "First")});
  make_table(dir, "members.dbf", kMembersLayout,
             {person("111111", "OfFirst"), person(d1, "OfLater"), person("111111", "OfFirst2")});
  for (const char* f : {"p_fam.dbf", "pros_f.dbf"}) make_table(dir, f, kFamilyLayout, {});
  for (const char* f : {"p_mem.dbf", "pros_m.dbf"}) make_table(dir, f, kMembersLayout, {});

  convert_family_ids(r);

  expect_table(r, "family.dbf", kFamilyLayout, {family(d2, "Later"), family(d1, "First")});
  expect_table(r, "members.dbf", kMembersLayout,
               {person(d1, "OfFirst"), person(d2, "OfLater"), person(d1, "OfFirst2")});
}

TEST(ConvertFamilyIds, EmptyFamilyTablesDrawNoIdentifier) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  for (const char* f : {"family.dbf", "p_fam.dbf", "pros_f.dbf"})
    make_table(dir, f, kFamilyLayout, {});
  for (const char* f : {"members.dbf", "p_mem.dbf", "pros_m.dbf"})
    make_table(dir, f, kMembersLayout, {person("A00001", "Alone")});

  convert_family_ids(r);

  expect_table(r, "members.dbf", kMembersLayout, {person("A00001", "Alone")});
  EXPECT_EQ(cap.text(), "\r\nConverting existing FamilyID's to new format.");
  EXPECT_EQ(r.next_family_id(), d1);
}

// The 60th identifier of a run moves the middle counter on: "!", '"', blank in positions 4-6.
TEST(ConvertFamilyIds, SixtiethFamilyGetsTheNextMiddleCounter) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  std::vector<Row> families, persons;
  for (int i = 0; i < 61; ++i) {
    char id[7];
    std::snprintf(id, sizeof id, "X%05d", i);
    families.push_back(family(id, ""));
    persons.push_back(person(id, ""));
  }
  make_table(dir, "family.dbf", kFamilyLayout, families);
  make_table(dir, "members.dbf", kMembersLayout, persons);
  for (const char* f : {"p_fam.dbf", "pros_f.dbf"}) make_table(dir, f, kFamilyLayout, {});
  for (const char* f : {"p_mem.dbf", "pros_m.dbf"}) make_table(dir, f, kMembersLayout, {});

  convert_family_ids(r);

  const std::string dump = dump_table(r, "members.dbf", kMembersLayout);
  // Each dump line: mark, env_num (4), "|", familyid (6), ...
  std::vector<std::string> ids;
  for (size_t at = 0; at < dump.size(); at = dump.find('\n', at) + 1)
    ids.push_back(dump.substr(at + 6, 6));
  ASSERT_EQ(ids.size(), 61u);
  EXPECT_EQ(ids[58], "3#\"!![");
  EXPECT_EQ(ids[59], "3#\"!\" ");
  EXPECT_EQ(ids[60], "3#\"!\"!");
}

}  // namespace
}  // namespace prx
