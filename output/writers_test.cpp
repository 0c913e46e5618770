/*
 * Runs the import-file writers on tables made in a temporary folder and compares each file, byte
 * for byte, with lines the layout helpers put together from values worked out by hand. A test
 * makes its tables in a Folder, calls a writer on the folder's Run and reads the result through
 * Folder::file(), which first gives the run's files their final names. Many rows go in out of
 * order, so that the sorting is tested along with the columns. Two tests check the money counted
 * in the run's facts instead, and the last two take the whole list of writers through an empty and
 * a missing table.
 */
#include "output/writers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_names.h"
#include "names/text.h"
#include "tables/table.h"
#include "testing/fixture.h"
#include "testing/import_layouts.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using testing::CapturedConsole;
using testing::crlf_lines;
using testing::gableacc_sdf_line;
using testing::gables_sdf_line;
using testing::giver_labels_sdf_line;
using testing::labels_sdf_line;
using testing::make_table;
using testing::person_sdf_line;
using testing::PersonLine;
using testing::read_file;
using testing::split_lines;
using testing::TempDir;

// A folder, its console and a run on them.
struct Folder {
  // The order of these members counts: the run is built on the folder and the console, so both
  // must exist before it, and they are destroyed after it.
  TempDir tmp;
  CapturedConsole cap;
  Run r{tmp.dir(), *cap.console, {}, testing::fixed_run_clock()};

  // What the folder holds once the run's files have taken their names, as at its end.
  std::string file(std::string_view name) {
    // Until name_all() a finished file does not bear its final name, so a test that read the
    // folder directly after a writer would miss it. It is called at each look, also before a
    // writer has run, as where a table is read for a later comparison.
    r.written.name_all();
    return read_file(tmp.path() / name);
  }
  bool has(std::string_view name) {
    r.written.name_all();
    return fs::exists(tmp.path() / name);
  }
};

// Replaces the one occurrence of `from` in the file by `to` (same length): stored values that the
// table engine itself would never write.
void patch(const fs::path& p, const std::string& from, const std::string& to) {
  std::string data = read_file(p);
  const size_t at = data.find(from);
  ASSERT_NE(at, std::string::npos);
  // `from` must be unique in the whole file, or a different record might be the one changed. The
  // equal length matters too, because a DBF record finds its fields at fixed offsets.
  ASSERT_EQ(data.find(from, at + 1), std::string::npos);
  data.replace(at, from.size(), to);
  testing::write_file(p, data);
}

// --- Labels.SDF
// -----------------------------------------------------------------------------------

