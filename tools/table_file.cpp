/*
 * Takes one image of a table and writes the table file from it, then any memo file.
 */
#include "tools/table_file.h"

#include <string>

#include "base/file_names.h"

namespace prx {

void write_table(const Table& t, const Dir& dir, std::string_view as) {
  const std::string file(as.empty() ? std::string_view(t.file()) : as);
  const Table::Image image = t.image();
  dir.write(file, image.table);
  if (image.memo) dir.write(memo_name(file), *image.memo);
}

}  // namespace prx
