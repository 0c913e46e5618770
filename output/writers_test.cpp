#include "output/writers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "names/text.h"
#include "tables/table.h"
#include "testing/fixture.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::make_table;
using testing::read_file;
using testing::TempDir;

std::string sp(size_t n) { return std::string(n, ' '); }

// A folder, its console and a run on them.
struct Folder {
  TempDir tmp;
  CapturedConsole cap;
  Run r{tmp.dir(), *cap.console, testing::fixed_date()};

  std::string file(std::string_view name) const { return read_file(tmp.path() / name); }
  bool has(std::string_view name) const { return fs::exists(tmp.path() / name); }
};

// Every line ends with CR LF and has `length` characters before it.
void expect_line_lengths(const std::string& file, size_t length) {
  size_t at = 0;
  while (at < file.size()) {
    const size_t end = file.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "last line without CR LF";
    EXPECT_EQ(end - at, length) << "line at byte " << at;
    at = end + 2;
  }
}

// Replaces the one occurrence of `from` in the file by `to` (same length): stored values that the
// table engine itself would never write.
void patch(const fs::path& p, const std::string& from, const std::string& to) {
  std::string data = read_file(p);
  const size_t at = data.find(from);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(data.find(from, at + 1), std::string::npos);
  data.replace(at, from.size(), to);
  testing::write_file(p, data);
}

// --- Labels.SDF
// -----------------------------------------------------------------------------------

TEST(LabelsSdf, OneLinePerFamilyInIdentifierOrder) {
  Folder f;
  make_table(f.r.dir, "Comb_F.DBF", kFamilyLayout,
             {
                 {{"familyid", "B00002"},
                  {"labelname", "MARY JONES"},
                  {"address", "5 ELM AVE"},
                  {"city", "DECATUR"},
                  {"state", "IL"},
                  {"zip", "62521"},
                  {"misc_code", "   P"},
                  {"dea_visit", "19921105"},
                  {"homephone", "217-555-0002"},
                  {"salutation", "DEAR MARY"}},
                 // No identifier: left out.
                 {{"familyid", "      "}, {"labelname", "NOBODY HOME"}, {"misc_code", "   M"}},
                 // Every field full to its width, accented letters included.
                 {{"familyid", "A00001"},
                  {"labelname", "HANS AND GR\x8eTE M\x9aLLER SR"},
                  {"address", "1234 NORTH SPRINGFIELD RD"},
                  {"city", "SPRINGFIELD CTY"},
                  {"state", "il"},
                  {"zip", "62701-1234"},
                  {"homephone", "217-555-1212"},
                  {"maillist", "XXXX"},
                  {"misc_code", "abcM"},
                  {"fam_deacon", "DK01"},
                  {"cityarea", "NW01"},
                  {"pas_visit", "19930115"},
                  {"dea_visit", "19000101"},
                  {"salutation", "DEAR HANS & GR\x8eTE M\x9aLLERS"},
                  {"note_pad", "not written"}},
                 // The second family of one identifier follows the first, in table order.
                 {{"familyid", "B00002"}, {"labelname", "THE SMITH FAMILY"}, {"misc_code", "   L"}},
                 // A giver's family: no origin letter.
                 {{"familyid", "3#\"!!!"}, {"labelname", "JOHN DOE"}},
             });
  const std::string before = f.file("Comb_F.DBF");

  write_labels_sdf(f.r);

  const std::string giver = "3#\"!!!" + pad("Doe, John", 30) + sp(30) + sp(25) + sp(5) + sp(15) +
                            " " + sp(2) + sp(10) + sp(4) + "NNNN" + sp(4) + " " + sp(4) + sp(11) +
                            sp(4) + sp(8) + sp(8) + sp(12) + sp(12) + sp(25) + sp(5);
  const std::string full = "A00001" + pad("M\x81ller, Hans And Gr\x84te  Sr", 30) + sp(30) +
                           "1234 North Springfield Rd" + sp(5) + "Springfield Cty" + " " + "il" +
                           "62701-1234" + sp(4) + "YNNN" + "abcM" + " " + "NW01" + sp(11) + "DK01" +
                           "19930115" + "19000101" + "217-555-1212" + sp(12) +
                           "Dear Hans & Gr\x84te M\x81llers" + sp(5);
  const std::string jones = "B00002" + pad("Jones, Mary", 30) + sp(30) + pad("5 Elm Ave", 25) +
                            sp(5) + pad("Decatur", 15) + " " + "IL" + pad("62521", 10) + sp(4) +
                            "NYNN" + "   P" + " " + sp(4) + sp(11) + sp(4) + sp(8) + "19921105" +
                            "217-555-0002" + sp(12) + pad("Dear Mary", 25) + sp(5);
  const std::string smith = "B00002" + pad("Family, The Smith", 30) + sp(30) + sp(25) + sp(5) +
                            sp(15) + " " + sp(2) + sp(10) + sp(4) + "NNNY" + "   L" + " " + sp(4) +
                            sp(11) + sp(4) + sp(8) + sp(8) + sp(12) + sp(12) + sp(25) + sp(5);
  const std::string sdf = f.file("Labels.SDF");
  EXPECT_EQ(sdf, giver + "\r\n" + full + "\r\n" + jones + "\r\n" + smith + "\r\n");
  expect_line_lengths(sdf, 226);
  EXPECT_EQ(f.cap.text(), "\r\nCreating a file called Labels.SDF");
  EXPECT_FALSE(f.r.is_open(kCombF));
  EXPECT_FALSE(f.has("temp3.fdx")) << "indexes live in memory";
  EXPECT_EQ(f.file("Comb_F.DBF"), before) << "the writer changes no table";
}

