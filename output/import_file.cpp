/*
 * Carries out the steps of an import file in order: table opened and ordered, file created, file
 * closed and its lines recorded.
 */
#include "output/import_file.h"

#include <string>

namespace prx {

namespace {

// Announces and opens in one call because `table_` is a reference, bound in the initializer list,
// where nothing can run as a statement before it.
Table& open_announced(Run& r, std::string_view name, const TableDef& from,
                      ImportFile::Announced when) {
  if (when == ImportFile::Announced::kFirst) announce_creating(r.console, name);
  return r.open(from);
}

}  // namespace

void announce_creating(Console& c, std::string_view name) {
  c.line("Creating a file called " + std::string(name));
}

ImportFile::ImportFile(Run& r, std::string_view name, const TableDef& from, Announced when,
                       const IndexDef* order)
    : r_(r), name_(name), when_(when), table_(open_announced(r, name, from, when)) {
  if (order)
    table_.build_index(*order);
  else
    table_.clear_index();
}

TextFile& ImportFile::create() {
  file_.emplace(r_.dir, name_, r_.written);
  if (when_ == Announced::kOnceCreated) announce_creating(r_.console, name_);
  return *file_;
}

// Needs create() first, since `file_` is empty until then.
void ImportFile::close(size_t lines, size_t length) {
  file_->close();
  r_.facts.wrote(name_, lines, length);
}

}  // namespace prx
