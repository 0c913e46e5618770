#include <filesystem>
#include <string>

#include "apps/prx2sdf/prx2sdf.h"

int main(int argc, char** argv) {
  // The DOS command tail: everything typed after the program name.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  auto console = prx::make_std_console();
  return prx::run_prx2sdf(tail, prx::Dir(std::filesystem::current_path()), *console,
                          prx::system_date());
}
