#include "apps/shared/room.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/file_names.h"
#include "run/inputs.h"
#include "tables/little_endian.h"

namespace prx {

namespace {

// What every run writes besides its lines: headings, notes, and each file's last block on the disk.
constexpr uint64_t kFixed = 64 << 10;
// The report's page around its rows: the style, the run's facts, the tables' rows, the money.
constexpr uint64_t kReportFixed = 32 << 10;

// The whole records a table's header counts, as many as the file can hold at the most; 0 for a
// file whose header cannot be read (the run names it when it reads the table).
uint64_t records_of(const Run& r, std::string_view file) {
  const std::string name = r.on_disk(file);
  const std::string head = r.dir.read_start(name, 12);
  const std::optional<uintmax_t> size = r.dir.size(name);
  if (head.size() < 12 || !size) return 0;
  const uint64_t counted = get_le32(head, 4), header = get_le16(head, 8),
                 record = get_le16(head, 10);
  if (record == 0 || *size < header) return 0;
  return std::min<uint64_t>(counted, (*size - header) / record);
}

}  // namespace

uint64_t bytes_to_write(const Run& r) {
  const bool report = r.facts.on;
  uint64_t bytes = r.options.check ? 0 : kFixed;
  if (report) bytes += kReportFixed;
  for (const InputTable* t : tables_read_by(r.product.id)) {
    if (!r.dir.exists(t->def->file)) continue;
    const WritesPerRecord& w = t->writes(r.product.id);
    const uint64_t per = (r.options.check ? 0 : w.bytes) + (report ? w.report_bytes : 0);
    if (per > 0) bytes += records_of(r, t->def->file) * per;
  }
  return bytes;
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
  const std::optional<uint64_t> free = r.dir.free_space();
  if (!free) return;
  // The files of an earlier run that this one replaces give their room back as it writes.
  std::vector<std::string_view> replaced;
  if (!r.options.check) {
    replaced.assign(r.product.import_files.begin(), r.product.import_files.end());
    replaced.insert(replaced.end(), r.product.problem_lists.begin(), r.product.problem_lists.end());
  }
  if (r.facts.on && !r.facts.report_file.empty()) replaced.push_back(r.facts.report_file);
  uint64_t room = *free;
  for (std::string_view file : replaced)
    if (const std::optional<std::string> old = r.dir.find(file); old && r.dir.holds_bytes(*old))
      room += r.dir.size(*old).value_or(0);
  const uint64_t needed = bytes_to_write(r);
  if (needed <= room) return;
  throw Error::fatal(Code::kNoRoom, "Not enough room on the disk for this run")
      .with_more({"It writes about " + size_text(needed, true) +
                  " into this folder; the disk has " + size_text(*free, false) + " free."});
}

}  // namespace prx
