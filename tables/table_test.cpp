/*
 * Checks the table engine from end to end: dBASE III bytes, built by hand or by the testing
 * helpers, go into a temporary folder, Table reads them into memory, and the outcome is compared
 * through its accessors or through the bytes write_table() puts back. Changes to an open Table
 * stay in memory, so a test that expects a new file calls write_table() before it reads the folder
 * again. Two kinds of failure are kept apart: fatal_of() collects an Error, raised for unusable
 * files or texts, while std::logic_error answers a wrong call. The last tests cover the declared
 * layouts and the text form of numbers.
 */
#include "tables/table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "testing/bytes.h"
#include "testing/fixture.h"
#include "tools/table_file.h"

namespace prx {
namespace {

using testing::le16;
using testing::le32;
using testing::TempDir;

// A small layout with one field of every kind but memo.
constexpr FieldDef kGiftFields[] = {
    {"name", FieldType::kChar, 5, 0},
    {"amt", FieldType::kNumeric, 6, 2},
    {"d", FieldType::kDate, 8, 0},
    {"ok", FieldType::kLogical, 1, 0},
};
// A record takes 21 bytes: the deletion flag at 0, name at 1 to 5, amt at 6 to 11, d at 12 to 19
// and ok at 20. Several tests write these offsets and the 21 as plain numbers, so a change of
// width here has to be carried into them.
const Layout kGift{"gift", kGiftFields};

constexpr FieldDef kNoteFields[] = {
    {"id", FieldType::kChar, 3, 0},
    {"note", FieldType::kMemo, 10, 0},
};
const Layout kNote{"note", kNoteFields};

// A field descriptor as a file states it.
struct Desc {
  std::string name;
  // The raw type byte rather than a FieldType, so that a test can state a type the layout does not
  // declare for the field.
  char type;
  // Written as a single byte of the descriptor, so at most 255.
  int width;
  int decimals = 0;
};

// A dBASE III file made byte by byte: header, descriptors, 0x0D, the given records (each with its
// deletion flag first) and the 0x1A end mark. The last-update date is 93-03-02.
std::string dbf_image(const std::vector<Desc>& fields, const std::vector<std::string>& records,
                      unsigned char version = 0x03) {
  // Starts at 1 for the deletion flag that precedes the fields. With kGiftDescs it ends at 1 + 5 +
  // 6 + 8 + 1 = 21.
  uint32_t record_len = 1;
  for (const auto& f : fields) record_len += static_cast<uint32_t>(f.width);
  std::string h;
  h += static_cast<char>(version);
  h += std::string("\x5D\x03\x02", 3);
  h += le32(static_cast<uint32_t>(records.size()));
  // Header length: the 32 fixed bytes, 32 for each field and the 0x0D. Four fields give 161, which
  // is also where the first record begins.
  h += le16(static_cast<uint32_t>(32 + 32 * fields.size() + 1));
  h += le16(record_len);
  // Fills the fixed part up to 32 bytes: 1 for the version, 3 for the date, 4 for the count and 2
  // each for the two lengths come before these 20.
  h += std::string(20, '\0');
  uint32_t offset = 1;
  for (const auto& f : fields) {
    std::string d = f.name;
    // The name takes exactly 11 bytes, padded with NULs. The type then falls on byte 11 of the
    // descriptor and the width on byte 16, the places the damaged header cases patch; the 14 zero
    // bytes at the end complete 32.
    d.resize(11, '\0');
    d += f.type;
    d += le32(offset);
    d += static_cast<char>(f.width);
    d += static_cast<char>(f.decimals);
    d += std::string(14, '\0');
    h += d;
    offset += static_cast<uint32_t>(f.width);
  }
  h += '\x0D';
  for (const auto& r : records) {
    // Catches a slip in a test's own data, which would shift every later record. The check does
    // not stop the test, so the image is still built and later comparisons may fail as well.
    EXPECT_EQ(r.size(), record_len) << "record \"" << r << "\" is mis-built";
    h += r;
  }
  h += '\x1A';
  return h;
}

// The file with its last-update date (bytes 1 to 3) blanked, so that it compares on any day.
std::string undated(std::string image) {
  // Three bytes are replaced by three, so all other offsets stay. An image too short to hold the
  // date is returned as it is, which lets a truncated file show up as a plain difference.
  if (image.size() >= 4) image.replace(1, 3, std::string(3, '\0'));
  return image;
}

// The fatal error `fn` throws, or none.
std::optional<Error> fatal_of(const std::function<void()>& fn) {
  // Only an Error is turned into a value. Another exception, such as the std::logic_error of a
  // misuse, passes through and fails the test that did not expect it.
  try {
    fn();
  } catch (const Error& e) {
    return e;
  }
  return std::nullopt;
}

// The same fields as kGift with the names in capitals, as Table::create() writes them: the first
// test compares a created file with this list byte for byte.
const std::vector<Desc> kGiftDescs = {
    {"NAME", 'C', 5}, {"AMT", 'N', 6, 2}, {"D", 'D', 8}, {"OK", 'L', 1}};

// A record of kGiftDescs from its parts: flag, name (left-aligned), amount (right-aligned),
// date and logical as stored.
std::string gift(char flag, std::string name, std::string amt, std::string d, char ok) {
  // Resizing both pads and cuts: "Ann" becomes "Ann  ". The amount is only padded, "12.50"
  // becoming " 12.50", and must have at most 6 characters because the pad count is unsigned.
  name.resize(5, ' ');
  amt.insert(0, 6 - amt.size(), ' ');
  d.resize(8, ' ');
  return flag + name + amt + d + ok;
}

TEST(TableFormat, CreateAndAppendWriteTheDbaseThreeBytes) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Table::create(dir, "gift.dbf", kGift, testing::kTestDay);
  EXPECT_EQ(undated(testing::read_file(tmp.path() / "gift.dbf")),
            undated(dbf_image(kGiftDescs, {})));
  {
    auto t = Table::open(dir, "gift.dbf", kGift);
    EXPECT_TRUE(t->eof());
    // An empty table stands at its end, and the end is numbered one past the last record, so 0
    // records give 1.
    EXPECT_EQ(t->recno(), 1u);
    Field name = t->field("NAME"), amt = t->field("amt"), d = t->field("d"), ok = t->field("ok");
    t->append_blank();
    t->set_text(name, "Ann");
    t->set_number(amt, 12.5);
    t->set_date(d, Date{1993, 3, 2});
    t->set_logical(ok, true);
    t->append_blank();
    // Longer than the 5 bytes of the field: the text is cut to "Rober". The amount after it is
    // rounded to the two decimals of its field, -0.456 to -0.46.
    t->set_text(name, "Robertson");
    t->set_number(amt, -0.456);
    t->set_logical(ok, false);
    t->mark_deleted();
    // Appended and left alone: the record is 21 blanks, the logical field included, and not an F
    // in that field.
    t->append_blank();
    write_table(*t, dir);
  }
  EXPECT_EQ(
      undated(testing::read_file(tmp.path() / "gift.dbf")),
      undated(dbf_image(kGiftDescs, {gift(' ', "Ann", "12.50", "19930302", 'T'),
                                     gift('*', "Rober", "-0.46", "", 'F'), std::string(21, ' ')})));
}

// The last-update date is the day given to the table (years since 1900, month, day); a table read
// from its file keeps its header's date, written again under any name.
TEST(TableFormat, HeaderDateIsTheDayGivenAndVersionMarksTheMemoFile) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Table::create(dir, "n.dbf", kNote, Date{2026, 12, 22});
  std::string image = testing::read_file(tmp.path() / "n.dbf");
  // 0x83 is the version byte of a table with a memo file, against 0x03 for one without. Creating
  // such a table writes n.dbt too.
  EXPECT_EQ(static_cast<unsigned char>(image[0]), 0x83);
  EXPECT_EQ(image.substr(1, 3), std::string({char(126), char(12), char(22)}));
  std::string memo = testing::read_file(tmp.path() / "n.dbt");
  // A new memo file is a single block of 512 bytes. Its first four bytes name the next free block,
  // which is 1 because block 0 is this header, and the rest is zero.
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(memo.substr(0, 4), le32(1));
  EXPECT_EQ(memo.find_first_not_of('\0', 4), std::string::npos);

  // Reads the file anew at each call, so it shows what the last write left there.
  auto dated = [&] { return testing::read_file(tmp.path() / "n.dbf").substr(1, 3); };
  {
    auto t = Table::open(dir, "n.dbf", kNote);
    t->append_blank();
    write_table(*t, dir);
    // The copy gets the date that was read from n.dbf, 2026-12-22, and not the day on which the
    // test runs.
    write_table(*t, dir, "copy.dbf");
  }
  EXPECT_EQ(dated(), std::string({char(126), char(12), char(22)}));
  EXPECT_EQ(testing::read_file(tmp.path() / "copy.dbf").substr(1, 3),
            std::string({char(126), char(12), char(22)}));
}