TEST(LabelsSdf, GiversInRecordOrderWithTheirPhone) {
  Folder f;
  make_table(
      f.r.dir, "People1.DBF", kPeople1Layout,
      {
          {{"familyid", "3#\"!!\""},
           {"lname", "SMITH"},
           {"fname", "JOHN"},
           {"mi", "QUINCY"},
           {"env_num", "  12"},
           {"address", "12 MAIN ST"},
           {"city", "SPRINGFIELD"},
           {"state", "IL"},
           {"zip", "62701"},
           {"phone", "217-555-1212"}},
          {{"familyid", "      "}, {"lname", "NOBODY"}, {"env_num", "   1"}},
          {{"familyid", "3#\"!!!"}, {"lname", "M\x9aLLER"}, {"fname", "HANS"}, {"env_num", "   3"}},
      });
  // Handed over in envelope order: the file still follows the records.
  f.r.open(kPeople1).build_index(kTemp14);

  write_gable_labels_sdf(f.r);

  const std::string smith = "3#\"!!\"" + pad("Smith, John Q", 30) + sp(30) + pad("12 Main St", 25) +
                            sp(5) + pad("Springfield", 15) + " " + "IL" + pad("62701", 10) +
                            "217-555-1212";
  const std::string muller = "3#\"!!!" + pad("M\x81ller, Hans", 30) + sp(30) + sp(25) + sp(5) +
                             sp(15) + " " + sp(2) + sp(10) + sp(12);
  const std::string sdf = f.file("Labels.SDF");
  EXPECT_EQ(sdf, smith + "\r\n" + muller + "\r\n");
  expect_line_lengths(sdf, 136);
  EXPECT_EQ(f.cap.text(), "\r\nCreating a file called Labels.SDF");
  EXPECT_FALSE(f.r.is_open(kPeople1));
}

// --- Person.SDF
// -----------------------------------------------------------------------------------

