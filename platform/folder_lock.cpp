#include "platform/folder_lock.h"

#include <string>

#include "base/error.h"
#include "platform/interrupt.h"
#include "platform/os.h"

namespace prx {

// An interruption takes away the lock file this run holds, and only that one: it must not come
// between the file's making and its registration, nor between the lock's release and the file's
// forgetting (by then the name may be another run's lock); both wait in interrupt::Deferred.

std::unique_ptr<FolderLock> FolderLock::take(const Dir& dir) {
  std::unique_ptr<FolderLock> lock(new FolderLock());
  lock->path_ = dir.path(kFile);
  interrupt::Deferred held;
  os::Locked got = os::calls().lock(lock->path_);
  if (got.outcome == os::Locked::kHeld) return nullptr;
  if (got.outcome == os::Locked::kFailed) cannot_lock(got.why);
  lock->handle_ = got.handle;
  // Only a lock this run holds is taken away by an interruption, never another run's.
  interrupt::remember(lock->path_);
  interrupt::hold_lock(got.handle);
  return lock;
}

FolderLock::~FolderLock() {
  if (handle_ == os::kNoHandle) return;  // never taken: the file is another run's
  interrupt::Deferred held;
  interrupt::hold_lock(os::kNoHandle);
  // A lock file that cannot be removed is harmless: the next run takes it over.
  (void)os::calls().unlock(path_, handle_);
  interrupt::forget(path_);
}

void FolderLock::cannot_lock(const std::string& why) {
  throw Error::fatal(
      Code::kLock, std::string(kFile),
      "the folder's lock file cannot be created here, so nothing was converted: " + why);
}

}  // namespace prx