TEST(LabelsSdf, OneLinePerFamilyInIdentifierOrder) {
  // The identifiers go in as B00002, blank, A00001, B00002 and one beginning with 3, and byte
  // order brings them out as 3, A, B, B, since digits sort before letters. The second B00002 shows
  // whether equal identifiers keep their table order.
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
  // Taken before the writer runs, to show at the end that the sorting left the table's bytes
  // alone.
  const std::string before = f.file("Comb_F.DBF");

  write_labels_sdf(f.r);

  // In these rows the flags go with the last letter of misc_code: P with NYNN, L with NNNY, M with
  // YNNN, and a blank one with NNNN. The name is turned round at its last word, so JOHN DOE
  // becomes "Doe, John" and THE SMITH FAMILY "Family, The Smith".
  const std::string giver =
      labels_sdf_line({.id = "3#\"!!!", .name = "Doe, John", .flags = "NNNN"});
  // The closing SR is not taken for the surname: the word before it goes to the front and leaves
  // two blanks where it stood. In the DOS code page \x9a and \x8e are the capital U and A with two
  // dots, \x81 and \x84 the small ones, so proper-casing has to change those bytes as well. The
  // state stays "il" as stored, and the note_pad text appears nowhere in the line.
  const std::string full = labels_sdf_line({.id = "A00001",
                                            .name = "M\x81ller, Hans And Gr\x84te  Sr",
                                            .address = "1234 North Springfield Rd",
                                            .city = "Springfield Cty",
                                            .state = "il",
                                            .zip = "62701-1234",
                                            .flags = "YNNN",
                                            .misc = "abcM",
                                            .area = "NW01",
                                            .deacon = "DK01",
                                            .pas_visit = "19930115",
                                            .dea_visit = "19000101",
                                            .phone = "217-555-1212",
                                            .salutation = "Dear Hans & Gr\x84te M\x81llers"});
  const std::string jones = labels_sdf_line({.id = "B00002",
                                             .name = "Jones, Mary",
                                             .address = "5 Elm Ave",
                                             .city = "Decatur",
                                             .state = "IL",
                                             .zip = "62521",
                                             .flags = "NYNN",
                                             .misc = "   P",
                                             .dea_visit = "19921105",
                                             .phone = "217-555-0002",
                                             .salutation = "Dear Mary"});
  const std::string smith = labels_sdf_line(
      {.id = "B00002", .name = "Family, The Smith", .flags = "NNNY", .misc = "   L"});
  const std::string sdf = f.file("Labels.SDF");
  EXPECT_EQ(sdf, giver + "\r\n" + full + "\r\n" + jones + "\r\n" + smith + "\r\n");
  split_lines(sdf, 226);
  EXPECT_EQ(f.cap.text(), "\r\nCreating a file called Labels.SDF");
  EXPECT_FALSE(f.r.is_open(kCombF));
  EXPECT_FALSE(f.has("temp3.fdx")) << "indexes live in memory";
  EXPECT_EQ(f.file("Comb_F.DBF"), before) << "the writer changes no table";
}

TEST(LabelsSdf, GiversInRecordOrderWithTheirPhone) {
  // The records stand so that any other order would show: by envelope ("   3" before "  12") or by
  // identifier (! sorts before the double quote) the last record would come first, but the file
  // must begin with the first. The record without an identifier gets no line.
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
  f.r.open(kPeople1).build_index(kGiversByEnvelope);

  write_gable_labels_sdf(f.r);

  // Only the initial of mi is written: QUINCY gives "Smith, John Q".
  const std::string smith = giver_labels_sdf_line({.id = "3#\"!!\"",
                                                   .name = "Smith, John Q",
                                                   .address = "12 Main St",
                                                   .city = "Springfield",
                                                   .state = "IL",
                                                   .zip = "62701",
                                                   .phone = "217-555-1212"});
  const std::string muller = giver_labels_sdf_line({.id = "3#\"!!!", .name = "M\x81ller, Hans"});
  const std::string sdf = f.file("Labels.SDF");
  EXPECT_EQ(sdf, smith + "\r\n" + muller + "\r\n");
  split_lines(sdf, 136);
  EXPECT_EQ(f.cap.text(), "\r\nCreating a file called Labels.SDF");
  EXPECT_FALSE(f.r.is_open(kPeople1));
}

// --- Person.SDF
// -----------------------------------------------------------------------------------

