// The POSIX side of the operating-system seam (platform/os.h): file services, the folder's lock and
// the signals.
#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dosfs.h"
#include "platform/folder_lock.h"
#include "platform/interrupt.h"
#include "platform/os.h"

namespace prx {

namespace fs = std::filesystem;

fs::path native(std::string_view name) { return fs::path(std::string(name)); }

std::string file_name(const fs::path& entry) { return entry.filename().native(); }

namespace os {

std::FILE* open_file(const fs::path& p, bool write) {
  return std::fopen(p.c_str(), write ? "wb" : "rb");
}

bool sync_file(std::FILE* f) { return ::fsync(fileno(f)) == 0; }

bool rename_file(const fs::path& from, const fs::path& to, std::error_code& ec) {
  fs::rename(from, to, ec);
  return !ec;
}

void ask_large_pages(void* begin, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  (void)::madvise(begin, bytes, MADV_HUGEPAGE);
#else
  (void)begin;
  (void)bytes;
#endif
}

void discard_pages(void* begin, size_t bytes) {
#if defined(__linux__)
  (void)::madvise(begin, bytes, MADV_DONTNEED);
#else
  (void)begin;
  (void)bytes;
#endif
}

int64_t read_at(std::FILE* f, uint64_t offset, char* into, size_t bytes) {
  const ssize_t got = ::pread(fileno(f), into, bytes, static_cast<off_t>(offset));
  return got;
}

void make_present(void* begin, size_t bytes) {
#if defined(__linux__)
#if !defined(MADV_POPULATE_WRITE)
  constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older systems refuse it, which is harmless
#endif
  constexpr uintptr_t kPage = 4096;
  const uintptr_t from = reinterpret_cast<uintptr_t>(begin) & ~(kPage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(begin) + bytes + kPage - 1) & ~(kPage - 1);
  (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)bytes;
#endif
}

void start_writeback(std::FILE* f, uint64_t from, uint64_t to) {
#if defined(__linux__)
  // A request only: if it fails, the sync at the end writes everything.
  (void)::sync_file_range(fileno(f), static_cast<off_t>(from), static_cast<off_t>(to - from),
                          SYNC_FILE_RANGE_WRITE);
#else
  (void)f;
  (void)from;
  (void)to;
#endif
}

std::optional<uint64_t> free_bytes(const fs::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

int write_denied(const fs::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "ab");
  if (!f) return errno;
  std::fclose(f);
  return 0;
}

bool console_window_is_own() { return false; }

}  // namespace os

// An interruption takes away the lock file this run holds, and only that one: it must not come
// between the file's making and its registration, nor between the lock's release and the file's
// forgetting (by then the name may be another run's lock); both wait in interrupt::Deferred.

std::unique_ptr<FolderLock> FolderLock::take(const Dir& dir) {
  std::unique_ptr<FolderLock> lock(new FolderLock());
  lock->path_ = dir.path(kFile);
  const char* path = lock->path_.c_str();
  interrupt::Deferred held;
  // A run that ends removes the file before it lets the lock go; one that opened the file just
  // before holds a lock on a file no longer in the folder, and tries again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      // A lock file a killed run of another user left, which this user may only read; else the
      // first failure is the one that says why (a folder the user may not write).
      const int err = errno;
      if (err == EACCES) fd = ::open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) cannot_lock(std::strerror(err));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return nullptr;
      cannot_lock(std::strerror(err));
    }
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(path, &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      lock->fd_ = fd;
      // Only a lock this run holds is taken away by an interruption, never another run's.
      interrupt::remember(lock->path_);
      return lock;
    }
    ::close(fd);
  }
  cannot_lock("it keeps changing");
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;  // never taken: the file is another run's
  interrupt::Deferred held;
  ::unlink(path_.c_str());
  ::close(fd_);
  interrupt::forget(path_);
}

namespace interrupt {

namespace {

// On POSIX the line is ended as well, so that the shell's prompt starts on a line of its own.
constexpr char kStopped[] = "\r\nStopped at your request. Your data files were not changed.\r\n";

termios g_terminal{};
bool g_have_terminal = false;

// Only calls that are safe in a signal handler: unlink, tcgetattr/tcsetattr, write, _exit.
extern "C" void on_signal(int signal) {
  for (const fs::path& f : registered_files()) ::unlink(f.c_str());
  // A key wait leaves the terminal without echo; the shell must get it back as it was.
  termios now{};
  if (g_have_terminal && ::tcgetattr(STDIN_FILENO, &now) == 0 &&
      std::memcmp(&now, &g_terminal, sizeof now) != 0)
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal);
  write_screen();  // what the run put on the screen comes before the stop's line
  ssize_t ignored = ::write(STDOUT_FILENO, kStopped, sizeof kStopped - 1);
  (void)ignored;
  ::_exit(exit_code(signal));
}

}  // namespace

void install(ScreenWriter screen) {
  set_screen_writer(screen);
  // The list exists before the first signal can come: the handler must not be the one to make it
  // (making it allocates, which a signal handler may not).
  (void)registered_files();
  g_have_terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &g_terminal) == 0;
  struct sigaction stop {};
  stop.sa_handler = on_signal;
  sigemptyset(&stop.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the caller chose to ignore stays ignored (nohup, a job started in the background).
    struct sigaction before {};
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(s, &stop, nullptr);
  }
  // A reader that goes away (a closed pipe, a closed terminal) must not end the conversion: the
  // writes fail instead, and the console drops what it cannot write.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

Deferred::Deferred() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, &saved_);
}
Deferred::~Deferred() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace interrupt

}  // namespace prx

#endif
