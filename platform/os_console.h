// The operating system behind the console: what standard output shows on, the screen's width, the
// key wait's one key, the bytes that reach the screen, and how the shell's prompt follows a
// program. One file per platform implements it (os_posix.cpp, os_win.cpp), each in a section of its
// own; the console (console/console.cpp) keeps everything else: what it gathers, its rows, counters
// and messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace prx::os {

// What standard output is.
enum class Screen {
  kNone,      // a file, a pipe, a device: plain lines, no control byte
  kWindow,    // a console window that does not interpret the control sequences (Windows)
  kTerminal,  // a terminal, or a console window that interprets the control sequences
};

// Standard output and standard error pass on the bytes as written: the console writes its own
// CR LF, which a C library's text mode (Windows) would turn into CR CR LF in a log file. Called
// once, before anything is written; nothing to do on POSIX.
void keep_line_ends();

// What standard output shows on. On Windows it asks a console window to interpret the control
// sequences (virtual terminal processing) and says kWindow where the window refuses.
Screen open_screen();

// The screen's width in columns, where it wraps a line (the console's screen buffer on Windows);
// 0 when it cannot be told.
int screen_width();

// The console window the program writes to is its own: no other process (a command prompt) shares
// it, so it closes the moment the program ends. So it is when the program was started from File
// Explorer. Never on POSIX, where a terminal outlives the programs run in it.
bool console_window_is_own();

// Waits for one key from the keyboard, without waiting for Enter and without showing it; the
// keyboard is as it was afterwards, and nothing of the key (an arrow key comes as several codes) is
// left for the shell. Returns the key's character (0 for a key of none, an arrow key), or -1 at
// once when standard input is no keyboard (a file, a pipe).
int read_key();

// Writes `size` bytes of UTF-8 text to the screen standard output shows on (open_screen(), not
// kNone), as far as it takes them: what a terminal that has gone away refuses is dropped. A
// console window is given the text as wide characters, whatever its code page (bytes that are not
// UTF-8 go in its code page), so a character cut off at the end of `text` shows wrongly there: the
// console keeps such a one back for its next write. Called with interruptions held
// (interrupt::Deferred, or the stop itself); safe in a signal handler (POSIX: only write), and
// errno stays as it was.
void write_screen(const char* text, size_t size) noexcept;

// The shell goes on writing its prompt at the cursor when the program ends (POSIX), so the
// console ends its last line first; cmd.exe starts its prompt on a new line by itself (Windows).
bool prompt_follows_cursor();

// The usage text's last line: where the README is. Windows: README.TXT, beside the program or in
// the zip it came in. POSIX: the installed package's README, share/doc/prx2sdf/README.md beside
// the program's bin folder (/usr/share/doc/prx2sdf/README.md), when it is there; else the README of
// the source the program was built from.
std::string readme_line();

// How the usage text's exit codes name an interruption on this platform: 128 + the signal
// (POSIX), the code Windows gives a console program ended by Ctrl-C.
std::string_view interrupted_code();

}  // namespace prx::os
