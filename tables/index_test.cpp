#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "tables/table.h"
#include "testing/fixture.h"
#include "tools/table_file.h"

namespace prx {
namespace {

// Contributions by envelope text and date: a key of a text and a date part.
constexpr KeyPart kEnvelopeAndDate[] = {{"env_num"}, {"date"}};
const IndexDef kByEnvelopeAndDate{"temp2.fdx", &kAccounts, kEnvelopeAndDate, 12};

using testing::Row;
using testing::TempDir;

// The values of one field along the reading order, joined by ",".
std::string along(Table& t, std::string_view name) {
  Field f = t.field(name);
  std::string out;
  for (t.first(); !t.eof(); t.skip()) {
    if (!out.empty()) out += ',';
    out += t.raw(f);
  }
  return out;
}

std::vector<Row> contributions() {
  return {
      {{"env_num", "  12"}, {"date", "19930302"}, {"accountnam", "a"}},
      {{"env_num", "   7"}, {"date", "19921231"}, {"accountnam", "b"}},
      {{"env_num", "  12"}, {"date", ""}, {"accountnam", "c"}, {"*", ""}},
      {{"env_num", "  12"}, {"date", "19930101"}, {"accountnam", "d"}},
      {{"env_num", "   7"}, {"date", "19921231"}, {"accountnam", "e"}},
      {{"env_num", "  12"}, {"accountnam", "f"}},
  };
}

// accounts.dbf with the contributions above; record 6 holds the impossible date 19930230.
void make_accounts(const Dir& dir) {
  testing::make_table(dir, "accounts.dbf", kAccountsLayout, contributions());
  auto t = Table::open(dir, kAccounts);
  t->go(6);
  t->set_text(t->field("date"), "19930230");
  write_table(*t, dir);
}

TEST(TableIndex, OrdersByKeyWithEqualKeysInRecordOrder) {
  TempDir tmp;
  Dir dir = tmp.dir();
  make_accounts(dir);
  auto t = Table::open(dir, kAccounts);
  t->go(4);
  t->build_index(kByEnvelopeAndDate);
  // Goes to the first record in key order; empty and impossible dates sort as blanks, before
  // the dated ones; the marked record has its place like any other.
  EXPECT_EQ(t->recno(), 2u);
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{2, 5, 3, 6, 4, 1}));
  EXPECT_EQ(along(*t, "accountnam").substr(0, 1), "b");
  t->clear_index();
  EXPECT_FALSE(t->has_index());
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // The index lives in memory: no index file is written.
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "temp2.fdx"));
}

TEST(TableIndex, KeysFromUpperCasedPartsAndSubstrings) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(
      dir, "Comb_F.DBF", kFamilyLayout,
      {{{"address", "main st"}, {"homephone", "555-123-4567"}, {"familyid", "1"}},
       {{"address", "Main Street"}, {"homephone", "555-999-0000"}, {"familyid", "2"}},
       {{"address", "\x84lm road"}, {"homephone", "555-123-4500"}, {"familyid", "3"}},
       {{"address", "MAIN STREET 2"}, {"homephone", ""}, {"familyid", "4"}},
       {{"address", "elm"}, {"familyid", "5"}}});
  auto t = Table::open(dir, kCombF);
  // Characters 1 to 10 of the address, upper-cased (0x84 becomes 0x8E, after the letters).
  t->build_index(kCombinedFamiliesByAddress);
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{5, 1, 2, 4, 3}));
  EXPECT_TRUE(t->seek("MAIN STREE"));
  EXPECT_EQ(t->recno(), 2u);
  EXPECT_FALSE(t->seek("main"));  // the keys are upper case
  // Characters 5 to 12 of the phone number: blanks first.
  t->build_index(kCombinedFamiliesByPhone);
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{4, 5, 3, 1, 2}));
  EXPECT_TRUE(t->seek("123-45"));
  EXPECT_EQ(t->recno(), 3u);
}

TEST(TableIndex, SeekMatchesOverTheSearchValueLength) {
  TempDir tmp;
  Dir dir = tmp.dir();
  make_accounts(dir);
  auto t = Table::open(dir, kAccounts);
  t->build_index(kByEnvelopeAndDate);
  struct Case {
    std::string value;
    bool found;
    uint32_t recno;
  };
  const Case cases[] = {
      {"  12", true, 3},          // the first entry of the number: the undated one
      {"  1219930101", true, 4},  // number and date
      {"  12199301", true, 4},    // a prefix of the date
      {"  12        ", true, 3},  // trailing blanks are part of the value
      {"   7", true, 2},
      {"  1", true, 3},             // any key that begins with the value
      {"  13", false, 7},           // between keys: end of table
      {"   6", false, 7},           // before every key
      {"9999", false, 7},           // after every key
      {"  1219930302x", false, 7},  // longer than the key
      {"", true, 2},                // an empty value matches the first entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.value + "\"");
    EXPECT_EQ(t->seek(c.value), c.found);
    EXPECT_EQ(t->recno(), c.recno);
    EXPECT_EQ(t->eof(), !c.found);
  }
  // After a seek, skip goes on in index order.
  t->seek("  1219930101");
  t->skip();
  EXPECT_EQ(t->recno(), 1u);
  t->skip();
  EXPECT_TRUE(t->eof());
}

