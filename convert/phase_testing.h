// Test support for the phases: a table on disk compared whole with the rows it should hold.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "testing/fixture.h"

namespace prx::testing {

// `file` in `dir` holds exactly `rows` (each as make_table would write it), in record order,
// with deletion marks.
inline void expect_table(const Dir& dir, std::string_view file, const Layout& layout,
                         const std::vector<Row>& rows) {
  TempDir want;
  make_table(want.dir(), file, layout, rows);
  EXPECT_EQ(dump_table(dir, file, layout), dump_table(want.dir(), file, layout)) << file;
}

}  // namespace prx::testing