TEST(TableFormat, MemoTextsGoInFiveHundredTwelveByteBlocks) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Table::create(dir, "n.dbf", kNote, testing::kTestDay);
  std::string long_text(600, 'x');
  {
    auto t = Table::open(dir, "n.dbf", kNote);
    Field id = t->field("id"), note = t->field("note");
    t->append_blank();
    t->set_text(id, "A");
    t->set_memo(note, "first");
    t->append_blank();
    t->set_text(id, "B");
    t->set_memo(note, long_text);
    t->append_blank();
    t->set_text(id, "C");
    t->set_memo(note, "");
    write_table(*t, dir);
  }
  // The note field holds the right-aligned number of the block where its text starts. The empty
  // text of record C takes no block and leaves the field blank.
  EXPECT_EQ(undated(testing::read_file(tmp.path() / "n.dbf")),
            undated(dbf_image({{"ID", 'C', 3}, {"NOTE", 'M', 10}},
                              {" A           1", " B           2", " C            "}, 0x83)));
  // Block 1 holds "first". The long text needs 600 + 2 end bytes = 602, so it fills block 2 and
  // part of block 3, and the next free block is 4. Each text starts on a block of its own and its
  // last block is filled with zeros.
  std::string expected = le32(4) + std::string(508, '\0');
  expected += "first\x1A\x1A" + std::string(512 - 7, '\0');
  expected += long_text + "\x1A\x1A" + std::string(1024 - 602, '\0');
  EXPECT_EQ(testing::read_file(tmp.path() / "n.dbt"), expected);
}

TEST(TableRead, FieldsBoundByNameInAnyOrderAndUndeclaredFieldsKept) {
  TempDir tmp;
  Dir dir = tmp.dir();
  // Declared fields in another order and letter case, with two fields the layout lacks.
  std::vector<Desc> descs = {{"Ok", 'L', 1},     {"EXTRA", 'C', 3}, {"d", 'D', 8},
                             {"amt", 'N', 6, 2}, {"XN", 'N', 4},    {"nAmE", 'C', 5}};
  // In the order of descs the first record reads: flag, t, xyz, 19930302, "  1.25", "  42", Carol.
  // The values can only come out right if the offsets are taken from the file's descriptors and
  // not from the layout.
  testing::write_file(tmp.path() / "gift.dbf", dbf_image(descs, {" txyz19930302  1.25  42Carol",
                                                                 " Fabc        ******  -1Dave "}));
  {
    auto t = Table::open(dir, "gift.dbf", kGift);
    Field name = t->field("name"), amt = t->field("amt"), d = t->field("d"), ok = t->field("ok");
    EXPECT_EQ(t->count(), 2u);
    EXPECT_EQ(t->text(name), "Carol");
    EXPECT_DOUBLE_EQ(t->number(amt), 1.25);
    EXPECT_EQ(t->date(d), (Date{1993, 3, 2}));
    EXPECT_TRUE(t->logical(ok));
    t->skip();
    // text() returns the field at its full width, trailing blanks included, so comparisons need
    // the padded form.
    EXPECT_EQ(t->text(name), "Dave ");
    EXPECT_EQ(t->number(amt), 0);  // asterisks read as 0
    EXPECT_TRUE(t->date(d).empty());
    EXPECT_FALSE(t->logical(ok));
    t->set_text(name, "Eve");
    t->set_number(amt, 3);
    write_table(*t, dir);
  }
  // Only the amount and the name of record 2 differ from the input. EXTRA and XN, which the layout
  // does not know, keep their bytes and their places, and the descriptors keep their own order and
  // letter case.
  EXPECT_EQ(
      undated(testing::read_file(tmp.path() / "gift.dbf")),
      undated(dbf_image(descs, {" txyz19930302  1.25  42Carol", " Fabc          3.00  -1Eve  "})));
}

TEST(TableRead, ValueForms) {
  TempDir tmp;
  testing::write_file(
      tmp.path() / "gift.dbf",
      dbf_image(kGiftDescs,
                {gift(' ', "ab", "-12.30", "19931301", 'Y'),  // month 13
                 gift(' ', "ab", "12A", "00000000", 't'),
                 gift('\0', "ab", ".5", "19920229", 'T'),  // leap day
                 gift(' ', "ab", "abc", "1992022 ", 'F'), gift(' ', "ab", "", "abcdefgh", 'F')}));
  auto t = Table::open(tmp.dir(), "gift.dbf", kGift);
  Field amt = t->field("amt"), d = t->field("d"), ok = t->field("ok");
  struct Want {
    double amount;
    Date date;
    bool logical;
    bool deleted;
  };
  // One row for each record above, in order. "12A" gives 12, the digits before the first foreign
  // character, and "abc" gives 0. A date needs eight digits that form a real day, otherwise it is
  // empty. T and t are true, while Y is not.
  const Want want[] = {{-12.3, {}, false, false},
                       {12, {}, true, false},
                       {0.5, {1992, 2, 29}, true, false},
                       {0, {}, false, false},
                       {0, {}, false, false}};
  for (const Want& w : want) {
    SCOPED_TRACE(t->recno());
    ASSERT_FALSE(t->eof());
    EXPECT_DOUBLE_EQ(t->number(amt), w.amount);
    EXPECT_EQ(t->date(d), w.date);
    EXPECT_EQ(t->logical(ok), w.logical);
    EXPECT_EQ(t->deleted(), w.deleted);  // a 0x00 flag is a live record
    t->skip();
  }
  EXPECT_TRUE(t->eof());
}

// Several writers pad texts with NUL bytes: every NUL of a declared text field reads as a blank,
// and a field whose NUL stood inside its text is listed, as it was stored.
TEST(TableRead, NulBytesOfTextsReadAsBlanksAndThoseInsideATextAreListed) {
  // A NUL counts as inside the text when something other than a blank or a NUL follows it. "An",
  // NUL, blank, NUL is therefore mere padding, while a NUL before "Ann" is listed although it
  // comes first.
  struct Case {
    std::string stored;  // the name field, 5 bytes
    std::string reads;
    bool listed;
  };
  const std::string n(1, '\0');
  const Case cases[] = {
      {"Ann  ", "Ann  ", false},
      {"Ann" + n + n, "Ann  ", false},
      {n + n + n + n + n, "     ", false},
      {"An" + n + " " + n, "An   ", false},
      {"A" + n + "n" + n + n, "A n  ", true},
      {n + "Ann ", " Ann ", true},
      {"Ann " + n, "Ann  ", false},
      {"   " + n + "x", "    x", true},
  };
  std::vector<std::string> records;
  for (const Case& c : cases) records.push_back(gift(' ', c.stored, "1.00", "19930302", 'T'));
  // This is the sixth case, whose NUL stands before the text, so its entry is still expected in
  // the list with the mark set.
  records[5][0] = '*';  // a deleted record is listed too
  // NULs of a number are no text's: they stay as stored.
  records[0].replace(6, 6, std::string(2, '\0') + "1.00");
  TempDir tmp;
  const std::string image = dbf_image(kGiftDescs, records);
  testing::write_file(tmp.path() / "gift.dbf", image);
  auto t = Table::open(tmp.dir(), "gift.dbf", kGift);
  const Field name = t->field("name");
  std::vector<NulText> want;
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i + 1);
    t->go(i + 1);
    EXPECT_EQ(t->text(name), cases[i].reads);
    EXPECT_EQ(t->record(i + 1).text(name), cases[i].reads);
    // The entry carries the record number from 1, the field name as the layout spells it and the
    // five bytes as they were in the file, NULs included. It is the one place where the original
    // bytes can still be seen, since text() already shows blanks.
    if (cases[i].listed) want.push_back(NulText{i + 1, "name", cases[i].stored});
  }
  t->go(1);
  EXPECT_EQ(t->raw(t->field("amt")), std::string(2, '\0') + "1.00");
  ASSERT_EQ(t->nul_texts().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(t->nul_texts()[i].record, want[i].record);
    EXPECT_EQ(t->nul_texts()[i].field, want[i].field);
    EXPECT_EQ(t->nul_texts()[i].stored, want[i].stored);
  }
  // Written again, it holds the blanks, and the file is as it was.
  write_table(*t, tmp.dir(), "copy.dbf");
  // The blanks have replaced the NULs in memory, so a written copy has nothing left to list.
  // Reading alone does not touch the source, which the next comparison confirms.
  EXPECT_TRUE(Table::open(tmp.dir(), "copy.dbf", kGift)->nul_texts().empty());
  EXPECT_EQ(testing::read_file(tmp.path() / "gift.dbf"), image);
  EXPECT_EQ(testing::read_file(tmp.path() / "copy.dbf").find("Ann" + n), std::string::npos);

  // Many records, looked at by several threads at once: the list is in record order.
  std::vector<std::string> many(200'005, gift(' ', "Ann" + n + n, "1.00", "19930302", 'T'));
  // Every 997th record and those on either side of where the threads' parts meet.
  std::set<uint32_t> inside = {65536, 65537, 131072, 131073, 196608, 196609, 200005};
  // The set drops duplicates and sorts, so it can be compared directly with the list, which must
  // come out in record order however the threads finish.
  for (uint32_t r = 1; r <= many.size(); r += 997) inside.insert(r);
  // Records count from 1 and the vector from 0. The name starts at byte 1, behind the flag, and
  // the five new bytes keep the record's length.
  for (const uint32_t r : inside) many[r - 1].replace(1, 5, "A" + n + "nn" + n);
  testing::write_file(tmp.path() / "many.dbf", dbf_image(kGiftDescs, many));
  auto big = Table::open(tmp.dir(), "many.dbf", kGift);
  std::vector<uint32_t> listed;
  for (const NulText& t : big->nul_texts()) listed.push_back(t.record);
  EXPECT_EQ(listed, std::vector<uint32_t>(inside.begin(), inside.end()));
  big->go(static_cast<uint32_t>(many.size()));
  EXPECT_EQ(big->text(big->field("name")), "A nn ");
}