TEST(PersonSdf, OneLinePerPersonByFamilySequenceAndEnvelope) {
  // A hex escape takes in all the hex digits that follow it, so an accented byte before a digit or
  // a letter from a to f would need the string split there.
  const std::string job = "USHER, CHOIR, " + std::string(130, 'x') + "M\x9aSIC!";  // 150
  // Sequence ranks before envelope: within A00001 the file has sequence A with 11, 11 and 13, and
  // only then B with 12, although 12 is less than 13.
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

  // Each person's columns, by hand.
  const PersonLine first = {.id = "A00001",
                            .seq = "A",
                            .env = "  11",
                            .fname = "FIRST",
                            .flags = "NNNNNNN",
                            .status = "P",
                            .birthday = "  /  /    "};
  PersonLine second = first;
  second.fname = "SECOND";
  // The names are written as stored, while the occupation is proper-cased. A logical field counts
  // as true in a small letter too: adult is "t" here and "T" for the next person, and the third
  // flag is Y for both.
  const PersonLine full = {.id = "A00001",
                           .seq = "A",
                           .env = "  13",
                           .lname = "M\x9aLLER-SCHMIDT",
                           .fname = "HANS-JOACHIM 3",
                           .mname = "FRIEDRICH WOLFG",
                           .goes_by = "HANSI FROM HOME",
                           .occupation = "School Teacher",
                           .workphone = "217-555-9999",
                           .miscuse = "MISCELLANEOU",
                           .flags = "YYYNYYY",
                           .status = "M",
                           .joined = "19791231",
                           .attn_ch = "19930228",
                           .attn_ss = "19930221",
                           .ss_class = "AD1",
                           .baptism = "19400101",
                           .confirmed = "19531004",
                           .birthday = "11/30/1939",
                           .anniversary = "19650612",
                           .job = job};
  // The status is M for a person with a joined_ch date even though ch_member is not set; the
  // persons with neither have P.
  const PersonLine grete = {.id = "A00001",
                            .seq = "B",
                            .env = "  12",
                            .lname = "M\x9aLLER",
                            .fname = "GR\x8eTE",
                            .occupation = "Nurse",
                            .flags = "NNYNNNN",
                            .status = "M",
                            .joined = "19800601",
                            .birthday = "  /  /    "};
  // A birthday in 1900 keeps its month and day but has its year left blank: 19000704 becomes
  // "07/04/" and four blanks. With no birthday at all only the two slashes stand. The visit date
  // 19000101 in the Labels.SDF test is, by contrast, written in full.
  const PersonLine jones = {.id = "B00002",
                            .seq = "A",
                            .env = "   7",
                            .lname = "JONES",
                            .fname = "MARY",
                            .flags = "NNNNNNN",
                            .status = "P",
                            .birthday = "07/04/    ",
                            .job = "CHOIR"};

  for (bool job_text : {false, true}) {
    Folder f;
    make_table(f.r.dir, "Comb_M.DBF", kMembersLayout, rows);
    f.r.options.job_text = job_text;

    write_person_sdf(f.r);

    // The job text's columns are blank without the switch.
    std::vector<std::string> lines;
    for (PersonLine p : {first, second, full, grete, jones}) {
      // `p` is a copy, so blanking the job text here leaves the expected persons whole for the
      // second pass.
      if (!job_text) p.job = "";
      lines.push_back(person_sdf_line(p));
    }
    const std::string sdf = f.file("Person.SDF");
    EXPECT_EQ(sdf, crlf_lines(lines)) << "job text " << job_text;
    split_lines(sdf, 403);
    EXPECT_EQ(f.cap.text(), "\r\nCreating a file called Person.SDF");
    EXPECT_FALSE(f.r.is_open(kCombM));
  }
}

// --- Gables.SDF and GableAcc.SDF
// ------------------------------------------------------------------

