#include "run/run.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace prx {

namespace {

// The name of the folder's entry for the input table `file` as the folder spells it: Dir::find may
// give back the name asked for where the file system ignores letter case, a scan gives the
// entry's own. Every input table is a .dbf file.
std::string spelled_on_disk(const Dir& dir, std::string_view file) {
  for (const std::string& entry : dir.scan("*.dbf"))
    if (same_dos_name(entry, file)) return entry;
  return std::string(file);
}

}  // namespace

Run::Run(Dir d, Console& c, DateSource today)
    : dir(d.root(), today), console(c), ids(std::move(today)) {}

Table& Run::open(const TableDef& def) {
  auto it = open_.find(def.name);
  if (it != open_.end()) return *it->second;
  if (released_.count(def.name))
    throw std::logic_error("the " + std::string(def.name) + " table was opened after its release");
  std::unique_ptr<Table> t;
  if (auto cached = closed_.find(def.name); cached != closed_.end()) {
    t = std::move(cached->second);
    closed_.erase(cached);
    t->rewind();
  } else {
    t = Table::open(dir, def);
    t->keep_in_memory();
    if (input_of(def)) facts.read(def, spelled_on_disk(dir, def.file), t->count());
  }
  Table& ref = *t;
  open_.emplace(std::string(def.name), std::move(t));
  return ref;
}

bool Run::is_open(const TableDef& def) const { return open_.count(def.name) != 0; }

Table& Run::adopt(const TableDef& def, std::unique_ptr<Table> t) {
  open_.erase(std::string(def.name));
  closed_.erase(std::string(def.name));
  released_.erase(std::string(def.name));
  t->keep_in_memory();
  Table& ref = *t;
  open_.emplace(std::string(def.name), std::move(t));
  return ref;
}

void Run::close(const TableDef& def) {
  auto it = open_.find(def.name);
  if (it == open_.end()) return;
  closed_.insert_or_assign(it->first, std::move(it->second));
  open_.erase(it);
}

void Run::close_all() {
  for (auto& [name, t] : open_) closed_.insert_or_assign(name, std::move(t));
  open_.clear();
}

void Run::release(const TableDef& def) {
  for (auto* tables : {&open_, &closed_}) {
    auto it = tables->find(def.name);
    if (it == tables->end()) continue;
    if (keep_released) let_go_.push_back(std::move(it->second));
    tables->erase(it);
  }
  released_.insert(std::string(def.name));
}

void Run::discard_all() {
  open_.clear();
  closed_.clear();
  let_go_.clear();
}

Table& Run::create(const TableDef& def) {
  return adopt(def, Table::empty(dir, def.file, *def.layout));
}

const Table* Run::find(std::string_view file) const {
  for (const auto* tables : {&open_, &closed_})
    for (const auto& [name, t] : *tables)
      if (same_dos_name(t->file(), file)) return t.get();
  // The latest release of that name.
  for (auto it = let_go_.rbegin(); it != let_go_.rend(); ++it)
    if (same_dos_name((*it)->file(), file)) return it->get();
  return nullptr;
}

}  // namespace prx