TEST(TableRead, EndOfTableGivesEmptyValuesAndWritesThereChangeNothing) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(dir, "n.dbf", kNote, {{{"id", "A"}, {"note", "text"}}});
  auto t = Table::open(dir, "n.dbf", kNote);
  Field id = t->field("id"), note = t->field("note");
  // From the only record to the end, which is number 2. A further skip stays there instead of
  // counting on.
  t->skip();
  ASSERT_TRUE(t->eof());
  EXPECT_EQ(t->recno(), 2u);
  // At the end a text is empty, not three blanks as on a fresh record. That difference is visible
  // only through the length of the text.
  EXPECT_EQ(t->text(id), "");
  EXPECT_EQ(t->raw(id), "");
  EXPECT_EQ(t->memo(note), "");
  EXPECT_FALSE(t->deleted());
  t->skip();
  EXPECT_EQ(t->recno(), 2u);
  t->set_text(id, "B");
  t->mark_deleted();
  // Going back proves that the write and the mark made at the end landed neither on record 1 nor
  // on a new record.
  t->go(1);
  EXPECT_EQ(t->text(id), "A  ");
  EXPECT_EQ(t->memo(note), "text");
  EXPECT_EQ(t->count(), 1u);
}

TEST(TableRead, DateAndNumberFieldsEmptyOnAFreshRecord) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(dir, "gift.dbf", kGift, {{}});
  auto t = Table::open(dir, "gift.dbf", kGift);
  // number() gives 0 for a blank field as well as for a stored zero. Only raw() tells the two
  // apart.
  EXPECT_EQ(t->raw(t->field("amt")), "      ");
  EXPECT_EQ(t->number(t->field("amt")), 0);
  EXPECT_TRUE(t->date(t->field("d")).empty());
  EXPECT_FALSE(t->logical(t->field("ok")));
}

TEST(TableRead, FileNamesMatchedWithoutRegardToCase) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(dir, "members.dbf", kGift, {{{"name", "Ann"}}});
  {
    auto t = Table::open(dir, "Members.DBF", kGift);
    EXPECT_EQ(t->text(t->field("name")), "Ann  ");
  }
  // Creating the name in another case replaces the file instead of adding a second one.
  testing::make_table(dir, "MEMBERS.dbf", kGift, {{{"name", "Bob"}}, {{"name", "Cy"}}});
  // The spelling already in the folder wins: the file stays members.dbf although it was created
  // again as MEMBERS.dbf. On a file system that distinguishes case, two files would otherwise
  // answer to one name.
  EXPECT_EQ(testing::list_dir(tmp.path()), std::vector<std::string>{"members.dbf"});
  EXPECT_EQ(testing::dump_table(dir, "members.DBF", kGift),
            " Bob  |      |        |F\n Cy   |      |        |F\n");
  // The memo file follows its table's spelling too.
  testing::make_table(dir, "Notes.dbf", kNote, {{{"note", "one"}}});
  testing::make_table(dir, "NOTES.DBF", kNote, {{{"note", "two"}}});
  EXPECT_EQ(testing::list_dir(tmp.path()),
            (std::vector<std::string>{"Notes.dbf", "Notes.dbt", "members.dbf"}));
  EXPECT_EQ(testing::dump_table(dir, "notes.dbf", kNote), "    |two\n");
}