TEST(PersonSdf, OneLinePerPersonByFamilySequenceAndEnvelope) {
  const std::string job = "USHER, CHOIR, " + std::string(130, 'x') + "M\x9aSIC!";  // 150
  const std::vector<testing::Row> rows = {
      {{"familyid", "B00002"},
       {"sequence", "A"},
       {"env_num", "   7"},
       {"lname", "JONES"},
       {"fname", "MARY"},
       {"sex", "F"},
       {"birthday", "19000704"},
       {"job_can_do", "CHOIR"}},
      {{"familyid", "A00001"},
       {"sequence", "B"},
       {"env_num", "  12"},
       {"lname", "M\x9aLLER"},
       {"fname", "GR\x8eTE"},
       {"occupation", "NURSE"},
       {"sex", "F"},
       {"adult", "T"},
       {"joined_ch", "19800601"}},
      // Every field filled to its width.
      {{"familyid", "A00001"},
       {"sequence", "A"},
       {"env_num", "  13"},
       {"lname", "M\x9aLLER-SCHMIDT"},
       {"fname", "HANS-JOACHIM 3"},
       {"mname", "FRIEDRICH WOLFG"},
       {"goes_by", "HANSI FROM HOME"},
       {"occupation", "SCHOOL TEACHER "},
       {"workphone", "217-555-9999"},
       {"miscuse", "MISCELLANEOU"},
       {"sex", "M"},
       {"single", "T"},
       {"adult", "t"},
       {"retired", "T"},
       {"inschool", "T"},
       {"shutin", "T"},
       {"ch_member", "T"},
       {"joined_ch", "19791231"},
       {"method", "LETTER"},
       {"baptism", "19400101"},
       {"confirmed", "19531004"},
       {"birthday", "19391130"},
       {"anniversar", "19650612"},
       {"ss_class", "AD1"},
       {"l_attn_ss", "19930221"},
       {"l_attn_ch", "19930228"},
       {"job_can_do", job}},
      // Equal keys keep their table order, after a lower envelope number of the same family.
      {{"familyid", "A00001"}, {"sequence", "A"}, {"env_num", "  11"}, {"fname", "FIRST"}},
      {{"familyid", "A00001"}, {"sequence", "A"}, {"env_num", "  11"}, {"fname", "SECOND"}},
  };

  // Columns 1-198 of each person, by hand.
  const std::string first = "A00001A    11" + sp(15) + pad("FIRST", 15) + sp(15) + sp(15) + sp(15) +
                            sp(12) + sp(12) + " " + "NNNNNNN" + "P" + sp(8) + sp(8) + "P" + sp(8) +
                            sp(8) + sp(3) + sp(7) + sp(8) + sp(8) + "  /  /    " + sp(8);
  std::string second = first;
  second.replace(28, 15, pad("SECOND", 15));
  const std::string full = "A00001A    13" + std::string("M\x9aLLER-SCHMIDT ") + "HANS-JOACHIM 3 " +
                           "FRIEDRICH WOLFG" + "HANSI FROM HOME" + "School Teacher " +
                           "217-555-9999" + "MISCELLANEOU" + " " + "YYYNYYY" + "M" + "19791231" +
                           "19930228" + "M" + "19791231" + "19930221" + "AD1" + sp(7) + "19400101" +
                           "19531004" + "11/30/1939" + "19650612";
  const std::string grete = "A00001B    12" + pad("M\x9aLLER", 15) + pad("GR\x8eTE", 15) + sp(15) +
                            sp(15) + pad("Nurse", 15) + sp(12) + sp(12) + " " + "NNYNNNN" + "M" +
                            "19800601" + sp(8) + "M" + "19800601" + sp(8) + sp(3) + sp(7) + sp(8) +
                            sp(8) + "  /  /    " + sp(8);
  const std::string jones = "B00002A     7" + pad("JONES", 15) + pad("MARY", 15) + sp(15) + sp(15) +
                            sp(15) + sp(12) + sp(12) + " " + "NNNNNNN" + "P" + sp(8) + sp(8) + "P" +
                            sp(8) + sp(8) + sp(3) + sp(7) + sp(8) + sp(8) + "07/04/    " + sp(8);
  for (const std::string& p : {first, second, full, grete, jones}) ASSERT_EQ(p.size(), 198u);

  for (bool job_text : {false, true}) {
    Folder f;
    make_table(f.r.dir, "Comb_M.DBF", kMembersLayout, rows);
    f.r.job_text = job_text;

    write_person_sdf(f.r);

    const std::string no_job = sp(202) + "NNN\r\n";
    auto with_job = [&](std::string_view text) {
      return job_text ? pad(text, 150) + sp(52) + "NNN\r\n" : no_job;
    };
    const std::string sdf = f.file("Person.SDF");
    EXPECT_EQ(sdf, first + no_job + second + no_job + full + with_job(job) + grete + no_job +
                       jones + with_job("CHOIR"))
        << "job text " << job_text;
    expect_line_lengths(sdf, 403);
    EXPECT_EQ(f.cap.text(), "\r\nCreating a file called Person.SDF");
    EXPECT_FALSE(f.r.is_open(kCombM));
  }
}

