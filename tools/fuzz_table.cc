// libFuzzer target: a table and its memo file from the fuzz input, opened and read whole (see
// tools/fuzz_table.h). Built by tools/fuzz.sh with clang, outside the normal build.
#include "tools/fuzz_table.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    const char* base = std::getenv("FUZZ_SCRATCH");
    std::filesystem::path p =
        std::filesystem::path(base ? base : "/tmp") / ("prx-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prx::fuzz::read_input(data, size, scratch());
  return 0;
}