TEST(TableRead, BindingErrorsAreFatal) {
  TempDir tmp;
  Dir dir = tmp.dir();
  struct Case {
    const char* what;
    std::vector<Desc> descs;
    Code code;
    std::string field;  // the declared field the message names
  };
  // Each case differs from kGift in one field, and the images hold no records, so the refusal must
  // come from comparing the descriptors at opening. A field with another type or width gives
  // kFieldWidth and a missing one kNoField; OKAY does not pass for ok.
  const Case cases[] = {
      {"narrower name",
       {{"NAME", 'C', 4}, {"AMT", 'N', 6, 2}, {"D", 'D', 8}, {"OK", 'L', 1}},
       Code::kFieldWidth,
       "name"},
      {"wider amount",
       {{"NAME", 'C', 5}, {"AMT", 'N', 7, 2}, {"D", 'D', 8}, {"OK", 'L', 1}},
       Code::kFieldWidth,
       "amt"},
      {"date as text",
       {{"NAME", 'C', 5}, {"AMT", 'N', 6, 2}, {"D", 'C', 8}, {"OK", 'L', 1}},
       Code::kFieldWidth,
       "d"},
      {"no ok",
       {{"NAME", 'C', 5}, {"AMT", 'N', 6, 2}, {"D", 'D', 8}, {"OKAY", 'L', 1}},
       Code::kNoField,
       "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::write_file(tmp.path() / "gift.dbf", dbf_image(c.descs, {}));
    auto e = fatal_of([&] { Table::open(dir, "gift.dbf", kGift); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), c.code);
    EXPECT_EQ(e->exit(), Exit::kFatal);
    EXPECT_NE(e->line().find("gift.dbf: "), std::string::npos) << e->line();
    EXPECT_NE(e->line().find("field " + c.field), std::string::npos) << e->line();
  }

  // The catalogue's tables opened by their definition, the file otherwise of the declared layout:
  // a field of another width, or of the same width but another type (a date stored as text would
  // be misread), is a file of another version.
  struct Declared {
    const char* what;
    const TableDef* table;
    std::string field;
    FieldDef as;
    std::vector<testing::Row> rows;
  };
  const Declared declared[] = {
      {"narrower last name", &kPMem, "lname", {"lname", FieldType::kChar, 14, 0}, {}},
      {"join date as text",
       &kMembers,
       "joined_ch",
       {"joined_ch", FieldType::kChar, 8, 0},
       {{{"env_num", "0012"}, {"joined_ch", "19930302"}}}},
  };
  for (const Declared& c : declared) {
    SCOPED_TRACE(c.what);
    // A copy of the real layout, in which just the one named field is exchanged, so that no other
    // difference can cause the refusal.
    std::vector<FieldDef> fields(kMembersLayout.fields.begin(), kMembersLayout.fields.end());
    for (FieldDef& f : fields)
      if (f.name == c.field) f = c.as;
    testing::make_table(dir, c.table->file, Layout{"members", fields}, c.rows);
    auto e = fatal_of([&] { Table::open(dir, *c.table); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), Code::kFieldWidth);
    EXPECT_NE(e->line().find("field " + c.field), std::string::npos) << e->line();
  }
  auto e = fatal_of([&] { Table::open(dir, "none.dbf", kGift); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code(), Code::kOpen);

  testing::make_table(dir, "gift.dbf", kGift, {});
  auto t = Table::open(dir, "gift.dbf", kGift);
  // Asking for a name that the layout lacks is a wrong call and not a bad file, hence
  // std::logic_error instead of an Error.
  EXPECT_THROW(t->field("nosuch"), std::logic_error);
}

TEST(TableRead, MisuseIsAMistakeOfTheProgram) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(dir, "gift.dbf", kGift, {{}, {}});
  auto t = Table::open(dir, "gift.dbf", kGift);
  Field name = t->field("name");
  EXPECT_THROW(t->go(0), std::logic_error);
  // With two records the valid targets are 1 to 3, where 3 is the end of the table. 0 and 4 lie
  // just outside.
  EXPECT_THROW(t->go(4), std::logic_error);
  t->go(3);
  EXPECT_TRUE(t->eof());
  t->go(2);
  EXPECT_EQ(t->recno(), 2u);
  // A seek needs an active index, and none has been built here.
  EXPECT_THROW(t->seek("x"), std::logic_error);
  // The limit of 255 applies to the text passed in, not to the field. A text of 255 is accepted
  // and cut to the field's 5 bytes, while 256 is an Error.
  EXPECT_FALSE(fatal_of([&] { t->set_text(name, std::string(255, 'a')); }));
  auto e = fatal_of([&] { t->set_text(name, std::string(256, 'a')); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code(), Code::kTextTooLong);
  EXPECT_EQ(e->line(), "gift.dbf: a text of 256 characters is longer than 255 (error 9)");
  // The refused text left the field as the accepted one had set it.
  EXPECT_EQ(t->text(name), "aaaaa");
  // A handle never bound, or bound on a table with longer records, is refused, not followed.
  EXPECT_THROW(t->text(Field{}), std::logic_error);
  testing::make_table(dir, "wide.dbf", kMembersLayout, {});
  // A handle is a plain value and outlives the table it came from. This one points beyond the 21
  // bytes of a gift record, so following it would leave the record.
  Field far = Table::open(dir, "wide.dbf", kMembersLayout)->field("job_can_do");
  EXPECT_THROW(t->set_text(far, "x"), std::logic_error);
  EXPECT_THROW(t->raw(far), std::logic_error);
  // An order declared for another table's layout.
  EXPECT_THROW(t->build_index(kContributionsByEnvelope), std::logic_error);
  // The refused definition must not leave a half-made index behind.
  EXPECT_FALSE(t->has_index());
}

TEST(TableRead, DamagedHeadersAreRefused) {
  TempDir tmp;
  Dir dir = tmp.dir();
  const std::string good = dbf_image(kGiftDescs, {gift(' ', "Ann", "12.50", "19930302", 'T'),
                                                  gift(' ', "Bob", "1.00", "19930302", 'F')});
  // Overwrites bytes in place on a fresh copy, so the image keeps its length unless a case inserts
  // something afterwards.
  auto patched = [&](size_t at, std::string bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // Offset 160, the byte after the four descriptors. A header length of 161 therefore fits
  // exactly.
  const size_t terminator = 32 + 32 * 4;
  // Each record with two bytes after its fields, and the record length counting them.
  const size_t good_header = testing::get_le16(good, 8);
  std::string padded_records = good.substr(0, good_header);
  {
    const size_t len = testing::get_le16(good, 10);
    // The stated record length goes from 21 to 23 to match the two bytes added to each record. The
    // fields still add up to 21, and such a table must open.
    testing::put_le16(padded_records, 10, static_cast<uint32_t>(len + 2));
    for (size_t r = 0; r < 2; ++r)
      padded_records += good.substr(good_header + r * len, len) + std::string(2, '\0');
    padded_records += "\x1A";
  }
  struct Case {
    const char* what;
    std::string image;
    Code code;  // kNone: opens
    uint32_t count = 2;
    const char* message = "";
  };
  // Offsets patched here: 0 version, 4 record count, 8 header length, 10 record length. The first
  // descriptor begins at 32, with its type at 32 + 11 and its width at 32 + 16, and the second at
  // 64. One extra byte after the terminator is accepted when the header length counts it, 162
  // instead of 161; a length of 163 with no bytes added is refused.
  const Case cases[] = {
      {"empty file", "", Code::kDamaged},
      {"text file", "Hello, this is not a table at all, not even close.", Code::kNotDbase, 0,
       "is not a table at all (not a dBASE III table)"},
      {"dBASE IV memo version", patched(0, "\x8B"), Code::kNotDbase},
      {"header cut at 20 bytes", good.substr(0, 20), Code::kDamaged},
      {"header length past the file", patched(8, le16(60000)), Code::kDamaged},
      {"header length short of the descriptors", patched(8, le16(terminator - 32)), Code::kDamaged},
      {"header length two bytes long", patched(8, le16(terminator + 3)), Code::kDamaged},
      {"record length off", patched(10, le16(20)), Code::kDamaged},
      {"record length 0", patched(10, le16(0)), Code::kDamaged},
      {"field of width 0", patched(32 + 16, std::string(1, '\0')), Code::kDamaged},
      {"declared field of another type", patched(32 + 11, "F"), Code::kFieldWidth, 0,
       "field name is F(5,0), not C(5)"},
      {"declared field of a type byte 0", patched(32 + 11, std::string(1, '\0')), Code::kFieldWidth,
       0, "field name is of the type byte 0, 5 wide, not C(5)"},
      {"dBASE 7 memo version", patched(0, "\x8C"), Code::kNotDbase, 0,
       "gift.dbf: is a dBASE 7 table: save it as dBASE III in its program (error 2)"},
      {"descriptors ended by 0x0A", patched(terminator, "\x0A"), Code::kNone},
      {"descriptors ended by 0x0A then 0x00",
       patched(8, le16(terminator + 2))
           .replace(terminator, 1, "\x0A")
           .insert(terminator + 1, std::string(1, '\0')),
       Code::kNone},
      {"0x0A where the header length has a descriptor more",
       patched(terminator, "\x0A").replace(8, 2, le16(terminator + 33)), Code::kDamaged, 0,
       "has field descriptors that run past the header length"},
      {"no terminator", patched(terminator, " "), Code::kDamaged},
      // Two names one accented letter's case apart: binding would take either.
      {"two fields named alike",
       patched(32, std::string("\x82T\0\0", 4)).replace(64, 4, std::string("\x90T\0\0", 4)),
       Code::kDamaged, 0, "has two fields named \x90T"},
      {"count past the data", patched(4, le32(3)), Code::kDamaged, 0,
       "holds 2 whole records but its header counts 3"},
      {"cut inside the second record", good.substr(0, good.size() - 4), Code::kDamaged, 0,
       "is cut off inside record 2: it holds 1 whole record, its header counts 2"},
      {"records padded beyond their fields", padded_records, Code::kNone},
      {"huge count", patched(4, le32(0xFFFFFFFF)), Code::kDamaged},
      {"count below the data", patched(4, le32(1)), Code::kNone, 1},
      {"no end mark", good.substr(0, good.size() - 1), Code::kNone},
      {"another end byte", patched(good.size() - 1, "x"), Code::kNone},
      {"terminator then 0x00",
       patched(8, le16(terminator + 2)).insert(terminator + 1, std::string(1, '\0')), Code::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::write_file(tmp.path() / "gift.dbf", c.image);
    // Declared outside the lambda so that the table is still there for the checks when opening
    // succeeds.
    std::unique_ptr<Table> t;
    auto e = fatal_of([&] { t = Table::open(dir, "gift.dbf", kGift); });
    if (c.code == Code::kNone) {
      ASSERT_FALSE(e) << e->line();
      EXPECT_EQ(t->count(), c.count);
      EXPECT_EQ(t->text(t->field("name")), "Ann  ");
      t->go(c.count);
      // Reads the last counted record: Bob's 1.00 when two are counted, Ann's 12.50 when the
      // header counts only one.
      EXPECT_DOUBLE_EQ(t->number(t->field("amt")), c.count == 2 ? 1.0 : 12.5);
      // Written again, it ends its descriptors as dBASE does.
      write_table(*t, dir, "copy.dbf");
      EXPECT_EQ(testing::read_file(tmp.path() / "copy.dbf").at(terminator), '\x0D');
      // Nothing was thrown, so the checks of the error below do not apply.
      continue;
    }
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), c.code) << e->line();
    EXPECT_NE(e->line().find(c.message), std::string::npos) << e->line();
  }
}

TEST(TableRead, PaddedHeaderAndShortCountWrittenBackSound) {
  TempDir tmp;
  Dir dir = tmp.dir();
  const size_t terminator = 32 + 32 * 4;
  std::string image = dbf_image(kGiftDescs, {gift(' ', "Ann", "12.50", "19930302", 'T'),
                                             gift(' ', "Bob", "1.00", "19930302", 'F')});
  // 162 instead of 161, for the zero byte inserted behind the terminator. Were the length left
  // alone, the first record would be read one byte too early.
  image.replace(8, 2, le16(terminator + 2));
  image.insert(terminator + 1, std::string(1, '\0'));
  // The header now counts one record although two follow.
  image.replace(4, 4, le32(1));
  testing::write_file(tmp.path() / "gift.dbf", image);
  {
    auto t = Table::open(dir, "gift.dbf", kGift);
    t->set_text(t->field("name"), "Amy");
    write_table(*t, dir);
  }
  // Bob is gone: only counted records are written. The longer header is kept with its extra zero,
  // so the record still starts at 162.
  std::string expected = dbf_image(kGiftDescs, {gift(' ', "Amy", "12.50", "19930302", 'T')});
  expected.replace(8, 2, le16(terminator + 2));
  expected.insert(terminator + 1, std::string(1, '\0'));
  EXPECT_EQ(undated(testing::read_file(tmp.path() / "gift.dbf")), undated(expected));
}

// Whole records after those the header counts (a crashed append) are not read but counted, up to
// an end mark where a record would begin or the end of the file; a partial one is none, and
// what follows an end mark is no record.
TEST(TableRead, RecordsAfterTheCountAreCountedNotRead) {
  TempDir tmp;
  Dir dir = tmp.dir();
  std::vector<std::string> records;
  // The fourth record carries a deletion mark, to show that a marked record after the count is
  // included in uncounted().
  for (int i = 0; i < 5; ++i)
    records.push_back(gift(i == 3 ? '*' : ' ', "N" + std::to_string(i), "1.00", "19930302", 'T'));
  const std::string five = dbf_image(kGiftDescs, records);  // ends with the end mark
  const std::string no_mark = five.substr(0, five.size() - 1);
  // Takes the image by value, so the shared images stay unchanged for the other cases.
  auto counting = [](std::string image, uint32_t count) {
    return image.replace(4, 4, le32(count));
  };
  struct Case {
    const char* what;
    std::string image;
    uint32_t count, uncounted;
  };
  // Records are 21 bytes from offset 161. The third would begin at 161 + 2 * 21 = 203, and an end
  // mark there, in the place of its flag, stops the count at once. Cutting 3 bytes leaves 18 of
  // the fifth record, so a header count of 4 gives none uncounted and a count of 2 gives two, the
  // third and the fourth.
  const Case cases[] = {
      {"all counted", five, 5, 0},
      {"all counted, no end mark", no_mark, 5, 0},
      {"one after the count", counting(five, 4), 4, 1},
      {"many after the count, one of them marked deleted", counting(five, 1), 1, 4},
      {"none counted", counting(no_mark, 0), 0, 5},
      {"a partial record after the count", counting(no_mark.substr(0, no_mark.size() - 3), 4), 4,
       0},
      {"two and a partial one", counting(no_mark.substr(0, no_mark.size() - 3), 2), 2, 2},
      {"the end mark where the third would begin",
       counting(five, 2).replace(32 + 32 * 4 + 1 + 2 * 21, 1, "\x1A"), 2, 0},
      {"bytes after the end mark",
       counting(five, 4).replace(five.size() - 1 - 21, 1, "\x1A") + records[0] + records[1], 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::write_file(tmp.path() / "gift.dbf", c.image);
    auto t = Table::open(dir, "gift.dbf", kGift);
    EXPECT_EQ(t->count(), c.count);
    EXPECT_EQ(t->uncounted(), c.uncounted);
    // The end comes right after the counted records, even when whole records follow it in the
    // file.
    t->go(c.count + 1);
    EXPECT_TRUE(t->eof());
  }
}

TEST(TableMemo, RoundTripKeepsLongTextsWhole) {
  TempDir tmp;
  Dir dir = tmp.dir();
  std::string big;
  // Over 40,000 bytes, so more than a signed 16-bit length can hold, and spread over many blocks.
  for (int i = 0; big.size() < 40000; ++i) big += "line " + std::to_string(i) + "\r\n";
  // Bytes above 0x7F must come back as they are, with no conversion of the character set.
  std::string cp437 = "M\x81ller \x9A\xA4 \xE1";
  testing::make_table(
      dir, "n.dbf", kNote,
      {{{"id", "1"}, {"note", big}}, {{"id", "2"}}, {{"id", "3"}, {"note", cp437}}});
  EXPECT_EQ(testing::dump_table(dir, "n.dbf", kNote),
            " 1  |" + big + "\n 2  |\n 3  |" + cp437 + "\n");
  // Replacing a memo adds the new text; the other records keep theirs.
  {
    auto t = Table::open(dir, "n.dbf", kNote);
    t->go(1);
    t->set_memo(t->field("note"), "short");
    write_table(*t, dir);
  }
  EXPECT_EQ(testing::dump_table(dir, "n.dbf", kNote), " 1  |short\n 2  |\n 3  |" + cp437 + "\n");
}

TEST(TableMemo, DamagedMemoFiles) {
  TempDir tmp;
  Dir dir = tmp.dir();
  const std::vector<Desc> descs = {{"ID", 'C', 3}, {"NOTE", 'M', 10}};
  // Replaces both files, so each part of the test starts from a matching pair. The version 0x83
  // announces the memo file.
  auto write = [&](const std::vector<std::string>& records, const std::string& memo) {
    testing::write_file(tmp.path() / "n.dbf", dbf_image(descs, records, 0x83));
    testing::write_file(tmp.path() / "n.dbt", memo);
  };
  std::string head = le32(3) + std::string(508, '\0');
  // Pads a text to one whole block. It must not be longer than 512 bytes, as the pad count is
  // unsigned.
  auto block = [](std::string s) { return s + std::string(512 - s.size(), '\0'); };

  // Without the double end mark a text runs to a single 0x1A, or to the end of the file.
  write({" a           1", " b           2", " c  0000000000"},
        head + block("one\x1Atrail") + "two, the last block cut short");
  {
    auto t = Table::open(dir, "n.dbf", kNote);
    Field note = t->field("note");
    EXPECT_EQ(t->memo(note), "one");
    t->skip();
    // The text ends with the file, with neither an end mark nor a full block.
    EXPECT_EQ(t->memo(note), "two, the last block cut short");
    t->skip();
    // A block number of 0 means no text, just as a blank field does; block 0 is the header.
    EXPECT_EQ(t->memo(note), "");
  }
  // A block past the end holds no text (the memo file was cut short or replaced): read as none.
  for (const char* field : {"         3", "9999999999"}) {
    SCOPED_TRACE(field);
    write({std::string(" a  ") + field}, head + block("one\x1A\x1A"));
    auto t = Table::open(dir, "n.dbf", kNote);
    EXPECT_EQ(t->memo(t->field("note")), "");
  }
  write({" a        12ab"}, head + block("one\x1A\x1A"));
  {
    auto t = Table::open(dir, "n.dbf", kNote);
    // The opening above succeeds: a block number that is not a number is found only when the memo
    // is asked for, and the message names the memo file.
    auto e = fatal_of([&] { t->memo(t->field("note")); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), Code::kMemo);
    EXPECT_NE(e->line().find("n.dbt"), std::string::npos) << e->line();
  }
  // No memo file at all: the records read without memo texts, and the table says so.
  write({" a           1"}, head + block("one\x1A\x1A"));
  std::filesystem::remove(tmp.path() / "n.dbt");
  auto t = Table::open(dir, "n.dbf", kNote);
  EXPECT_TRUE(t->memo_missing());
  EXPECT_EQ(t->memo(t->field("note")), "");
}

TEST(TableMemo, NewTextsNeverOverwriteOldOnesWhateverTheHeaderSays) {
  TempDir tmp;
  Dir dir = tmp.dir();
  // Block 0 claims block 1 is free although block 2 holds a text.
  std::string memo = le32(1) + std::string(508, '\0');
  memo += "one\x1A\x1A" + std::string(507, '\0');
  memo += "two\x1A\x1A";
  testing::write_file(tmp.path() / "n.dbf", dbf_image({{"ID", 'C', 3}, {"NOTE", 'M', 10}},
                                                      {" a           1", " b           2"}, 0x83));
  testing::write_file(tmp.path() / "n.dbt", memo);
  {
    auto t = Table::open(dir, "n.dbf", kNote);
    t->append_blank();
    t->set_memo(t->field("note"), "three");
    write_table(*t, dir);
  }
  EXPECT_EQ(testing::dump_table(dir, "n.dbf", kNote), " a  |one\n b  |two\n    |three\n");
  // The new text went to block 3, the first one after the existing data, and the header is
  // corrected to name 4 as free.
  EXPECT_EQ(testing::read_file(tmp.path() / "n.dbt").substr(0, 4), le32(4));
}

TEST(TableEdit, PackDropsMarkedRecordsAndRenumbers) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(dir, "n.dbf", kNote,
                      {{{"id", "1"}, {"note", "a"}, {"*", ""}},
                       {{"id", "2"}, {"note", "b"}},
                       {{"id", "3"}, {"*", ""}},
                       {{"id", "4"}, {"note", "d"}}});
  {
    auto t = Table::open(dir, "n.dbf", kNote);
    // Placed on the last record on purpose: after packing, number 4 no longer exists, so the
    // position has to be set anew, to the first record.
    t->go(4);
    t->pack();
    EXPECT_EQ(t->count(), 2u);
    EXPECT_EQ(t->recno(), 1u);
    EXPECT_EQ(t->text(t->field("id")), "2  ");
    t->go(2);
    // The old record 4 is now number 2 and still finds its memo text.
    EXPECT_EQ(t->memo(t->field("note")), "d");
    // Packed in memory: the file is as it was until a tool writes the table.
    EXPECT_EQ(testing::dump_table(dir, "n.dbf", kNote), "*1  |a\n 2  |b\n*3  |\n 4  |d\n");
    write_table(*t, dir);
  }
  EXPECT_EQ(testing::dump_table(dir, "n.dbf", kNote), " 2  |b\n 4  |d\n");
  // Everything marked: an empty table.
  {
    auto t = Table::open(dir, "n.dbf", kNote);
    for (t->first(); !t->eof(); t->skip()) t->mark_deleted();
    t->pack();
    // With no record left, the position after packing is the end of the table.
    EXPECT_TRUE(t->eof());
    write_table(*t, dir);
  }
  EXPECT_EQ(testing::dump_table(dir, "n.dbf", kNote), "");
}

// Whichever records are marked, marked() finds them all and pack() keeps every other one in order,
// in tables of several threads' parts as well.
TEST(TableEdit, PackKeepsTheUnmarkedRecordsInOrderWhereverTheMarksAre) {
  TempDir tmp;
  struct Case {
    const char* what;
    uint32_t records;
    std::function<bool(uint32_t)> marked;  // record number
  };
  // The large cases exceed one thread's part. Marks on 65536 and 65537 lie on either side of the
  // border between two parts, and those on 2 and 300000 near and at the ends, where moving blocks
  // of records is easiest to get wrong.
  const Case cases[] = {
      {"none", 10, [](uint32_t) { return false; }},
      {"all", 10, [](uint32_t) { return true; }},
      {"the first and the last", 10, [](uint32_t n) { return n == 1 || n == 10; }},
      {"two together in the middle", 10, [](uint32_t n) { return n == 4 || n == 5; }},
      {"every other", 11, [](uint32_t n) { return n % 2 == 0; }},
      {"a few among many", 300000,
       [](uint32_t n) { return n == 2 || n == 65536 || n == 65537 || n == 200001 || n == 300000; }},
      {"every seventh among many", 300000, [](uint32_t n) { return n % 7 == 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A table made in memory only, which spares writing and reading a file of 300,000 records.
    auto t = Table::empty(tmp.dir(), "gift.dbf", kGift, testing::kTestDay);
    const Field name = t->field("name");
    std::vector<uint32_t> marked;
    std::vector<std::string> kept;
    for (uint32_t n = 1; n <= c.records; ++n) {
      t->append_blank();
      // At most five digits, the width of name. Texts repeat after 100,000 records, but the order
      // of the kept ones is still checked record by record.
      std::string text = std::to_string(n % 100000);
      t->set_text(name, text);
      text.resize(5, ' ');
      if (c.marked(n)) {
        t->mark_deleted();
        marked.push_back(n);
      } else {
        kept.push_back(text);
      }
    }
    // marked() lists record numbers in ascending order, and it must be asked before pack(), which
    // renumbers.
    EXPECT_EQ(t->marked(), marked);
    t->pack();
    ASSERT_EQ(t->count(), kept.size());
    for (uint32_t n = 1; n <= t->count(); ++n) {
      const RecordView r = t->record(n);
      ASSERT_EQ(r.text(name), kept[n - 1]) << "record " << n;
      ASSERT_FALSE(r.deleted());
    }
    EXPECT_TRUE(t->marked().empty());
  }
}

// A run of records set to one text holds what setting each of them would, and the current record
// stays; with an index over the field, the order follows every record of the run.
TEST(TableEdit, ARunOfRecordsTakesOneText) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Table::create(dir, "Accounts.DBF", kAccountsLayout, testing::kTestDay);
  auto t = Table::open(dir, kAccounts);
  const Field env = t->field("env_num"), name = t->field("accountnam");
  for (const char* e : {"  40", "  10", "  30", "  20", "  50"}) {
    t->append_blank();
    t->set_text(env, e);
  }
  // Walks the table in its current order, by the index if there is one, and leaves it at the end.
  // A check of recno() therefore has to come before it, and a later one needs a new go().
  auto column = [&](Field f) {
    std::string all;
    for (t->first(); !t->eof(); t->skip()) all += std::string(t->raw(f)) + "|";
    return all;
  };
  t->go(2);
  // The run stops before its second number: 2 and 5 set records 2, 3 and 4. The text is cut to the
  // 20 bytes of the field.
  t->set_text_run(name, 2, 5, "Building fund, a name longer than the field");
  // A run from 3 to 3 is empty and changes nothing.
  t->set_text_run(name, 3, 3, "nothing");
  EXPECT_EQ(t->recno(), 2u);
  const std::string blank(20, ' '), cut = "Building fund, a nam";
  EXPECT_EQ(column(name), blank + "|" + cut + "|" + cut + "|" + cut + "|" + blank + "|");

  t->build_index(kContributionsByEnvelope);
  t->go(5);
  // Records 1 and 2 get 60, so by record the keys are 60, 60, 30, 20, 50 and the order is 4, 3, 5,
  // 1, 2. Equal keys stand in the order of their record numbers.
  t->set_text_run(env, 1, 3, "  60");
  EXPECT_EQ(t->recno(), 5u);
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{4, 3, 5, 1, 2}));
  EXPECT_EQ(column(env), "  20|  30|  50|  60|  60|");
  // With five records the stop may be at most 6, one past the last. A start of 0 is refused too,
  // as records count from 1.
  EXPECT_THROW(t->set_text_run(env, 2, 7, "  70"), std::logic_error);
  EXPECT_THROW(t->set_text_run(env, 0, 2, "  70"), std::logic_error);

  // Each record its own text, with the index over the field and without.
  const std::string names[] = {"one", "two", "three", "four", "five"};
  t->go(5);
  // Odd records get 15 and even ones 05, so the even ones come first: 2, 4, then 1, 3, 5. The
  // current record stays the same although its place in the order may change.
  t->set_text_each(env, [](uint32_t n) { return n % 2 ? "  15" : "  05"; });
  EXPECT_EQ(t->recno(), 5u);
  EXPECT_EQ(t->order(), (std::vector<uint32_t>{2, 4, 1, 3, 5}));
  // Without the index, column() below reads in record order, which is what the list of names is
  // compared with.
  t->clear_index();
  t->set_text_each(name, [&](uint32_t n) { return std::string_view(names[n - 1]); });
  EXPECT_EQ(column(name),
            "one                 |two                 |three               |"
            "four                |five                |");
  const std::string too_long(256, 'x');
  auto e = fatal_of(
      [&] { t->set_text_each(name, [&](uint32_t) { return std::string_view(too_long); }); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->line(), "accounts.dbf: a text of 256 characters is longer than 255 (error 9)");
  e = fatal_of([&] { t->set_text_run(name, 1, 2, too_long); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code(), Code::kTextTooLong);
}

// Many records, each its own text, written by several threads at once.
TEST(TableEdit, EveryRecordTakesItsOwnText) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Table::create(dir, "Accounts.DBF", kAccountsLayout, testing::kTestDay);
  auto t = Table::open(dir, kAccounts);
  const Field env = t->field("env_num");
  constexpr uint32_t kRecords = 300000;
  for (uint32_t n = 1; n <= kRecords; ++n) t->append_blank();
  // n modulo 9973 has at most four digits and so fits env_num uncut. Neighbouring records get
  // different texts, which would reveal a record written by the wrong index.
  const auto text = [](uint32_t n) { return std::to_string(n % 9973); };
  t->set_text_each(env, [&](uint32_t n) {
    // The returned view points into this string, so it has to outlive the call. One string for
    // each thread keeps threads from overwriting one another's text.
    thread_local std::string s;
    s = text(n);
    return std::string_view(s);
  });
  // Counts the differences rather than reporting each one, which could mean 300,000 messages.
  uint32_t wrong = 0;
  for (uint32_t n = 1; n <= kRecords; ++n) {
    t->go(n);
    std::string want = text(n);
    want.resize(4, ' ');
    wrong += t->text(env) == want ? 0 : 1;
  }
  EXPECT_EQ(wrong, 0u);
}

// A table never reaches the disk: its changes, pack and index stay in memory, and the folder holds
// exactly the file it was read from.
TEST(TableEdit, ATableNeverWritesItsFolder) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(dir, "n.dbf", kNote, {{{"id", "1"}, {"note", "a"}}, {{"id", "2"}}});
  // Taken after the table is written and before it is opened, so any file added or changed in
  // between would show.
  const auto before = testing::snapshot(tmp.path());
  static constexpr KeyPart kId[] = {{"id"}};
  {
    auto t = Table::open(dir, "n.dbf", kNote);
    t->set_text(t->field("id"), "3");
    t->set_memo(t->field("note"), "b");
    t->append_blank();
    t->mark_deleted();
    // A null table in the definition ties the index to no particular layout; the key is found by
    // its field name.
    t->build_index(IndexDef{"byid.fdx", nullptr, kId, 3});
    // Drops the blank marked record. The index survives the packing, so the table now stands on
    // the record with the smallest key, "2", and not on record 1, whose key was changed to "3".
    t->pack();
    EXPECT_EQ(t->count(), 2u);
    EXPECT_EQ(t->memo(t->field("note")), "") << "record 2 first, by its key";
    t->skip();
    EXPECT_EQ(t->memo(t->field("note")), "b");
    auto blank = Table::empty(dir, "Work.DBF", kNote, testing::kTestDay);
    blank->append_blank();
  }
  EXPECT_EQ(testing::snapshot(tmp.path()), before);
}

// Records put in an index order for good keep the file's structure, their marks and their memo
// texts; written out, the table holds them so, its memo file as it was.
TEST(TableCopy, SortedRecordsKeepStructureMarksAndMemos) {
  TempDir tmp;
  Dir dir = tmp.dir();
  // XTRA and XMEMO are not in kNote. They have to move with their records all the same.
  std::vector<Desc> descs = {
      {"ID", 'C', 3}, {"XTRA", 'C', 2}, {"NOTE", 'M', 10}, {"XMEMO", 'M', 10}};
  // Blocks 1 to 4 hold the four texts and 5 is free. The records refer to them in mixed order, so
  // a reference that did not move with its record would show another text.
  std::string memo = le32(5) + std::string(508, '\0');
  for (const char* s : {"n-b", "x-c", "n-a", "x-a"})
    memo += std::string(s) + "\x1A\x1A" + std::string(507, '\0');
  testing::write_file(tmp.path() / "src.dbf",
                      dbf_image(descs,
                                {" bbb11         1          ", "*aaa22         3         4",
                                 " ccc33                   2"},
                                0x83));
  testing::write_file(tmp.path() / "src.dbt", memo);
  static constexpr KeyPart kId[] = {{"id"}};
  {
    auto t = Table::open(dir, "src.dbf", kNote);
    t->build_index(IndexDef{"byid.fdx", nullptr, kId, 3});
    // Moves the records themselves into the index order aaa, bbb, ccc. The index has then done its
    // work and is dropped, and the table stands on the first record.
    t->sort_records();
    EXPECT_FALSE(t->has_index());
    EXPECT_EQ(t->recno(), 1u);
    const Field id = t->field("id"), note = t->field("note");
    std::string seen;
    for (t->first(); !t->eof(); t->skip())
      seen += (t->deleted() ? "*" : " ") + std::string(t->text(id)) + "|" + t->memo(note) + "\n";
    EXPECT_EQ(seen, "*aaa|n-a\n bbb|n-b\n ccc|\n");
    write_table(*t, dir, "Copy.DBF");
  }
  EXPECT_EQ(testing::list_dir(tmp.path()),
            (std::vector<std::string>{"Copy.DBF", "Copy.DBT", "src.dbf", "src.dbt"}));
  // The block numbers are unchanged: aaa still points to blocks 3 and 4. Only the records were
  // moved, so the memo file can be written as it was, including the texts of the undeclared XMEMO.
  EXPECT_EQ(undated(testing::read_file(tmp.path() / "Copy.DBF")),
            undated(dbf_image(descs,
                              {"*aaa22         3         4", " bbb11         1          ",
                               " ccc33                   2"},
                              0x83)));
  EXPECT_EQ(testing::read_file(tmp.path() / "Copy.DBT"), memo);
  // The source is untouched.
  EXPECT_EQ(testing::dump_table(dir, "src.dbf", kNote), " bbb|n-b\n*aaa|n-a\n ccc|\n");
}

constexpr FieldDef kWideFields[] = {
    {"amt", FieldType::kNumeric, 10, 3}, {"name", FieldType::kChar, 8, 0},
    {"ok", FieldType::kChar, 1, 0},  // same name, other type: not copied
    {"d", FieldType::kDate, 8, 0},       {"note", FieldType::kMemo, 10, 0},
    {"own", FieldType::kChar, 2, 0},
};
// Compared with kGift the fields stand in another order and with other widths, and own has no
// counterpart there.
const Layout kWide{"wide", kWideFields};

TEST(TableCopy, AppendFromMatchesByNameAndTypeInReadingOrder) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(dir, "gift.dbf", kGift,
                      {{{"name", "Zed"}, {"amt", "-1.5"}, {"d", "19930302"}, {"ok", "T"}},
                       {{"name", "Abcde"}, {"amt", "12.25"}, {"ok", "T"}, {"*", ""}},
                       {{"name", "Mo"}}});
  testing::make_table(dir, "wide.dbf", kWide, {{{"name", "first"}, {"own", "xx"}}});
  {
    auto target = Table::open(dir, "wide.dbf", kWide);
    auto source = Table::open(dir, "gift.dbf", kGift);
    static constexpr KeyPart kName[] = {{"name"}};
    const IndexDef by_name{"byname.fdx", nullptr, kName, 5};
    source->build_index(by_name);
    // The source is read in its index order: Abcde, Mo, Zed. The target ends up on the last record
    // appended.
    target->append_from(*source);
    EXPECT_EQ(target->count(), 4u);
    EXPECT_EQ(target->recno(), 4u);
    write_table(*target, dir);
  }
  // Amounts are written anew for the wider field: 12.25 becomes 12.250. Abcde was marked deleted
  // in the source, yet it is copied and arrives unmarked. The field ok stays blank because its
  // type differs, and so do note and own, which the source lacks.
  EXPECT_EQ(testing::dump_table(dir, "wide.dbf", kWide),
            "           |first   | |        ||xx\n"
            "     12.250|Abcde   | |        ||  \n"
            "           |Mo      | |        ||  \n"
            "     -1.500|Zed     | |19930302||  \n");

  // Wider to narrower: text cut, numbers re-aligned (asterisks when they no longer fit), memo
  // texts carried.
  testing::make_table(dir, "wide.dbf", kWide,
                      {{{"name", "Longname"}, {"amt", "123.456"}, {"note", "memo 1"}},
                       {{"name", "x"}, {"amt", "99999.5"}, {"note", std::string(33000, 'm')}}});
  constexpr FieldDef kNarrowFields[] = {{"name", FieldType::kChar, 5, 0},
                                        {"amt", FieldType::kNumeric, 6, 1},
                                        {"note", FieldType::kMemo, 10, 0}};
  const Layout narrow{"narrow", kNarrowFields};
  testing::make_table(dir, "narrow.dbf", narrow, {});
  {
    auto target = Table::open(dir, "narrow.dbf", narrow);
    auto source = Table::open(dir, "wide.dbf", kWide);
    target->append_from(*source);
    write_table(*target, dir);
  }
  // Longname is cut to Longn and 123.456 is rounded to 123.5. 99999.5 needs seven characters and
  // the field has six, so asterisks are stored rather than a wrong number. The memo of 33,000
  // bytes is carried whole.
  EXPECT_EQ(testing::dump_table(dir, "narrow.dbf", narrow),
            " Longn| 123.5|memo 1\n x    |******|" + std::string(33000, 'm') + "\n");
}

