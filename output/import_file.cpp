#include "output/import_file.h"

#include <string>

namespace prx {

namespace {

Table& open_announced(Run& r, std::string_view name, const TableDef& from,
                      ImportFile::Announced when) {
  if (when == ImportFile::Announced::kFirst) announce_creating(r.console, name);
  return r.open(from);
}

}  // namespace

void announce_creating(Console& c, std::string_view name) {
  c.line("Creating a file called " + std::string(name));
}

ImportFile::ImportFile(Run& r, std::string_view name, const TableDef& from, Announced when)
    : r_(r),
      name_(name),
      table_(open_announced(r, name, from, when)),
      file_(r.dir, name, r.written) {
  if (when == Announced::kOnceCreated) announce_creating(r.console, name);
}

void ImportFile::close(size_t lines) {
  file_.close();
  r_.facts.wrote(name_, lines);
}

}  // namespace prx
