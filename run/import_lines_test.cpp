#include "run/import_lines.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tables/layouts.h"

namespace prx {
namespace {

const FieldDef* declared(const Layout& layout, std::string_view name) {
  for (const FieldDef& f : layout.fields)
    if (f.name == name) return &f;
  return nullptr;
}

// Each column's field, and how it is kept, against the layout of the table its file is written
// from: a field the table does not declare, or reads as another kind of value, is listed.
template <class R>
std::vector<std::string> misfits(std::span<const Column<R>> columns, const Layout& layout) {
  std::vector<std::string> out;
  for (const Column<R>& c : columns) {
    if (c.field.empty()) continue;
    const FieldDef* f = declared(layout, c.field);
    const FieldType kept = c.date   ? FieldType::kDate
                           : c.flag ? FieldType::kLogical
                           : c.text ? FieldType::kChar
                                    : FieldType::kNumeric;
    if (!f || f->type != kept) out.emplace_back(c.field);
  }
  return out;
}

TEST(ImportLines, EveryColumnShowsAFieldOfItsTableAsItIsStored) {
  EXPECT_EQ(misfits(kFamilyColumns, *kCombF.layout), std::vector<std::string>{});
  EXPECT_EQ(misfits(kGiverColumns, *kPeople1.layout), std::vector<std::string>{});
  EXPECT_EQ(misfits(kPersonColumns, *kCombM.layout), std::vector<std::string>{});
  EXPECT_EQ(misfits(kGablesColumns, *kAccount1.layout), std::vector<std::string>{});
  EXPECT_EQ(misfits(kAccountColumns, *kAccNum.layout), std::vector<std::string>{});
}

TEST(ImportLines, ColumnsAreFoundByFieldAndKind) {
  EXPECT_EQ(start_of(kGablesColumns, "familyid", Shown::kStored), 0u);
  EXPECT_EQ(kGablesEnvelopeColumn, 8u);
  EXPECT_EQ(kGablesAccountColumn, 12u);
  EXPECT_EQ(kGablesDateColumn, 14u);
  EXPECT_EQ(kGablesAmountColumn, 22u);
  EXPECT_EQ(width_of(kPersonColumns, "job_can_do", Shown::kJobText), 150u);
  EXPECT_EQ(start_of(kPersonColumns, "joined_ch", Shown::kDate), 121u) << "the first of two";
  EXPECT_EQ(start_of(kPersonColumns, "no_such", Shown::kStored), SIZE_MAX);
}

}  // namespace
}  // namespace prx