// Records padded beyond their fields (as some programs write them) taken into a table of more
// fields: the padding is not carried into the fields added.
TEST(TableCopy, TakeFromPaddedRecordsLeavesTheAddedFieldsBlank) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(dir, "accounts.dbf", kAccountsLayout,
                      {{{"env_num", "   7"}, {"amount", "1.50"}}, {{"env_num", "   8"}}});
  std::string image = testing::read_file(tmp.path() / "accounts.dbf");
  const size_t header = testing::get_le16(image, 8), len = testing::get_le16(image, 10);
  std::string padded = image.substr(0, header);
  // Six bytes of padding bring the record from 47 to 53 bytes, exactly the record length of
  // account1. A copy that went by the lengths alone would put the x's into familyid.
  testing::put_le16(padded, 10, static_cast<uint32_t>(len + 6));
  for (size_t r = 0; r < 2; ++r) padded += image.substr(header + r * len, len) + "xxxxxx";
  testing::write_file(tmp.path() / "accounts.dbf", padded + "\x1A");

  auto acc = Table::open(dir, "accounts.dbf", kAccountsLayout);
  auto out = Table::empty(dir, "Account1.DBF", kAccount1Layout, testing::kTestDay);
  out->take_from(*acc);
  ASSERT_EQ(out->count(), 2u);
  const Field id = out->field("familyid"), env = out->field("env_num");
  for (uint32_t n = 1; n <= 2; ++n) {
    out->go(n);
    EXPECT_EQ(out->text(id), "      ");
    EXPECT_EQ(out->text(env), n == 1 ? "   7" : "   8");
  }
  out->go(1);
  EXPECT_DOUBLE_EQ(out->number(out->field("amount")), 1.5);
}

