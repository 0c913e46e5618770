#include "apps/shared/room.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/file_names.h"
#include "output/report.h"
#include "run/inputs.h"
#include "tables/table.h"

namespace prx {

namespace {

// What every run writes besides its lines: the problem lists' headings, notes.
constexpr uint64_t kFixed = 64 << 10;
// The report's page around its rows: the style, the run's facts, the tables' rows, the money.
constexpr uint64_t kReportFixed = 32 << 10;

// `bytes` as the disk gives them: whole allocation units.
uint64_t whole_units(uint64_t bytes, uint64_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

Writes writes_of(const Run& r) {
  Writes w;
  w.report = kReportFixed;
  for (const InputTable* t : tables_read_by(r.product.id)) {
    if (!r.dir.exists(t->def->file)) continue;
    const WritesPerRecord& per = t->writes(r.product.id);
    // The engine reads the header's sizes; the table itself is read later, once.
    const uint64_t records = Table::records_counted(r.dir, r.on_disk(t->def->file));
    w.import_files[per.into] += records * per.bytes;
    w.report += records * per.report_bytes;
  }
  w.problem_lists = r.product.problem_lists.size();
  return w;
}

uint64_t Writes::room(uint64_t unit, bool files, bool with_report) const {
  unit = std::max<uint64_t>(unit, 1);
  uint64_t room = 0;
  if (files) {
    room += whole_units(kFixed, unit);
    for (const auto& [file, bytes] : import_files) room += whole_units(bytes, unit);
    // Each problem list ends in a unit of its own.
    room += problem_lists * unit;
  }
  if (with_report) room += whole_units(report, unit);
  return room;
}

std::string size_text(uint64_t bytes, bool up) {
  constexpr uint64_t kKb = 1024, kMb = kKb * 1024, kGb = kMb * 1024;
  char text[48];
  if (bytes < kMb) {
    const uint64_t kb = up ? (bytes + kKb - 1) / kKb : bytes / kKb;
    std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>(kb));
  } else {
    // Tenths of a unit, rounded the way asked, so that a run that does not fit never shows the
    // same figure for what it needs and what is free.
    const uint64_t unit = bytes < kGb ? kMb : kGb;
    const uint64_t tenths = up ? (bytes * 10 + unit - 1) / unit : bytes * 10 / unit;
    std::snprintf(text, sizeof text, "%llu.%llu %s", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10), unit == kMb ? "MB" : "GB");
  }
  return text;
}

void check_room(const Run& r) {
  const std::optional<os::FreeSpace> disk = r.dir.free_space();
  if (!disk) return;
  const uint64_t unit = std::max<uint64_t>(disk->unit, 1);
  const Writes writes = writes_of(r);
  // What a run with these options writes: a check counts it so too, and ends as that run would on
  // this disk; it needs room for its own report besides, where it writes one.
  // A check holds the tables "/T" makes only in memory; the run makes them on disk first, each
  // file in a unit of its own.
  const uint64_t made = r.options.check ? r.facts.created.size() * unit : 0;
  const uint64_t needed = writes.room(unit, true, r.options.report) + made;
  const uint64_t own =
      r.options.check && !r.facts.report_file.empty() ? writes.room(unit, false, true) : 0;
  // The run's files are written beside the earlier run's, which give their room back only once the
  // new ones have taken their names: none of it is there to write them in. An earlier report that
  // a run without one removes before it writes anything gives its room first.
  uint64_t room = disk->bytes;
  if (!r.options.report)
    if (const std::optional<std::string> old = r.dir.find(kReportFile);
        old && r.dir.holds_bytes(*old) && written_by_us(r.dir))
      room += whole_units(r.dir.size(*old).value_or(0), unit);
  if (needed <= room && own <= disk->bytes) return;
  throw Error::fatal(Code::kNoRoom, "Not enough room on the disk for this run")
      .with_more({"It writes about " + size_text(std::max(needed, own), true) +
                  " into this folder; the disk has " + size_text(disk->bytes, false) + " free."});
}

}  // namespace prx