TEST(TableIndex, ReplacingAKeyFieldMovesTheRecordAndSkipFollows) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(dir, "members.dbf", kMembersLayout,
                      {{{"familyid", "B"}, {"lname", "b1"}},
                       {{"familyid", "A"}, {"lname", "a1"}},
                       {{"familyid", "C"}, {"lname", "c1"}},
                       {{"familyid", "B"}, {"lname", "b2"}},
                       {{"familyid", "A"}, {"lname", "a2"}}});
  auto t = Table::open(dir, kMembers);
  Field familyid = t->field("familyid"), lname = t->field("lname");
  t->build_index(kMembersByFamily);
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{2, 5, 1, 4, 3}));
  // The first A moves behind the Bs: the next record read is the C one, not the second A.
  t->first();
  ASSERT_EQ(t->recno(), 2u);
  t->set_text(familyid, "BB");
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{5, 1, 4, 2, 3}));
  EXPECT_EQ(t->recno(), 2u);
  t->skip();
  EXPECT_EQ(t->recno(), 3u);
  // Moving forward towards the front, and a change to a field outside the key.
  t->set_text(familyid, "A");
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{3, 5, 1, 4, 2}));
  t->skip();
  EXPECT_EQ(t->recno(), 5u);
  t->set_text(lname, "other");
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{3, 5, 1, 4, 2}));
  // Equal keys stay in record order: record 4 joins the As between records 3 and 5.
  t->go(4);
  t->set_text(familyid, "A");
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{3, 4, 5, 1, 2}));
  t->skip();
  EXPECT_EQ(t->recno(), 5u);
  // The live order is the one a fresh build gives.
  std::vector<uint32_t> live = t->order();
  t->build_index(kMembersByFamily);
  EXPECT_EQ(t->order(), live);
  // go() then skip() follow the index as well.
  t->go(1);
  t->skip();
  EXPECT_EQ(t->recno(), 2u);
}

TEST(TableIndex, AppendedRecordsTakeTheirPlace) {
  TempDir tmp;
  Dir dir = tmp.dir();
  make_accounts(dir);
  auto t = Table::open(dir, kAccounts);
  Field env = t->field("env_num"), date = t->field("date");
  t->build_index(kByEnvelopeAndDate);
  t->append_blank();  // a blank key sorts first
  EXPECT_EQ(t->recno(), 7u);
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{7, 2, 5, 3, 6, 4, 1}));
  t->set_text(env, "  12");
  t->set_date(date, Date{1993, 1, 1});
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{2, 5, 3, 6, 4, 7, 1}));
  t->skip();
  EXPECT_EQ(t->recno(), 1u);
  // Pack drops the marked record and rebuilds the order on the new numbers.
  t->pack();
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{2, 4, 5, 3, 6, 1}));
  EXPECT_EQ(t->recno(), 2u);
}

TEST(TableIndex, EmptyTableGivesAnEmptyIndex) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Table::create(dir, "Account1.DBF", kAccount1Layout, testing::kTestDay);
  auto t = Table::open(dir, kAccount1);
  t->build_index(kContributionsByFamilyEnvelopeDate);
  EXPECT_TRUE(t->eof());
  EXPECT_TRUE(t->order().empty());
  EXPECT_FALSE(t->seek("x"));
  EXPECT_TRUE(t->eof());
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "temp17.fdx"));
  t->append_blank();
  EXPECT_EQ(t->order(), std::vector<uint32_t>{1});
}

TEST(TableIndex, AppendFollowsTheIndexOrder) {
  TempDir tmp;
  Dir dir = tmp.dir();
  make_accounts(dir);
  Table::create(dir, "Account1.DBF", kAccount1Layout, testing::kTestDay);
  {
    auto acc = Table::open(dir, kAccounts);
    acc->build_index(kByEnvelopeAndDate);
    auto out = Table::open(dir, kAccount1);
    out->append_from(*acc);
    write_table(*out, dir);
  }
  // Appending does not carry the marks.
  EXPECT_EQ(testing::dump_table(dir, "Account1.DBF", kAccount1Layout),
            "   |b                   |   7|            |19921231|      \n"
            "   |e                   |   7|            |19921231|      \n"
            "   |c                   |  12|            |        |      \n"
            "   |f                   |  12|            |        |      \n"
            "   |d                   |  12|            |19930101|      \n"
            "   |a                   |  12|            |19930302|      \n");
}