TEST(TableCopy, AppendFromItselfDoublesTheTable) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(dir, "n.dbf", kNote, {{{"id", "a"}, {"note", "x"}}, {{"id", "b"}}});
  {
    auto t = Table::open(dir, "n.dbf", kNote);
    // The source grows while it is being read, so the copying must stop at the two records present
    // at the start. The copied record keeps its memo text.
    t->append_from(*t);
    write_table(*t, dir);
  }
  EXPECT_EQ(testing::dump_table(dir, "n.dbf", kNote), " a  |x\n b  |\n a  |x\n b  |\n");
}

TEST(Layouts, RecordLengthsAsDeclared) {
  // A record length is part of the file format: a width changed by mistake in a layout shows here,
  // before a table is written with it.
  EXPECT_EQ(kMembersLayout.record_length(), 339);
  EXPECT_EQ(kMembersLayout.fields.size(), 29u);
  EXPECT_EQ(kFamilyLayout.record_length(), 163);
  EXPECT_TRUE(kFamilyLayout.has_memo());
  EXPECT_FALSE(kMembersLayout.has_memo());
  EXPECT_EQ(kLabelsLayout.record_length(), 180);
  EXPECT_EQ(kPeopleLayout.record_length(), 115);
  EXPECT_EQ(kPeople1Layout.record_length(), 121);
  EXPECT_EQ(kAccountsLayout.record_length(), 47);
  // Six more than accounts, the width of familyid.
  EXPECT_EQ(kAccount1Layout.record_length(), 53);
  EXPECT_EQ(kAccNumLayout.record_length(), 21);
  EXPECT_EQ(kDupenvLayout.record_length(), 5);
  // Every index key's parts add up to its declared length.
  for (const IndexDef* def :
       {&kGiversByLastName, &kCombinedFamiliesById, &kCombinedPersonsByFamily, &kMembersByFamily,
        &kFamiliesById, &kPriorMembersByFamily, &kPriorFamiliesById, &kProspectsByFamily,
        &kProspectFamiliesById, &kCombinedPersonsByLastName, &kCombinedFamiliesByAddress,
        &kCombinedFamiliesByPhone, &kGiversByEnvelope, &kContributionsByEnvelope,
        &kContributionsByFamilyEnvelopeDate}) {
    int sum = 0;
    for (const KeyPart& p : def->parts) {
      // Stays null when no field has the name of the key part; the check below then ends the test
      // with the index and the field named, before the pointer is used.
      const FieldDef* f = nullptr;
      for (const FieldDef& fd : def->table->layout->fields)
        if (fd.name == p.field) f = &fd;
      ASSERT_NE(f, nullptr) << def->file << " " << p.field;
      // A count of 0 takes the rest of the field from start, which counts from 1. A field 8 wide
      // with start 3 would give 8 - 2 = 6.
      sum += p.count ? p.count : f->width - (p.start - 1);
    }
    EXPECT_EQ(sum, def->length) << def->file;
  }
}

