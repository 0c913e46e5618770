/*
 * Writes the report's table of input files and reads that same table back out of reports already
 * in the folder, so that a run can say which inputs differ from last time. inputs_section() puts
 * each file's name, size and CRC-32 into data attributes of its row, and parse_inputs() takes its
 * rows from those attributes alone. earlier_inputs() picks the newest report that yields a table,
 * changed_since() sets its rows against the run's facts, and since_line() and the section put the
 * differences into words. The markup written and the markup parsed must be changed together.
 */
#include "output/report_inputs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>

#include "base/file_names.h"
#include "output/html.h"
#include "output/report.h"
#include "platform/os.h"

namespace prx {

namespace {

// Both the section's writer and parse_inputs() use this text, so a change to it makes the reports
// already in a folder unreadable as earlier inputs. The tag is left open because its class follows
// on the page.
constexpr std::string_view kTableStart = "<table id=\"inputs-table\"";

std::string escaped(std::string_view utf8) {
  std::string out;
  html::append_utf8(out, utf8);
  return out;
}

// The attribute's text, undone of the page's escapes.
std::string unescaped(std::string_view s) {
  std::string out;
  constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  // One pass that does not look again at what it put out: "&amp;lt;" becomes "&lt;" and not "<".
  // An ampersand that begins none of the five entities is kept as it stands.
  for (size_t i = 0; i < s.size(); ++i) {
    bool done = false;
    for (const auto& [entity, c] : kEntities)
      if (s.compare(i, entity.size(), entity) == 0) {
        out += c;
        i += entity.size() - 1;
        done = true;
        break;
      }
    if (!done) out += s[i];
  }
  return out;
}

// The value of attribute `name` in the tag `tag`; none when it has none.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
  // Built piecewise: g++ 12 warns (-Wrestrict) of a false overlap in " " + std::string(name).
  std::string key(" ");
  // The blank before the name and the equals sign and quote after it keep a name from matching the
  // tail of a longer one: "file" is not found in data-file="...".
  key += name;
  key += "=\"";
  const size_t at = tag.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t from = at + key.size();
  const size_t to = tag.find('"', from);
  if (to == std::string_view::npos) return std::nullopt;
  return tag.substr(from, to - from);
}

template <class Number>
std::optional<Number> number_in(std::string_view text, int base) {
  Number n{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n, base);
  // The whole text must be the number: "12x", "1,234", an empty value and one too large for Number
  // all give none.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

std::string crc_text(uint32_t crc) {
  // Eight digits and the closing null: 0x1f gives "0000001f".
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", crc);
  return hex;
}

std::string time_text(const std::optional<std::time_t>& t) {
  if (!t) return "";
  const std::tm local = os::local_time(*t);
  char when[32];
  std::strftime(when, sizeof when, "%m/%d/%Y %H:%M:%S", &local);
  return when;
}

std::string_view kind_text(InputChange::Kind k) {
  switch (k) {
    case InputChange::Kind::kChanged:
      return "changed";
    case InputChange::Kind::kNew:
      return "not in the earlier report";
    case InputChange::Kind::kNotRead:
      return "not read by this run";
  }
  return "";
}

}  // namespace

// None means that there is no complete table. A table without usable rows gives an empty list
// instead, and earlier_inputs() still accepts that report.
std::optional<std::vector<EarlierInputs::Row>> parse_inputs(std::string_view markup) {
  // The table stands near the end of a long page full of the '<' it begins with: looked for a
  // stride at a time.
  static const std::boyer_moore_horspool_searcher table_start(kTableStart.begin(),
                                                              kTableStart.end());
  const auto found = std::search(markup.begin(), markup.end(), table_start);
  if (found == markup.end()) return std::nullopt;
  const size_t start = static_cast<size_t>(found - markup.begin());
  const size_t end = markup.find("</table>", start);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view table = markup.substr(start, end - start);
  std::vector<EarlierInputs::Row> rows;
  for (size_t at = table.find("<tr data-file=\""); at != std::string_view::npos;
       at = table.find("<tr data-file=\"", at + 1)) {
    // The first '>' is taken as the end of the tag, so a '>' in a file name has to stand in the
    // page as an entity.
    const size_t close = table.find('>', at);
    if (close == std::string_view::npos) break;
    const std::string_view tag = table.substr(at, close - at);
    const auto file = attribute(tag, "data-file");
    const auto bytes = attribute(tag, "data-bytes");
    const auto crc = attribute(tag, "data-crc");
    if (!file || !bytes || !crc) continue;
    const auto n = number_in<uint64_t>(*bytes, 10);
    const auto sum = number_in<uint32_t>(*crc, 16);
    if (!n || !sum) continue;
    rows.push_back({unescaped(*file), *n, *sum});
  }
  return rows;
}

std::optional<EarlierInputs> earlier_inputs(const Dir& dir) {
  std::optional<EarlierInputs> newest;
  std::vector<std::string> names;
  try {
    names = dir.scan("*.htm");
  } catch (const Error&) {
    return std::nullopt;  // no earlier report can be read: none is compared with
  }
  for (const std::string& name : names) {
    if (kind_of(name) != FileKind::kReport) continue;
    if (!written_by_us(dir, name)) continue;
    const std::optional<std::time_t> modified = dir.modified(name);
    // A report without a known time does not displace one that has a time, and of two with the
    // same time the first scanned stays. If the one held has no time, the next usable report
    // replaces it.
    if (newest && newest->modified && (!modified || *modified <= *newest->modified)) continue;
    std::string markup;
    try {
      markup = dir.read(name);
    } catch (const Error&) {
      continue;
    }
    std::optional<std::vector<EarlierInputs::Row>> rows = parse_inputs(markup);
    if (!rows) continue;  // a report of a version that did not list its inputs
    newest = EarlierInputs{name, modified, std::move(*rows)};
  }
  return newest;
}

// Gives the run's files first, in the order of f.input_files, then the names found only in the
// earlier report. If that report lists A and B, and the run read C and an A with another CRC, the
// result is A kChanged and C kNew in reading order, then B kNotRead.
std::vector<InputChange> changed_since(const ReportFacts& f, const EarlierInputs& earlier) {
  std::vector<InputChange> changes;
  for (const ReportFacts::InputFile& now : f.input_files) {
    const auto then = std::find_if(earlier.rows.begin(), earlier.rows.end(),
                                   [&](const auto& r) { return same_dos_name(r.file, now.file); });
    if (then == earlier.rows.end())
      changes.push_back({now.file, InputChange::Kind::kNew});
    else if (then->bytes != now.bytes || then->crc != now.crc)
      changes.push_back({now.file, InputChange::Kind::kChanged});
  }
  for (const EarlierInputs::Row& then : earlier.rows)
    if (std::none_of(f.input_files.begin(), f.input_files.end(),
                     [&](const auto& now) { return same_dos_name(then.file, now.file); }))
      changes.push_back({then.file, InputChange::Kind::kNotRead});
  return changes;
}

std::string since_line(const EarlierInputs& earlier, const std::vector<InputChange>& changes) {
  std::string changed, one_only;
  for (const InputChange& c : changes) {
    // kNew and kNotRead share one list: with PEOPLE.DBF new and nothing else different, the line
    // reads "No table changed since the report Report.htm. Read by only one of the two:
    // PEOPLE.DBF."
    std::string& names = c.kind == InputChange::Kind::kChanged ? changed : one_only;
    names += (names.empty() ? "" : ", ") + c.file;
  }
  std::string line = changed.empty()
                         ? "No table changed since the report " + earlier.report + "."
                         : "Changed since the report " + earlier.report + ": " + changed + ".";
  // A table one of the two runs did not read (a stop before it) is not known to be the same.
  if (!one_only.empty()) line += " Read by only one of the two: " + one_only + ".";
  return line;
}

std::string inputs_section(const ReportFacts& f, const std::optional<EarlierInputs>& earlier) {
  std::string out =
      "<section id=\"inputs\">\n<h2>8. The inputs</h2>\n<p>Every table and memo file read, as the "
      "folder spells it. The CRC-32 is a checksum of the file's bytes as they were read: a file "
      "with another CRC-32 holds other data.</p>\n";
  if (f.input_files.empty()) out += "<p class=\"none\">No table was read.</p>\n";
  std::vector<InputChange> changes;
  if (earlier) changes = changed_since(f, *earlier);
  // The pointer goes into `changes`, which must not grow while the rows are written. A kNotRead
  // entry matches no row, since its file is not among those the run read.
  const auto change_of = [&](std::string_view file) -> const InputChange* {
    for (const InputChange& c : changes)
      if (same_dos_name(c.file, file)) return &c;
    return nullptr;
  };
  // One row a file, its figures also in data attributes: what a later run reads back.
  out += std::string(kTableStart) +
         " class=\"narrow\">\n<thead><tr><th>File</th>"
         "<th class=\"n\">Bytes</th><th>Last changed</th><th class=\"n\">Records</th>"
         "<th>CRC-32</th>";
  if (earlier) out += "<th>Since " + escaped(earlier->report) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const ReportFacts::InputFile& file : f.input_files) {
    const InputChange* change = earlier ? change_of(file.file) : nullptr;
    const std::string crc = crc_text(file.crc);
    // The byte count goes into its attribute as plain digits because number_in() takes nothing
    // else; the cell shows it in html::count()'s form for the reader.
    out += "<tr data-file=\"" + escaped(file.file) + "\" data-bytes=\"" +
           std::to_string(file.bytes) + "\" data-crc=\"" + crc + "\"" +
           (change ? " class=\"wrong\"" : "") + "><td class=\"file\">" + escaped(file.file) +
           "</td><td class=\"n\">" + html::count(file.bytes) + "</td><td class=\"n\">" +
           time_text(file.modified) + "</td><td class=\"n\">" +
           (file.records ? html::count(*file.records) : std::string()) + "</td><td><code>" + crc +
           "</code></td>";
    if (earlier)
      if (earlier)
        out += "<td>" + std::string(change ? kind_text(change->kind) : "the same") + "</td>";
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
  if (earlier) {
    out += "<p id=\"inputs-since\">Compared with the earlier report " + escaped(earlier->report);
    if (earlier->modified) out += " of " + time_text(earlier->modified);
    out += ": ";
    if (changes.empty()) {
      out += "no table changed.</p>\n";
    } else {
      out += "</p>\n<ul>\n";
      // A file this run did not read has no row in the table above, so this list is the one place
      // in the section that names it.
      for (const InputChange& c : changes)
        out += "<li>" + escaped(c.file) + ": " + std::string(kind_text(c.kind)) + "</li>\n";
      out += "</ul>\n";
    }
  }
  out += "</section>\n";
  return out;
}

}  // namespace prx
