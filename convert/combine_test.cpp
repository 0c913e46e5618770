#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "names/text.h"
#include "tables/table.h"
#include "testing/fixture.h"
#include "testing/phase_testing.h"
#include "tools/table_file.h"

namespace prx {
namespace {

using namespace testing;

const std::string kLabels = "Families->               Prior->               Prospect->";

// The progress row as its counters leave it: each number right-aligned in ten columns from 11,
// 33 and 58.
std::string progress(long families, long prior, long prospects) {
  std::string row = kLabels;
  auto put = [&row](size_t col, long n) {
    std::string s = std::to_string(n);
    s.insert(0, 10 - s.size(), ' ');
    if (row.size() < col + 10) row.resize(col + 10, ' ');
    row.replace(col, 10, s);
  };
  if (families) put(11, families);
  if (prior) put(33, prior);
  if (prospects) put(58, prospects);
  return row;
}

const std::string kHeadings =
    "\r\nCombining Members, Prior Members and Prospects\r\nCombining families...\r\n";

struct Folder {
  std::vector<Row> members, p_mem, pros_m, family, p_fam, pros_f;
  void make(const Dir& dir) const {
    make_table(dir, "members.dbf", kMembersLayout, members);
    make_table(dir, "p_mem.dbf", kMembersLayout, p_mem);
    make_table(dir, "pros_m.dbf", kMembersLayout, pros_m);
    make_table(dir, "family.dbf", kFamilyLayout, family);
    make_table(dir, "p_fam.dbf", kFamilyLayout, p_fam);
    make_table(dir, "pros_f.dbf", kFamilyLayout, pros_f);
  }
};

TEST(CombineHouseholds, PersonsAndFamiliesOfTheThreeGroupsInOrderWithOriginLetters) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  const Row m1 = {{"env_num", "  12"},
                  {"familyid", "3#\"!!!"},
                  {"lname", "Smith"},
                  {"fname", "John"},
                  {"adult", "T"},
                  {"birthday", "19500412"},
                  {"job_can_do", "Ushering, choir"}};
  const Row m2 = {{"env_num", "  13"},
                  {"familyid", "3#\"!!!"},
                  {"lname", "Smith"},
                  {"fname", "Mary"},
                  {"sequence", "2"}};
  const Row deleted = {{"*", ""}, {"env_num", "  14"}, {"familyid", "3#\"!!!"}, {"lname", "Gone"}};
  const Row pm = {{"env_num", "   5"}, {"familyid", "3#\"!!\""}, {"lname", "Old"}};
  const Row orphan = {{"env_num", "   9"}, {"familyid", "NOFAM "}, {"lname", "Lone"}};
  Folder f;
  f.members = {m1, m2, deleted};
  f.p_mem = {pm};
  f.pros_m = {orphan};
  f.family = {{{"familyid", "3#\"!!!"},
               {"labelname", "John Smith"},
               {"misc_code", "AB"},
               {"note_pad", "Called 3/1.\r\nVisit after Easter."},
               {"pas_visit", "19930201"}},
              {{"familyid", "3#\"!!#"}, {"labelname", "No Persons"}}};
  f.p_fam = {{{"familyid", "3#\"!!\""}, {"misc_code", "ABCD"}, {"note_pad", "Moved away"}}};
  // A memo over several blocks, with code page 437 letters, arrives unchanged.
  std::string long_memo;
  for (int i = 0; i < 120; ++i) long_memo += "Line " + std::to_string(i) + " M\x81ller\r\n";
  f.pros_f = {
      {{"familyid", "3#\"!!$"}, {"misc_code", "XYZ"}, {"zip", "62701"}, {"note_pad", long_memo}}};
  f.make(dir);
  // A killed earlier run left its work tables; they are replaced.
  make_table(dir, "COMB_M.DBF", kMembersLayout, {{{"lname", "Stale"}}});
  make_table(dir, "comb_f.dbf", kFamilyLayout, {{{"note_pad", "stale memo"}}});
  const auto folder = snapshot(tmp.path());

  combine_households(r);
  r.console.line("Next phase");

