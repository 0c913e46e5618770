#include "convert/run.h"

#include <string>
#include <utility>

#include "tables/error.h"

namespace prx {

Run::Run(Dir d, Console& c, DateSource today)
    : dir(std::move(d)), console(c), ids(std::move(today)) {}

Table& Run::open(const TableDef& def) {
  auto it = open_.find(def.name);
  if (it != open_.end()) return *it->second;
  auto t = Table::open(dir, def);
  Table& ref = *t;
  open_.emplace(std::string(def.name), std::move(t));
  return ref;
}

bool Run::is_open(const TableDef& def) const { return open_.count(def.name) != 0; }

void Run::close(const TableDef& def) {
  auto it = open_.find(def.name);
  if (it == open_.end()) return;
  it->second->flush();
  open_.erase(it);
}

void Run::close_all() {
  // Flush first so that a write error is thrown while every table is still accounted for.
  for (auto& [name, t] : open_) t->flush();
  open_.clear();
}

void Run::discard_all() {
  for (auto& [name, t] : open_) t->discard();
  open_.clear();
}

Table& Run::create(const TableDef& def) {
  close(def);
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
