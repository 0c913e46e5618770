// Writes the fuzzer's seeds: every kind of damaged table the tests know (testing/damaged.h), its
// table and memo file joined into one fuzz input (tools/fuzz_table.h), into the corpus folder, so
// that fuzzing starts from every damage already met. `tools/fuzz.sh merge` then minimises the
// corpus, which the tests replay (tables/fuzz_corpus_test.cpp).
//
//   fuzz_seeds [FOLDER]     (default tables/fuzz_corpus, run in the source folder)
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
  int n = 0;
  for (const testing::Damage& d : testing::damages()) {
    const testing::SoundTable& sound = testing::sound_table(d.table);
    testing::TempDir tmp;
    testing::make_tables(tmp.dir(), {sound});
    d.apply(tmp.path());
    std::string dbf, dbt;
    for (const auto& [name, data] : testing::snapshot(tmp.path()))
      (lower(name).ends_with(".dbt") ? dbt : dbf) = data;
    testing::write_file(out / ("damaged-" + std::to_string(++n)), fuzz::join(dbf, dbt));
  }
  std::printf("%d seeds written to %s\n", n, out.string().c_str());
  return n > 0 ? 0 : 1;
}