// --- Gables.SDF and GableAcc.SDF
// ------------------------------------------------------------------

std::vector<testing::Row> contributions() {
  return {
      {{"familyid", "B00002"},
       {"env_num", "   7"},
       {"accountnum", "01"},
       {"accountnam", "GENERAL"},
       {"date", "19930110"},
       {"amount", "234.5"}},
      {{"familyid", "A00001"},
       {"env_num", "  12"},
       {"accountnum", "02"},
       {"date", "19930301"},
       {"amount", "-12.34"}},
      {{"familyid", "A00001"}, {"env_num", "  12"}, {"accountnum", "01"}, {"amount", "0"}},
      {{"familyid", "A00001"},
       {"env_num", "  12"},
       {"accountnum", "03"},
       {"date", "19930201"},
       {"amount", "0.5"}},
      // A contribution without a family identifier is written all the same.
      {{"familyid", "      "},
       {"env_num", "  99"},
       {"accountnum", "01"},
       {"date", "19930105"},
       {"amount", "-0.5"}},
      // Its stored amount is replaced below by one with ten digits before the point.
      {{"familyid", "A00001"},
       {"env_num", "  12"},
       {"accountnum", "04"},
       {"date", "19930201"},
       {"amount", "1"}},
      // Envelopes in byte order: "   9" before "  12".
      {{"familyid", "A00001"},
       {"env_num", "   9"},
       {"accountnum", "01"},
       {"date", "19930301"},
       {"amount", "999999999.99"}},
      // A cleared envelope number.
      {{"familyid", "B00002"},
       {"env_num", "    "},
       {"accountnum", "01"},
       {"date", "19930110"},
       {"amount", "5"}},
  };
}

TEST(GablesSdf, OneLinePerContributionByFamilyEnvelopeAndDate) {
  // familyid, columns 7-12 with and without the envelope, the rest of the line.
  struct Line {
    std::string familyid, envelope, rest;
  };
  const Line lines[] = {
      {"      ", "    99", "0119930105       -0.50      N"},
      {"A00001", "     9", "0119930301999999999.99      N"},
      {"A00001", "    12", "01" + sp(8) + "        0.00      N"},
      {"A00001", "    12", "0319930201        0.50      N"},
      {"A00001", "    12", "0419930201************      N"},
      {"A00001", "    12", "0219930301      -12.34      N"},
      {"B00002", "      ", "0119930110        5.00      N"},
      {"B00002", "     7", "0119930110      234.50      N"},
  };
  for (bool with_envelope : {true, false}) {
    Folder f;
    make_table(f.r.dir, "Account1.DBF", kAccount1Layout, contributions());
    patch(f.tmp.path() / "Account1.DBF", "        1.00", "1234567890.1");

    with_envelope ? write_gables_sdf(f.r) : write_gables_sdf_no_envelope(f.r);

    std::string expected;
    for (const Line& l : lines)
      expected += l.familyid + (with_envelope ? l.envelope : sp(6)) + l.rest + "\r\n";
    const std::string sdf = f.file("Gables.SDF");
    EXPECT_EQ(sdf, expected) << "with envelope " << with_envelope;
    expect_line_lengths(sdf, 41);
    EXPECT_EQ(f.cap.text(), "\r\nCreating a file called Gables.SDF");
    EXPECT_FALSE(f.r.is_open(kAccount1));
    EXPECT_FALSE(f.has("temp17.fdx")) << "indexes live in memory";
  }
}

