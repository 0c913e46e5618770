// Writes the fuzzer's seeds: every kind of damaged table the tests know (testing/damaged.h), its
// table and memo file joined into one fuzz input (tools/fuzz_table.h), into the corpus folder, so
// that fuzzing starts from every damage already met. `tools/fuzz.sh merge` then minimises the
// corpus, which the tests replay (tables/fuzz_corpus_test.cpp).
//
//   fuzz_seeds [FOLDER [WORDS]]   (default tables/fuzz_corpus, run in the source folder)
//
// With WORDS only the kinds whose name holds them are written: the seeds of a new kind of damage,
// to add to the corpus whole when a merge would keep only those that reach new code.
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/value.h"
#include "testing/damaged.h"
#include "testing/fixture.h"
#include "tools/fuzz_table.h"

namespace fs = std::filesystem;
using namespace prx;

int main(int argc, char** argv) {
  const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path("tables") / "fuzz_corpus";
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!fs::is_directory(out)) {
    std::fprintf(stderr, "fuzz_seeds: %s is not a folder\n", out.string().c_str());
    return 1;
  }
  const std::string words = argc > 2 ? argv[2] : "";
  int n = 0, written = 0;
  for (const testing::Damage& d : testing::damages()) {
    ++n;
    if (d.kind.find(words) == std::string::npos) continue;
    const testing::SoundTable& sound = testing::sound_table(d.table);
    testing::TempDir tmp;
    testing::make_tables(tmp.dir(), {sound});
    d.apply(tmp.path());
    std::string dbf, dbt;
    for (const auto& [name, data] : testing::snapshot(tmp.path()))
      (lower(name).ends_with(".dbt") ? dbt : dbf) = data;
    testing::write_file(out / ("damaged-" + std::to_string(n)), fuzz::join(dbf, dbt));
    ++written;
  }
  std::printf("%d seeds written to %s\n", written, out.string().c_str());
  return written > 0 ? 0 : 1;
}
