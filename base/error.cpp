#include "base/error.h"

#include <utility>

namespace prx {

Error::Error(Exit exit, Code code, std::string line, bool clear_screen)
    : std::runtime_error(line.empty() ? std::string("stop") : line),
      exit_(exit),
      code_(code),
      line_(std::move(line)),
      clear_screen_(clear_screen) {}

Error Error::fatal(Code code, const std::string& file, const std::string& problem) {
  return Error(Exit::kFatal, code,
               file + ": " + problem + " (error " + std::to_string(static_cast<int>(code)) + ")",
               false);
}

Error Error::data_stop(const std::string& message, bool clear_screen, bool shown, bool wait_key) {
  Error e(Exit::kData, Code::kNone, shown ? std::string() : message, clear_screen);
  e.wait_key_ = wait_key;
  return e;
}

Error Error::not_started(std::vector<std::string> lines) {
  Error e(Exit::kNotStarted, Code::kNone, lines.empty() ? std::string() : lines.front(), false);
  if (!lines.empty()) lines.erase(lines.begin());
  e.more_ = std::move(lines);
  return e;
}

}  // namespace prx