TEST(GableAccSdf, EveryAccountNameProperCasedAtFullWidth) {
  Folder f;
  make_table(f.r.dir, "ACC_NUM.DBF", kAccNumLayout,
             {
                 {{"acc_num", "GENERAL FUND"}},
                 {{"acc_num", "BUILDING FUND"}, {"*", ""}},  // marked deleted: written all the same
                 {{"acc_num", ""}},
                 {{"acc_num", "M\x9aSIC & ARTS"}},
                 {{"acc_num", "MISSIONS OVERSEAS 94"}},
             });
  make_table(f.r.dir, "Comb_M.DBF", kMembersLayout, {});
  f.r.open(kCombM);  // anything still open is closed by the last writer

  write_gable_accounts(f.r);

  const std::string sdf = f.file("GableAcc.SDF");
  EXPECT_EQ(sdf, pad("General Fund", 20) + "\r\n" + pad("Building Fund", 20) + "\r\n" + sp(20) +
                     "\r\n" + pad("M\x81sic & Arts", 20) + "\r\n" + "Missions Overseas 94\r\n");
  expect_line_lengths(sdf, 20);
  EXPECT_EQ(f.cap.text(), "\r\nCreating a file called GableAcc.SDF");
  EXPECT_FALSE(f.r.is_open(kAccNum));
  EXPECT_FALSE(f.r.is_open(kCombM));
}

// --- all writers
// ----------------------------------------------------------------------------------

struct Writer {
  std::string name;
  std::function<void(Run&)> write;
  const TableDef* table;
  std::string file;
  bool line_before_open;  // the console line comes before the table is opened
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"labels", write_labels_sdf, &kCombF, "Labels.SDF", false},
      {"gable labels", write_gable_labels_sdf, &kPeople1, "Labels.SDF", false},
      {"person", write_person_sdf, &kCombM, "Person.SDF", false},
      {"gables", write_gables_sdf, &kAccount1, "Gables.SDF", true},
      {"gables without envelope", write_gables_sdf_no_envelope, &kAccount1, "Gables.SDF", true},
      {"accounts", write_gable_accounts, &kAccNum, "GableAcc.SDF", true},
  };
  return all;
}

TEST(Writers, EmptyTableGivesAnEmptyFileReplacingAnOldOne) {
  for (const Writer& w : writers()) {
    Folder f;
    Table::create(f.r.dir, w.table->file, *w.table->layout);
    testing::write_file(f.tmp.path() / w.file, "left from an earlier run\r\n");
    w.write(f.r);
    EXPECT_TRUE(f.has(w.file)) << w.name;
    EXPECT_EQ(f.file(w.file), "") << w.name;
    EXPECT_EQ(f.cap.text(), "\r\nCreating a file called " + w.file) << w.name;
  }
}

TEST(Writers, MissingTableStopsWithoutAFile) {
  for (const Writer& w : writers()) {
    Folder f;
    EXPECT_THROW(w.write(f.r), Error) << w.name;
    EXPECT_FALSE(f.has(w.file)) << w.name;
    EXPECT_EQ(f.cap.text(), w.line_before_open ? "\r\nCreating a file called " + w.file : "")
        << w.name;
  }
}

}  // namespace
}  // namespace prx