TEST(NumberText, StoredFormOfNumbers) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  };
  // Halves are rounded away from zero, by the decimal number meant: 1.005 gives 1.01 although the
  // nearest double lies slightly below it. A result that rounds to zero loses its minus sign. The
  // width is checked after rounding, so 99.5 becomes 100 and no longer fits into two characters,
  // which fills the field with asterisks.
  const Case cases[] = {
      {12.5, 12, 2, "       12.50"},
      {-0.456, 6, 2, " -0.46"},
      {0.5, 6, 2, "  0.50"},
      {0.004, 6, 2, "  0.00"},
      {-0.004, 6, 2, "  0.00"},
      {9.995, 6, 2, " 10.00"},
      {1.005, 6, 2, "  1.01"},
      {99.5, 2, 0, "**"},
      {99.4, 2, 0, "99"},
      {0, 2, 0, " 0"},
      {7, 2, 0, " 7"},
      {-1, 2, 0, "-1"},
      {-10, 2, 0, "**"},
      {123456789.125, 12, 2, "123456789.13"},
      {1e300, 12, 2, "************"},
      {0.45, 3, 0, "  0"},
      {0.5, 3, 0, "  1"},
      {999.999, 6, 2, "******"},
      {-999.99, 7, 2, "-999.99"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(number_text(c.value, c.width, c.decimals), c.text)
        << c.value << " " << c.width << "," << c.decimals;
}

// An account1 table of one blank record, to store amounts in and read them back.
struct OneAmount {
  explicit OneAmount(const Dir& dir) {
    Table::create(dir, "Account1.DBF", kAccount1Layout, testing::kTestDay);
    table = Table::open(dir, kAccount1);
    amount = table->field("amount");
    // The appended record becomes the current one, and without it the table would stand at its
    // end, where writes are ignored.
    table->append_blank();
  }
  std::unique_ptr<Table> table;
  Field amount;
};

// Every stored amount reads back as its number and is written again as the same text, whatever
// its size and sign; whole numbers of the last decimal place are written from their digits.
TEST(NumberText, StoredAmountsReadAndWrittenAgainUnchanged) {
  TempDir tmp;
  OneAmount one(tmp.dir());
  Table* t = one.table.get();
  const Field amount = one.amount;
  // A fixed seed gives the same sequence in every run, so a failure can be repeated. The
  // multiplication wraps modulo 2^64 as intended, and the lowest bits, which have short periods in
  // such a generator, are shifted out.
  uint64_t seed = 99;
  auto next = [&seed]() {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return seed >> 11;
  };
  for (int i = 0; i < 20000; ++i) {
    // Choosing the number of digits first gives small amounts the same share as large ones. A
    // plain random number up to 99,999,999,999 would almost never be below a thousand.
    const int digits = 1 + static_cast<int>(next() % 11);  // up to 999999999.99
    uint64_t limit = 1;
    for (int d = 0; d < digits; ++d) limit *= 10;
    const int64_t cents = static_cast<int64_t>(next() % limit) * (next() % 5 == 0 ? -1 : 1);
    char text[32];
    // The sign is written separately because the whole part can be 0: -5 cents is 0 units and 05,
    // and must become -0.05.
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(cents) / 100),
                  static_cast<long long>(std::llabs(cents) % 100));
    std::string want(text);
    if (want == "-0.00") want = "0.00";
    // A negative amount with nine digits before the point has 13 characters and does not fit the
    // field, so it is passed over.
    if (want.size() > 12) continue;
    want.insert(0, 12 - want.size(), ' ');
    t->set_text(amount, text);
    EXPECT_EQ(number_text(t->number(amount), 12, 2), want) << text;
    EXPECT_TRUE(is_number_text(want, 2)) << want;
    for (int dec = 0; dec <= 4; ++dec) {
      double scale = 1;
      for (int d = 0; d < dec; ++d) scale *= 10;
      const std::string n = number_text(static_cast<double>(cents) / scale, 16, dec);
      std::string digits_only = std::to_string(std::llabs(cents));
      // Leaves at least one digit before the point. For -5 with two decimals, "5" becomes "005",
      // then "-005", and the point goes in before the last two digits: "-0.05".
      if (digits_only.size() < static_cast<size_t>(dec) + 1)
        digits_only.insert(0, static_cast<size_t>(dec) + 1 - digits_only.size(), '0');
      std::string expect = (cents < 0 ? "-" : "") + digits_only;
      if (dec > 0) expect.insert(expect.size() - static_cast<size_t>(dec), ".");
      expect.insert(0, 16 - expect.size(), ' ');
      EXPECT_EQ(n, expect) << cents << " " << dec;
    }
  }
}

