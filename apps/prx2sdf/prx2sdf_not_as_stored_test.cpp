// Values a run carries on past but cannot carry as stored: each named on the console, in a line
// of its own kind, and listed in the report, without changing what the run writes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/prx2sdf/prx2sdf.h"
#include "tables/layouts.h"
#include "testing/bytes.h"
#include "testing/fixture.h"
#include "testing/report_run.h"

namespace prx {
namespace {

using testing::make_table;
using testing::patch_field;

// One member, his family and a giver who matches him, one contribution and one free-form label;
// `patch` then puts into the files what the old product would not have stored.
struct Folder {
  std::string birthday = "19871231";
  std::string single = "T";
  std::string label_line1 = "Bartholomew Fitzgerald-Worthingto";  // 33: the field keeps 25
  std::string label_line3 = "SPRINGFIELD IL 62701";
  std::string first_name = "John";

  void make(const Dir& d) const {
    make_table(d, "MEMBERS.DBF", kMembersLayout,
               {{{"env_num", "   1"},
                 {"familyid", "A01"},
                 {"lname", "Smith"},
                 {"fname", "John"},
                 {"sequence", "1"},
                 {"birthday", "19871231"},
                 {"single", "T"}}});
    make_table(d, "FAMILY.DBF", kFamilyLayout,
               {{{"familyid", "A01"},
                 {"labelname", "John Smith"},
                 {"address", "1 Oak St"},
                 {"city", "Salem"},
                 {"state", "IL"},
                 {"zip", "62881"}}});
    for (const auto& [file, layout] : {std::pair{"P_MEM.DBF", &kMembersLayout},
                                       {"PROS_M.DBF", &kMembersLayout},
                                       {"P_FAM.DBF", &kFamilyLayout},
                                       {"PROS_F.DBF", &kFamilyLayout}})
      make_table(d, file, *layout, {});
    make_table(d, "LABELS.DBF", kLabelsLayout,
               {{{"line1", "x"}, {"line2", "12 Elm St"}, {"line3", "x"}}});
    make_table(d, "PEOPLE.DBF", kPeopleLayout,
               {{{"lname", "Smith"}, {"fname", "John"}, {"env_num", "   1"}}});
    make_table(d, "ACCOUNTS.DBF", kAccountsLayout,
               {{{"accountnum", "01"},
                 {"accountnam", "General"},
                 {"env_num", "   1"},
                 {"amount", "10"},
                 {"date", "19930101"}}});
    make_table(d, "ACC_NUM.DBF", kAccNumLayout, {{{"acc_num", "General"}}});
    auto padded = [](std::string s, size_t width) { return s.append(width - s.size(), ' '); };
    patch_field(d.root() / "MEMBERS.DBF", 1, "BIRTHDAY", birthday);
    patch_field(d.root() / "MEMBERS.DBF", 1, "SINGLE", single);
    patch_field(d.root() / "MEMBERS.DBF", 1, "FNAME", padded(first_name, 15));
    patch_field(d.root() / "LABELS.DBF", 1, "LINE1", padded(label_line1, 33));
    patch_field(d.root() / "LABELS.DBF", 1, "LINE3", padded(label_line3, 33));
  }
};

// Every character field of every record of the table file: its trailing blanks made NULs.
void nul_padded(const std::filesystem::path& file) {
  std::string dbf = testing::read_file(file);
  auto u16 = [&](size_t at) {
    return size_t(uint8_t(dbf[at])) | size_t(uint8_t(dbf[at + 1])) << 8;
  };
  const size_t header = u16(8), length = u16(10);
  const size_t records = (dbf.size() - header) / length;
  size_t offset = 1;
  for (size_t d = 32; d + 32 <= header && dbf[d] != '\r'; d += 32) {
    const size_t width = uint8_t(dbf[d + 16]);
    if (dbf[d + 11] == 'C')
      for (size_t r = 0; r < records; ++r) {
        const size_t at = header + r * length + offset;
        for (size_t i = width; i > 0 && dbf[at + i - 1] == ' '; --i) dbf[at + i - 1] = '\0';
      }
    offset += width;
  }
  testing::write_file(file, dbf);
}

// The console's lines that begin with "Not as stored: ".
std::vector<std::string> named_lines(const std::string& console) {
  std::vector<std::string> lines;
  for (size_t at = console.find("Not as stored: "); at != std::string::npos;
       at = console.find("Not as stored: ", at + 1)) {
    EXPECT_TRUE(at >= 2 && console.compare(at - 2, 2, "\r\n") == 0) << "a line of its own";
    lines.push_back(console.substr(at, console.find("\r\n", at) - at));
  }
  return lines;
}

// The report's section of the values not carried as stored.
std::string section_of(const std::string& report) {
  const size_t from = report.find("<section id=\"not-as-stored\">");
  if (from == std::string::npos) return "";
  return report.substr(from, report.find("</section>", from) + 11 - from);
}

// One value of each kind: the console names each kind in a line after the closing instructions,
// the report lists them (testdata/not_as_stored.htm, worked out by hand), and the check's summary
// counts them. The import files are the run's without "/R".
TEST(NotAsStored, EveryKindIsNamedOnTheConsoleAndListedInTheReport) {
  Folder folder;
  folder.birthday = "19871341";
  folder.single = "Y";
  folder.first_name = std::string("Jo\0hn", 5);
  auto make = [&](const Dir& d) { folder.make(d); };

  const testing::FolderRun plain = testing::run_folder(run_prx2sdf, make, "");
  ASSERT_EQ(plain.exit, 0) << plain.console;
  const std::vector<std::string> expected = {
      "Not as stored: 1 date that is no date, left empty; PRX2SDF /R lists them.",
      "Not as stored: 1 yes/no field not T/F, read as N; PRX2SDF /R lists them.",
      "Not as stored: 1 value cut to its column; PRX2SDF /R lists them.",
      "Not as stored: 1 label's city and state, not kept; PRX2SDF /R lists them.",
      "Not as stored: 1 text with a NUL byte, made blank; PRX2SDF /R lists them.",
  };
  EXPECT_EQ(named_lines(plain.console), expected);
  // After the closing instructions and an empty line.
  std::string tail = "Import these SDF files from the TOOLS menu.\r\n";
  for (const std::string& l : expected) tail += "\r\n" + l;
  EXPECT_TRUE(plain.console.ends_with(tail)) << plain.console;

  const testing::FolderRun reported = testing::run_folder(run_prx2sdf, make, "/R");
  ASSERT_EQ(reported.exit, 0) << reported.console;
  std::vector<std::string> listed;
  for (std::string l : expected)
    listed.push_back(
        l.replace(l.find("; PRX2SDF /R lists them."), std::string::npos, "; see Report.htm."));
  EXPECT_EQ(named_lines(reported.console), listed);
  testing::expect_file("apps/prx2sdf/testdata/not_as_stored.htm",
                       section_of(reported.added.at("Report.htm")));
  for (const auto& [file, data] : plain.added) {
    EXPECT_EQ(reported.added.at(file), data) << file;
    EXPECT_EQ(data.find('\0'), std::string::npos) << file;
  }
  EXPECT_NE(plain.added.at("Person.SDF").find("Jo hn"), std::string::npos);

  const testing::FolderRun check = testing::run_folder(run_prx2sdf, make, "/C");
  EXPECT_EQ(check.exit, 0) << check.console;
  EXPECT_EQ(named_lines(check.console), listed);
  EXPECT_EQ(section_of(check.added.at("Report.htm")), section_of(reported.added.at("Report.htm")));
}

// A folder whose values are all carried as stored: no such line, and the section says so.
TEST(NotAsStored, NoneInASoundFolder) {
  Folder folder;
  folder.label_line1 = "John Smith";
  folder.label_line3 = "62701";
  const testing::FolderRun run = testing::run_folder(
      run_prx2sdf, [&](const Dir& d) { folder.make(d); }, "/R");
  ASSERT_EQ(run.exit, 0) << run.console;
  EXPECT_EQ(named_lines(run.console), std::vector<std::string>());
  EXPECT_NE(section_of(run.added.at("Report.htm"))
                .find("<p class=\"none\">None: every value was carried as stored.</p>"),
            std::string::npos);
}

// Every text of every table padded with NULs where the old product pads with blanks, as several
// writers leave them: the folder converts exactly as the blank-padded one, no NUL byte reaches a
// file of the run, and nothing is named.
TEST(NotAsStored, ANulPaddedFolderConvertsAsTheBlankPaddedOne) {
  Folder folder;
  folder.label_line1 = "John Smith";
  folder.label_line3 = "62701";
  auto blanks = [&](const Dir& d) { folder.make(d); };
  auto nuls = [&](const Dir& d) {
    folder.make(d);
    for (const auto& entry : std::filesystem::directory_iterator(d.root()))
      if (entry.path().extension() == ".DBF") nul_padded(entry.path());
  };
  const testing::FolderRun plain = testing::run_folder(run_prx2sdf, blanks, "/R");
  const testing::FolderRun padded = testing::run_folder(run_prx2sdf, nuls, "/R");
  ASSERT_EQ(padded.exit, 0) << padded.console;
  EXPECT_EQ(padded.console, plain.console);
  EXPECT_EQ(named_lines(padded.console), std::vector<std::string>());
  ASSERT_EQ(padded.added.size(), plain.added.size());
  for (const auto& [file, data] : padded.added) {
    EXPECT_EQ(data.find('\0'), std::string::npos) << file;
    if (file != "Report.htm") {
      EXPECT_EQ(data, plain.added.at(file)) << file;
    }
  }
}

// A giver nobody recognises becomes a family whose label name is his first, middle and last name
// joined, of which the family keeps 25 characters: a longer one is named, by the giver's record in
// PEOPLE.DBF as the old product numbers it (past a deleted giver and one without contributions,
// whom the run took out before).
TEST(NotAsStored, AGiversNameCutForHisNewFamilyIsNamed) {
  Folder folder;
  folder.label_line1 = "John Smith";
  folder.label_line3 = "62701";
  auto make = [&](const Dir& d) {
    folder.make(d);
    make_table(
        d, "PEOPLE.DBF", kPeopleLayout,
        {{{"*", ""}, {"lname", "Gone"}, {"fname", "Gary"}, {"env_num", "   2"}},
         {{"lname", "Idle"}, {"fname", "Ian"}, {"env_num", "  40"}},
         {{"lname", "Smith"}, {"fname", "John"}, {"env_num", "   1"}},
         {{"lname", "Vandenberghe"}, {"fname", "Maximilian"}, {"mi", "Josef"}, {"env_num", "   2"}},
         // 25 characters joined: kept whole.
         {{"lname", "Vandenbe"}, {"fname", "Maximilian"}, {"mi", "Josef"}, {"env_num", "   3"}}});
    std::vector<testing::Row> gifts;
    for (const char* env : {"   1", "   2", "   3"})
      gifts.push_back(
          {{"accountnum", "01"}, {"env_num", env}, {"amount", "5"}, {"date", "19930115"}});
    make_table(d, "ACCOUNTS.DBF", kAccountsLayout, gifts);
  };
  const testing::FolderRun run = testing::run_folder(run_prx2sdf, make, "/R");
  ASSERT_EQ(run.exit, 0) << run.console;
  EXPECT_EQ(named_lines(run.console),
            std::vector<std::string>{"Not as stored: 1 value cut to its column; see Report.htm."});
  const std::string row =
      "<tr><td class=\"file\">PEOPLE.DBF</td><td class=\"n\">4</td><td>fname mi lname</td>"
      "<td><code>\"Maximilian Josef Vandenberghe\"</code></td>"
      "<td><code>\"Vandenbe, Maximilian Josef\"</code></td></tr>";
  EXPECT_NE(section_of(run.added.at("Report.htm")).find(row), std::string::npos)
      << section_of(run.added.at("Report.htm"));
}

// A person's date as stored: the empty date (blanks, zeros, NULs) and a calendar date are carried;
// anything else is no date, converted empty and named. So are yes/no fields but T, F, ? and blank.
TEST(NotAsStored, DatesAndYesNoFieldsAsStoredOrNamed) {
  const struct {
    std::string birthday, single;
    size_t named;  // console lines
  } cases[] = {
      {"19871231", "T", 0},           {"        ", "F", 0}, {"00000000", "t", 0},
      {std::string(8, '\0'), "f", 0}, {"19000101", "?", 0}, {"19871231", " ", 0},
      {"NotAYear", "T", 1},           {"20260230", "T", 1}, {"19871341", "T", 1},
      {"1987123 ", "T", 1},           {"19871231", "Y", 1}, {"19871231", "N", 1},
      {"19871231", "1", 1},           {"19870229", "y", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("birthday \"" + c.birthday + "\", single \"" + c.single + "\"");
    Folder folder;
    folder.label_line1 = "John Smith";
    folder.label_line3 = "62701";
    folder.birthday = c.birthday;
    folder.single = c.single;
    const testing::FolderRun run = testing::run_folder(
        run_prx2sdf, [&](const Dir& d) { folder.make(d); }, "");
    ASSERT_EQ(run.exit, 0) << run.console;
    EXPECT_EQ(named_lines(run.console).size(), c.named) << run.console;
  }
}

}  // namespace
}  // namespace prx