std::vector<testing::Row> contributions() {
  // The money test counts on these rows by position: its names[] and giver_of hold one entry a
  // row, in this order. The amount "1" may occur only once, because patch() looks for its stored
  // form in the whole file and refuses a second match.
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
  // The envelope's columns are blank in the lines without it.
  struct Line {
    std::string familyid, envelope, account, date, amount;
  };
  // Sorted by family, envelope and date, with blanks first: the row without a family leads,
  // envelope "   9" comes before "  12", and a missing date before 19930201. Accounts 03 and 04
  // tie on all three keys and keep their table order.
  const Line lines[] = {
      {"      ", "  99", "01", "19930105", "-0.50"},
      {"A00001", "   9", "01", "19930301", "999999999.99"},
      {"A00001", "  12", "01", "", "0.00"},
      {"A00001", "  12", "03", "19930201", "0.50"},
      {"A00001", "  12", "04", "19930201", "************"},
      {"A00001", "  12", "02", "19930301", "-12.34"},
      {"B00002", "    ", "01", "19930110", "5.00"},
      {"B00002", "   7", "01", "19930110", "234.50"},
  };
  for (bool with_envelope : {true, false}) {
    Folder f;
    make_table(f.r.dir, "Account1.DBF", kAccount1Layout, contributions());
    // Both texts are twelve characters, so the record keeps its shape. With two decimals the new
    // amount would need thirteen, 1234567890.10, and its line therefore carries asterisks.
    patch(f.tmp.path() / "Account1.DBF", "        1.00", "1234567890.1");

    with_envelope ? write_gables_sdf(f.r) : write_gables_sdf_no_envelope(f.r);

    // The variant without envelope numbers still sorts by them, so one list of lines serves both
    // passes and only the envelope's columns differ.
    std::string expected;
    for (const Line& l : lines)
      expected += gables_sdf_line(l.familyid, with_envelope ? l.envelope : "", l.account, l.date,
                                  l.amount) +
                  "\r\n";
    const std::string sdf = f.file("Gables.SDF");
    EXPECT_EQ(sdf, expected) << "with envelope " << with_envelope;
    split_lines(sdf, 41);
    EXPECT_EQ(f.cap.text(), "\r\nCreating a file called Gables.SDF");
    EXPECT_FALSE(f.r.is_open(kAccount1));
    EXPECT_FALSE(f.has("temp17.fdx")) << "indexes live in memory";
  }
}

// The report's written money ("/R"), counted as the lines are made: per account (its spellings in
// the order the lines meet them) and year, and per giver (by his envelope as read) and year; an
// amount that did not fit is counted as such. With the years read known and without.
TEST(GablesSdf, WrittenMoneyPerAccountAndGiver) {
  std::vector<testing::Row> rows = contributions();
  // One spelling per row of contributions(). In the file's order account 01 meets "", "GENERAL
  // FUND", "", "General" and "GENERAL"; the last differs from "General" only in case and adds no
  // name, so the list expected further down has three.
  const char* names[] = {"GENERAL", "", "", "", "", "", "GENERAL FUND", "General"};
  for (size_t i = 0; i < rows.size(); ++i) {
    std::erase_if(rows[i], [](const auto& cell) { return cell.first == "accountnam"; });
    rows[i].emplace_back("accountnam", names[i]);
  }
  struct Written {
    int64_t cents;
    uint32_t lines, unwritten;
  };
  // Account 01 in 1993 has four lines: 99999999999 + 23450 + 500 - 50 = 100000023899 cents. The
  // line without a date is counted under year 0. The amount shown as asterisks, under 04, counts
  // as a line and as unwritten but adds no cents.
  const std::map<std::pair<std::string, int>, Written> accounts = {
      {{"01", 1993}, {100000023899, 4, 0}},
      {{"01", 0}, {0, 1, 0}},
      {{"02", 1993}, {-1234, 1, 0}},
      {{"03", 1993}, {50, 1, 0}},
      {{"04", 1993}, {0, 1, 1}}};
  // Envelope "   7" gets 23450 + 500 = 23950 cents: the line whose envelope was cleared still
  // counts for its giver, through giver_of. Envelope "  12" gets 50 - 1234 = -1184 over three
  // lines, one of them the amount that did not fit. The row without a family has no giver and does
  // not appear here.
  const std::map<std::pair<std::string, int>, Written> giving = {
      {{"   7", 1993}, {23950, 2, 0}},
      {{"  12", 1993}, {-1184, 3, 1}},
      {{"  12", 0}, {0, 1, 0}},
      {{"   9", 1993}, {99999999999, 1, 0}}};
  using WrittenBy = std::map<std::pair<std::string, int>, Written>;
  const auto expect_written = [](WrittenBy& got, const WrittenBy& want) {
    // operator[] puts in a zeroed entry for a missing key, which is why `got` is not const. Such
    // an entry fails on its line count, since each expected one has at least one line.
    for (const auto& [key, w] : want) {
      EXPECT_EQ(got[key].cents, w.cents) << key.first << " " << key.second;
      EXPECT_EQ(got[key].lines, w.lines) << key.first << " " << key.second;
      EXPECT_EQ(got[key].unwritten, w.unwritten) << key.first << " " << key.second;
    }
  };
  for (const bool years_read : {false, true}) {
    Folder f;
    make_table(f.r.dir, "Account1.DBF", kAccount1Layout, rows);
    patch(f.tmp.path() / "Account1.DBF", "        1.00", "1234567890.1");
    ReportFacts& facts = f.r.facts;
    facts.on = true;
    // giver_of has one entry a row and numbers the givers from 1 in the order they are added here;
    // 0 stands for no giver.
    for (const char* envelope : {"   7", "  12", "   9"}) facts.add_giver("Doe", "Jo", envelope);
    facts.giver_of = {1, 2, 2, 2, 0, 2, 3, 1};
    // The year of an account that has no line: its column is there, year 0 has none.
    if (years_read) facts.money("09", "OTHER", 1993).contributions_read = 1;

    write_gables_sdf(f.r);

    EXPECT_EQ(facts.accounts.at({'0', '1'}).names,
              (std::vector<std::string>{"", "GENERAL FUND", "General"}));
    // Accounts without a written line are skipped, or the 09 added above would make the two passes
    // differ in size. The keys are read through data() with their lengths given, 2 here and 4 for
    // an envelope, not as null-terminated text.
    std::map<std::pair<std::string, int>, Written> got;
    for (const auto& [number, account] : facts.accounts)
      for (const auto& [year, m] : account.years)
        if (m.contributions_written > 0)
          got[{std::string(number.data(), 2), year}] = {m.written, m.contributions_written,
                                                        m.unwritten};
    ASSERT_EQ(got.size(), accounts.size()) << "years read " << years_read;
    expect_written(got, accounts);
    got.clear();
    for (const auto& [envelope, years] : facts.giving)
      for (const auto& [year, m] : years)
        got[{std::string(envelope.data(), 4), year}] = {m.written, m.contributions_written,
                                                        m.unwritten};
    ASSERT_EQ(got.size(), giving.size()) << "years read " << years_read;
    expect_written(got, giving);
    // Each giver has the envelope his lines carry.
    for (const ReportFacts::Giver& g : facts.givers) {
      // The first giver has two lines, one with a blank envelope and after it one with "   7";
      // written_as must come out as "   7".
      EXPECT_TRUE(g.written);
      EXPECT_EQ(g.written_as, g.envelope);
    }
  }
}

