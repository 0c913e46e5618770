/*
 * Runs the label conversion on tables written to a temporary directory and compares the three
 * things it leaves behind: the text of Labels.BAD, the rows of Comb_F.DBF and the console output.
 * Small helpers build the label rows and what should become of each. The written files must be
 * given their names before Labels.BAD is read back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/phases.h"
#include "testing/fixture.h"
#include "testing/import_layouts.h"
#include "testing/phase_testing.h"

namespace prx {
namespace {

using namespace testing;

const std::string kHeadings =
    "\r\nConverting Labels.DBF. "
    "\r\nNote:  '-' = 4th or 5th line used, it can't be converted.  Saving data in"
    "\r\n             a file called Labels.BAD   Print this file and enter manually.";

Row label(std::string l1, std::string l2, std::string l3, std::string l4 = "",
          std::string l5 = "") {
  return {{"line1", l1}, {"line2", l2},  {"line3", l3},   {"line4", l4},
          {"line5", l5}, {"mail1", "T"}, {"zip", "99999"}};
}

// A listed label: its five lines at their full 33 characters, then two empty lines (179 bytes).
std::string listed(const Row& l) {
  // Five lines of 33 characters with a line end each, plus two bare line ends: 5 * 35 + 4 = 179
  // bytes.
  return label_bad_entry({l[0].second, l[1].second, l[2].second, l[3].second, l[4].second});
}

Row family(std::string id, std::string name, std::string address, std::string zip) {
  return {{"familyid", id},
          {"labelname", name},
          {"address", address},
          {"zip", zip},
          {"misc_code", "   L"}};
}

TEST(ConvertLabels, ShortLabelsBecomeFamiliesTheOthersAreListed) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  // Of the nine labels five become families, three are listed and one is passed over. The long
  // name shows both cuts: its first 30 characters are proper-cased, then the field keeps 25, which
  // ends it at "Mcdon".
  const std::vector<Row> labels = {
      label("JOHN Q SMITH", "123 MAIN ST", "SPRINGFIELD IL 62701"),
      label("Ann Lee", "4 Oak Rd", "Salem OR 97301", "c/o Bob"),  // line 4: listed
      label("", "", "", "", "only the fifth line"),               // line 5: listed
      label("Jane Doe", "1 Elm St", ""),                          // no city line: listed
      label("", "", ""),                                          // empty: passed over
      label("the reverend doctor mcDonald-smith", "1234567890 long street name avenue",
            "Boston MA 02134 5678"),               // split postal code
      label("Single", "Word", "WINSTON-SALEMNC"),  // no blank: first 10
      label("", "", "   75201"),                   // leading blanks
      label("tab\tname", "x", "Ames IA 50010"),
  };
  make_table(dir, "labels.dbf", kLabelsLayout, labels);
  const Row existing = {{"familyid", "3#\"!!!"},
                        {"labelname", "Member"},
                        {"misc_code", "   M"},
                        {"note_pad", "kept"}};
  make_table(dir, "Comb_F.DBF", kFamilyLayout, {existing});
  // The label families must continue the sequence after this one. Listed and empty labels draw no
  // identifier, so the five new ones follow each other without a gap.
  EXPECT_EQ(r.next_family_id(), "3#\"!!!");  // drawn by an earlier phase

  convert_labels(r);
  r.written.name_all();  // the run's files take their names, as at its end
  r.console.line("Next phase");

  EXPECT_EQ(read_file(tmp.path() / "Labels.BAD"),
            listed(labels[1]) + listed(labels[2]) + listed(labels[3]));
  expect_table(r, "Comb_F.DBF", kFamilyLayout,
               {existing, family("3#\"!!\"", "John Q Smith", "123 Main St", "62701"),
                family("3#\"!!#", "The Reverend Doctor Mcdon", "1234567890 Long Street Na", "5678"),
                family("3#\"!!$", "Single", "Word", "WINSTON-SA"),
                family("3#\"!!%", "", "", "75201"), family("3#\"!!&", "Tab\tName", "X", "50010")});
  // One dash for each listed label, none for the empty one.
  EXPECT_EQ(cap.text(), kHeadings + "---" + "\r\nNext phase");
}

TEST(ConvertLabels, EmptyLabelsTableGivesAnEmptyProblemList) {
  PhaseRun run;
  auto& [tmp, dir, cap, r] = run;
  make_table(dir, "Labels.DBF", kLabelsLayout, {});
  make_table(dir, "Comb_F.DBF", kFamilyLayout, {});
  // The list is opened before the first label is read, so old text must give way even when nothing
  // is listed.
  write_file(tmp.path() / "Labels.BAD", "from an earlier run");

  convert_labels(r);
  r.written.name_all();  // the run's files take their names, as at its end

  EXPECT_EQ(read_file(tmp.path() / "Labels.BAD"), "");
  EXPECT_EQ(dump_table(r, "Comb_F.DBF", kFamilyLayout), "");
  EXPECT_EQ(cap.text(), kHeadings);
}

}  // namespace
}  // namespace prx