  // A person deleted in the old product is not there.
  expect_table(r, "Comb_M.DBF", kMembersLayout, {m1, m2, pm, orphan});
  auto with_code = [](Row row, std::string code) {
    row.push_back({"misc_code", code});
    return row;
  };
  const std::vector<Row> families = {with_code(f.family[0], "AB M"), with_code(f.family[1], "   M"),
                                     with_code(f.p_fam[0], "ABCF"), with_code(f.pros_f[0], "XYZP")};
  expect_table(r, "Comb_F.DBF", kFamilyLayout, families);
  // The letters stand in the user's family tables too (put back with them at the end).
  expect_table(r, "family.dbf", kFamilyLayout, {families[0], families[1]});
  expect_table(r, "p_fam.dbf", kFamilyLayout, {families[2]});
  expect_table(r, "pros_f.dbf", kFamilyLayout, {families[3]});
  expect_table(r, "members.dbf", kMembersLayout, {m1, m2});
  EXPECT_EQ(cap.text(), kHeadings + progress(2, 1, 1) + "\r\nNext phase");
  // The work tables live in the run only: the folder is as it was, stale tables and all.
  EXPECT_EQ(snapshot(tmp.path()), folder);
}

TEST(CombineHouseholds, EmptyGroupsGiveEmptyWorkTablesAndNoNumbers) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  Folder f;
  f.p_mem = {{{"env_num", "   1"}, {"lname", "Only"}}};
  f.make(dir);

  combine_households(r);

  expect_table(r, "Comb_M.DBF", kMembersLayout, f.p_mem);
  EXPECT_EQ(dump_table(r, "Comb_F.DBF", kFamilyLayout), "");
  EXPECT_EQ(cap.text(), kHeadings + kLabels);
}

}  // namespace
}  // namespace prx

namespace prx {
namespace {

// A realistic folder, made the same way every time: three groups of families with zero to four
// persons each, some persons without a family, duplicate old identifiers, old identifiers that
// look like the run's new ones, a few envelopes without a value, and free-form labels.
struct Generated {
  struct Group {
    const TableDef* families;
    const TableDef* persons;
    std::vector<Row> family_rows, person_rows;
  };
  Group groups[3] = {
      {&kFamily, &kMembers, {}, {}}, {&kPFam, &kPMem, {}, {}}, {&kProsF, &kProsM, {}, {}}};
  std::vector<Row> labels;

  explicit Generated(int families_per_group) {
    std::mt19937 rnd(19930302);
    int serial = 0;
    for (Group& g : groups) {
      std::string previous;
      for (int i = 0; i < families_per_group; ++i) {
        std::string old = "1" + std::to_string(100000 + i).substr(1);
        const unsigned kind = rnd() % 40;
        if (kind == 0 && !previous.empty()) old = previous;  // duplicate old identifier
        if (kind == 1) old = std::string("3#\"!") + char(33 + rnd() % 8) + char(33 + rnd() % 59);
        if (kind == 2) old = "      ";
        previous = old;
        char tag[16];
        std::snprintf(tag, sizeof tag, "F%06d", serial++);
        g.family_rows.push_back({{"familyid", old}, {"salutation", tag}, {"misc_code", "AB"}});
        const unsigned members = rnd() % 5;
        for (unsigned m = 0; m < members; ++m) g.person_rows.push_back(person(old, serial++, rnd));
      }
      for (int i = 0; i < families_per_group / 20; ++i)
        g.person_rows.push_back(person("ORPHAN", serial++, rnd));
    }
    for (int i = 0; i < families_per_group / 4; ++i) {
      const unsigned kind = rnd() % 10;
      labels.push_back({{"line1", "MR AND MRS " + std::to_string(i)},
                        {"line2", std::to_string(i) + " MAIN ST"},
                        {"line3", kind == 0 ? "" : "SPRINGFIELD IL 6" + std::to_string(i)},
                        {"line4", kind == 1 ? "ROOM 5" : ""}});
    }
  }

  static Row person(const std::string& family_id, int serial, std::mt19937& rnd) {
    const unsigned env = rnd() % 600;
    const std::string envelope = env < 15 ? "   0" : env < 20 ? "    " : std::to_string(env);
    char tag[16];
    std::snprintf(tag, sizeof tag, "P%06d", serial);
    return {{"familyid", family_id}, {"env_num", envelope}, {"miscuse", tag}};
  }

