// The loop every import-file writer shares: one line per record of a table, in its reading order,
// each built into one reused buffer and handed to the buffered text file with its CR LF.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/dosfs.h"
#include "console/parallel.h"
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

// write_lines() for a big table, the lines made by several threads at once: `build(rec, line)`
// replaces `line` with the line of the record `rec` (false leaves it out) and only reads, so that
// it may run on any thread; `written(recno, line)` is then called on this thread for every line
// written, in the file's order (line without its CR LF). The file holds what write_lines() would
// write: the reading order is cut into runs of records, each run into parts made at once, and the
// parts are written in order, run after run. Returns the number of lines written.
template <class Build, class Written>
size_t write_lines_spread(Table& t, TextFile& file, size_t length, Build build, Written written) {
  // A run's lines are held until they are written: a few megabytes, whatever the table's size.
  constexpr size_t kPartLines = size_t(1) << 15;
  const size_t most = size_t(workers()) * kPartLines;
  std::vector<std::string> text(workers());
  // The record behind each of a part's lines, and where the line ends in the part's text.
  struct Made {
    uint32_t recno;
    uint32_t end;
  };
  std::vector<std::vector<Made>> made(workers());
  size_t lines = 0;
  for (size_t at = 0; at < t.count(); at += most) {
    const size_t n = std::min(most, size_t(t.count()) - at);
    spread(n, kPartLines / 4, [&](size_t part, size_t from, size_t to) {
      // Worked on here and put back at the end: the holders lie side by side, and a thread
      // writing its own holder's length with every line would slow all the others.
      std::string out = std::move(text[part]);
      std::vector<Made> recs = std::move(made[part]);
      out.clear();
      recs.clear();
      out.reserve((to - from) * (length + 2));
      std::string line;
      line.reserve(length + 2);
      for (size_t i = from; i < to; ++i) {
        const uint32_t recno = t.recno_at(static_cast<uint32_t>(at + i));
        if (!build(t.record(recno), line)) continue;
        out.append(line);
        recs.push_back({recno, static_cast<uint32_t>(out.size())});
        out.append("\r\n");
      }
      text[part] = std::move(out);
      made[part] = std::move(recs);
    });
    const size_t count = parts_of(n, kPartLines / 4).count;
    for (size_t part = 0; part < count; ++part) {
      file.write(text[part]);
      const std::string_view all = text[part];
      size_t place = 0;
      for (const Made& m : made[part]) {
        written(m.recno, all.substr(place, m.end - place));
        place = m.end + 2;
      }
      lines += made[part].size();
    }
  }
  return lines;
}

}  // namespace prx
