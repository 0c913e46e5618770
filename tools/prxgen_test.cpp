/*
 * Runs the sample generator into temporary folders and judges the result mainly by reading the
 * written tables back, not by the returned summary alone. records() and all() turn tables into
 * maps of field text, value_of() and blank() interpret that text, and folder_bytes() compares
 * folders byte by byte. The tests check the files and counts, repeatability by seed, the link
 * between contributions and givers, the mix of irregular records, the limits of one run and the
 * options that are refused. Each test generates into its own TempDir, so none depends on another
 * having run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/fixture.h"
#include "tools/generator.h"

namespace prx::gen {
namespace {

using prx::testing::list_dir;
using prx::testing::read_file;
using prx::testing::TempDir;

// Leaves kind and orphans as Options sets them; a test that needs other values changes the
// returned copy.
Options small_prx(uint64_t seed = 3) {
  Options o;
  o.seed = seed;
  o.families = 120;
  o.persons = 320;
  o.givers = 110;
  o.contributions = 2500;
  o.labels = 120;
  o.accounts = 10;
  return o;
}

// The numeric value of an envelope text: leading blanks, a sign, the digits up to the first other
// character.
int value_of(std::string_view s) {
  // "  42" and "0042" both give 42, "-5" gives -5 and "12A" gives 12. Text without leading digits
  // gives 0, so a caller's test for a value above 0 drops blank, zero and negative envelopes
  // together.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  int sign = 1;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++] == '-' ? -1 : 1;
  int v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
  return sign * v;
}

// Empty text counts as blank too, since find_first_not_of() then finds nothing.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Every record of a table as its declared fields' stored text, with the deletion mark.
struct Rec {
  bool deleted;
  std::map<std::string, std::string> f;
};

// Only the fields named in `only`, when it is not empty.
std::vector<Rec> records(const Dir& dir, const TableDef& def,
                         const std::vector<std::string_view>& only = {}) {
  auto t = Table::open(dir, def);
  // The fields are looked up once, before the walk, and kept beside their definitions, whose type
  // decides below between memo() and raw(). A name in `only` that the layout lacks is passed over
  // here and shows up later, when the caller's f.at() throws.
  std::vector<std::pair<FieldDef, Field>> fields;
  for (const auto& fd : def.layout->fields)
    if (only.empty() || std::find(only.begin(), only.end(), fd.name) != only.end())
      fields.emplace_back(fd, t->field(fd.name));
  std::vector<Rec> out;
  // Deleted records are kept and only marked, so the size of the result counts them; callers that
  // want live records must test the mark.
  for (t->first(); !t->eof(); t->skip()) {
    Rec r{t->deleted(), {}};
    for (const auto& [fd, field] : fields)
      r.f[std::string(fd.name)] =
          fd.type == FieldType::kMemo ? t->memo(field) : std::string(t->raw(field));
    out.push_back(std::move(r));
  }
  return out;
}

// Joins the records of several tables in the order given. Families and persons are each spread
// over three tables, so a count or search over them has to take all three.
std::vector<Rec> all(const Dir& dir, std::initializer_list<const TableDef*> defs,
                     const std::vector<std::string_view>& only = {}) {
  std::vector<Rec> out;
  for (const TableDef* d : defs) {
    auto part = records(dir, *d, only);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

TEST(Prxgen, PrxFolderOpensWithTheDeclaredLayouts) {
  TempDir tmp;
  Options o = small_prx();
  Summary s = generate(tmp.dir(), o);
  // The whole list is compared, so an extra file fails as well as a missing one. The order goes by
  // character code, with capitals before the underscore and small letters after it: PEOPLE.DBF,
  // P_FAM.DBF, Pros_F.dbf.
  EXPECT_EQ(
      list_dir(tmp.path()),
      (std::vector<std::string>{"ACC_NUM.DBF", "Accounts.DBF", "FAMILY.DBF", "FAMILY.DBT",
                                "LABELS.DBF", "MEMBERS.DBF", "PEOPLE.DBF", "P_FAM.DBF", "P_FAM.DBT",
                                "P_MEM.DBF", "Pros_F.dbf", "Pros_F.dbt", "Pros_M.dbf"}));
  Dir d = tmp.dir();
  // The requested sizes are totals over the three tables and include deleted records.
  EXPECT_EQ(all(d, {&kFamily, &kPFam, &kProsF}).size(), size_t(o.families));
  EXPECT_EQ(all(d, {&kMembers, &kPMem, &kProsM}).size(), size_t(o.persons));
  EXPECT_EQ(records(d, kPeople).size(), size_t(o.givers));
  EXPECT_EQ(records(d, kAccounts).size(), size_t(o.contributions));
  EXPECT_EQ(records(d, kLabels).size(), size_t(o.labels));
  EXPECT_EQ(records(d, kAccNum).size(), size_t(o.accounts));
  EXPECT_EQ(s.families, o.families);
  EXPECT_EQ(s.persons, o.persons);
  EXPECT_EQ(s.givers, o.givers);
  // Memo notes come back whole.
  int notes = 0;
  for (const Rec& r : all(d, {&kFamily, &kPFam, &kProsF})) notes += !r.f.at("note_pad").empty();
  EXPECT_GT(notes, 10);
}

TEST(Prxgen, GableFolderHoldsTheContributionTablesOnly) {
  TempDir tmp;
  // The sizes for families, persons and labels stay at their defaults; whatever they are, no table
  // for them may appear.
  Options o;
  o.kind = Kind::kGable;
  o.givers = 90;
  o.contributions = 1000;
  generate(tmp.dir(), o);
  EXPECT_EQ(list_dir(tmp.path()),
            (std::vector<std::string>{"ACC_NUM.DBF", "Accounts.DBF", "PEOPLE.DBF"}));
  EXPECT_EQ(records(tmp.dir(), kPeople).size(), 90u);
  EXPECT_EQ(records(tmp.dir(), kAccounts).size(), 1000u);
}

// The folder bytes, with each table header's last-update date (bytes 1-3) left out.
std::map<std::string, std::string> folder_bytes(const TempDir& tmp) {
  std::map<std::string, std::string> out;
  for (const std::string& name : list_dir(tmp.path())) {
    std::string data = read_file(tmp.path() / name);
    std::string ext = lower(name.substr(name.size() - 4));
    // The date would make equal folders differ when two runs fall on either side of midnight. Memo
    // files are compared unchanged.
    if (ext == ".dbf" && data.size() > 4) data.replace(1, 3, "YMD");
    out[name] = data;
  }
  return out;
}

TEST(Prxgen, TheSeedNamesTheFolder) {
  for (Kind kind : {Kind::kPrx, Kind::kGable}) {
    TempDir a, b, c;
    Options o = small_prx(11);
    o.kind = kind;
    generate(a.dir(), o);
    generate(b.dir(), o);
    o.seed = 12;
    generate(c.dir(), o);
    auto fa = folder_bytes(a), fb = folder_bytes(b), fc = folder_bytes(c);
    // Comparing the maps checks the file names together with the contents.
    EXPECT_EQ(fa, fb);
    // Another seed is checked only on these two tables, which both kinds of folder hold.
    EXPECT_NE(fa.at("Accounts.DBF"), fc.at("Accounts.DBF"));
    EXPECT_NE(fa.at("PEOPLE.DBF"), fc.at("PEOPLE.DBF"));
  }
}

TEST(Prxgen, MoreLabelsLeaveTheOtherTablesAsTheyWere) {
  TempDir a, b;
  Options o = small_prx(5);
  generate(a.dir(), o);
  // Seed and other sizes stay the same, so an unchanged MEMBERS.DBF shows that drawing more labels
  // does not shift what is drawn for the members.
  o.labels += 25;
  generate(b.dir(), o);
  auto fa = folder_bytes(a), fb = folder_bytes(b);
  EXPECT_EQ(fa.at("MEMBERS.DBF"), fb.at("MEMBERS.DBF"));
  EXPECT_NE(fa.at("LABELS.DBF"), fb.at("LABELS.DBF"));
}

// Contributions whose envelope text belongs to no giver that survives the screening, counting
// only those the screening keeps (value above 0). A record deleted in the old product is none.
int contributions_without_giver(const Dir& d) {
  // Givers are kept by their exact envelope text, not by its value: a contribution with "0042" is
  // not matched by a giver with "  42" and counts as missing.
  std::set<std::string> givers;
  for (const Rec& r : records(d, kPeople))
    if (!r.deleted && value_of(r.f.at("env_num")) > 0) givers.insert(r.f.at("env_num"));
  int missing = 0;
  for (const Rec& r : records(d, kAccounts))
    if (!r.deleted && value_of(r.f.at("env_num")) > 0 && !givers.count(r.f.at("env_num")))
      ++missing;
  return missing;
}

TEST(Prxgen, EveryContributionHasAGiverUnlessAskedOtherwise) {
  struct Case {
    Kind kind;
    int orphans;
  };
  for (Case c :
       {Case{Kind::kPrx, 0}, Case{Kind::kPrx, 3}, Case{Kind::kGable, 0}, Case{Kind::kGable, 4}}) {
    TempDir tmp;
    Options o = small_prx(21);
    o.kind = c.kind;
    o.orphans = c.orphans;
    generate(tmp.dir(), o);
    // The count must be exact, so an orphan that is deleted or has no positive envelope value
    // would not count towards the number asked for.
    EXPECT_EQ(contributions_without_giver(tmp.dir()), c.orphans)
        << (c.kind == Kind::kPrx ? "prx" : "gable") << " orphans " << c.orphans;
  }
}

TEST(Prxgen, AwkwardRecordsAreMixedIn) {
  TempDir tmp;
  Options o = small_prx(8);
  o.families = 400;
  o.persons = 1000;
  o.givers = 350;
  o.contributions = 20000;
  o.labels = 600;
  generate(tmp.dir(), o);
  Dir d = tmp.dir();
  auto persons = all(d, {&kMembers, &kPMem, &kProsM});
  auto families = all(d, {&kFamily, &kPFam, &kProsF});
  auto people = records(d, kPeople);
  auto labels = records(d, kLabels);
  auto accounts = records(d, kAccounts);

  std::map<std::string, int> seen;
  // Adding false still creates the entry with 0. A kind that was looked for but never found
  // therefore stays in `seen` and fails the loop at the end.
  auto count = [&](const std::string& what, bool yes) { seen[what] += yes; };
  std::map<int, int> value_use;
  std::set<std::pair<std::string, int>> name_number;  // upper last name, envelope value
  for (const Rec& p : persons) {
    const std::string& env = p.f.at("env_num");
    int v = value_of(env);
    // "0042" counts here and "42  " as left-aligned, while the right-aligned "  42" counts as
    // neither. "0000" falls under those without a positive value.
    count("envelope with leading zeros", env[0] == '0' && v > 0);
    count("envelope left-aligned", env[0] != ' ' && env[0] != '0' && v > 0);
    count("envelope blank", blank(env));
    count("envelope without a positive value", !blank(env) && v <= 0);
    count("person deleted", p.deleted);
    count("last name with code page 437 letters",
          std::any_of(p.f.at("lname").begin(), p.f.at("lname").end(),
                      [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }));
    // The comparison with lower() keeps out names without letters, which equal their own
    // upper-case form.
    count("last name in capitals",
          p.f.at("lname") == upper(p.f.at("lname")) && p.f.at("lname") != lower(p.f.at("lname")));
    if (v > 0) {
      ++value_use[v];
      name_number.emplace(upper(p.f.at("lname")), v);
    }
  }
  for (const auto& [v, n] : value_use) count("envelope value shared by persons", n > 1);
  std::set<std::string> phones, prefixes;
  std::map<std::string, int> ids;
  for (const Rec& f : families) {
    count("family deleted", f.deleted);
    // Positions 8 to 11 tell the two forms apart. In 201-555-1234 they hold 1234, and the number
    // without its area code starts at position 4; 555-1234 alone leaves them blank.
    const std::string& phone = f.f.at("homephone");
    if (!blank(phone.substr(8, 4))) phones.insert(phone.substr(4, 8));
    count("family phone without area code", !blank(phone) && blank(phone.substr(8, 4)));
    prefixes.insert(upper(f.f.at("address").substr(0, 10)));
    ++ids[f.f.at("familyid")];
  }
  for (const auto& [id, n] : ids) count("family identifier used twice in the tables", n > 1);
  for (const Rec& g : people) {
    const std::string& env = g.f.at("env_num");
    int v = value_of(env);
    // Matched on the numeric value, so differently padded envelope texts still meet, and on the
    // name regardless of case.
    bool by_name = name_number.count({upper(g.f.at("lname")), v}) > 0;
    count("giver matching a person by name and number", v > 0 && by_name);
    // Address counts only when name and number fail, and phone only when address fails too, so a
    // giver falls under at most one of the three kinds of match.
    count("giver matching a family by address only",
          v > 0 && !by_name && prefixes.count(upper(g.f.at("address").substr(0, 10))));
    count("giver matching a family by phone only",
          v > 0 && !by_name && !prefixes.count(upper(g.f.at("address").substr(0, 10))) &&
              !blank(g.f.at("phone").substr(8, 4)) && phones.count(g.f.at("phone").substr(4, 8)));
    count("giver with a zero envelope", v <= 0);
    count("giver deleted", g.deleted);
  }
  // Maps a value to the distinct texts it is written with: "42  " and "0042" give value 42 two
  // entries.
  std::map<int, std::set<std::string>> spellings;
  for (const Rec& a : accounts) {
    count("contribution deleted", a.deleted);
    count("contribution with a zero envelope", value_of(a.f.at("env_num")) <= 0);
    count("contribution without a date", blank(a.f.at("date")));
    if (value_of(a.f.at("env_num")) > 0)
      spellings[value_of(a.f.at("env_num"))].insert(a.f.at("env_num"));
  }
  for (const auto& [v, texts] : spellings)
    count("envelope value spelled two ways in contributions", texts.size() > 1);
  for (const Rec& l : labels) {
    count("label using line 4 or 5", !blank(l.f.at("line4")) || !blank(l.f.at("line5")));
    count("label with text only in line 5", blank(l.f.at("line1")) && !blank(l.f.at("line5")));
    count("label without a city line",
          blank(l.f.at("line3")) && blank(l.f.at("line4")) && !blank(l.f.at("line1")));
    count("label in capitals",
          l.f.at("line1") == upper(l.f.at("line1")) && !blank(l.f.at("line1")));
  }
  for (const auto& [what, n] : seen) EXPECT_GT(n, 0) << what;
  // ... and stay rare.
  EXPECT_LT(seen["person deleted"], 30);
  // Out of 1000 persons, so fewer than 6 in 100 may lack a usable envelope number.
  EXPECT_LT(seen["envelope blank"] + seen["envelope without a positive value"], 60);
  // Of 350 givers, more than 150 must still match in the plain way, so the awkward ones do not
  // crowd out the ordinary.
  EXPECT_GT(seen["giver matching a person by name and number"], 150);
}

// The folder's demands on one run, counted from the tables themselves: the families, the labels
// that become families, and the envelope numbers in use plus the persons a shared number sends to
// renumbering.
TEST(Prxgen, LargestFolderStaysWithinOneRunsLimits) {
  TempDir tmp;
  Options o;
  o.families = 28000;
  o.persons = 40000;
  o.givers = 7000;
  o.contributions = 30000;
  o.labels = 300;
  Summary s = generate(tmp.dir(), o);
  EXPECT_LE(s.identifiers, kIdentifierLimit);
  EXPECT_LE(s.envelopes, kLastEnvelope);
  EXPECT_GT(s.persons_without_envelope, 0);
  Dir d = tmp.dir();
  int converted_labels = 0;
  for (const Rec& l : records(d, kLabels, {"line3", "line4", "line5"}))
    converted_labels += blank(l.f.at("line4")) && blank(l.f.at("line5")) && !blank(l.f.at("line3"));
  EXPECT_LE(o.families + converted_labels, s.identifiers);

  // The deletion mark is not looked at here or for the contributions, so deleted records count as
  // well and the demand comes out on the high side.
  std::map<int, int> persons_with;
  for (const Rec& p : all(d, {&kMembers, &kPMem, &kProsM}, {"env_num"}))
    if (value_of(p.f.at("env_num")) > 0) ++persons_with[value_of(p.f.at("env_num"))];
  std::map<int, std::set<std::string>> spellings;
  for (const Rec& a : records(d, kAccounts, {"env_num"}))
    if (value_of(a.f.at("env_num")) > 0)
      spellings[value_of(a.f.at("env_num"))].insert(a.f.at("env_num"));
  std::set<int> used;
  // A number held by several persons, or spelled in more than one way, costs one for itself and
  // one for each holder: three persons on value 7 add 1 to `used` and 3 here, 4 in all.
  int renumbered = 0;
  for (const auto& [v, n] : persons_with) {
    used.insert(v);
    if (n > 1 || spellings[v].size() > 1) renumbered += n;
  }
  // Looking up spellings[v] above adds an empty set for a value that no contribution uses; such
  // entries are passed over.
  for (const auto& [v, texts] : spellings)
    if (!texts.empty()) used.insert(v);
  EXPECT_LE(int(used.size()) + renumbered, kLastEnvelope);
}

TEST(Prxgen, RefusesFoldersOneRunCannotConvert) {
  // True only for a Refused whose text starts with "prxgen: ", which main() relies on when it
  // prints the text as it is. An exception of another type leaves the lambda and fails the test.
  auto refused = [](Options o) {
    TempDir tmp;
    try {
      generate(tmp.dir(), o);
    } catch (const Refused& e) {
      return std::string(e.what()).rfind("prxgen: ", 0) == 0;
    }
    return false;
  };
  // Each case starts again from small_prx(), whose sizes other tests generate without refusal, so
  // the changed fields must be what causes this one.
  Options o = small_prx();
  o.families = kIdentifierLimit;
  EXPECT_TRUE(refused(o));
  o = small_prx();
  o.accounts = 100;
  EXPECT_TRUE(refused(o));
  o = small_prx();
  // One more orphan than there are contributions to carry them, 2501 against 2500.
  o.orphans = int(o.contributions) + 1;
  EXPECT_TRUE(refused(o));
  o = small_prx();
  o.kind = Kind::kGable;
  o.givers = kIdentifierLimit + 4000;  // after the zero-envelope and deleted ones
  EXPECT_TRUE(refused(o));
  o = small_prx();
  o.givers = 0;
  EXPECT_TRUE(refused(o));  // contributions and nobody to give them
}

}  // namespace
}  // namespace prx::gen