// A table says which order it reads in; asking for the order it is in keeps the index (and the
// changes it followed), asking for another builds that one, and every way back to record order
// forgets it.
TEST(TableIndex, ReadingOrderIsKnownAndAskedFor) {
  TempDir tmp;
  Dir dir = tmp.dir();
  make_accounts(dir);
  auto t = Table::open(dir, kAccounts);
  EXPECT_EQ(t->reading_order(), nullptr);
  t->build_index(kContributionsByEnvelope);
  EXPECT_EQ(t->reading_order(), &kContributionsByEnvelope);
  t->go(2);  // "   7" becomes "   1": the index follows it to the front
  t->set_text(t->field("env_num"), "   1");
  t->go(4);
  t->use_order(kContributionsByEnvelope);
  EXPECT_EQ(t->recno(), 2u) << "the index was kept, on its first record";
  EXPECT_EQ(along(*t, "accountnam"),
            "b                   ,e                   ,a                   ,"
            "c                   ,d                   ,f                   ");
  t->use_order(kByEnvelopeAndDate);
  EXPECT_EQ(t->reading_order(), &kByEnvelopeAndDate);
  EXPECT_EQ(t->recno(), 2u);
  t->sort_records();
  EXPECT_EQ(t->reading_order(), nullptr);
  t->build_index(kContributionsByEnvelope);
  t->rewind();
  EXPECT_EQ(t->reading_order(), nullptr);
  t->build_index(kContributionsByEnvelope);
  t->clear_index();
  EXPECT_EQ(t->reading_order(), nullptr);
}

// Sorting the records into the index order where they lie, then taking them over as a last read,
// gives what appending them in index order gives, over tables big enough to be given back in
// parts; the sorted table keeps its marks, the source is left empty.
TEST(TableIndex, SortedInPlaceAndTakenOverAsAppendedInIndexOrder) {
  // A few records; many in random envelope order; many nearly in order already (one in 97 out of
  // its place); many whose neighbours trade places: the sort in place meets long rounds of moves,
  // and many short ones.
  enum class Kind { kRandom, kNearlyInOrder, kPairsSwapped };
  struct Case {
    uint32_t records;
    Kind kind;
  };
  for (const Case c : {Case{6, Kind::kRandom}, Case{150000, Kind::kRandom},
                       Case{150000, Kind::kNearlyInOrder}, Case{9000, Kind::kPairsSwapped}}) {
    const uint32_t records = c.records;
    SCOPED_TRACE(std::to_string(records) + " kind " + std::to_string(static_cast<int>(c.kind)));
    TempDir tmp;
    Dir dir = tmp.dir();
    if (records == 6) {
      make_accounts(dir);
    } else {
      Table::create(dir, "accounts.dbf", kAccountsLayout, testing::kTestDay);
      auto t = Table::open(dir, kAccounts);
      const Field env = t->field("env_num"), name = t->field("accountnam");
      uint64_t seed = 1;
      for (uint32_t i = 0; i < records; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        t->append_blank();
        // About a thousand envelopes, or as many as records when pairs trade places.
        uint64_t envelope = seed >> 54;
        if (c.kind == Kind::kNearlyInOrder && i % 97 != 5) envelope = i / 150;
        if (c.kind == Kind::kPairsSwapped) envelope = i ^ 1;
        t->set_text(env, std::to_string(1000 + envelope));
        t->set_text(name, std::to_string(i));
        if (seed % 7 == 0) t->mark_deleted();
      }
      write_table(*t, dir);
    }
    Table::create(dir, "Account1.DBF", kAccount1Layout, testing::kTestDay);
    TempDir want_dir, got_dir;
    std::string sorted;  // the records walked in the index order, marks and all
    {
      auto acc = Table::open(dir, kAccounts);
      acc->build_index(kContributionsByEnvelope);
      auto out = Table::open(dir, kAccount1);
      out->append_from(*acc);
      write_table(*out, want_dir.dir());
      sorted = testing::dump_table(*acc);
    }
    auto acc = Table::open(dir, kAccounts);
    acc->build_index(kContributionsByEnvelope);
    acc->sort_records();
    EXPECT_FALSE(acc->has_index());
    write_table(*acc, got_dir.dir());
    // Tables of many records are compared by their first differing line, which a failure shows.
    auto first_difference = [](const std::string& got, const std::string& want) {
      const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
      if (at.first == got.end() && at.second == want.end()) return std::string();
      const size_t line = static_cast<size_t>(std::count(got.begin(), at.first, '\n'));
      auto line_of = [&](const std::string& s, std::string::const_iterator i) {
        const size_t from = s.rfind('\n', static_cast<size_t>(i - s.begin()));
        const size_t start = from == std::string::npos ? 0 : from + 1;
        return s.substr(start, s.find('\n', start) - start);
      };
      return "line " + std::to_string(line + 1) + ": got \"" + line_of(got, at.first) +
             "\", want \"" + line_of(want, at.second) + "\"";
    };
    EXPECT_EQ(first_difference(testing::dump_table(got_dir.dir(), "accounts.dbf", kAccountsLayout),
                               sorted),
              "");
    auto out = Table::empty(dir, "Account1.DBF", kAccount1Layout, testing::kTestDay);
    out->take_from(*acc);
    EXPECT_EQ(acc->count(), 0u);
    write_table(*out, got_dir.dir());
    EXPECT_EQ(
        first_difference(testing::dump_table(got_dir.dir(), "Account1.DBF", kAccount1Layout),
                         testing::dump_table(want_dir.dir(), "Account1.DBF", kAccount1Layout)),
        "");
  }
}