// Many spellings under one number, met again and again: each keeps its own money.
TEST(GablesSdf, WrittenMoneyOfManySpellingsOfOneNumber) {
  std::vector<testing::Row> rows;
  // All rows tie on the sort keys and so are written in table order: a spelling returns only after
  // the 299 others have been met.
  for (int round = 0; round < 3; ++round)
    for (int n = 0; n < 300; ++n)
      rows.push_back({{"familyid", "A00001"},
                      {"env_num", "  12"},
                      {"accountnum", "01"},
                      {"accountnam", "Fund " + std::to_string(n)},
                      {"date", "19930110"},
                      {"amount", std::to_string(n) + ".00"}});
  Folder f;
  make_table(f.r.dir, "Account1.DBF", kAccount1Layout, rows);
  f.r.facts.on = true;

  write_gables_sdf(f.r);

  const AccountMoney& account = f.r.facts.accounts.at({'0', '1'});
  // The second and third rounds add no names. The amounts of one round come to 299 * 300 / 2 =
  // 44850, which the next check turns into cents.
  EXPECT_EQ(account.names.size(), 300u);
  EXPECT_EQ(account.years.at(1993).written, 3 * 44850 * 100);  // 0.00 to 299.00, three times
  EXPECT_EQ(account.years.at(1993).contributions_written, 900u);
}