  void make(const Dir& dir) const {
    for (const Group& g : groups) {
      make_table(dir, g.families->file, kFamilyLayout, g.family_rows);
      make_table(dir, g.persons->file, kMembersLayout, g.person_rows);
    }
    make_table(dir, "people.dbf", kPeopleLayout, {});
    make_table(dir, "accounts.dbf", kAccountsLayout, {});
    make_table(dir, "labels.dbf", kLabelsLayout, labels);
  }
};

// The member-side phases on `dir`; the combined tables are written to `out` to be looked at.
void run_member_side(const Dir& dir, const Dir& out) {
  CapturedConsole cap;
  prx::Run r(dir, *cap.console, {}, fixed_run_clock());
  r.keep_released = true;
  screen_zero_envelopes(r);
  convert_family_ids(r);
  combine_households(r);
  convert_labels(r);
  r.written.name_all();  // the run's files take their names, as at its end
  for (const TableDef* t : {&kCombM, &kCombF}) write_table(*r.find(t->file), out);
}

// Each person ends with the new identifier of the first family (in record order) of its group
// that carried its old identifier, or keeps its old identifier when none did; every family of
// the run has an identifier of its own; and a second run on a fresh copy, over the work files a
// killed run left behind, gives the same tables and lists.
TEST(MemberSide, RealisticFolderLinksEveryPersonAndIsRepeatable) {
  const Generated folder(1000);
  TempDir once, again;
  folder.make(once.dir());
  folder.make(again.dir());
  make_table(again.dir(), "Comb_M.DBF", kMembersLayout, {{{"lname", "Stale"}}});
  make_table(again.dir(), "Comb_F.DBF", kFamilyLayout, {{{"note_pad", "stale"}}});
  write_file(again.path() / "temp5.fdx", "stale index");
  write_file(again.path() / "Labels.BAD", "stale list");

  TempDir once_out, again_out;
  run_member_side(once.dir(), once_out.dir());
  run_member_side(again.dir(), again_out.dir());

  for (auto [file, layout] :
       {std::pair{"Comb_M.DBF", &kMembersLayout}, std::pair{"Comb_F.DBF", &kFamilyLayout}})
    EXPECT_EQ(dump_table(once_out.dir(), file, *layout), dump_table(again_out.dir(), file, *layout))
        << file;
  for (const char* list : {"EnvZero.BAD", "Labels.BAD"})
    EXPECT_EQ(read_file(once.path() / list), read_file(again.path() / list)) << list;

  // Family tag -> new identifier, and the identifiers' uniqueness.
  std::map<std::string, std::string> new_id;
  std::set<std::string> ids;
  size_t families = 0;
  {
    auto comb_f = Table::open(once_out.dir(), kCombF);
    const Field id = comb_f->field("familyid"), tag = comb_f->field("salutation");
    for (comb_f->first(); !comb_f->eof(); comb_f->skip(), ++families) {
      ids.insert(std::string(comb_f->text(id)));
      new_id[std::string(comb_f->text(tag))] = comb_f->text(id);
    }
  }
  EXPECT_EQ(ids.size(), families);

  // Person tag -> identifier the person must end with; persons without an envelope are gone.
  std::map<std::string, std::string> expected;
  for (const Generated::Group& g : folder.groups) {
    std::map<std::string, std::string> first_family;  // old identifier -> family tag
    for (const Row& f : g.family_rows)
      first_family.emplace(pad(f[0].second, 6), pad(f[1].second, 25));
    for (const Row& p : g.person_rows) {
      if (value_of(p[1].second) <= 0) continue;
      auto fam = first_family.find(pad(p[0].second, 6));
      expected[pad(p[2].second, 12)] =
          fam == first_family.end() ? pad(p[0].second, 6) : new_id.at(fam->second);
    }
  }
  std::map<std::string, std::string> got;
  {
    auto comb_m = Table::open(once_out.dir(), kCombM);
    const Field id = comb_m->field("familyid"), tag = comb_m->field("miscuse");
    for (comb_m->first(); !comb_m->eof(); comb_m->skip())
      got[std::string(comb_m->text(tag))] = comb_m->text(id);
  }
  EXPECT_GT(got.size(), 2000u);
  EXPECT_TRUE(got == expected);
}

}  // namespace
}  // namespace prx
