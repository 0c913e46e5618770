// The loop every import-file writer shares: one line per record of a table, in its reading order,
// each built into one reused buffer and handed to the buffered text file with its CR LF.
#pragma once

#include <cstddef>
#include <string>

#include "console/dosfs.h"
#include "tables/table.h"

namespace prx {

// `build(line)` replaces `line` with the current record's line, or returns false to leave the
// record out of the file. Returns the number of lines written.
template <class Build>
size_t write_lines(Table& t, TextFile& file, size_t length, Build build) {
  std::string line;
  line.reserve(length + 2);
  size_t lines = 0;
  for (t.first(); !t.eof(); t.skip()) {
    if (!build(line)) continue;
    line += "\r\n";
    file.write(line);
    ++lines;
  }
  return lines;
}

}  // namespace prx