// A stored text is in number_text()'s form exactly when reading it and writing it again gives it
// back: checked over texts made of the bytes a numeric field holds, at widths and decimals alike.
TEST(NumberText, StoredTextInWrittenFormIsRecognised) {
  struct Case {
    const char* stored;
    int decimals;
    bool written_form;
  };
  // The written form is right-aligned, has one digit at least before the point and no needless
  // zeros, the exact number of decimals, and a minus sign only for a value other than zero. Blank
  // fields and asterisks are not in it, as reading them gives 0, which would be written as 0.00.
  const Case cases[] = {
      {"       12.50", 2, true},  {"        0.05", 2, true},  {"      -12.50", 2, true},
      {"123456789.12", 2, true},  {"      12.5  ", 2, false}, {"       .50", 2, false},
      {"       00.50", 2, false}, {"       -0.00", 2, false}, {"        0.00", 2, true},
      {"            ", 2, false}, {"************", 2, false}, {"      +12.50", 2, false},
      {"     12", 0, true},       {"    -12", 0, true},       {"     -0", 0, false},
      {"  1.234", 3, true},       {"12.50", 2, true},         {" 1 2.50", 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_number_text(c.stored, c.decimals), c.written_form) << c.stored;
  // The value of such a text, in units of its last decimal.
  EXPECT_EQ(number_text_value("      -12.50", 2), -1250);
  EXPECT_EQ(number_text_value("        0.05", 2), 5);
  EXPECT_EQ(number_text_value("  1.234", 3), 1234);
  EXPECT_EQ(number_text_value("    -12", 0), -12);
  // A text outside the written form has no value here, even though number() would read it as 0.5.
  EXPECT_EQ(number_text_value("       00.50", 2), std::nullopt);

  TempDir tmp;
  OneAmount one(tmp.dir());
  Table* t = one.table.get();
  const Field amount = one.amount;
  uint64_t seed = 7;
  // Blanks and zeros are repeated, so gaps, leading zeros and negative zeros come up more often
  // than with an even choice.
  const std::string alphabet = "    -.00123456789";
  for (int i = 0; i < 50000; ++i) {
    std::string s;
    for (int k = 0; k < 12; ++k) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      s.push_back(alphabet[(seed >> 33) % alphabet.size()]);
    }
    // Half of them right-aligned with a point before two decimals, as stored amounts are.
    if (i % 2 == 0) {
      // Index 9 of 12 leaves two places for the decimals. The line after it blanks 0 to 8 leading
      // characters, so the one just before the point always keeps its random value.
      s[9] = '.';
      s.replace(0, (seed >> 20) % 9, (seed >> 20) % 9, ' ');
    }
    t->set_text(amount, s);
    // The two sides must agree in both directions: a text wrongly accepted would not come back the
    // same, and one wrongly rejected would.
    EXPECT_EQ(is_number_text(s, 2), number_text(t->number(amount), 12, 2) == s) << s;
    const std::optional<int64_t> value = number_text_value(s, 2);
    EXPECT_EQ(value.has_value(), is_number_text(s, 2)) << s;
    if (value) {
      // Rounded rather than cut, because the product can fall just short of the whole number: 0.29
      // * 100 comes out slightly below 29.
      EXPECT_EQ(*value, std::llround(t->number(amount) * 100)) << s;
    }
  }
}

}  // namespace
}  // namespace prx
