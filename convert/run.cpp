#include "convert/run.h"

#include <string>
#include <system_error>
#include <utility>

#include "tables/error.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace prx {

Run::Run(Dir d, Console& c, DateSource today)
    : dir(std::move(d)), console(c), ids(std::move(today)) {}

namespace {

// What identifies the state of a file cheaply: its time of last change, its size and (where the
// system has them) its file number, which every write of a table changes, since a table is
// written beside itself and renamed over.
Run::FileState file_state(const Dir& dir, std::string_view file) {
  Run::FileState s;
  const std::filesystem::path p = dir.path(file);
  std::error_code ec;
  s.written = std::filesystem::last_write_time(p, ec);
  if (ec) return s;
  s.size = std::filesystem::file_size(p, ec);
  if (ec) return s;
#ifndef _WIN32
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return s;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
#endif
  s.known = true;
  return s;
}

}  // namespace

void Run::set_aside(std::string name, std::unique_ptr<Table> t) {
  Kept k;
  if (t->layout().has_memo()) return;
  k.state = file_state(dir, t->file());
  if (!k.state.known) return;
  k.table = std::move(t);
  aside_.insert_or_assign(std::move(name), std::move(k));
}

Table& Run::open(const TableDef& def) {
  auto it = open_.find(def.name);
  if (it != open_.end()) return *it->second;
  std::unique_ptr<Table> t;
  if (auto kept = aside_.find(def.name); kept != aside_.end()) {
    if (file_state(dir, def.file) == kept->second.state) {
      t = std::move(kept->second.table);
      t->rewind();
    }
    aside_.erase(kept);
  }
  if (!t) t = Table::open(dir, def);
  Table& ref = *t;
  open_.emplace(std::string(def.name), std::move(t));
  return ref;
}

bool Run::is_open(const TableDef& def) const { return open_.count(def.name) != 0; }

Table& Run::adopt(const TableDef& def, std::unique_ptr<Table> t) {
  release(def);
  Table& ref = *t;
  open_.emplace(std::string(def.name), std::move(t));
  return ref;
}

void Run::close(const TableDef& def) {
  auto it = open_.find(def.name);
  if (it == open_.end()) return;
  it->second->flush();
  std::unique_ptr<Table> t = std::move(it->second);
  open_.erase(it);
  set_aside(std::string(def.name), std::move(t));
}

void Run::close_all() {
  // Flush first so that a write error is thrown while every table is still accounted for.
  for (auto& [name, t] : open_) t->flush();
  for (auto& [name, t] : open_) set_aside(name, std::move(t));
  open_.clear();
}

void Run::release(const TableDef& def) {
  close(def);
  aside_.erase(std::string(def.name));
}

void Run::discard_all() {
  for (auto& [name, t] : open_) t->discard();
  open_.clear();
  aside_.clear();
}

Table& Run::create(const TableDef& def) {
  release(def);
  std::string base(def.file.substr(0, def.file.rfind('.')));
  if (!dir.remove(def.file))
    throw Error::fatal(Code::kDelete, std::string(def.file), "cannot delete the old work table");
  if (def.layout->has_memo() && !dir.remove(base + ".DBT"))
    throw Error::fatal(Code::kDelete, base + ".DBT", "cannot delete the old memo file");
  Table::create(dir, def.file, *def.layout);
  created.insert(std::string(def.file));
  if (def.layout->has_memo()) created.insert(base + ".DBT");
  return open(def);
}

}  // namespace prx
