#include "base/file_names.h"

#include <gtest/gtest.h>

namespace prx {
namespace {

// What the first look at a folder takes a file for, by its name alone, in any letter case.
TEST(FileNames, KindOfAFileOfTheFolder) {
  struct Case {
    const char* name;
    FileKind kind;
  } cases[] = {
      {"MEMBERS.DBF", FileKind::kTable},
      {"Pros_F.dbf", FileKind::kTable},
      {"my.data.dbf", FileKind::kTable},
      {"FAMILY.DBT", FileKind::kMemo},
      {"MEMBERS.XXF", FileKind::kTableCopy},
      {"family.xxt", FileKind::kMemoCopy},
      {"temp14.fdx", FileKind::kIndex},
      {"Labels.SDF", FileKind::kImportFile},
      {"old.sdf", FileKind::kImportFile},
      {"EnvZero.BAD", FileKind::kProblemList},
      {"Report.htm", FileKind::kReport},
      {"REPORT.HTM", FileKind::kReport},
      {"Report-check.htm", FileKind::kReport},
      {"REPORT-CHECK-12.HTM", FileKind::kReport},
      {"Labels.SDF.part", FileKind::kPart},
      {"Report.htm.PART", FileKind::kPart},
      {"Person.SDF.earlier", FileKind::kEarlier},
      {"EnvZero.BAD.Earlier", FileKind::kEarlier},
      {"CONVERT.LCK", FileKind::kLock},
      {"convert.lck", FileKind::kLock},
      // The user's: an extension alone is no name, and names only like ours are not ours.
      {".dbf", FileKind::kOther},
      {".part", FileKind::kOther},
      {".earlier", FileKind::kOther},
      {"MEMBERS.DBF.bak", FileKind::kOther},
      {"Old Report.htm", FileKind::kOther},
      {"Report-check-1.htm", FileKind::kOther},
      {"Report-check-02.htm", FileKind::kOther},
      {"Report-check-.htm", FileKind::kOther},
      {"Report-checks.htm", FileKind::kOther},
      {"Minutes.doc", FileKind::kOther},
      {"DBF", FileKind::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(kind_of(c.name), c.kind) << c.name;
}

TEST(FileNames, ACheckReportNameIsNumberedFromTheSecond) {
  EXPECT_EQ(check_report_name(1), "Report-check.htm");
  EXPECT_EQ(check_report_name(2), "Report-check-2.htm");
  EXPECT_EQ(check_report_name(10), "Report-check-10.htm");
}

}  // namespace
}  // namespace prx
