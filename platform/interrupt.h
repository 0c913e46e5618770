// The way a run ends when the user asks it to: Ctrl-C, a closed terminal or console window, a
// termination request, log-off or shut-down. The user's tables are never written, so nothing of
// theirs is at stake; what the run itself made on disk (the folder's lock, a half-written file) is
// removed at once, one line says so, and the process ends.
//
// POSIX: SIGINT, SIGTERM and SIGHUP end it with 128 + the signal number; a closed pipe or
// terminal (SIGPIPE) never ends a run, the output is dropped instead. Windows: every console
// control event ends it with the code Windows programs end with after Ctrl-C, STATUS_CONTROL_C_EXIT
// (0xC000013A).
#pragma once

#include <cstdint>
#include <filesystem>

namespace prx::interrupt {

// What the stop of an interruption shows first: what the console has gathered and not yet shown,
// so that the stop's line follows everything the run put on the screen. Called with interruptions
// held (on POSIX, in the signal handler), so it may only do what a signal handler may.
using ScreenWriter = void (*)() noexcept;

// Takes over the signals (console control events on Windows) for the rest of the process. Until
// then an interruption ends the process as the system does by default. `screen`, when given, is
// called before the stop's line is written.
void install(ScreenWriter screen = nullptr);

// The writer install() was given, called where there is one (the platforms' handlers).
void write_screen() noexcept;
// Keeps the writer: install()'s first step on each platform.
void set_screen_writer(ScreenWriter screen);

// A file the run is about to make and that an interruption must take away: registered before it
// is made, forgotten once it is gone or has become part of what the run leaves. Removing a name
// that does not exist (yet) is harmless.
void remember(const std::filesystem::path& file);
void forget(const std::filesystem::path& file);

// The same over a scope.
class Remembered {
 public:
  explicit Remembered(std::filesystem::path file);
  ~Remembered();
  Remembered(const Remembered&) = delete;
  Remembered& operator=(const Remembered&) = delete;

 private:
  std::filesystem::path file_;
};

// The handle of the folder's lock this run holds (FolderLock), -1 when none; set and cleared in a
// Deferred scope. An interruption that waits for a key before the window closes lets the lock go
// first, so that the folder is free while the window waits.
void hold_lock(std::intptr_t handle);

// An interruption waits for the end of the scope and is handled right after it: for a change that
// must not be cut in the middle (a file made and registered, a lock let go and forgotten). Scopes
// may be nested; the interruption waits for the end of a thread's outermost one.
class Deferred {
 public:
  Deferred() noexcept;
  ~Deferred();
  Deferred(const Deferred&) = delete;
  Deferred& operator=(const Deferred&) = delete;
};

// The run is over and its folder clean (its lock gone, nothing of its own half made), with the
// exit code `code`: from now on an interruption (Ctrl-C at the wait for a key that ends a stop or
// a window of its own) ends the process at once with that code, the ending's own, and without
// the stop's line: it only cuts the wait short. restarted() undoes it for a run that follows in
// the same process (the key that does what the ending advised).
void ended(int code);
void restarted();

// The console window is the program's own and closes with it (started from File Explorer): an
// interruption while the run works shows, below its line and an empty line, kWindowWait and
// waits for a key before the process ends, so that the user can read what happened. Windows only;
// nothing on POSIX, where a terminal outlives its programs.
void wait_before_closing();
inline constexpr char kWindowWait[] = "Press any key to close this window.";

// The process exit code of an interruption by `signal` (POSIX), so that tests can name it.
int exit_code(int signal);

}  // namespace prx::interrupt
