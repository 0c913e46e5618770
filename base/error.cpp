/*
 * Builds errors through named factories, each of which fixes the exit code and sets the parts it
 * does not use to kNone. The text is held twice: what() keeps the line given at construction,
 * while renamed() changes only line() in its copy.
 */
#include "base/error.h"

#include <utility>

namespace prx {

// The base is initialized before the members, so it copies `line` before line_ takes it by move.
Error::Error(Exit exit, Code code, Stop stop, std::string line)
    : std::runtime_error(line.empty() ? std::string("stop") : line),
      exit_(exit),
      code_(code),
      stop_(stop),
      line_(std::move(line)) {}

Error Error::fatal(Code code, const std::string& file, const std::string& problem) {
  return Error(Exit::kFatal, code, Stop::kNone,
               file + ": " + problem + " (error " + std::to_string(static_cast<int>(code)) + ")");
}

Error Error::fatal(Code code, const std::string& problem) {
  return Error(Exit::kFatal, code, Stop::kNone,
               problem + " (error " + std::to_string(static_cast<int>(code)) + ")");
}

Error Error::renamed(std::string_view from, const std::string& file) const {
  Error e = *this;
  // The character after the name must end it: "A.DB" does not match "A.DBF: damaged".
  if (line_.compare(0, from.size(), from) == 0 && line_.size() > from.size() &&
      (line_[from.size()] == ':' || line_[from.size()] == ' '))
    e.line_ = file + line_.substr(from.size());
  return e;
}

Error Error::data_stop(Stop stop, std::string message) {
  return Error(Exit::kData, Code::kNone, stop, std::move(message));
}

Error Error::not_started(std::vector<std::string> lines) {
  Error e(Exit::kNotStarted, Code::kNone, Stop::kNone,
          lines.empty() ? std::string() : lines.front());
  if (!lines.empty()) lines.erase(lines.begin());
  e.more_ = std::move(lines);
  return e;
}

}  // namespace prx
