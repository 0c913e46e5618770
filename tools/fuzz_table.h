// One fuzz input read the way a run reads a user's table: the input is split into a table file and
// its memo file, the table is opened by a layout made from its own field descriptors (so every
// field of whatever structure the bytes describe is bound), every field of every record is read,
// and a copy of the table must read the same. A fatal table error is a correct answer; a crash, a
// hang, an unbounded allocation or any other exception is a fault. Shared by the libFuzzer target
// and the corpus replay of the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "platform/dosfs.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "tools/table_file.h"

namespace prx::fuzz {

// The input: the first two bytes give the length of the table part (little-endian, cut to what
// follows), the table file comes next and the memo file is the rest.
struct Parts {
  std::string_view dbf, dbt;
};

inline Parts split(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  if (all.size() < 2) return {all, {}};
  size_t n = static_cast<size_t>(static_cast<unsigned char>(all[0])) |
             static_cast<size_t>(static_cast<unsigned char>(all[1])) << 8;
  all.remove_prefix(2);
  if (n > all.size()) n = all.size();
  return {all.substr(0, n), all.substr(n)};
}

// The inverse of split(): one input from a table image and its memo image.
inline std::string join(std::string_view dbf, std::string_view dbt) {
  std::string s;
  s += static_cast<char>(dbf.size() & 0xFF);
  s += static_cast<char>(dbf.size() >> 8 & 0xFF);
  s.append(dbf);
  s.append(dbt);
  return s;
}

inline void put(const std::filesystem::path& p, std::string_view data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Every field of every record of `file`, read by `layout`, folded into a digest.
inline uint64_t digest_of(const Dir& dir, std::string_view file, const Layout& layout,
                          std::unique_ptr<Table>* keep = nullptr) {
  auto t = Table::open(dir, file, layout);
  std::vector<Field> fields;
  for (const FieldDef& d : layout.fields) fields.push_back(t->field(d.name));
  uint64_t digest = t->count();
  auto mix = [&digest](uint64_t v) { digest = digest * 1099511628211ULL + v; };
  auto mix_text = [&mix](std::string_view s) {
    for (unsigned char c : s) mix(c);
    mix(s.size());
  };
  for (t->first(); !t->eof(); t->skip()) {
    mix(t->deleted() ? 1 : 0);
    for (const Field& f : fields) {
      switch (f.type) {
        case FieldType::kChar:
          mix_text(t->text(f));
          break;
        case FieldType::kNumeric:
          mix_text(number_text(t->number(f), f.width, f.decimals));
          break;
        case FieldType::kDate:
          mix_text(t->date(f).yyyymmdd());
          break;
        case FieldType::kLogical:
          mix(t->logical(f) ? 2 : 3);
          break;
        case FieldType::kMemo:
          mix_text(t->memo(f));
          break;
      }
    }
  }
  if (keep) *keep = std::move(t);
  return digest;
}

// Reads every field of every record, then writes the table as it is held in memory (its NULs
// read as blanks, the counted records only) under another name and reads that: it must read
// exactly as the original. Returns the digest. Throws prx::Error for a refused table,
// std::logic_error for a copy that reads otherwise.
inline uint64_t read_table(const Dir& dir, std::string_view dbf_image) {
  dbf::Header h = dbf::parse(dbf_image, "fuzz.dbf");
  std::vector<std::string> names;
  names.reserve(h.fields.size());
  std::vector<FieldDef> defs;
  for (const dbf::FileField& f : h.fields) {
    names.push_back(f.name);
    defs.push_back(FieldDef{names.back(), f.type, f.width, f.decimals});
  }
  const Layout layout{"fuzz", defs};
  std::unique_ptr<Table> t;
  const uint64_t digest = digest_of(dir, "fuzz.dbf", layout, &t);
  write_table(*t, dir, "fuzzcopy.dbf");
  if (digest_of(dir, "fuzzcopy.dbf", layout) != digest)
    throw std::logic_error("the copy of the table reads otherwise than the table");
  return digest;
}

// Writes the two files into `scratch` (an existing folder of the caller's) and reads them.
// Returns false when the engine refused the files with its fatal error.
inline bool read_input(const uint8_t* data, size_t size, const std::filesystem::path& scratch) {
  Parts p = split(data, size);
  put(scratch / "fuzz.dbf", p.dbf);
  put(scratch / "fuzz.dbt", p.dbt);
  try {
    volatile uint64_t digest = read_table(Dir(scratch), p.dbf);
    (void)digest;
    return true;
  } catch (const Error& e) {
    // A refusal must be the one-line fatal stop that names the file it is about.
    if (e.exit() != Exit::kFatal || e.line().find("fuzz.db") == std::string::npos) throw;
    return false;
  }
}

}  // namespace prx::fuzz
