// Writing a table to the disk, for the tools and the tests that make folders of tables: the
// programs only read tables, and the engine never writes one back (tables/table.h). A table made
// or changed in memory is written here whole, from the bytes Table::image() gives.
#pragma once

#include <string_view>

#include "platform/dosfs.h"
#include "tables/table.h"

namespace prx {

// Writes `t` as it stands into `dir`: its file, and its memo file when its layout has a memo
// field, each whole (Dir::write(), replacing a file of the name in any letter case), under the
// name `as`, or the table's own when `as` is empty. Throws kCreate/kWrite as Dir::write() does.
void write_table(const Table& t, const Dir& dir, std::string_view as = {});

}  // namespace prx
