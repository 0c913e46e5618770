#include "console/interrupt.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace prx::interrupt {

namespace {

namespace fs = std::filesystem;

// On POSIX the line is ended as well, so that the shell's prompt starts on a line of its own.
#if defined(_WIN32)
constexpr char kStopped[] = "\r\nStopped at your request. Your data files were not changed.";
#else
constexpr char kStopped[] = "\r\nStopped at your request. Your data files were not changed.\r\n";
#endif

// The files to take away, in the system's own spelling. The handler only reads the list, and never
// while it changes: POSIX blocks the signals, Windows holds the lock, around every change.
std::vector<fs::path>& files() {
  static std::vector<fs::path>* list = new std::vector<fs::path>();  // never destroyed
  return *list;
}

#if defined(_WIN32)

// The code Windows gives a console program ended by Ctrl-C.
constexpr UINT kControlCExit = 0xC000013A;
CRITICAL_SECTION g_lock;
bool g_installed = false;

// Runs on a thread of its own while the main thread goes on. The lock is never given back: the
// main thread registers every file before it makes it, so from here on it makes none, and the
// files it registered go (twice, for one being made at this very moment).
BOOL WINAPI on_event(DWORD) {
  EnterCriticalSection(&g_lock);
  for (int pass = 0; pass < 2; ++pass)
    for (const fs::path& f : files()) DeleteFileW(f.c_str());
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  if (out != INVALID_HANDLE_VALUE) WriteFile(out, kStopped, sizeof kStopped - 1, &written, nullptr);
  // Nothing of the process's own clean-up may run: the main thread may be anywhere.
  TerminateProcess(GetCurrentProcess(), kControlCExit);
  return TRUE;
}

#else

termios g_terminal{};
bool g_have_terminal = false;

// Only calls that are safe in a signal handler: unlink, tcgetattr/tcsetattr, write, _exit.
extern "C" void on_signal(int signal) {
  for (const fs::path& f : files()) ::unlink(f.c_str());
  // A key wait leaves the terminal without echo; the shell must get it back as it was.
  termios now{};
  if (g_have_terminal && ::tcgetattr(STDIN_FILENO, &now) == 0 &&
      std::memcmp(&now, &g_terminal, sizeof now) != 0)
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal);
  ssize_t ignored = ::write(STDOUT_FILENO, kStopped, sizeof kStopped - 1);
  (void)ignored;
  ::_exit(exit_code(signal));
}

#endif

}  // namespace

void install() {
#if defined(_WIN32)
  InitializeCriticalSection(&g_lock);
  g_installed = true;
  SetConsoleCtrlHandler(on_event, TRUE);
#else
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
#endif
}

void remember(const fs::path& file) {
  fs::path copy = file;  // made before the list is locked: no allocation while it is
  Deferred deferred;
  files().push_back(std::move(copy));
}

void forget(const fs::path& file) {
  Deferred deferred;
  auto& list = files();
  auto it = std::find(list.begin(), list.end(), file);
  if (it != list.end()) list.erase(it);
}

#if defined(_WIN32)
Deferred::Deferred() {
  if (g_installed) EnterCriticalSection(&g_lock);
}
Deferred::~Deferred() {
  if (g_installed) LeaveCriticalSection(&g_lock);
}
#else
Deferred::Deferred() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, &saved_);
}
Deferred::~Deferred() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
#endif

Remembered::Remembered(fs::path file) : file_(std::move(file)) { remember(file_); }
Remembered::~Remembered() { forget(file_); }

int exit_code(int signal) { return 128 + signal; }

}  // namespace prx::interrupt
