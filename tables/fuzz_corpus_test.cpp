// The fuzzing corpus replayed in the normal build: every input the fuzzer kept (tables/fuzz_corpus,
// minimised by tools/fuzz.sh merge) is opened and read whole through the fuzz target's own read
// function. Each must end in a read or in the engine's fatal error naming the file — never a
// crash or any other exception (the suite's sanitizer run catches what the fuzzer would).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testing/fixture.h"
#include "tools/fuzz_table.h"

namespace prx {
namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpus, EveryInputReadsOrIsRefused) {
  const char* src = std::getenv("PRX_SOURCE_DIR");
  const fs::path corpus = fs::path(src ? src : ".") / "tables" / "fuzz_corpus";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  testing::TempDir tmp;
  int inputs = 0, read = 0;
  for (const auto& e : fs::directory_iterator(corpus)) {
    const std::string data = testing::read_file(e.path());
    SCOPED_TRACE(e.path().filename().string());
    try {
      read +=
          fuzz::read_input(reinterpret_cast<const uint8_t*>(data.data()), data.size(), tmp.path());
    } catch (const std::exception& x) {
      ADD_FAILURE() << "not the engine's fatal error: " << x.what();
    }
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
  EXPECT_GT(read, 0) << "no input of the corpus is a sound table";
}

}  // namespace
}  // namespace prx
