// The POSIX side of the operating-system seam (platform/os.h): file services, the folder's lock and
// the signals.
#if !defined(_WIN32)

#include <dirent.h>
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
#include <optional>
#include <string>

#include "platform/dosfs.h"
#include "platform/interrupt.h"
#include "platform/os.h"

namespace prx {

namespace fs = std::filesystem;

fs::path native(std::string_view name) { return fs::path(std::string(name)); }

std::string file_name(const fs::path& entry) { return entry.filename().native(); }

namespace os {

namespace {
namespace posix {

Status status(const fs::path& p, bool follow_links) {
  struct stat st {};
  if ((follow_links ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) {
    const int err = errno;
    return {Kind::kNone, err == ENOENT || err == ENOTDIR ? 0 : err};
  }
  const Kind kind = S_ISREG(st.st_mode)   ? Kind::kFile
                    : S_ISDIR(st.st_mode) ? Kind::kFolder
                                          : Kind::kOther;
  return {kind, 0};
}

std::optional<uintmax_t> size(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uintmax_t>(st.st_size);
}

std::optional<std::time_t> modified(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

bool same_file(const fs::path& a, const fs::path& b) {
  struct stat x {
  }, y{};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

int list(const fs::path& folder, std::vector<std::string>& names) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return errno;
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) {
      err = errno;
      break;
    }
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return err;
}

std::FILE* open(const fs::path& p, bool write) {
  return std::fopen(p.c_str(), write ? "wb" : "rb");
}

int64_t read_at(std::FILE* f, uint64_t offset, char* into, size_t bytes) {
  return ::pread(fileno(f), into, bytes, static_cast<off_t>(offset));
}

int64_t length(std::FILE* f) {
  struct stat st {};
  if (::fstat(fileno(f), &st) != 0) return -1;
  return st.st_size;
}

bool write(std::FILE* f, const char* data, size_t bytes) {
  return std::fwrite(data, 1, bytes, f) == bytes;
}

bool flush(std::FILE* f) { return std::fflush(f) == 0; }

bool sync(std::FILE* f) { return ::fsync(fileno(f)) == 0; }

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

bool close(std::FILE* f) { return std::fclose(f) == 0; }

bool rename(const fs::path& from, const fs::path& to, std::error_code& ec) {
  ec.clear();
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  ec = std::error_code(errno, std::generic_category());
  return false;
}

bool remove(const fs::path& p, std::error_code& ec) {
  ec.clear();
  if (::unlink(p.c_str()) == 0) return true;
  if (errno != ENOENT) ec = std::error_code(errno, std::generic_category());
  return false;
}

std::optional<FreeSpace> free_space(const fs::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
  // The fragment size is what the counts are in and what a file takes at the least; some file
  // systems give only the block size.
  const uint64_t unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  return FreeSpace{static_cast<uint64_t>(st.f_bavail) * unit, unit != 0 ? unit : 1};
}

int write_denied(const fs::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "ab");
  if (!f) return errno;
  std::fclose(f);
  return 0;
}

Locked lock(const fs::path& file) {
  const char* path = file.c_str();
  // A run that ends removes the file before it lets the lock go; one that opened the file just
  // before holds a lock on a file no longer in the folder, and tries again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      // A lock file a killed run of another user left, which this user may only read; else the
      // first failure is the one that says why (a folder the user may not write).
      const int err = errno;
      if (err == EACCES) fd = ::open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) return {Locked::kFailed, kNoHandle, std::strerror(err)};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return {Locked::kHeld, kNoHandle, {}};
      return {Locked::kFailed, kNoHandle, std::strerror(err)};
    }
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(path, &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return {Locked::kTaken, fd, {}};
    ::close(fd);
  }
  return {Locked::kFailed, kNoHandle, "it keeps changing"};
}

bool unlock(const fs::path& file, Handle handle) {
  const bool removed = ::unlink(file.c_str()) == 0;
  ::close(static_cast<int>(handle));
  return removed;
}

fs::path current_folder() { return fs::current_path(); }

}  // namespace posix
}  // namespace

const Calls& system_calls() {
  static const Calls table{
      .current_folder = posix::current_folder,
      .status = posix::status,
      .size = posix::size,
      .modified = posix::modified,
      .same_file = posix::same_file,
      .list = posix::list,
      .open = posix::open,
      .read_at = posix::read_at,
      .length = posix::length,
      .write = posix::write,
      .flush = posix::flush,
      .sync = posix::sync,
      .start_writeback = posix::start_writeback,
      .close = posix::close,
      .rename = posix::rename,
      .remove = posix::remove,
      .free_space = posix::free_space,
      .write_denied = posix::write_denied,
      .lock = posix::lock,
      .unlock = posix::unlock,
  };
  return table;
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

}  // namespace os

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
  if (const std::optional<int> code = ended_with()) {
    // The run was over, the program only waiting for a key: the ending stands, and the shell's
    // prompt starts on a line of its own.
    ssize_t ignored = ::write(STDOUT_FILENO, "\r\n", 2);
    (void)ignored;
    ::_exit(*code);
  }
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

namespace {
// The Deferred scopes open on this thread, and the signal mask from before the outermost.
thread_local int t_deferred = 0;
thread_local sigset_t t_saved;
}  // namespace

Deferred::Deferred() noexcept {
  if (t_deferred++ > 0) return;
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, &t_saved);
}
Deferred::~Deferred() {
  if (--t_deferred == 0) sigprocmask(SIG_SETMASK, &t_saved, nullptr);
}

}  // namespace interrupt

}  // namespace prx

// ---- The console (platform/os_console.h) -------------------------------------------------------

#include <sys/ioctl.h>

#include "platform/os_console.h"

namespace prx::os {

// The bytes written are the bytes that go out: nothing to do.
void keep_line_ends() {}

// A terminal interprets the control sequences itself.
Screen open_screen() { return ::isatty(STDOUT_FILENO) ? Screen::kTerminal : Screen::kNone; }

int screen_width() {
  winsize size{};
  return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? static_cast<int>(size.ws_col) : 0;
}

bool console_window_is_own() { return false; }

int read_key() {
  if (!::isatty(STDIN_FILENO)) return -1;
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return -1;
  // An arrow or function key arrives as a few bytes at once: they are read together, and what
  // is left of them is dropped, so that nothing of the key reaches the shell afterwards.
  char keys[32];
  ssize_t got = ::read(STDIN_FILENO, keys, sizeof keys);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (got < 0) return -1;
  return got > 0 ? static_cast<unsigned char>(keys[0]) : 0;
}

void write_screen(const char* text, size_t size) noexcept {
  const int saved = errno;
  while (size > 0) {
    const ssize_t done = ::write(STDOUT_FILENO, text, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    text += done;
    size -= static_cast<size_t>(done);
  }
  errno = saved;
}

bool prompt_follows_cursor() { return true; }

std::string readme_line() {
  // The program's own file, as the system knows it (Linux); where it cannot say, /usr/bin.
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) program = "/usr/bin/prx2sdf";
  const fs::path readme =
      (program.parent_path().parent_path() / "share/doc/prx2sdf/README.md").lexically_normal();
  if (::access(readme.c_str(), R_OK) == 0) return "More in " + readme.native() + ".\r\n";
  return "More in README.md, the README of the source.\r\n";
}

std::string_view interrupted_code() { return "128+n ended by signal n"; }

}  // namespace prx::os

// ---- The clock (platform/os.h) ---------------------------------------------------------------

namespace prx::os {

std::vector<std::string> arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace prx::os

#endif
