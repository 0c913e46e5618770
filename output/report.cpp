#include "output/report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "names/family_id.h"
#include "names/text.h"
#include "output/html.h"
#include "output/import_file.h"
#include "output/report_inputs.h"
#include "platform/dosfs.h"
#include "platform/parallel.h"
#include "run/inputs.h"
#include "tables/prefetch.h"

namespace prx {

namespace {

// Screen and paper: the page prints on A4 and Letter alike (no page size is set, the margins fit
// both), tables keep their rows whole and repeat their headings on every page, and the red of a
// figure that does not add up is printed too. A report of millions of contributions (tens of
// thousands of rows) shows at once: the browser lays a section out only as it comes into view,
// and prints every one.
constexpr std::string_view kStyle =
    R"(body { font-family: "Segoe UI", Helvetica, Arial, sans-serif; font-size: 15px; line-height: 1.4;
  color: #1b1b1b; background: #fff; max-width: 62em; margin: 2em auto; padding: 0 1.5em; }
h1 { font-size: 1.6em; margin: 0 0 .2em; }
h2 { font-size: 1.25em; margin: 1.8em 0 .5em; padding-bottom: .2em; border-bottom: 2px solid #4a7ab5; }
h3 { font-size: 1.05em; margin: 1.4em 0 .4em; }
h4 { font-size: 1em; font-weight: normal; font-style: italic; margin: 1em 0 .3em; }
p { margin: .4em 0 .8em; }
table { border-collapse: collapse; width: 100%; margin: .3em 0 1em; }
table.narrow { width: auto; min-width: 50%; }
th, td { border: 1px solid #c8c8c8; padding: .25em .5em; text-align: left; vertical-align: top;
  overflow-wrap: break-word; }
thead th, th[scope="row"] { background: #eef2f7; }
th[scope="row"] { width: 9em; }
.n { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
.file { white-space: nowrap; }
.problems td { white-space: pre-wrap; }
.total th, .total td { font-weight: bold; border-top: 2px solid #888; }
.wrong, .wrong td, .wrong th { color: #b00000; background: #fde8e8; font-weight: bold; }
.note { white-space: pre-wrap; font-family: Consolas, "Courier New", monospace; font-size: .9em;
  background: #f6f6f6; border-left: 3px solid #c8c8c8; padding: .4em .7em; margin: .4em 0 .8em; }
.none { color: #555; font-style: italic; }
.giving td { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
.giving tbody th { font-weight: normal; background: none; }
.giving .family { display: block; font-size: .9em; color: #555; }
code { font-family: Consolas, "Courier New", monospace; }
figure { margin: .5em 0 1em; }
svg { max-width: 100%; height: auto; }
figcaption { font-size: .9em; color: #555; }
section { content-visibility: auto; contain-intrinsic-size: auto 40em; }
@page { margin: 15mm 12mm; }
@media print {
  body { font-size: 9.5pt; max-width: none; margin: 0; padding: 0; }
  h2, h3, h4 { break-after: avoid; page-break-after: avoid; }
  tr, figure { break-inside: avoid; page-break-inside: avoid; }
  thead { display: table-header-group; }
  section { content-visibility: visible; }
  .wrong, .wrong td, .wrong th, thead th, th[scope="row"], .note {
    -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

// The page as it is written: markup as given, values escaped. Its text is `pieces`, then `out`:
// a long table's rows are made in parts on the machine's cores and taken as they are.
class Page {
 public:
  std::vector<std::string> pieces;
  // The sections append here and write_report empties it after a portion is written; text left in
  // it would reach the file twice.
  std::string out;

  // Takes the text of `part` after this page's own.
  Page& take(Page&& part) {
    if (!out.empty()) pieces.push_back(std::move(out));
    for (std::string& piece : part.pieces) pieces.push_back(std::move(piece));
    out = std::move(part.out);
    return *this;
  }
  void write_to(TextFile& file) const {
    for (const std::string& piece : pieces) file.write(piece);
    file.write(out);
  }

  Page& raw(std::string_view markup) {
    out += markup;
    return *this;
  }
  // The program's own words, or a name of the system's (UTF-8).
  Page& text(std::string_view utf8) {
    html::append_utf8(out, utf8);
    return *this;
  }
  // A value of the tables (code page 437), without the blanks around it.
  Page& value(std::string_view cp437) {
    html::append_cp437(out, trim(cp437));
    return *this;
  }
  Page& cell(std::string_view utf8, std::string_view cls = "") {
    open_cell(cls);
    return text(utf8).raw("</td>");
  }
  Page& number(uint64_t n, std::string_view cls = "n") {
    open_cell(cls);
    html::append_count(out, n);
    return raw("</td>");
  }
  Page& money(int64_t cents, std::string_view cls = "n") {
    open_cell(cls);
    html::append_money(out, cents);
    return raw("</td>");
  }
  // A difference that must be 0.00, red when it is not.
  Page& difference(int64_t cents) { return money(cents, cents == 0 ? "n" : "n wrong"); }
  Page& open_cell(std::string_view cls = "") {
    if (cls.empty()) return raw("<td>");
    return raw("<td class=\"").raw(cls).raw("\">");
  }
  // The column headings; one that begins with '#' heads a column of figures, set to the right.
  Page& head_row(std::initializer_list<std::string_view> headings) {
    raw("<thead><tr>");
    for (std::string_view h : headings) {
      const bool numeric = !h.empty() && h.front() == '#';
      raw(numeric ? "<th class=\"n\">" : "<th>").text(numeric ? h.substr(1) : h).raw("</th>");
    }
    return raw("</tr></thead>\n");
  }
};

// Asks for the memory of `*item`, a line after another (tables/prefetch.h).
template <class T>
void prefetch_lines(const T* item) {
  const char* const bytes = reinterpret_cast<const char*>(item);
  for (size_t at = 0; at < sizeof(T); at += 64) prefetch(bytes + at);
}

// A table's rows, row(page, i) for every i in [0, n), in that order: made a part at a time, on
// the machine's cores when they are many. A row only reads what the report shows.
template <class Row>
void rows_of(Page& p, size_t n, const Row& row) {
  constexpr size_t kRowsPerPart = 512;
  std::vector<Page> parts = spread_results<Page>(n, kRowsPerPart, [&](size_t begin, size_t end) {
    Page part;
    for (size_t i = begin; i < end; ++i) row(part, i);
    return part;
  });
  for (Page& part : parts) p.take(std::move(part));
}

// Sorts `v` by `less`, a part on each core, then merges the parts two by two, the merges of a
// round side by side. Elements `less` does not tell apart may come in any order, as with
// std::sort: they must look the same in the report.
template <class T, class Less>
void sort_spread(std::vector<T>& v, const Less& less) {
  constexpr size_t kGrain = 4096;
  const size_t n = v.size();
  const Parts parts = parts_of(n, kGrain);
  spread(n, kGrain, [&](size_t, size_t begin, size_t end) {
    std::sort(v.begin() + ptrdiff_t(begin), v.begin() + ptrdiff_t(end), less);
  });
  std::vector<T> merged(n);
  for (size_t width = parts.size; width < n; width *= 2) {
    spread((n + 2 * width - 1) / (2 * width), 1, [&](size_t, size_t first, size_t last) {
      for (size_t pair = first; pair < last; ++pair) {
        const auto at = [&](size_t i) { return v.begin() + ptrdiff_t(std::min(i, n)); };
        std::merge(at(2 * pair * width), at((2 * pair + 1) * width), at((2 * pair + 1) * width),
                   at((2 * pair + 2) * width), merged.begin() + ptrdiff_t(2 * pair * width), less);
      }
    });
    v.swap(merged);
  }
}

// One alone takes the singular: 1 record, but 0 records and 2 records.
std::string plural(uint64_t n, std::string_view one, std::string_view many) {
  return html::count(n) + " " + std::string(n == 1 ? one : many);
}

// The number an envelope text holds, as the office reads it, or "none".
std::string envelope_shown(const EnvelopeText& e) {
  // The length is passed along because the array need not end in a zero byte. A value of 0 stands
  // for no number.
  const int32_t v = envelope_number(std::string_view(e.data(), e.size()));
  return v == 0 ? "none" : std::to_string(v);
}

// A run that stopped writes no import file: what it would have written is not shown as written.
bool stopped_run(const Ending& e) { return !e.check && e.exit != 0; }
// What the import files hold is known: a run that completed, or a check that went to its end.
bool writing_known(const Ending& e) { return e.check ? e.finished : e.exit == 0; }

// "a, b and c".
std::string and_listed(std::span<const std::string> names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// --- 1. The run ----------------------------------------------------------------------------------

// Whether every record and every cent is accounted for.
struct Checks {
  int tables_wrong = 0;
  int64_t money_difference = 0;
  // Kept apart from the sum, in which opposite errors cancel: 5.00 lost in one year and 5.00 too
  // many in another add up to 0, but this is still true.
  bool money_wrong = false;
};

// Works on the same facts as the tables further down, so that the verdict in the first section
// agrees with the red rows there. A table without a file name is passed over, as in
// records_section.
Checks checks_of(const ReportFacts& f) {
  Checks c;
  for (const InputTable& in : input_tables()) {
    const TableFate& t = f.table(in.input);
    if (!t.file.empty() && !t.adds_up()) ++c.tables_wrong;
  }
  for (const auto& [number, account] : f.accounts)
    for (const auto& [year, m] : account.years) {
      c.money_difference += m.difference();
      // An amount that could not be written counts as wrong even where the difference is zero.
      c.money_wrong = c.money_wrong || m.difference() != 0 || m.unwritten > 0;
    }
  return c;
}

// The folder's name in UTF-8: on Windows made from the system's wide name, elsewhere the bytes the
// system gives (checked when they are written to the page).
std::string folder_text(const Run& r) {
  const std::filesystem::path& folder = r.dir.root();
  // u8string() gives char8_t, and such a string does not convert to std::string by itself; the
  // bytes are copied one by one and stay UTF-8.
  const std::u8string name = folder.u8string();
  return std::string(name.begin(), name.end());
}

void run_section(Page& p, const Run& r, const Checks& checks) {
  const ReportFacts& f = r.facts;
  char when[32] = "";
  std::strftime(when, sizeof when, "%m/%d/%Y %H:%M", &f.started);
  p.raw("<section id=\"run\">\n<h2>1. The run</h2>\n<table class=\"facts\" id=\"run-table\">\n");
  p.raw("<tr><th scope=\"row\">Program</th>").cell(f.version).raw("</tr>\n");
  p.raw("<tr><th scope=\"row\">Folder</th>").cell(folder_text(r)).raw("</tr>\n");
  p.raw("<tr><th scope=\"row\">Date and time</th>").cell(when).raw("</tr>\n");
  p.raw("<tr><th scope=\"row\">Options</th><td>");
  for (const auto& o : f.options)
    p.raw("<b>").text(o.option).raw("</b> ").text(o.meaning).raw("<br>\n");
  p.raw("as typed: <code>").text(f.tail.empty() ? std::string_view("(nothing)") : f.tail);
  p.raw("</code></td></tr>\n");
  const Ending& e = r.ending;
  p.raw("<tr><th scope=\"row\">Outcome</th><td>");
  if (e.check) {
    p.raw("Check (exit code ").text(std::to_string(e.exit)).raw("): nothing was converted. ");
    p.raw("No import file and no problem list was written, and no table was changed. ");
    if (e.exit == 0)
      p.raw("<b>A run would complete</b>, writing the files listed below.<br>\n");
    else
      p.raw(e.not_started.empty() ? "<b class=\"wrong\">A run would stop</b>"
                                  : "<b class=\"wrong\">A run would not start</b>")
          .raw(": every problem found is listed below, under What stops a run.<br>\n");
  } else if (e.exit != 0) {
    p.raw("<span class=\"wrong\">Stopped (exit code ")
        .text(std::to_string(e.exit))
        .raw(")</span>: ");
    for (size_t i = 0; i < e.lines.size(); ++i) p.raw(i == 0 ? "" : " ").text(e.lines[i]);
    p.raw(
        "<br>\nThe tables of the folder were only read and are as they were before the run. "
        "What was read before the stop is shown below. ");
    // A stopped run's import files never take their names; a stop on the data keeps the problem
    // lists it completed.
    if (e.kept.empty())
      p.raw("Nothing was written: no import file or problem list of this run is in the folder.");
    else
      p.raw("No import file was written; the problem ")
          .raw(e.kept.size() == 1 ? "list" : "lists")
          .raw(" this run completed before the stop ")
          .raw(e.kept.size() == 1 ? "is" : "are")
          .raw(" in the folder: ")
          .text(and_listed(e.kept))
          .raw(".");
  } else {
    p.raw(
        "Complete (exit code 0): the import files and problem lists below are written, and "
        "every table of the folder is as it was before the run.<br>\n");
  }
  if (writing_known(e)) {
    if (checks.tables_wrong == 0 && !checks.money_wrong) {
      p.raw(
          "Every record read is accounted for, and every cent read is written to Gables.SDF or "
          "set aside.");
    } else {
      if (checks.tables_wrong > 0)
        p.raw("<span class=\"wrong\">")
            .text(plural(static_cast<uint64_t>(checks.tables_wrong), "table does", "tables do"))
            .raw(" not add up (in red below).</span> ");
      if (checks.money_wrong)
        p.raw("<span class=\"wrong\">The money read and written differ by ")
            .text(html::money(checks.money_difference))
            .raw(" (in red below).</span>");
    }
  }
  if (!f.uncounted().empty())
    p.raw(
        " <span class=\"wrong\">Records that a table's header does not count were not "
        "converted (see section 2).</span>");
  p.raw("</td></tr>\n</table>\n</section>\n");
}

// --- What stops a run ---------------------------------------------------------------------------

// The heading of a kind's part, in the catalogue's words.
Page& stop_heading(Page& p, StopKind kind) {
  return p.raw("<h3>").text(stop_entry(kind).report_heading);
}

void not_started_part(Page& p, const Ending& e) {
  // As the console shows them: the files' sizes and dates stand in columns.
  stop_heading(p, StopKind::kNotStarted).raw("</h3>\n<pre id=\"not-started\">");
  for (size_t i = 0; i < e.not_started.size(); ++i)
    p.raw(i == 0 ? "" : "\n").text(e.not_started[i]);
  p.raw("</pre>\n");
}

void unreadable_part(Page& p, const Ending& e) {
  stop_heading(p, StopKind::kUnreadable)
      .raw(": ")
      .text(std::to_string(e.unreadable.size()))
      .raw("</h3>\n<table id=\"unreadable-table\">\n");
  p.head_row({"Problem", "What to do"});
  p.raw("<tbody>\n");
  for (const FileProblem& u : e.unreadable) {
    p.raw("<tr>").cell(u.line).raw("<td>");
    for (size_t i = 0; i < u.advice.size(); ++i) p.raw(i == 0 ? "" : " ").text(u.advice[i]);
    p.raw("</td></tr>\n");
  }
  p.raw("</tbody>\n</table>\n");
}

// The head of a kind's table of records: its heading with their count, what a check adds and
// what to do, in the catalogue's words; then the table `id` opens.
void records_head(Page& p, StopKind kind, uint64_t count, bool check, std::string_view id) {
  const StopEntry& k = stop_entry(kind);
  stop_heading(p, kind).raw(": ").text(html::count(count)).raw("</h3>\n<p>");
  if (check) p.text(k.report_check).raw(" ");
  p.text(k.report_advice).raw("</p>\n<table id=\"").raw(id).raw("\">\n");
}

void orphans_part(Page& p, const Ending& e) {
  records_head(p, StopKind::kGiverMissing, e.orphan_contributions(), e.check, "orphans-table");
  p.head_row({"Table", "#First record", "#Last record", "Envelope as stored", "#Contributions",
              "#Amount", "First date", "Last date", "Giver of that number", "What to do"});
  p.raw("<tbody>\n");
  for (const Orphan& o : e.orphans) {
    p.raw("<tr>").cell(e.orphans_file, "file").number(o.recno).number(o.last);
    p.raw("<td><code>\"").value(std::string(o.envelope.data(), o.envelope.size()));
    p.raw("\"</code></td>").number(o.count).money(o.cents);
    p.raw("<td>").value(o.first_date).raw("</td><td>").value(o.last_date).raw("</td><td>");
    const std::string stored(o.giver_stored.data(), o.giver_stored.size());
    switch (o.kind) {
      case Orphan::Giver::kNone:
        p.raw(
            "<span class=\"none\">none</span></td><td>Give the envelope number of the "
            "right giver, or enter the giver");
        break;
      case Orphan::Giver::kDeleted:
        p.value(o.giver).raw(" (").text(e.givers_file).raw(", marked deleted)</td><td>");
        p.raw("Recall the giver");
        break;
      case Orphan::Giver::kStoredOtherwise:
        p.value(o.giver).raw(" (").text(e.givers_file).raw(", stored as <code>\"");
        p.value(stored).raw("\"</code>)</td><td>Give the envelope number of the right giver");
        break;
    }
    p.raw("</td></tr>\n");
  }
  p.raw("</tbody>\n</table>\n");
}

void unreadable_contributions_part(Page& p, const Ending& e) {
  records_head(p, StopKind::kValueUnreadable, e.unreadable_contributions.size(), e.check,
               "unreadable-contributions-table");
  p.head_row({"Table", "#Record", "Envelope as stored", "Giver", "Account", "Amount as stored",
              "Date as stored"});
  p.raw("<tbody>\n");
  // A stored text in quotes, its blanks kept; red where it cannot be read.
  auto stored = [&](const std::string& text, bool bad) {
    p.raw(bad ? "<td class=\"wrong\">" : "<td>").raw("<code>\"");
    html::append_cp437(p.out, text);
    p.raw("\"</code></td>");
  };
  for (const UnreadableContribution& u : e.unreadable_contributions) {
    p.raw("<tr>").cell(e.orphans_file, "file").number(u.recno);
    p.raw("<td><code>\"").value(std::string(u.envelope.data(), u.envelope.size()));
    p.raw("\"</code></td><td>");
    if (u.giver.empty())
      p.raw("<span class=\"none\">none</span>");
    else
      p.value(u.giver);
    p.raw("</td><td>").value(u.account).raw("</td>");
    stored(u.amount, u.bad_amount);
    stored(u.date, u.bad_date);
    p.raw("</tr>\n");
  }
  p.raw("</tbody>\n</table>\n");
}

// Every problem found that stops a run, in the catalogue's order and words (run/problems.h): a
// run names the one it met, a check all it found. A kind with rows of its own has its part; any
// other is its heading and the office's advice.
void stops_section(Page& p, const Product& product, const Ending& e) {
  if (!stops(e)) return;
  p.raw("<section id=\"stops\">\n<h2>What stops a run</h2>\n");
  for (const StopEntry& kind : stop_kinds()) {
    if (!kind.found || !kind.found(e)) continue;
    switch (kind.kind) {
      case StopKind::kNotStarted:
        not_started_part(p, e);
        break;
      case StopKind::kUnreadable:
        unreadable_part(p, e);
        break;
      case StopKind::kGiverMissing:
        orphans_part(p, e);
        break;
      case StopKind::kValueUnreadable:
        unreadable_contributions_part(p, e);
        break;
      default: {
        p.raw("<h3>").text(kind.report_heading).raw("</h3>\n<p id=\"").raw(kind.report_id);
        p.raw("\">");
        const std::vector<std::string> lines = kind.advice(product, e, e.check);
        for (size_t i = 0; i < lines.size(); ++i) p.raw(i == 0 ? "" : " ").text(lines[i]);
        p.raw("</p>\n");
      }
    }
  }
  if (!e.unjudged.empty()) {
    p.raw("<h3>").text(kUnjudgedHeading).raw("</h3>\n<ul id=\"unjudged\">\n");
    for (const std::string& l : e.unjudged) p.raw("<li>").text(trim(l)).raw("</li>\n");
    p.raw("</ul>\n");
  }
  p.raw("</section>\n");
}

// --- 2. Where every record went --------------------------------------------------------------

std::string into_text(const TableFate& t) {
  // With three new families in Labels.SDF and joined counts of 2, 0 and 1 the result is:
  // Labels.SDF (3 new families); 3 joined a family: 2 by last name and envelope, 1 by telephone.
  // Where records joined but made no line, the file name is left out; where nothing joined and no
  // file is named, a dash stands.
  const uint32_t joined = t.joined[0] + t.joined[1] + t.joined[2];
  std::string s;
  if (t.lines > 0 || joined == 0) s = t.into.empty() ? "-" : std::string(t.into);
  if (joined == 0) return s;
  if (t.lines > 0) s += " (" + plural(t.lines, "new family", "new families") + "); ";
  s += html::count(joined) + " joined a family:";
  // Indexed like t.joined: the order of the texts must follow the order in which the counts are
  // kept.
  static constexpr std::string_view kMethods[] = {"by last name and envelope", "by address",
                                                  "by telephone"};
  // A blank follows the colon before the first method shown, and a comma goes before the later
  // ones, whichever of the three are skipped.
  const char* comma = " ";
  for (size_t m = 0; m < 3; ++m) {
    if (t.joined[m] == 0) continue;
    s += comma + html::count(t.joined[m]) + " " + std::string(kMethods[m]);
    comma = ", ";
  }
  return s;
}

std::string why_text(const TableFate& t) {
  static constexpr std::string_view kWhy[kLeftOutCount] = {
      "deleted in the old product, not converted",
      "without contributions",
      "blank",
      "without a family identifier",
      "set aside: no giver has their envelope number",
      "set aside: not tied to givers, whose table cannot be read"};
  std::string s;
  for (size_t k = 0; k < kLeftOutCount; ++k) {
    if (t.left_out[k] == 0) continue;
    if (!s.empty()) s += "; ";
    s += html::count(t.left_out[k]) + " " + std::string(kWhy[k]);
  }
  return s;
}

// The tables whose files hold whole records after those their header counts: not read, since
// the old product shows only the counted ones; nothing when there are none.
void uncounted_part(Page& p, const ReportFacts& f, const Ending& e) {
  const std::vector<const TableFate*> tables = f.uncounted();
  if (tables.empty()) return;
  p.raw("<h3>Records after the header's count</h3>\n<p class=\"wrong\">");
  const bool one = tables.size() == 1;
  p.text(one ? std::string("A table file holds whole records after those its header counts.")
             : html::count(tables.size()) +
                   " table files hold whole records after those their headers count.");
  const bool check = e.check;
  p.raw(
      " The old product shows only the counted records, and this conversion read only them: the "
      "records after them were not converted. ");
  p.raw(check ? "A run's files would be" : "The files of this run are");
  p.raw(
      " complete for the records the old product shows. If the records after them are wanted "
      "too, enter them again in the old product, or have the ");
  p.raw(one ? "table" : "tables").raw(" repaired (the count of records in the header), ");
  p.raw(check ? "before you convert." : "then convert again before the files are imported.");
  p.raw("</p>\n<table id=\"uncounted-table\" class=\"narrow\">\n");
  p.head_row({"Table", "#Records its header counts", "#Records after them, not converted"});
  p.raw("<tbody>\n");
  for (const TableFate* t : tables) {
    p.raw("<tr class=\"wrong\">").cell(t->file, "file").number(t->read).number(t->uncounted);
    p.raw("</tr>\n");
  }
  p.raw("</tbody>\n</table>\n");
}

// The tables read without their memo file: their memo texts were not there to copy, and no
// import file holds memo texts; nothing when every memo file was there.
void memo_missing_part(Page& p, const ReportFacts& f) {
  for (const InputTable& in : input_tables()) {
    const TableFate& t = f.table(in.input);
    if (t.file.empty() || !t.memo_missing) continue;
    p.raw("<p class=\"memo-missing\">").text(t.file);
    p.text(
        " has no memo file (.DBT) beside it: its records were read without their notes. No "
        "import file holds the notes, so nothing is missing from the conversion.");
    p.raw("</p>\n");
  }
}

// Every record deleted in the old product, table by table, by what names it.
void deleted_part(Page& p, const ReportFacts& f) {
  p.raw(
      "<h3>Deleted in the old product</h3>\n<p>Records that carry a deletion mark are converted "
      "nowhere and listed in no problem list: the office had deleted them. Only the account "
      "names keep their lines in GableAcc.SDF, since an account is known by its place "
      "there.</p>\n");
  bool any = false;
  for (const InputTable& in : input_tables()) {
    const TableFate& t = f.table(in.input);
    const uint32_t n = t.left_out[static_cast<size_t>(LeftOut::kMarkedDeleted)];
    if (t.file.empty() || n == 0) continue;
    any = true;
    p.raw("<h4>").text(t.file).raw(": ").text(plural(n, "record", "records")).raw("</h4>\n");
    p.raw("<table class=\"deleted\" data-table=\"").text(t.file).raw("\">\n<thead><tr>");
    for (std::string_view c : t.deleted.columns) p.raw("<th>").text(c).raw("</th>");
    p.raw("</tr></thead>\n<tbody>\n");
    for (size_t i = 0; i < t.deleted.entries.size(); ++i) {
      p.raw("<tr>");
      for (const std::string_view cell : t.deleted.entries.entry(i))
        p.raw("<td>").value(cell).raw("</td>");
      p.raw("</tr>\n");
    }
    p.raw("</tbody>\n</table>\n");
  }
  if (!any) p.raw("<p class=\"none\">None.</p>\n");
}

// The files of the run and what each holds: those written, or that a check's run would write. A
// run that stopped wrote no import file, and only a stop on the data keeps its problem lists.
void files_part(Page& p, const ReportFacts& f, const Ending& e) {
  if (stopped_run(e)) {
    p.raw("<h3>Files of this run</h3>\n<p id=\"files-stopped\">The run stopped, so it wrote ");
    if (e.kept.empty()) {
      p.raw("no import file and no problem list.</p>\n");
      return;
    }
    p.raw("no import file. The problem ").raw(e.kept.size() == 1 ? "list" : "lists");
    p.raw(" it completed before the stop ").raw(e.kept.size() == 1 ? "is" : "are");
    p.raw(" in the folder:</p>\n");
  } else {
    p.raw(e.check ? "<h3>Files a run would write</h3>\n" : "<h3>Files written</h3>\n");
  }
  p.raw("<table id=\"files-table\" class=\"narrow\">\n");
  p.head_row({"File", "#Holds"});
  p.raw("<tbody>\n");
  if (!stopped_run(e))
    for (const auto& file : f.import_files) {
      p.raw("<tr>").cell(file.file, "file").cell(plural(file.lines, "line", "lines"), "n");
      p.raw("</tr>\n");
    }
  for (const ProblemList& list : f.problem_lists) {
    if (stopped_run(e) && std::find(e.kept.begin(), e.kept.end(), list.file) == e.kept.end())
      continue;
    p.raw("<tr>")
        .cell(list.file, "file")
        .cell(plural(list.entries(), "entry", "entries"), "n")
        .raw("</tr>\n");
  }
  p.raw("</tbody>\n</table>\n");
  if (f.read_back && !stopped_run(e))
    p.raw(
        "<p id=\"files-read-back\">Each import file was read back from the disk once written, "
        "before it took its name: it holds every line as written, each of its length and with its "
        "line end, and Gables.SDF the money written per account and year and per giver and "
        "year.</p>\n");
}

void records_section(Page& p, const ReportFacts& f, const Ending& e) {
  p.raw("<section id=\"records\">\n<h2>2. Where every record went</h2>\n");
  p.raw(
      "<p>Every record read is converted into an import file, listed in a problem list to be "
      "entered by hand, or left out for the reason given. A row in red does not add up: "
      "records were lost or made twice on the way.");
  if (stopped_run(e))
    p.raw(
        " The run stopped: the figures are those counted until the stop, and no record of them "
        "reached an import file.");
  p.raw("</p>\n");
  p.raw("<table id=\"records-table\">\n");
  p.head_row(
      {"Table", "#Read", "#Converted", "into", "#Listed", "in", "#Left out", "why", "Adds up"});
  p.raw("<tbody>\n");
  for (const InputTable& in : input_tables()) {
    const TableFate& t = f.table(in.input);
    if (t.file.empty()) continue;
    // Before the end of a run that stopped, records are still on their way.
    const bool ok = t.adds_up() || !e.finished;
    p.raw(ok ? "<tr>" : "<tr class=\"wrong\">");
    p.cell(t.file, "file").number(t.read).number(t.converted()).cell(into_text(t));
    p.number(t.listed).cell(t.listed_in.empty() ? "-" : t.listed_in, "file");
    p.number(t.left_out_total()).cell(why_text(t));
    const uint64_t accounted = uint64_t(t.converted()) + t.listed + t.left_out_total();
    if (!e.finished)
      p.cell("-");
    else if (ok)
      p.cell("yes");
    else if (accounted < t.read)
      p.cell("no: " + plural(t.read - accounted, "record", "records") + " unaccounted for");
    else
      p.cell("no: " + plural(accounted - t.read, "record", "records") + " more than read");
    p.raw("</tr>\n");
  }
  p.raw("</tbody>\n</table>\n");
  uncounted_part(p, f, e);
  memo_missing_part(p, f);
  deleted_part(p, f);

  files_part(p, f, e);
  p.raw("</section>\n");
}

// --- 3. Money ------------------------------------------------------------------------------------

// The account's number and the names its contributions carry (code page 437).
void account_cell(Page& p, const AccountNumber& number, const AccountMoney& account) {
  // The view points into the caller's array, which outlives this call. A number 03 with the names
  // General and Missions is shown as 03 General / Missions.
  const std::string_view digits = trim(std::string_view(number.data(), number.size()));
  p.raw("<td>");
  if (digits.empty())
    p.text("(no number)");
  else
    p.value(digits);
  for (size_t i = 0; i < account.names.size(); ++i)
    p.raw(i == 0 ? " " : " / ").value(account.names[i]);
  p.raw("</td>");
}

// 0 is the key under which contributions without a date are kept.
std::string year_text(int year) { return year == 0 ? "no date" : std::to_string(year); }

// The years of an account in calendar order, contributions without a date last.
std::vector<std::pair<int, const Money*>> in_year_order(const AccountMoney& account) {
  // Year 0 is no calendar year, so the loop skips it and it is added at the end. The pointers lead
  // into `account`, which must stay unchanged while the result is in use.
  std::vector<std::pair<int, const Money*>> years;
  for (const auto& [year, m] : account.years)
    if (year != 0) years.emplace_back(year, &m);
  if (auto none = account.years.find(0); none != account.years.end())
    years.emplace_back(0, &none->second);
  return years;
}

// An SVG bar chart of the yearly totals written to Gables.SDF, drawn to a fixed grid of 640 by
// 240 that the page scales. Bars go up from the zero line, or down for a year of refunds.
void yearly_chart(Page& p, const std::vector<std::pair<int, int64_t>>& totals) {
  constexpr int64_t kWidth = 640, kHeight = 240, kTop = 24, kBottom = 30, kSide = 10;
  // 24 units above and 30 below leave 186 for the bars, with room for the amounts over them and
  // the years under them.
  constexpr int64_t kPlot = kHeight - kTop - kBottom;
  // Both start at 0, so that the zero line lies within the plot even when the totals are all
  // positive or all negative.
  int64_t high = 0, low = 0;
  for (const auto& [year, cents] : totals) high = std::max(high, cents), low = std::min(low, cents);
  // At least 1, because it is a divisor below and totals of nothing but 0 would make it 0.
  const int64_t range = std::max<int64_t>(1, high - low);
  // The zero line lies below the share of the height that the positive side takes. With 300.00 as
  // the highest year and -100.00 as the lowest, 186 * 30000 / 40000 gives 139, so the line is
  // drawn at 163. Dividing first would lose the fraction and with it the whole share.
  const int64_t zero = kTop + kPlot * high / range;
  // The caller must pass at least one year, as the width is divided by their number. Five years
  // get slots of 124 and bars of the greatest width, 64; ten years get slots of 62 and bars of 37.
  const int64_t slot = (kWidth - 2 * kSide) / int64_t(totals.size());
  const int64_t bar = std::min<int64_t>(64, slot * 3 / 5);
  auto px = [](int64_t v) { return std::to_string(v); };
  p.raw(
      "<figure>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 640 240\" "
      "width=\"640\" height=\"240\" role=\"img\" aria-labelledby=\"chart-title\" "
      "font-family=\"Segoe UI, Helvetica, Arial, sans-serif\" font-size=\"12\">\n");
  // The id is what aria-labelledby above refers to, so the two must be changed together.
  p.raw("<title id=\"chart-title\">Contributions written to Gables.SDF per year</title>\n");
  p.raw("<line x1=\"").raw(px(kSide)).raw("\" y1=\"").raw(px(zero)).raw("\" x2=\"");
  p.raw(px(kWidth - kSide)).raw("\" y2=\"").raw(px(zero)).raw("\" stroke=\"#888\"/>\n");
  int64_t x = kSide;
  for (const auto& [year, cents] : totals) {
    const int64_t size = cents < 0 ? -cents : cents;
    // A small amount beside a very large one would round down to nothing, so a year other than 0
    // keeps a bar of at least one unit.
    const int64_t h = std::max<int64_t>(cents == 0 ? 0 : 1, kPlot * size / range);
    // In SVG y grows downwards and a rectangle is placed by its upper edge: a negative year hangs
    // from the zero line, a positive one starts its own height above it.
    const int64_t y = cents < 0 ? zero : zero - h;
    const int64_t middle = x + slot / 2;
    p.raw("<rect x=\"").raw(px(middle - bar / 2)).raw("\" y=\"").raw(px(y));
    p.raw("\" width=\"").raw(px(bar)).raw("\" height=\"").raw(px(h));
    p.raw(cents < 0 ? "\" fill=\"#b00000\"/>\n" : "\" fill=\"#4a7ab5\"/>\n");
    // Below the foot of a bar that goes down and above the head of one that goes up, so that the
    // amount does not lie on its own bar.
    p.raw("<text x=\"").raw(px(middle)).raw("\" y=\"").raw(px(cents < 0 ? y + h + 14 : y - 6));
    p.raw("\" text-anchor=\"middle\">").text(html::money(cents)).raw("</text>\n");
    p.raw("<text x=\"").raw(px(middle)).raw("\" y=\"").raw(px(kHeight - 8));
    p.raw("\" text-anchor=\"middle\">").text(year_text(year)).raw("</text>\n");
    x += slot;
  }
  p.raw(
      "</svg>\n<figcaption>The contributions written to Gables.SDF, per year.</figcaption>\n"
      "</figure>\n");
}

void money_section(Page& p, const ReportFacts& f, const Ending& e) {
  const TableFate& contributions = f.table(Input::kAccounts);
  const std::string read_from =
      contributions.file.empty() ? "the contribution table" : contributions.file;
  const std::string_view listed_in = contributions.listed_in.empty()
                                         ? std::string_view("the problem list")
                                         : contributions.listed_in;
  // Only what was written can be set against what was read: a run that stopped wrote nothing,
  // and a check that stopped does not know what a run would write.
  const bool written = writing_known(e);
  p.raw(
       "<section id=\"money\">\n<h2>3. Money</h2>\n<p>The contributions per account and year, "
       "as read from ")
      .text(read_from)
      .raw(written ? " and as written in Gables.SDF" : "")
      .raw(". Set aside are the contributions listed in ")
      .text(listed_in);
  const std::vector<std::string>& kept = e.kept;
  if (stopped_run(e) && std::find(kept.begin(), kept.end(), listed_in) == kept.end())
    p.raw(", which this run did not leave in the folder");
  p.raw("; those deleted in the old product are not counted.");
  if (written)
    p.raw(" The difference, read less set aside less written, is 0.00 when no cent was lost.");
  else if (e.check)
    p.raw(
        " The check stopped before it had converted every contribution, so what a run would "
        "write to Gables.SDF is not shown.");
  else
    p.raw(
        " <b id=\"money-not-written\">Nothing was written to Gables.SDF, because the run "
        "stopped</b>: the money below is what was read, and the tables still hold every cent of "
        "it.");
  p.raw("</p>\n<table id=\"money-table\">\n");
  if (written)
    p.head_row({"Account", "Year", "#Read", "#Set aside", "#Written", "#Difference"});
  else
    p.head_row({"Account", "Year", "#Read", "#Set aside"});
  p.raw("<tbody>\n");

  // Accounts by the value of their number, as the office counts them.
  std::vector<const std::pair<const AccountNumber, AccountMoney>*> accounts;
  for (const auto& a : f.accounts) accounts.push_back(&a);
  std::stable_sort(accounts.begin(), accounts.end(), [](const auto* a, const auto* b) {
    return value_of(std::string_view(a->first.data(), 2)) <
           value_of(std::string_view(b->first.data(), 2));
  });
  Money total;
  std::map<int, int64_t> yearly;
  uint32_t unwritten = 0;
  for (const auto* a : accounts) {
    for (const auto& [year, m] : in_year_order(a->second)) {
      const bool ok = !written || (m->difference() == 0 && m->unwritten == 0);
      p.raw(ok ? "<tr>" : "<tr class=\"wrong\">");
      account_cell(p, a->first, a->second);
      p.cell(year_text(year));
      p.money(m->read).money(m->set_aside);
      if (written) p.money(m->written).difference(m->difference());
      p.raw("</tr>\n");
      total.read += m->read, total.set_aside += m->set_aside, total.written += m->written;
      unwritten += m->unwritten;
      yearly[year] += m->written;
    }
  }
  // The grand total once, as the table's last row: the foot of a table (tfoot) is printed again
  // at the bottom of every page the table spans, where it reads as that page's subtotal.
  p.raw("<tr class=\"total\"><th colspan=\"2\">Total</th>");
  p.money(total.read).money(total.set_aside);
  if (written) p.money(total.written).difference(total.difference());
  p.raw("</tr>\n</tbody>\n</table>\n");
  if (written && unwritten > 0)
    p.raw("<p class=\"wrong\">")
        .text(plural(unwritten, "amount", "amounts"))
        .raw(" did not fit the twelve columns of Gables.SDF and stand there as asterisks.</p>\n");
  if (yearly.empty()) {
    p.raw("<p class=\"none\">No contributions were read.</p>\n");
  } else if (written) {
    std::vector<std::pair<int, int64_t>> totals;
    for (const auto& [year, cents] : yearly)
      if (year != 0) totals.emplace_back(year, cents);
    if (auto none = yearly.find(0); none != yearly.end()) totals.emplace_back(0, none->second);
    yearly_chart(p, totals);
  }
  p.raw("</section>\n");
}

// --- 4. Envelope numbers ---------------------------------------------------------------------

void envelope_table(Page& p, const ReportFacts& f, std::string_view id,
                    const std::vector<const EnvelopeChange*>& changes) {
  if (changes.empty()) {
    p.raw("<p class=\"none\">None.</p>\n");
    return;
  }
  // By name, upper-cased, then table and number read.
  struct Named {
    std::string name;
    const EnvelopeChange* change;
  };
  std::vector<Named> by_name;
  by_name.reserve(changes.size());
  for (const EnvelopeChange* c : changes) {
    Named n{upper(c->last), c};
    n.name += '\0';
    n.name += upper(c->first);
    by_name.push_back(std::move(n));
  }
  std::sort(by_name.begin(), by_name.end(), [](const Named& x, const Named& y) {
    if (x.name != y.name) return x.name < y.name;
    const EnvelopeChange *a = x.change, *b = y.change;
    if (a->table != b->table) return a->table < b->table;
    return a->before < b->before;
  });
  p.raw("<table id=\"").raw(id).raw("\">\n");
  p.head_row({"Name", "Table", "Import file", "#Number read", "#Number written"});
  p.raw("<tbody>\n");
  rows_of(p, by_name.size(), [&](Page& row, size_t i) {
    const EnvelopeChange* c = by_name[i].change;
    row.raw("<tr><td>").value(c->last);
    if (!trim(c->first).empty()) row.raw(", ").value(c->first);
    row.raw("</td>").cell(f.table(c->table).file, "file");
    row.cell(c->table == Input::kPeople ? kGablesSdf : kPersonSdf, "file");
    row.cell(envelope_shown(c->before), "n").cell(envelope_shown(c->after), "n").raw("</tr>\n");
  });
  p.raw("</tbody>\n</table>\n");
}

void envelopes_section(Page& p, const ReportFacts& f) {
  // These are pointers into f.envelope_changes, which must not grow while they are in use.
  std::vector<const EnvelopeChange*> changed, given, dropped;
  for (const EnvelopeChange& c : f.envelope_changes) {
    // The numbers are tested by value, not as text. From 12 to 15 goes to the changed, from 12 to
    // none to the dropped and from none to 15 to the given.
    const bool before = envelope_number({c.before.data(), c.before.size()}) != 0;
    const bool after = envelope_number({c.after.data(), c.after.size()}) != 0;
    (before && after ? changed : before ? dropped : given).push_back(&c);
  }
  p.raw("<section id=\"envelopes\">\n<h2>4. Envelope numbers</h2>\n");
  p.raw(
      "<p>A person's number is the one Person.SDF gives him, a giver's the one his "
      "contributions carry in Gables.SDF.</p>\n");
  p.raw(
      "<h3>Changed numbers</h3>\n<p>Every person and giver whose number is not the one read, "
      "by name: the list for handing out new envelopes.</p>\n");
  envelope_table(p, f, "envelopes-changed", changed);
  p.raw("<h3>Numbers given to those who had none</h3>\n");
  envelope_table(p, f, "envelopes-given", given);
  p.raw(
      "<h3>Numbers not carried over</h3>\n<p>Those who had a number and have none in the "
      "import files.</p>\n");
  envelope_table(p, f, "envelopes-dropped", dropped);
  p.raw("</section>\n");
}

// --- 5. The problem lists ------------------------------------------------------------------------

void problems_section(Page& p, const ReportFacts& f, const Ending& e) {
  p.raw(
      "<section id=\"problems\">\n<h2>5. The problem lists</h2>\n<p>What could not be "
      "converted, to be entered by hand: every entry of the lists, as the files hold "
      "it.</p>\n");
  for (const ProblemList& list : f.problem_lists) {
    p.raw("<h3>").text(list.file).raw(": ").text(plural(list.entries(), "entry", "entries"));
    const std::vector<std::string>& kept = e.kept;
    if (stopped_run(e) && std::find(kept.begin(), kept.end(), list.file) == kept.end())
      p.raw(", not left in the folder: the run stopped");
    p.raw("</h3>\n");
    if (!list.notes.empty()) {
      p.raw("<div class=\"note\">");
      for (size_t i = 0; i < list.notes.size(); ++i) {
        if (i > 0) p.raw("\n");
        p.text(list.notes[i]);
      }
      p.raw("</div>\n");
    }
    for (const ProblemGroup& g : list.groups) {
      if (!g.heading.empty()) p.raw("<h4>").text(g.heading).raw("</h4>\n");
      if (g.entries.empty()) {
        p.raw("<p class=\"none\">None listed.</p>\n");
        continue;
      }
      p.raw("<table class=\"problems\" data-list=\"").text(list.file).raw("\">\n<thead><tr>");
      for (std::string_view c : g.columns) p.raw("<th>").text(c).raw("</th>");
      p.raw("</tr></thead>\n<tbody>\n");
      rows_of(p, g.entries.size(), [&](Page& row, size_t i) {
        row.raw("<tr>");
        for (const std::string_view cell : g.entries.entry(i))
          row.raw("<td>").value(cell).raw("</td>");
        row.raw("</tr>\n");
      });
      p.raw("</tbody>\n</table>\n");
    }
  }
  p.raw("</section>\n");
}

// --- 6. Values not carried as stored --------------------------------------------------------

// A stored text as the report shows it, in quotes: a NUL byte, which the page cannot hold, as the
// symbol for it.
void stored_cell(Page& p, std::string_view cp437) {
  p.raw("<td><code>\"");
  for (size_t at = 0; at < cp437.size();) {
    const size_t nul = std::min(cp437.find('\0', at), cp437.size());
    html::append_cp437(p.out, cp437.substr(at, nul - at));
    if (nul < cp437.size()) p.text("\u2400");
    at = nul + 1;
  }
  p.raw("\"</code></td>");
}

void not_as_stored_section(Page& p, const ReportFacts& f) {
  p.raw(
      "<section id=\"not-as-stored\">\n<h2>6. Values not carried as stored</h2>\n<p>Values the "
      "import files cannot carry as the tables hold them. None of them stops a run: each is "
      "named here, by the table and record the old product shows, to be put right in the new "
      "product.</p>\n");
  const NotCarried& named = f.named();
  if (named.total() == 0) {
    p.raw("<p class=\"none\">None: every value was carried as stored.</p>\n</section>\n");
    return;
  }
  for (const NotAsStoredKind& k : not_as_stored_kinds()) {
    const NamedValues& values = named.of(k.kind);
    if (values.count == 0) continue;
    p.raw("<h3>").text(k.heading).raw(": ").text(html::count(values.count)).raw("</h3>\n<p>");
    p.text(k.explanation).raw("</p>\n<table class=\"not-as-stored\" data-kind=\"");
    p.text(std::to_string(static_cast<int>(k.kind))).raw("\">\n");
    p.head_row({"Table", "#Record", "Field", "Stored", k.written});
    p.raw("<tbody>\n");
    for (const NamedValue& v : values.entries) {
      p.raw("<tr>").cell(v.file, "file").number(v.recno).cell(v.field);
      stored_cell(p, v.stored);
      if (v.written.empty())
        p.raw("<td><span class=\"none\">nothing</span></td>");
      else
        stored_cell(p, v.written);
      p.raw("</tr>\n");
    }
    p.raw("</tbody>\n</table>\n");
  }
  p.raw("</section>\n");
}

// --- 7. Possible duplicates ------------------------------------------------------------------

// The records whose key another record shares (`across_tables`: one of another table), in the
// order of the key, then table and record: one sort of the keys, each group read once.
std::vector<const NamedRecord*> shared_keys(std::span<const std::span<const NamedRecord>> blocks,
                                            bool across_tables) {
  std::vector<const NamedRecord*> records;
  for (const std::span<const NamedRecord> block : blocks)
    for (const NamedRecord& n : block) records.push_back(&n);
  // Sorted with the first sixteen bytes of each key beside it, which tell nearly every two keys
  // apart (and a key that short whole) without a look at the records.
  struct Sorted {
    std::array<uint64_t, 2> head;
    size_t size;
    Input table;
    uint32_t recno;
    const NamedRecord* record;
    bool short_key() const { return size <= sizeof head; }
    // The same key as `other`, whose head is the same.
    bool same_key(const Sorted& other) const {
      return size == other.size && (short_key() || record->key == other.record->key);
    }
  };
  std::vector<Sorted> by_key(records.size());
  spread(records.size(), 4096, [&](size_t, size_t begin, size_t end) {
    for (size_t r = begin; r < end; ++r) {
      const NamedRecord& n = *records[r];
      std::array<unsigned char, 16> bytes{};
      std::memcpy(bytes.data(), n.key.data(), std::min(bytes.size(), n.key.size()));
      std::array<uint64_t, 2> head{};
      for (size_t i = 0; i < bytes.size(); ++i) head[i / 8] = head[i / 8] << 8 | bytes[i];
      by_key[r] = {head, n.key.size(), n.table, n.recno, &n};
    }
  });
  sort_spread(by_key, [](const Sorted& x, const Sorted& y) {
    if (x.head[0] != y.head[0]) return x.head[0] < y.head[0];
    if (x.head[1] != y.head[1]) return x.head[1] < y.head[1];
    // Of two keys with one head, a short one is the start of the other or the same.
    if (x.short_key() && y.short_key()) {
      if (x.size != y.size) return x.size < y.size;
    } else if (x.record->key != y.record->key) {
      return x.record->key < y.record->key;
    }
    if (x.table != y.table) return x.table < y.table;
    return x.recno < y.recno;
  });
  std::vector<const NamedRecord*> shared;
  for (size_t from = 0; from < by_key.size();) {
    size_t to = from + 1;
    bool tables_differ = false;
    for (; to < by_key.size() && by_key[to].head == by_key[from].head &&
           by_key[to].same_key(by_key[from]);
         ++to)
      tables_differ = tables_differ || by_key[to].table != by_key[from].table;
    if (across_tables ? tables_differ : to - from > 1)
      for (size_t i = from; i < to; ++i) shared.push_back(by_key[i].record);
    from = to;
  }
  return shared;
}

void duplicates_table(Page& p, const ReportFacts& f, std::string_view id,
                      const std::vector<const NamedRecord*>& rows) {
  if (rows.empty()) {
    p.raw("<p class=\"none\">None.</p>\n");
    return;
  }
  p.raw("<table id=\"").raw(id).raw("\">\n");
  p.head_row({"Name", "Table", "#Record", "Written to", "Becomes"});
  p.raw("<tbody>\n");
  rows_of(p, rows.size(), [&](Page& row, size_t i) {
    // The records stand in reading order and their rows in the order of the names: the record
    // some rows on is asked for ahead, and the text of what it becomes once it has come.
    if (i + kPrefetchAhead < rows.size()) prefetch_lines(rows[i + kPrefetchAhead]);
    if (i + kPrefetchAhead / 2 < rows.size())
      prefetch(rows[i + kPrefetchAhead / 2]->becomes.data());
    const NamedRecord* n = rows[i];
    row.raw("<tr><td>").value(n->last);
    if (!n->first.empty()) row.raw(", ").value(n->first);
    row.raw("</td><td class=\"file\">").text(f.table(n->table).file);
    row.raw("</td><td class=\"n\">");
    html::append_count(row.out, n->recno);
    row.raw("</td><td class=\"file\">").text(n->into).raw("</td><td>").value(n->becomes);
    row.raw("</td></tr>\n");
  });
  p.raw("</tbody>\n</table>\n");
}

void duplicates_section(Page& p, const ReportFacts& f, const Ending& e) {
  p.raw(
      "<section id=\"duplicates\">\n<h2>7. Possible duplicates</h2>\n<p>Records that may be "
      "one person entered twice, each of them converted as read: nothing was merged. Decide in "
      "the new product which to keep.</p>\n");
  if (!f.table(Input::kMembers).file.empty()) {
    p.raw(
         "<h3>One name in two of the member tables</h3>\n<p>Persons whose last and first names "
         "agree, letter case aside, in two of ")
        .text(f.table(Input::kMembers).file)
        .raw(", ")
        .text(f.table(Input::kPMem).file)
        .raw(" and ")
        .text(f.table(Input::kProsM).file)
        .raw(
            ", with the family and envelope Person.SDF gives each, or the problem list that "
            "names it.</p>\n");
    if (writing_known(e)) {
      std::vector<std::span<const NamedRecord>> persons(f.persons_listed.begin(),
                                                        f.persons_listed.end());
      persons.emplace_back(f.persons_named);
      duplicates_table(p, f, "duplicate-persons", shared_keys(persons, true));
    } else {
      p.raw("<p class=\"none\">Not known: the persons were not all converted.</p>\n");
    }
  }
  const std::string& givers = f.table(Input::kPeople).file;
  p.raw("<h3>One name and address for two givers</h3>\n<p>Givers of ")
      .text(givers.empty() ? std::string_view("the people table") : std::string_view(givers))
      .raw(
          " whose names and address agree, letter case aside, with the family (and the envelope, "
          "where it carries one) their contributions have in Gables.SDF.</p>\n");
  if (writing_known(e))
    duplicates_table(p, f, "duplicate-givers",
                     shared_keys(std::span<const std::span<const NamedRecord>>(
                                     {std::span<const NamedRecord>(f.givers_named)}),
                                 false));
  else
    p.raw("<p class=\"none\">Not known: the contributions were not all converted.</p>\n");
  p.raw("</section>\n");
}

// --- 9. Giving per giver and year --------------------------------------------------------------

// A giver's rows: who, and his money by year.
struct GiverRows {
  const ReportFacts::Giver* giver = nullptr;  // none for an envelope text no giver has
  EnvelopeText envelope;                      // as read
  const std::map<int, Money>* years = nullptr;
  std::string key;  // the order of the old statements: last name, first name, upper-cased
};

std::vector<GiverRows> giver_rows(const ReportFacts& f) {
  // The givers by envelope, the first of an envelope standing for it, in the order of `giving`.
  std::vector<const ReportFacts::Giver*> by_envelope;
  by_envelope.reserve(f.givers.size());
  for (const ReportFacts::Giver& g : f.givers) by_envelope.push_back(&g);
  const auto envelope_order = [](const ReportFacts::Giver* a, const ReportFacts::Giver* b) {
    return a->envelope < b->envelope;
  };
  std::stable_sort(by_envelope.begin(), by_envelope.end(), envelope_order);
  std::vector<GiverRows> rows;
  rows.reserve(f.giving.size());
  auto giver = by_envelope.begin();
  for (const auto& [envelope, years] : f.giving) {
    GiverRows r{nullptr, envelope, &years, {}};
    while (giver != by_envelope.end() && (*giver)->envelope < envelope) ++giver;
    if (giver != by_envelope.end() && (*giver)->envelope == envelope) r.giver = *giver;
    rows.push_back(std::move(r));
  }
  // The names upper-cased, a part of the givers on each core.
  spread(rows.size(), 1024, [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      if (const ReportFacts::Giver* g = rows[i].giver)
        rows[i].key = upper(g->last) + '\0' + upper(g->first);
  });
  // Givers by name, envelope texts without one last; within a name by envelope.
  std::stable_sort(rows.begin(), rows.end(), [](const GiverRows& a, const GiverRows& b) {
    if ((a.giver == nullptr) != (b.giver == nullptr)) return b.giver == nullptr;
    return a.key < b.key;
  });
  return rows;
}

void giver_cells(Page& p, const ReportFacts& f, const GiverRows& r, size_t span, bool written) {
  const std::string rows = std::to_string(span);
  auto open = [&] {
    if (span == 1)
      p.raw("<th>");
    else
      p.raw("<th rowspan=\"").raw(rows).raw("\">");
  };
  open();
  if (r.giver == nullptr) {
    const std::string_view read(r.envelope.data(), r.envelope.size());
    p.text(f.giver_of.empty()           ? "(not tied to a giver)"
           : envelope_number(read) == 0 ? "(no envelope number)"
                                        : "(no giver)");
  } else {
    p.value(r.giver->last);
    if (!trim(r.giver->first).empty()) p.raw(", ").value(r.giver->first);
    // The family the new product lists his contributions under, where it bears another name.
    if (!r.giver->family_name.empty())
      p.raw("<span class=\"family\">written to the family ")
          .value(r.giver->family_name)
          .raw("</span>");
  }
  p.raw("</th>");
  open();
  p.value(std::string_view(r.envelope.data(), r.envelope.size())).raw("</th>");
  if (written) {
    open();
    if (r.giver != nullptr && r.giver->written) p.text(envelope_shown(r.giver->written_as));
    p.raw("</th>");
  }
  open();
  if (r.giver != nullptr) p.text(f.table(Input::kPeople).file);
  p.raw("</th>");
}

// A giver's rows, in a body of their own: they stay together, and the page stays small for
// thousands of givers.
void giver_body(Page& p, const ReportFacts& f, const GiverRows& r, bool written) {
  p.raw("<tbody>\n");
  std::vector<std::pair<int, const Money*>> years;
  for (const auto& [year, m] : *r.years)
    if (year != 0) years.emplace_back(year, &m);
  if (auto none = r.years->find(0); none != r.years->end()) years.emplace_back(0, &none->second);
  bool first = true;
  for (const auto& [year, m] : years) {
    const bool ok = !written || (m->difference() == 0 && m->unwritten == 0);
    p.raw(ok ? "<tr>" : "<tr class=\"wrong\">");
    if (first) giver_cells(p, f, r, years.size(), written);
    first = false;
    p.raw("<td>").text(year_text(year)).raw("</td>");
    p.number(m->contributions_read, "").money(m->read, "");
    p.number(m->contributions_set_aside, "").money(m->set_aside, "");
    if (written)
      p.number(m->contributions_written, "").money(m->written, "").money(m->difference(), "");
    p.raw("</tr>\n");
  }
  p.raw("</tbody>\n");
}

void giving_section(Page& p, const ReportFacts& f, const Ending& e) {
  const bool written = writing_known(e);
  p.raw(
      "<section id=\"giving\">\n<h2>9. Giving per giver and year</h2>\n<p>Every giver by name, "
      "as the old product's statements list them, with his contributions per year: their number "
      "and their amounts as read");
  p.raw(written ? ", set aside and as written in Gables.SDF. The difference, read less set aside "
                  "less written, is 0.00 when no cent was lost."
                : " and set aside; what a run writes to Gables.SDF is not known here.");
  p.raw(" Contributions whose envelope no giver has stand last.</p>\n");
  if (f.giving.empty()) {
    p.raw("<p class=\"none\">No contributions were read.</p>\n</section>\n");
    return;
  }
  p.raw("<table id=\"giving-table\" class=\"giving\">\n");
  if (written)
    p.head_row({"Giver", "Envelope read", "Envelope written", "Table", "#Year", "#Read",
                "#Amount read", "#Set aside", "#Amount set aside", "#Written", "#Amount written",
                "#Difference"});
  else
    p.head_row({"Giver", "Envelope read", "Table", "#Year", "#Read", "#Amount read", "#Set aside",
                "#Amount set aside"});
  const std::vector<GiverRows> rows = giver_rows(f);
  rows_of(p, rows.size(), [&](Page& part, size_t i) { giver_body(part, f, rows[i], written); });
  p.raw("</table>\n</section>\n");
}
}  // namespace

ReportBody report_body(const Run& r) {
  const ReportFacts& f = r.facts;
  const Ending& e = r.ending;
  ReportBody body;
  // Side by side, each section on a core of its own and its long tables on more.
  const std::function<void(Page&)> sections[] = {
      [&](Page& p) { money_section(p, f, e); },
      [&](Page& p) { envelopes_section(p, f); },
      [&](Page& p) { problems_section(p, f, e); },
      [&](Page& p) { not_as_stored_section(p, f); },
      [&](Page& p) { duplicates_section(p, f, e); },
      [&](Page& p) {
        body.earlier = earlier_inputs(r.dir);
        p.raw(inputs_section(f, body.earlier));
      },
      [&](Page& p) {
        giving_section(p, f, e);
        p.raw("</body>\n</html>\n");
      },
  };
  std::vector<Page> pages =
      spread_results<Page>(std::size(sections), 1, [&](size_t begin, size_t end) {
        Page p;
        for (size_t i = begin; i < end; ++i) sections[i](p);
        return p;
      });
  for (Page& p : pages) {
    for (std::string& piece : p.pieces) body.text.push_back(std::move(piece));
    body.text.push_back(std::move(p.out));
  }
  return body;
}

void write_report(Run& r) { write_report(r, report_body(r)); }

void write_report(Run& r, ReportBody body) {
  const ReportFacts& f = r.facts;
  const Ending& e = r.ending;
  if (e.finished && !e.check) announce_creating(r.console, f.report_file);
  const Checks checks = checks_of(f);
  if (body.earlier)
    r.facts.inputs_since = since_line(*body.earlier, changed_since(f, *body.earlier));
  // A check writes nothing else, so its report is named at once; a run's waits for the others.
  std::optional<TextFile> file;
  if (r.written.writes_nothing())
    file.emplace(r.dir, f.report_file);
  else
    file.emplace(r.dir, f.report_file, r.written);
  const std::string_view kind = e.check ? "Check report" : "Conversion report";
  Page p;
  p.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  p.raw("<meta name=\"generator\" content=\"").raw(kReportMark).raw("\">\n");
  p.raw("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  p.text(f.program).raw(" ").text(lower(kind)).raw("</title>\n<style>\n").raw(kStyle);
  p.raw("</style>\n</head>\n<body>\n<h1>").text(kind).raw(": ").text(f.program);
  if (e.check) p.raw(" &mdash; nothing was converted");
  p.raw("</h1>\n");
  run_section(p, r, checks);
  stops_section(p, r.product, e);
  records_section(p, f, e);
  p.write_to(*file);
  for (const std::string& text : body.text) file->write(text);
  file->close();
}

std::string earlier_report(const Dir& dir, std::string_view report) {
  // The heading and the date of the run stand in the first section, after the page's style.
  const std::string page = dir.read_start(report, 16 * 1024);
  const std::string kind = page.find("<h1>Check report") != std::string::npos ? "check" : "run";
  constexpr std::string_view kWhen = "<th scope=\"row\">Date and time</th><td>";
  std::string when;
  if (const size_t at = page.find(kWhen); at != std::string::npos) {
    const size_t from = at + kWhen.size();
    when = page.substr(from, page.find("</td>", from) - from);
  }
  // "03/02/2026 10:00", as every version of the report writes it.
  const bool dated = when.size() == 16 && std::all_of(when.begin(), when.end(), [](char c) {
                       return (c >= '0' && c <= '9') || c == '/' || c == ':' || c == ' ';
                     });
  return std::string(report) + (dated ? " of the " + kind + " of " + when : " of an earlier run");
}

bool written_by_us(const Dir& dir, std::string_view report) {
  const std::optional<std::string> name = dir.find(report);
  if (!name || !dir.holds_bytes(*name)) return false;
  // The mark stands in the page's head, within its first lines: only they are read.
  const std::string mark = "<meta name=\"generator\" content=\"" + std::string(kReportMark) + "\">";
  return dir.read_start(*name, 1024).find(mark) != std::string::npos;
}

}  // namespace prx
