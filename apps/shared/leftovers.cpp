#include "apps/shared/leftovers.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "platform/folder_lock.h"
#include "platform/os.h"
#include "run/inputs.h"

namespace prx {

namespace {

constexpr std::string_view kBusy =
    "Another conversion is running in this folder: wait for its end, then run again.";

// "MEMBERS.XXF       28,906 bytes  03/04/1995 09:00": what the user needs to tell two files apart,
// in columns that leave room for "  (not a copy of MEMBERS.DBF)" on an 80-column line.
std::string describe(const Dir& dir, const std::string& name) {
  const std::optional<uintmax_t> bytes = dir.size(name);
  const std::string size = bytes ? grouped(*bytes) : std::string("?");
  char when[32] = "";
  if (const std::optional<std::time_t> written = dir.modified(name)) {
    const std::tm tm = os::local_time(*written);
    std::strftime(when, sizeof when, "%m/%d/%Y %H:%M", &tm);
  }
  char line[160];
  std::snprintf(line, sizeof line, "  %-12s %11s bytes  %s", name.c_str(), size.c_str(), when);
  return line;
}

// A table, memo file or copy name: the files one DOS name must stand for alone.
bool table_or_copy(FileKind k) {
  return k == FileKind::kTable || k == FileKind::kMemo || k == FileKind::kTableCopy ||
         k == FileKind::kMemoCopy;
}

// A file a run makes and replaces: its import files, problem lists and report.
bool made_by_a_run(FileKind k) {
  return k == FileKind::kImportFile || k == FileKind::kProblemList || k == FileKind::kReport;
}

// What a killed run may have left half-written under "<name>.part": its import files, problem
// lists and report, and the copies, tables and index files of older versions of the programs. Any
// other ".part" is the user's.
bool left_half_written(FileKind k) {
  return table_or_copy(k) || k == FileKind::kIndex || made_by_a_run(k);
}

// `name` without its last `suffix` (".part", ".earlier"), which kind_of() found it ends with.
std::string stem_of(std::string_view name, std::string_view suffix) {
  return std::string(name.substr(0, name.size() - suffix.size()));
}

// Two entries that are one DOS name: the old product sees one table, this run would see either.
// The lines that name them and say what to do, none when there are none; in a check, an input
// table (or its memo file) of two names is not read.
std::vector<std::string> second_names(Run& r, const std::vector<std::string>& entries) {
  std::map<std::string, std::vector<std::string>> by_name;
  for (const auto& n : entries)
    if (table_or_copy(kind_of(n))) by_name[dos_key(n)].push_back(n);
  std::vector<std::string> lines;
  for (const auto& [folded, names] : by_name) {
    if (names.size() < 2) continue;
    if (lines.empty())
      lines.emplace_back("These files have the same name but for the letter case:");
    for (const auto& n : names) lines.push_back(describe(r.dir, n));
    if (!r.options.check) continue;
    for (const InputTable* t : tables_read_by(r.product.id))
      if (folded == dos_key(t->def->file) || folded == dos_key(memo_name(t->def->file)))
        r.unread[static_cast<size_t>(t->input)] = names.front();
  }
  if (lines.empty()) return lines;
  lines.emplace_back("Keep the one that holds your data and move the other out of this folder,");
  lines.emplace_back("then run again.");
  return lines;
}

}  // namespace

void open_folder(Run& r) {
  r.lock = FolderLock::take(r.dir);
  if (!r.lock) throw Error::not_started({std::string(kBusy)});
  // One look at the folder's names serves every check below: nothing is made in the folder until
  // they are done.
  const std::vector<std::string> entries = r.dir.scan("*");
  // The folder of another product: converted by this program, it would be made into files for
  // the wrong one.
  if (r.product.foreign_folder)
    if (std::vector<std::string> lines = r.product.foreign_folder(entries); !lines.empty())
      throw Error::not_started(std::move(lines));
  std::vector<std::string> refusal = second_names(r, entries);

  // Copy names already here, left by an earlier version of this program or by another converter
  // that kept its copies so: one beside its table holding the same bytes is a leftover; anything
  // else is the user's and is never put over a table. The tables' copies first, then the memo
  // files'.
  std::vector<std::string> leftovers, orphans, lines;
  for (const FileKind kind : {FileKind::kTableCopy, FileKind::kMemoCopy})
    for (const auto& copy : entries) {
      if (kind_of(copy) != kind || !r.dir.holds_bytes(copy)) continue;
      auto table = r.dir.find(original_name(copy));
      if (!table) {
        orphans.push_back(copy);
      } else if (r.dir.same_contents(*table, copy)) {
        leftovers.push_back(copy);
      } else {
        lines.push_back(describe(r.dir, *table));
        lines.push_back(describe(r.dir, copy) + "  (not a copy of " + *table + ")");
      }
    }
  if (!lines.empty()) {
    refusal.emplace_back("These copy files differ from the tables they are named for:");
    refusal.insert(refusal.end(), lines.begin(), lines.end());
    refusal.emplace_back(
        "Keep the file that holds your data: rename it to the table's name (.DBF or");
    refusal.emplace_back(".DBT) or delete the other, then run again.");
  }
  // Every one of them at once: a run that does not start names them all, and a check carries on
  // past them. Either leaves the folder as it is.
  if (!refusal.empty()) {
    if (r.options.check) {
      Ending& e = r.ending;
      e.not_started.insert(e.not_started.end(), refusal.begin(), refusal.end());
      r.met(StopKind::kNotStarted);
      return;
    }
    refusal.back() += " Nothing was changed.";
    throw Error::not_started(std::move(refusal));
  }

  // Half-written files of a killed run. One that cannot be removed is harmless (no import file or
  // table is read under that name, and the next run tries again); only what was removed is
  // reported.
  // Files of an earlier run that a killed run (or a disk that refused to put them back) left set
  // aside while the run's own took their names: when one of its files had not taken its name yet
  // (its ".part" is still here, or a name set aside is empty), its set was not complete and the
  // earlier files come back; else its files are all in place and the earlier ones are no longer
  // wanted. Before the half-written files go, which tell the two apart.
  bool unfinished = false;
  for (const auto& name : entries) {
    const FileKind kind = kind_of(name);
    if (kind == FileKind::kPart && made_by_a_run(kind_of(stem_of(name, kPartSuffix))))
      unfinished = true;
    if (kind == FileKind::kEarlier && made_by_a_run(kind_of(stem_of(name, kEarlierSuffix))) &&
        !r.dir.exists(stem_of(name, kEarlierSuffix)))
      unfinished = true;
  }
  for (const auto& earlier : entries) {
    if (kind_of(earlier) != FileKind::kEarlier) continue;
    const std::string stem = stem_of(earlier, kEarlierSuffix);
    if (!made_by_a_run(kind_of(stem))) continue;
    if (unfinished ? r.dir.rename(earlier, stem) : r.dir.remove(earlier)) r.recovered = true;
  }
  for (const auto& part : entries) {
    if (kind_of(part) != FileKind::kPart) continue;
    if (left_half_written(kind_of(stem_of(part, kPartSuffix))) && r.dir.remove(part))
      r.recovered = true;
  }
  for (const auto& copy : leftovers) {
    if (!r.dir.remove(copy))
      throw Error::fatal(Code::kDelete, copy, "the copy an earlier run left cannot be removed");
    r.recovered = true;
  }
  // A copy without its table holds the only data of that table: it becomes the table again. The
  // name is free (the lock keeps it so), so nothing is replaced.
  for (const auto& copy : orphans) {
    if (!r.dir.rename(copy, original_name(copy)))
      throw Error::fatal(Code::kDelete, copy,
                         "cannot be given its table's name " + original_name(copy));
    r.recovered = true;
  }
}

void say_recovered(Run& r) {
  if (r.recovered) {
    r.console.line("An earlier run did not finish: what it left was removed.");
    r.console.line("Your data files were not changed.");
  }
}

void clean_up(Run& r) {
  r.discard_all();
  if (r.options.check) return;  // nothing of the folder is taken away
  // No index file is left (an older version of the programs wrote them); the first that cannot be
  // removed is named once the others are gone.
  std::string failed;
  for (const auto& idx : r.dir.scan("*"))
    if (kind_of(idx) == FileKind::kIndex && !r.dir.remove(idx) && failed.empty()) failed = idx;
  if (!failed.empty())
    throw Error::fatal(Code::kDelete, failed, "the index file cannot be removed");
}

}  // namespace prx
