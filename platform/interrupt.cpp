#include "platform/interrupt.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "platform/os.h"

namespace prx::interrupt {

namespace fs = std::filesystem;

// The platform's handler and Deferred are the operating system's: os_posix.cpp, os_win.cpp. What
// they share with this file is declared in platform/os.h.

std::vector<fs::path>& registered_files() {
  static std::vector<fs::path>* list = new std::vector<fs::path>();  // never destroyed
  return *list;
}

void remember(const fs::path& file) {
  fs::path copy = file;  // made before the list is locked: no allocation while it is
  Deferred deferred;
  registered_files().push_back(std::move(copy));
}

void forget(const fs::path& file) {
  Deferred deferred;
  auto& list = registered_files();
  auto it = std::find(list.begin(), list.end(), file);
  if (it != list.end()) list.erase(it);
}

Remembered::Remembered(fs::path file) : file_(std::move(file)) { remember(file_); }
Remembered::~Remembered() { forget(file_); }

namespace {
ScreenWriter g_screen = nullptr;
}

void set_screen_writer(ScreenWriter screen) { g_screen = screen; }

void write_screen() noexcept {
  if (g_screen) g_screen();
}

int exit_code(int signal) { return 128 + signal; }

namespace {
std::atomic<int> g_ended{-1};  // the exit code of a run that is over; -1 while one works
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
std::atomic<bool> g_wait_before_closing{false};
}  // namespace

void ended(int code) { g_ended.store(code < 0 ? 0 : code); }
void restarted() { g_ended.store(-1); }
std::optional<int> ended_with() noexcept {
  const int code = g_ended.load();
  return code < 0 ? std::nullopt : std::optional<int>(code);
}

namespace {
std::atomic<std::intptr_t> g_lock_handle{-1};
}  // namespace

void hold_lock(std::intptr_t handle) { g_lock_handle.store(handle); }
std::intptr_t held_lock() noexcept { return g_lock_handle.load(); }

void wait_before_closing() { g_wait_before_closing.store(true); }
bool waits_before_closing() noexcept { return g_wait_before_closing.load(); }

}  // namespace prx::interrupt