// An account is known by its place, so the deleted and the blank record get lines too; leaving one
// out would move up every account after it. The last name has 20 characters, the whole width of a
// line.
TEST(GableAccSdf, EveryAccountNameProperCasedAtFullWidth) {
  Folder f;
  make_table(f.r.dir, "ACC_NUM.DBF", kAccNumLayout,
             {
                 {{"acc_num", "GENERAL FUND"}},
                 {{"acc_num", "BUILDING FUND"}, {"*", ""}},  // deleted: an account by its place
                 {{"acc_num", ""}},
                 {{"acc_num", "M\x9aSIC & ARTS"}},
                 {{"acc_num", "MISSIONS OVERSEAS 94"}},
             });
  make_table(f.r.dir, "Comb_M.DBF", kMembersLayout, {});
  f.r.open(kCombM);  // anything still open is closed by the last writer

  write_gable_accounts(f.r);

  const std::string sdf = f.file("GableAcc.SDF");
  EXPECT_EQ(sdf, crlf_lines({gableacc_sdf_line("General Fund"), gableacc_sdf_line("Building Fund"),
                             gableacc_sdf_line(""), gableacc_sdf_line("M\x81sic & Arts"),
                             gableacc_sdf_line("Missions Overseas 94")}));
  split_lines(sdf, 20);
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

// Two pairs of writers share a file name, Labels.SDF and Gables.SDF, so a loop over this list
// needs a new Folder for each entry. A writer added here goes through both tests below.
const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"labels", write_labels_sdf, &kCombF, std::string(kLabelsSdf), false},
      {"gable labels", write_gable_labels_sdf, &kPeople1, std::string(kLabelsSdf), false},
      {"person", write_person_sdf, &kCombM, std::string(kPersonSdf), false},
      {"gables", write_gables_sdf, &kAccount1, std::string(kGablesSdf), true},
      {"gables without envelope", write_gables_sdf_no_envelope, &kAccount1, std::string(kGablesSdf),
       true},
      {"accounts", write_gable_accounts, &kAccNum, std::string(kGableAccSdf), true},
  };
  return all;
}

// The old file alone would satisfy has(); the empty content is what proves that it was replaced.
TEST(Writers, EmptyTableGivesAnEmptyFileReplacingAnOldOne) {
  for (const Writer& w : writers()) {
    Folder f;
    Table::create(f.r.dir, w.table->file, *w.table->layout, testing::kTestDay);
    testing::write_file(f.tmp.path() / w.file, "left from an earlier run\r\n");
    w.write(f.r);
    EXPECT_TRUE(f.has(w.file)) << w.name;
    EXPECT_EQ(f.file(w.file), "") << w.name;
    EXPECT_EQ(f.cap.text(), "\r\nCreating a file called " + w.file) << w.name;
  }
}

// A table that cannot be read stops the writer before its file is made: no half-written file,
// and the file of an earlier run stays as it was (the stop names it as not to be imported).
TEST(Writers, MissingTableStopsWithoutAFile) {
  // No table is made here, so opening it must throw. file() and has() call name_all() after the
  // throw, which would bring a file finished by mistake into view under its final name, while the
  // check for ".part" looks for one left under its working name. Writers that print their console
  // line before opening the table have printed it by then.
  for (const bool earlier : {false, true}) {
    for (const Writer& w : writers()) {
      Folder f;
      if (earlier) testing::write_file(f.tmp.path() / w.file, "left from an earlier run\r\n");
      EXPECT_THROW(w.write(f.r), Error) << w.name;
      if (earlier)
        EXPECT_EQ(f.file(w.file), "left from an earlier run\r\n") << w.name;
      else
        EXPECT_FALSE(f.has(w.file)) << w.name;
      EXPECT_FALSE(fs::exists(f.tmp.path() / (w.file + ".part"))) << w.name;
      EXPECT_EQ(f.cap.text(), w.line_before_open ? "\r\nCreating a file called " + w.file : "")
          << w.name;
    }
  }
}

}  // namespace
}  // namespace prx
