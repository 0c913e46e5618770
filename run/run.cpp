#include "run/run.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/file_names.h"

namespace prx {

namespace {}  // namespace

std::string Run::on_disk(std::string_view file) const {
  // Dir::find may give back the name asked for where the file system ignores letter case; a scan
  // gives the entry's own.
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return std::string(file);
  std::string pattern(1, '*');
  pattern.append(file.substr(dot));
  for (const std::string& entry : dir.scan(pattern))
    if (same_dos_name(entry, file)) return entry;
  return std::string(file);
}

std::unique_ptr<Table> Run::read_input(const TableDef& def) const {
  try {
    return Table::open(dir, def);
  } catch (const Error& e) {
    // The engine names the table (or its memo file) as the program spells it; the office knows
    // it as the folder does.
    const std::string memo = memo_name(def.file);
    if (e.line().compare(0, memo.size(), memo) == 0) throw e.renamed(memo, on_disk(memo));
    throw e.renamed(def.file, on_disk(def.file));
  }
}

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
    const bool input = input_of(def).has_value();
    t = input ? read_input(def) : Table::open(dir, def);
    t->keep_in_memory();
    if (input) facts.read(def, on_disk(def.file), t->count());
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
