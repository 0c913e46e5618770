// The loop every import-file writer shares: one line per record of a table, in its reading order,
// each with its CR LF, the lines made by several threads at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/dosfs.h"
#include "platform/parallel.h"
#include "run/import_lines.h"
#include "tables/prefetch.h"
#include "tables/table.h"

namespace prx {

// The fields a line of records `R` shows (run/import_lines.h), bound to the table once for the
// whole file: each field once, however many columns show it.
template <class R>
class LineFields {
 public:
  LineFields(const Table& t, std::span<const Column<R>> columns)
      : table_(t), length_(length_of(columns)) {
    for (const Column<R>& c : columns) {
      if (c.field.empty() || std::any_of(bound_.begin(), bound_.end(),
                                         [&](const Bound& b) { return b.name == c.field; }))
        continue;
      bound_.push_back({c.field, t.field(c.field), c.text, c.date, c.flag});
    }
  }

  R read(const RecordView& rec) const {
    R r{};
    for (const Bound& b : bound_) {
      if (b.text)
        r.*b.text = rec.text(b.field);
      else if (b.date)
        r.*b.date = rec.date(b.field);
      else if (b.flag)
        r.*b.flag = rec.logical(b.field);
    }
    return r;
  }

  // The line's length, without its CR LF.
  size_t length() const { return length_; }

  // The field of that name, for what a writer counts besides the line: bind it before the loop.
  Field field(std::string_view name) const {
    for (const Bound& b : bound_)
      if (b.name == name) return b.field;
    return table_.field(name);
  }

 private:
  struct Bound {
    std::string_view name;
    Field field;
    std::string_view R::*text;
    Date R::*date;
    bool R::*flag;
  };
  const Table& table_;
  size_t length_;
  std::vector<Bound> bound_;
};

// `build(rec, line)` replaces `line` with the line of the record `rec`, or returns false to leave
// the record out of the file; it only reads, and runs on any thread. A `build(rec, line, part,
// place)` is also told the record's place in the reading order (from 0) and the part (below
// workers()) it works for: no two threads work for one part at once, so that it may keep a tally
// of its own per part.
// `account(recno, line)` is
// then called on this thread for every record, in the reading order, with the line written for
// it (without its CR LF) or none when it was left out. The reading order is cut into batches
// of records, each batch into parts made at once, and the parts are written in order, batch after
// batch.
// Returns the number of lines written.
template <class Build, class Account>
size_t write_lines(Table& t, TextFile& file, size_t length, Build build, Account account) {
  // A batch's lines are held until they are written: a quarter of a megabyte a part, whatever the
  // table's size; a part of fewer lines than an eighth of that is not worth a thread.
  const size_t part_lines = std::max<size_t>(256, (size_t(1) << 18) / (length + 2));
  const size_t least = part_lines / 8;
  const size_t most = size_t(workers()) * part_lines;
  // Each record of a part, and where its line ends in the part's text (kLeftOut: no line).
  constexpr uint32_t kLeftOut = UINT32_MAX;
  struct Made {
    uint32_t recno;
    uint32_t end;
  };
  // Two batches: while one is written, the next is being made.
  struct Batch {
    std::vector<std::string> text;
    std::vector<std::vector<Made>> made;
    size_t parts = 0;
  };
  Batch batches[2];
  for (Batch& batch : batches) {
    batch.text.resize(workers());
    batch.made.resize(workers());
  }
  const size_t count = t.count();
  auto make = [&](size_t at, Batch& batch) {
    const size_t n = std::min(most, count - at);
    batch.parts = parts_of(n, least).count;
    spread(n, least, [&](size_t part, size_t from, size_t to) {
      // Worked on here and put back at the end: the holders lie side by side, and a thread
      // writing its own holder's length with every line would slow all the others.
      std::string out = std::move(batch.text[part]);
      std::vector<Made> recs = std::move(batch.made[part]);
      out.clear();
      recs.clear();
      out.reserve((to - from) * (length + 2));
      std::string line;
      line.reserve(length + 2);
      for (size_t i = from; i < to; ++i) {
        const uint32_t recno = t.recno_at(static_cast<uint32_t>(at + i));
        t.prefetch_at(static_cast<uint32_t>(at + i + kPrefetchAhead));
        bool made;
        if constexpr (std::is_invocable_v<Build, const RecordView&, std::string&, size_t, uint32_t>)
          made = build(t.record(recno), line, part, static_cast<uint32_t>(at + i));
        else
          made = build(t.record(recno), line);
        if (!made) {
          recs.push_back({recno, kLeftOut});
          continue;
        }
        out.append(line);
        recs.push_back({recno, static_cast<uint32_t>(out.size())});
        out.append("\r\n");
      }
      batch.text[part] = std::move(out);
      batch.made[part] = std::move(recs);
    });
  };
  size_t lines = 0;
  if (count > 0) make(0, batches[0]);
  for (size_t at = 0, k = 0; at < count; at += most, ++k) {
    const Batch& batch = batches[k % 2];
    std::optional<Background> next;
    if (at + most < count) next.emplace([&, at, k] { make(at + most, batches[(k + 1) % 2]); });
    for (size_t part = 0; part < batch.parts; ++part) {
      file.write(batch.text[part]);
      const std::string_view all = batch.text[part];
      size_t place = 0;
      for (const Made& m : batch.made[part]) {
        if (m.end == kLeftOut) {
          account(m.recno, std::optional<std::string_view>());
          continue;
        }
        account(m.recno, std::optional<std::string_view>(all.substr(place, m.end - place)));
        place = m.end + 2;
        ++lines;
      }
    }
    if (next) next->wait();
  }
  return lines;
}

}  // namespace prx
