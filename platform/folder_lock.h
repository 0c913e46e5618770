// One conversion at a time in a folder, whichever of the two programs runs it: the lock is taken
// before any table is looked at and held to the end of the run. The operating system lets it go
// when the process dies in any way, so a lock file left by a killed run is simply taken over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dosfs.h"
#include "platform/os.h"

namespace prx {

class FolderLock {
 public:
  // The lock file, beside the tables; it exists only while a run holds the lock (or was killed).
  static constexpr std::string_view kFile = kLockFile;

  // Takes the lock of `dir`: null when another run holds it. Throws the fatal error kLock when the
  // lock file cannot be made (a folder the user may not write).
  static std::unique_ptr<FolderLock> take(const Dir& dir);
  // Removes the lock file and lets the lock go.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  FolderLock() = default;
  // The lock file cannot be made: throws the fatal error kLock saying why.
  [[noreturn]] static void cannot_lock(const std::string& why);
  std::filesystem::path path_;
  os::Handle handle_ = os::kNoHandle;  // the open lock file; none when never taken
};

}  // namespace prx
