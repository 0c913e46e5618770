#include "apps/prx2sdf/safekeeping.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tables/error.h"
#include "tables/layouts.h"

namespace prx {

namespace {

namespace fs = std::filesystem;

// A copy is written under this suffix first and renamed to its copy name only once it is complete
// and on disk, so a copy name on disk always holds a whole original.
constexpr std::string_view kPartial = ".part";

// Replaces the extension after the last dot by `ext`, letter by letter in the case of the old
// one, so that the mapping can be undone exactly.
std::string with_extension(const std::string& name, std::string_view ext) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name;
  std::string out = name.substr(0, dot + 1);
  std::string_view old = std::string_view(name).substr(dot + 1);
  for (size_t i = 0; i < ext.size(); ++i) {
    char c = ext[i];
    bool lower = i < old.size() ? (old[i] >= 'a' && old[i] <= 'z') : true;
    out += lower ? static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c)
                 : static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return out;
}

bool ends_with_ignoring_case(const std::string& name, std::string_view ext) {
  return name.size() >= ext.size() &&
         same_dos_name(std::string_view(name).substr(name.size() - ext.size()), ext);
}

bool is_folder(const Dir& dir, const std::string& name) {
  std::error_code ec;
  return fs::is_directory(dir.root() / name, ec);
}

// A file whose bytes can be kept: a regular file, or a link to one. Folders, pipes and links to
// nothing hold no table; opening one as a table is the engine's fatal error.
bool holds_bytes(const Dir& dir, const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(dir.root() / name, ec);
}

// A plain file (not a symbolic link), which may be given a second name.
bool linkable(const Dir& dir, const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(dir.root() / name, ec));
}

// The work files a run creates; after an interrupted run they are removed unless they have a copy
// of their own (a user's file of that name that the earlier run copied aside).
std::vector<std::string> work_file_names() {
  std::vector<std::string> names;
  for (const TableDef* t : {&kCombM, &kCombF, &kPeople1, &kTempAcc, &kAccount1, &kDupenv}) {
    names.emplace_back(t->file);
    if (t->layout->has_memo()) {
      std::string f(t->file);
      names.push_back(f.substr(0, f.rfind('.')) + ".DBT");
    }
  }
  return names;
}

// Puts back the copies an earlier run left (it stopped before its restore: killed, power loss).
// Those copies are the only originals; the tables beside them are half-converted.
void recover_earlier_run(Run& r) {
  // Half-written files of the killed run: copies being made, tables being written back, import
  // files and problem lists not yet complete.
  for (const auto& part : r.dir.scan(kPartial)) {
    std::string stem = part.substr(0, part.size() - kPartial.size());
    for (std::string_view ext : {".xxf", ".xxt", ".dbf", ".dbt", ".fdx", ".sdf", ".bad"})
      if (ends_with_ignoring_case(stem, ext)) r.dir.remove(part);
  }
  std::vector<std::string> copies = r.dir.scan("*.xxf");
  for (auto& c : r.dir.scan("*.xxt")) copies.push_back(c);
  if (copies.empty()) return;

  std::vector<std::string> restored;
  for (const auto& c : copies) {
    if (is_folder(r.dir, c)) continue;
    std::string original = original_name(c);
    if (!r.dir.rename(c, original))
      throw Error::fatal(
          Code::kDelete, c,
          "the safekeeping copy of an earlier run cannot be put back as " + original);
    restored.push_back(original);
  }
  for (const auto& work : work_file_names()) {
    auto on_disk = r.dir.find(work);
    if (!on_disk) continue;
    bool had_copy = false;
    for (const auto& o : restored) had_copy = had_copy || same_dos_name(o, *on_disk);
    if (!had_copy) r.dir.remove(*on_disk);
  }
  for (const auto& idx : r.dir.scan("*.fdx")) r.dir.remove(idx);
  r.dir.sync();
  r.console.line(
      "An earlier run did not finish: its safekeeping copies were put back before starting.");
}

}  // namespace

std::string copy_name(const std::string& name) {
  if (ends_with_ignoring_case(name, ".dbf")) return with_extension(name, "xxf");
  if (ends_with_ignoring_case(name, ".dbt")) return with_extension(name, "xxt");
  return name;
}

std::string original_name(const std::string& copy) {
  if (ends_with_ignoring_case(copy, ".xxf")) return with_extension(copy, "dbf");
  if (ends_with_ignoring_case(copy, ".xxt")) return with_extension(copy, "dbt");
  return copy;
}

void keep_copies(Run& r) {
  recover_earlier_run(r);

  std::vector<std::string> originals = r.dir.scan("*.dbf");
  for (auto& m : r.dir.scan("*.dbt")) originals.push_back(m);

  std::vector<std::string> made;
  auto undo = [&] {
    for (const auto& c : made) r.dir.remove(c);
  };
  for (const auto& original : originals) {
    if (!holds_bytes(r.dir, original)) continue;  // not a table file; nothing to keep
    std::string copy = copy_name(original);
    // The engine never writes a table in place (it writes a new file and renames it over the
    // old), so a second name of the untouched original is as good as a copy, and costs nothing.
    if (linkable(r.dir, original) && r.dir.link(original, copy)) {
      made.push_back(copy);
      continue;
    }
    std::string partial = copy + std::string(kPartial);
    bool ok = r.dir.copy(original, partial);
    if (ok) {
      // The copy carries the original's time stamp, so the restored table is the same file in
      // every respect the user can see.
      std::error_code ec;
      fs::last_write_time(r.dir.root() / partial, fs::last_write_time(r.dir.root() / original, ec),
                          ec);
      ok = r.dir.rename(partial, copy);
    }
    if (!ok) {
      r.dir.remove(partial);
      undo();
      throw Error::fatal(
          Code::kSafekeeping, original,
          "cannot be copied aside (disk full or no permission?); nothing was changed");
    }
    made.push_back(copy);
  }
  r.dir.sync();
  r.kept = std::move(made);
}

void restore_tables(Run& r) {
  r.discard_all();
  for (const auto& idx : r.dir.scan("*.fdx")) r.dir.remove(idx);
  for (const auto& work : r.created) r.dir.remove(work);

  std::string failed;
  for (const auto& copy : r.kept) {
    std::string original = original_name(copy);
    // The rename replaces the changed table in one step: at every moment the folder holds either
    // the copy or the restored table.
    if (!r.dir.rename(copy, original) && failed.empty()) failed = original;
  }
  r.dir.sync();
  if (!failed.empty())
    throw Error::fatal(
        Code::kDelete, failed,
        "cannot be put back; its safekeeping copy (.XXF/.XXT) is still in the folder");
  r.kept.clear();
  r.created.clear();
}

}  // namespace prx
