#include "platform/folder_lock.h"

#include <string>

#include "base/error.h"

namespace prx {

// The taking and letting go of the lock are the operating system's: os_posix.cpp, os_win.cpp.

void FolderLock::cannot_lock(const std::string& why) {
  throw Error::fatal(
      Code::kLock, std::string(kFile),
      "the folder's lock file cannot be created here, so nothing was converted: " + why);
}

}  // namespace prx
