// One fuzz input read the way a run reads a user's table: the input is split into a table file and
// its memo file, the table is opened by a layout made from its own field descriptors (so every
// field of whatever structure the bytes describe is bound), and every field of every record is
// read. A fatal table error is a correct answer; a crash, a hang, an unbounded allocation or any
// other exception is a fault. Shared by the libFuzzer target and the corpus replay of the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/dosfs.h"
#include "tables/dbf.h"
#include "tables/error.h"
#include "tables/layouts.h"
#include "tables/table.h"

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

// Reads every field of every record and returns a digest, so that no read can be optimised away.
// Throws only prx::Error.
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
  auto t = Table::open(dir, "fuzz.dbf", layout);
  std::vector<Field> fields;
  for (const FieldDef& d : defs) fields.push_back(t->field(d.name));
  uint64_t digest = t->count();
  for (t->first(); !t->eof(); t->skip()) {
    digest = digest * 31 + (t->deleted() ? 1 : 0);
    for (const Field& f : fields) {
      digest = digest * 31 + t->raw(f).size();
      switch (f.type) {
        case FieldType::kChar:
          digest = digest * 31 + t->text(f).size();
          break;
        case FieldType::kNumeric:
          digest = digest * 31 + static_cast<uint64_t>(t->number(f) != 0);
          break;
        case FieldType::kDate:
          digest = digest * 31 + static_cast<uint64_t>(t->date(f).year);
          break;
        case FieldType::kLogical:
          digest = digest * 31 + static_cast<uint64_t>(t->logical(f));
          break;
        case FieldType::kMemo:
          digest = digest * 31 + t->memo(f).size();
          break;
      }
    }
  }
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