// The order of every key is checked against a plain stable sort of the key texts, over keys of few
// distinct bytes (digits and blanks, as real folders hold), of many (any byte at all) and between,
// so that every way the index packs and sorts its keys is met, ties included.
TEST(TableIndex, OrderIsTheStableByteOrderOfTheKeys) {
  struct Case {
    const char* name;
    std::string alphabet;  // the bytes the fields are made of; empty: any byte
    uint32_t records;
    bool far_dates = false;  // dates before 1900 and after 2079 among them
  };
  std::string any;
  for (int b = 0; b < 256; ++b) any.push_back(static_cast<char>(b));
  const Case cases[] = {
      {"digits and blanks", " 0123456789", 3000},
      {"two letters", "Aa", 500},
      {"letters, accents", "abcdefghijklmnopqrstuvwxyzABCZ \x81\x82\x84\x94\x9A\xA4", 2000},
      {"digits, far dates", " 0123456789", 3000, true},
      {"any byte", any, 2000},
      {"one record", "12", 1},
      // More distinct families and envelopes than are counted into groups: sorted another way.
      {"too many to count", any, 40000},
      // Few groups over enough records to be grouped in parts by several threads and joined.
      {"two letters, in parts", "Aa", 300000},
      {"two digits, far dates, in parts", "12", 300000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    Dir dir = tmp.dir();
    Table::create(dir, "Account1.DBF", kAccount1Layout, testing::kTestDay);
    auto t = Table::open(dir, kAccount1);
    const Field familyid = t->field("familyid"), env = t->field("env_num"), date = t->field("date");
    uint64_t seed = 12345;
    auto pick = [&](size_t n) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      return static_cast<size_t>(seed >> 33) % n;
    };
    auto text = [&](size_t width) {
      std::string s;
      for (size_t i = 0; i < width; ++i) s.push_back(c.alphabet[pick(c.alphabet.size())]);
      return s;
    };
    const char* dates[] = {"19930302", "19930229", "        ", "20000229", "19921231",
                           "00000000", "18991231", "20790607", "19000101", "20790606"};
    for (uint32_t i = 0; i < c.records; ++i) {
      t->append_blank();
      // Few families and envelopes, so that equal keys are common.
      t->set_text(familyid, text(6).substr(0, 2) + "0001");
      t->set_text(env, i % 3 == 0 ? std::string("  12") : text(4));
      t->set_text(date, pick(4) == 0 ? text(8) : std::string(dates[pick(c.far_dates ? 10 : 6)]));
    }
    // familyid, env_num and the date as its value's YYYYMMDD form.
    std::vector<std::pair<std::string, uint32_t>> want;
    for (t->first(); !t->eof(); t->skip())
      want.emplace_back(
          std::string(t->raw(familyid)) + std::string(t->raw(env)) + t->date(date).yyyymmdd(),
          t->recno());
    std::stable_sort(want.begin(), want.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    t->build_index(kContributionsByFamilyEnvelopeDate);
    std::vector<uint32_t> order;
    for (const auto& w : want) order.push_back(w.second);
    EXPECT_EQ(t->order(), order);

    // Upper-cased last names of people1 the same way.
    Table::create(dir, "People1.DBF", kPeople1Layout, testing::kTestDay);
    auto p = Table::open(dir, kPeople1);
    const Field lname = p->field("lname");
    for (uint32_t i = 0; i < c.records; ++i) {
      p->append_blank();
      p->set_text(lname, text(i % 2 == 0 ? 15 : pick(15)));
    }
    std::vector<std::pair<std::string, uint32_t>> names;
    for (p->first(); !p->eof(); p->skip()) names.emplace_back(upper(p->raw(lname)), p->recno());
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    p->build_index(kGiversByLastName);
    order.clear();
    for (const auto& n : names) order.push_back(n.second);
    EXPECT_EQ(p->order(), order);
  }
}

}  // namespace
}  // namespace prx
