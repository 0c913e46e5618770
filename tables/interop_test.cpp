// Tables exchanged with two independent dBASE III implementations: Debian's python3-dbf writes
// tables we read, and python3-dbfread reads the tables we write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tables/table.h"
#include "testing/bytes.h"
#include "testing/fixture.h"
#include "tools/table_file.h"

namespace prx {
namespace {

using testing::TempDir;

// Has to agree with the field list that the first test's Python script spells out. That list gives
// no width for d, ok and note because dBASE III fixes them at 8, 1 and 10 bytes.
constexpr FieldDef kGiftFields[] = {
    {"name", FieldType::kChar, 15, 0}, {"amt", FieldType::kNumeric, 12, 2},
    {"d", FieldType::kDate, 8, 0},     {"ok", FieldType::kLogical, 1, 0},
    {"note", FieldType::kMemo, 10, 0},
};
const Layout kGift{"gift", kGiftFields};

// An absolute path, so that PATH cannot pick another interpreter that lacks the Debian modules.
constexpr const char* kPython = "/usr/bin/python3";

// Runs `script` with the system Python in `tmp`; its output (stdout and stderr) is returned.
// Fails the test with a clear message when Python or its dbf modules are missing.
std::string run_python(const TempDir& tmp, const std::string& script,
                       const std::string& args = "") {
  // The script goes through a file because its many quotes would not survive a shell command line.
  testing::write_file(tmp.path() / "script.py", script);
  std::string out = (tmp.path() / "out.txt").string();
  // Importing both modules first tells a missing package apart from a failing script. The order of
  // the redirections matters: stderr follows stdout into the file only because it comes second.
  std::string check = std::string(kPython) + " -c 'import dbf, dbfread' > '" + out + "' 2>&1";
  if (std::system(check.c_str()) != 0) {
    // ADD_FAILURE records the failure and goes on. The fatal macros contain a plain return and
    // would not compile in a function that returns a string.
    ADD_FAILURE() << "the interoperability tests need " << kPython
                  << " with the Debian packages python3-dbf and python3-dbfread installed:\n"
                  << testing::read_file(out);
    return std::string();
  }
  // The cd lets scripts name tables without a path. With stdout sent to a file, Python would
  // otherwise choose its encoding from the locale, so UTF-8 is forced to match the expected
  // strings. args stays unquoted for the shell to split into several file names.
  std::string cmd = "cd '" + tmp.path().string() + "' && PYTHONIOENCODING=utf-8 " + kPython +
                    " script.py " + args + " > '" + out + "' 2>&1";
  int rc = std::system(cmd.c_str());
  std::string text = testing::read_file(out);
  // On a failure the text holds Python's traceback, since stderr was redirected too.
  EXPECT_EQ(rc, 0) << text;
  return text;
}

// A long memo text with every printable character, as both sides generate it.
std::string long_text() {
  // The cycle runs through the 95 characters from blank (32) to tilde (126). 40000 is 421 rounds
  // of 95 and 5 more, so the text ends in the middle of a round, and it spans many 512-byte memo
  // blocks.
  std::string s;
  for (int i = 0; s.size() < 40000; ++i) s += static_cast<char>(' ' + i % 95);
  return s;
}
// Must produce the same text as long_text(); changing the length or the cycle in one of them alone
// breaks the memo comparisons.
constexpr const char* kLongTextPy = "''.join(chr(32 + i % 95) for i in range(40000))";

// The file is written as Gifts.DBF but opened as gifts.dbf and GIFTS.dbf, so this also checks that
// tables are found whatever the case of their names.
TEST(Interop, TablesWrittenByPythonDbfReadBack) {
  TempDir tmp;
  // In a raw string the backslash escapes reach Python untouched, and Python turns them into
  // characters. The cp437 code page then stores the two umlauts as the bytes 0x81 and 0x8E, which
  // the dump below expects.
  run_python(tmp, std::string(R"(
import datetime, dbf
long_text = )") + kLongTextPy +
                      R"(
t = dbf.Table('Gifts.DBF', 'name C(15); amt N(12,2); d D; ok L; note M', dbf_type='db3',
              codepage='cp437')
t.open(dbf.READ_WRITE)
t.append(('Ann', 12.5, datetime.date(1993, 3, 2), True, 'hello'))
t.append(('Bob', -3.25, None, False, long_text))
t.append(('Cy',))
t.append(('M\u00fcller \u00c4', 0.5, datetime.date(2000, 2, 29), False, 'line 1\r\nline 2'))
t.append(('Eve', 1234567.89, datetime.date(1899, 12, 31), True, ''))
dbf.delete(t[1])
dbf.delete(t[4])
t.close()
)");
  // Python counts t[1] and t[4] from 0, so the marks appear on records 2 and 5. Fields that Cy's
  // record leaves out read as blanks.
  EXPECT_EQ(testing::dump_table(tmp.dir(), "gifts.dbf", kGift),
            " Ann            |       12.50|19930302|T|hello\n"
            "*Bob            |       -3.25|        |F|" +
                long_text() +
                "\n"
                " Cy             |            |        |F|\n"
                " M\x81ller \x8E       |        0.50|20000229|F|line 1\r\nline 2\n"
                "*Eve            |  1234567.89|18991231|T|\n");
  // Numbers as values, too.
  auto t = Table::open(tmp.dir(), "GIFTS.dbf", kGift);
  // A freshly opened table stands on its first record, here Ann's.
  EXPECT_DOUBLE_EQ(t->number(t->field("amt")), 12.5);
  // go() counts from 1 and reaches marked records as well: 5 is Eve's, which the script deleted.
  t->go(5);
  EXPECT_DOUBLE_EQ(t->number(t->field("amt")), 1234567.89);
}

// dbfread's view of tables: the fields, then one line per record, "*" for a deleted one. dbfread
// lists live and deleted records apart; a numeric field RECNO of the table puts them in order.
constexpr const char* kDbfreadDump = R"(
import sys, dbfread
long_text = LONG
def show(v):
    if isinstance(v, str) and len(v) > 100:
        return 'long text %d %s' % (len(v), v == long_text)
    return repr(v)
for name in sys.argv[1:]:
    t = dbfread.DBF(name, load=True, ignore_missing_memofile=False, encoding='cp437')
    print(name, ' '.join('%s:%s%d.%d' % (f.name, f.type, f.length, f.decimal_count)
                         for f in t.fields))
    rows = [(' ', r) for r in t.records] + [('*', r) for r in t.deleted]
    rows.sort(key=lambda p: p[1].get('RECNO', 0))
    for mark, r in rows:
        print(mark + '|'.join(show(v) for v in r.values()))
)";

// The files argument is a list separated by blanks. LONG is replaced once, at its first
// occurrence, so the word must not appear earlier in the script.
std::string dbfread_dump(const TempDir& tmp, const std::string& files) {
  std::string script = kDbfreadDump;
  script.replace(script.find("LONG"), 4, kLongTextPy);
  return run_python(tmp, script, files);
}

// The gift fields with recno in front, the number by which the dump script sorts live and deleted
// records back together. The script asks for RECNO because the field names arrive in upper case.
constexpr FieldDef kOrderedFields[] = {
    {"recno", FieldType::kNumeric, 4, 0}, {"name", FieldType::kChar, 15, 0},
    {"amt", FieldType::kNumeric, 12, 2},  {"d", FieldType::kDate, 8, 0},
    {"ok", FieldType::kLogical, 1, 0},    {"note", FieldType::kMemo, 10, 0},
};
const Layout kOrdered{"ordered", kOrderedFields};

TEST(Interop, TablesWeWriteAreReadByDbfread) {
  TempDir tmp;
  Dir dir = tmp.dir();
  std::string big = long_text();
  // Created and filled, with a record marked deleted and the memo file growing.
  testing::make_table(
      dir, "made.dbf", kOrdered,
      {{{"recno", "1"},
        {"name", "Ann"},
        {"amt", "12.5"},
        {"d", "19930302"},
        {"ok", "T"},
        {"note", "hello"}},
       {{"recno", "2"}, {"name", "Bob"}, {"amt", "-3.25"}, {"ok", "F"}, {"note", big}, {"*", ""}},
       {{"recno", "3"}},
       {{"recno", "4"},
        {"name", "M\x81ller"},
        {"amt", "0.5"},
        {"d", "20000229"},
        {"note", "line 1\r\nline 2"}}});
  // Packed: the marked record goes, the memo texts of the others stay.
  testing::make_table(dir, "packed.dbf", kOrdered, {});
  {
    auto packed = Table::open(dir, "packed.dbf", kOrdered);
    auto made = Table::open(dir, "made.dbf", kOrdered);
    packed->append_from(*made);
    packed->go(1);
    packed->mark_deleted();
    packed->pack();
    packed->append_blank();
    packed->set_number(packed->field("recno"), 9);
    packed->set_memo(packed->field("note"), big);
    write_table(*made, dir, "copied.dbf");
    write_table(*packed, dir);
  }
  std::string out = dbfread_dump(tmp, "made.dbf packed.dbf copied.dbf");
  const std::string fields = " RECNO:N4.0 NAME:C15.0 AMT:N12.2 D:D8.0 OK:L1.0 NOTE:M10.0\n";
  const std::string made_rows =
      " 1|'Ann'|12.5|datetime.date(1993, 3, 2)|True|'hello'\n"
      "*2|'Bob'|-3.25|None|False|long text 40000 True\n"
      " 3|''|None|None|None|None\n"
      " 4|'M\u00fcller'|0.5|datetime.date(2000, 2, 29)|None|'line 1\\r\\nline 2'\n";
  EXPECT_EQ(out, "made.dbf" + fields + made_rows + "packed.dbf" + fields +
                     " 2|'Bob'|-3.25|None|False|long text 40000 True\n"
                     " 3|''|None|None|None|None\n"
                     " 4|'M\u00fcller'|0.5|datetime.date(2000, 2, 29)|None|'line 1\\r\\nline 2'\n"
                     " 9|''|None|None|None|long text 40000 True\n" +
                     "copied.dbf" + fields + made_rows);
}

TEST(Interop, TablesWeWriteAreReadByPythonDbf) {
  TempDir tmp;
  Dir dir = tmp.dir();
  testing::make_table(
      dir, "Mine.DBF", kGift,
      {{{"name", "Ann"}, {"amt", "-0.5"}, {"d", "19930302"}, {"ok", "t"}, {"note", long_text()}},
       {{"name", "Bob"}, {"ok", "F"}, {"*", ""}}});
  // This module yields marked records in their place among the others, so no sorting by number is
  // needed. A blank memo comes back as an empty string here, not None, so len() works on it.
  std::string out = run_python(tmp, std::string(R"(
import dbf
long_text = )") + kLongTextPy + R"(
t = dbf.Table('Mine.DBF', codepage='cp437')
t.open()
for r in t:
    print(dbf.is_deleted(r), repr(r.name.rstrip()), r.amt, r.d, r.ok, r.note == long_text, len(r.note))
)");
  EXPECT_EQ(out,
            "False 'Ann' -0.5 1993-03-02 True True 40000\n"
            "True 'Bob' None None False False 0\n");
}

// Eight little-endian bytes: a whole number, or a double.
std::string le64(uint64_t v) {
  return testing::le32(uint32_t(v)) + testing::le32(uint32_t(v >> 32));
}
std::string le_double(double d) {
  uint64_t v;
  std::memcpy(&v, &d, sizeof v);
  return le64(v);
}

// A table as other writers leave it: descriptors ended by 0x0A, fields of the types FoxPro and
// later dBASEs add among the declared ones, texts padded with NULs. dbfread reads it as we do,
// but for the NUL inside a text, which it keeps and we read as a blank.
TEST(Interop, TablesAsOtherWritersLeaveThemReadAsDbfreadReadsThem) {
  struct Desc {
    const char* name;
    char type;
    uint8_t width, decimals;
  };
  const Desc descs[] = {{"NAME", 'C', 10, 0}, {"WEIGHT", 'F', 10, 3}, {"ID", 'I', 4, 0},
                        {"AMT", 'N', 8, 2},   {"FEE", 'Y', 8, 4},     {"PHOTO", 'B', 10, 0},
                        {"ALT", 'O', 8, 0}};
  const std::string nul(1, '\0');
  const std::string records[] = {
      " Ann" + std::string(7, '\0') + "    12.500" + testing::le32(7) + "   12.50" + le64(125000) +
          std::string(10, ' ') + le_double(-2),
      "*Bob       " + std::string(10, ' ') + testing::le32(0xFFFFFFFF) + "   -3.25" + le64(0) +
          std::string(10, ' ') + le_double(0.25),
      " Cy  " + nul + " x" + nul + nul + nul + "     0.001" + testing::le32(1) + "    0.00" +
          le64(10000) + std::string(10, ' ') + le_double(4)};
  std::string image = std::string("\x03\x5D\x03\x02", 4) + testing::le32(3) +
                      testing::le16(32 + 32 * 7 + 1) + testing::le16(59) + std::string(20, '\0');
  for (const Desc& d : descs) {
    std::string desc = d.name;
    desc.resize(11, '\0');
    desc += d.type;
    desc += std::string(4, '\0');
    desc += static_cast<char>(d.width);
    desc += static_cast<char>(d.decimals);
    desc += std::string(14, '\0');
    image += desc;
  }
  image += '\x0A';
  for (const std::string& r : records) {
    ASSERT_EQ(r.size(), 59u);
    image += r;
  }
  image += '\x1A';
  TempDir tmp;
  testing::write_file(tmp.path() / "other.dbf", image);
  // A B field is a reference into the memo file (none here), which dbfread wants beside it.
  testing::write_file(tmp.path() / "other.dbt", std::string(512, '\0'));

  constexpr FieldDef kDeclared[] = {{"name", FieldType::kChar, 10, 0},
                                    {"amt", FieldType::kNumeric, 8, 2}};
  const Layout declared{"other", kDeclared};
  EXPECT_EQ(testing::dump_table(tmp.dir(), "other.dbf", declared),
            " Ann       |   12.50\n"
            "*Bob       |   -3.25\n"
            " Cy    x   |    0.00\n");
  EXPECT_EQ(dbfread_dump(tmp, "other.dbf"),
            "other.dbf NAME:C10.0 WEIGHT:F10.3 ID:I4.0 AMT:N8.2 FEE:Y8.4 PHOTO:B10.0 ALT:O8.0\n"
            " 'Ann'|12.5|7|12.5|Decimal('12.5')|None|-2.0\n"
            " 'Cy  \\x00 x'|0.001|1|0.0|Decimal('1')|None|4.0\n"
            "*'Bob'|None|-1|-3.25|Decimal('0')|None|0.25\n");
}

// With no records, the dump is just the header line of each table. Comb_F has a memo field, and
// dbfread is told not to ignore a missing memo file, so creating the table must create that file
// even when it is empty.
TEST(Interop, EmptyTablesWeCreateAreReadByDbfread) {
  TempDir tmp;
  Dir dir = tmp.dir();
  Table::create(dir, "Comb_F.DBF", kFamilyLayout, testing::kTestDay);
  Table::create(dir, "DupEnv.DBF", kDupenvLayout, testing::kTestDay);
  std::string out = dbfread_dump(tmp, "Comb_F.DBF DupEnv.DBF");
  EXPECT_EQ(out,
            "Comb_F.DBF FAMILYID:C6.0 SALUTATION:C25.0 LABELNAME:C25.0 ADDRESS:C25.0 "
            "CITY:C15.0 STATE:C2.0 ZIP:C10.0 HOMEPHONE:C12.0 MAILLIST:C4.0 MISC_CODE:C4.0 "
            "FAM_DEACON:C4.0 CITYAREA:C4.0 PAS_VISIT:D8.0 DEA_VISIT:D8.0 NOTE_PAD:M10.0\n"
            "DupEnv.DBF COMB_M:N2.0 ACCOUNTS:N2.0\n");
}

}  // namespace
}  // namespace prx
