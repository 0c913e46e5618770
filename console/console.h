// The text console of the programs. Every message line is a line break (CR LF) followed by the
// text; marks and counters go on the current line. On a terminal the screen is cleared and the
// cursor placed with control sequences; anywhere else (a log file, a pipe) no control byte is
// written at all and the current line is kept in a buffer, so cursor moves become overwrites of
// that line and the text stays readable line by line.
//
// A terminal is not written once per mark: a message line (and a cleared screen) is written at
// once, marks and counters are gathered and written with it or in a screen refresh at most every
// kRefresh, and everything gathered goes out before the program waits for the user or ends. A run
// with a mark or a counter per record thus costs the same on a terminal as into a file, and the
// screen ends as it would with every mark and counter written on its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prx {

// The widest message line, in columns: an 80-column screen shows it whole on one row, where the
// console's own wrap would break a longer one in the middle of a word.
inline constexpr size_t kLineWidth = 80;
// The columns `text` takes on the screen: one for each character of UTF-8 (a file name as the
// system spells it) and for every other byte (a value of the tables, in code page 437).
size_t columns(std::string_view text);
// `text` as lines of at most `width` columns, broken at the blanks between words; the blanks it
// begins with begin every line. A word wider than a line stands on one of its own. The last column
// of the screen is left free: a console that moves to the next row after it would show an empty
// row below a line that fills it.
std::vector<std::string> wrap_words(std::string_view text, size_t width = kLineWidth - 1);

class Console {
 public:
  virtual ~Console() = default;

  // CR LF, then `text`. A text wider than a line (kLineWidth), as lines composed of parts whose
  // length varies (a file or folder name, a count, the system's words) may be, is shown as the
  // lines of wrap_words(), each after its CR LF.
  void line(std::string_view text);
  // `text` at the cursor, on the current line.
  virtual void put(std::string_view text) = 0;
  // Clears the screen and puts the cursor at row 0, column 0.
  virtual void clear() = 0;
  // Puts the cursor at column `col` (from 0) of the current row.
  virtual void column(int col) = 0;
  // Writes `n` right-aligned in 10 columns at column `col` of the current row.
  void counter(int col, long n);

  // The "/N" entry: shows `initial`, reads a whole number typed after it and Enter. Values outside
  // 0 to 9999 are refused with a short message and asked again. An empty entry (Enter alone)
  // keeps `initial`; at end of input (no more lines, not even an empty one) no number was given,
  // and there is none.
  virtual std::optional<int32_t> read_number(int32_t initial) = 0;
  // Waits for one key (one line of input); returns at once at end of input. In a window of the
  // program's own (keep_window_open()) the window's wait at the end is that key: asked once.
  virtual void wait_key() = 0;
  // Writes out anything still buffered.
  virtual void flush() = 0;
  // The program ends: on POSIX, where the shell's prompt goes on at the cursor, one line end
  // (CR LF, the console's line end) is written when the cursor is not at the start of a line, so
  // that the prompt starts on a line of its own. On Windows nothing is written: cmd.exe starts
  // its prompt on a new line by itself, and what the Windows programs show stays as it was.
  // Then flushes. When the window closes with the program (keep_window_open()), the program first
  // waits, below everything it showed, for a key: "Press any key to close this window.".
  virtual void finish() { flush(); }

  // The console is a window of the program's own (started from File Explorer), which closes the
  // moment the program ends: finish() lets the user read it first.
  void keep_window_open() { keep_window_open_ = own_window_ = true; }
  // So it is (keep_window_open()): nothing can be typed at a command prompt there.
  virtual bool window_is_own() const { return own_window_; }

  // The ending's advice is a command that runs the program again with the option `key` ("/T"),
  // which cannot be typed into a window of the program's own: there the window's wait (finish())
  // shows `line` in place of "Press any key to close this window.", and offer_taken() then says
  // whether that key (either letter case) was pressed. Nothing elsewhere.
  virtual void offer(char key, std::string_view line);
  // The key of the offer, when it was pressed at the window's wait; told once. The window waits
  // again at the end of what the key starts.
  std::optional<char> offer_taken();

  // `text` to the error output (standard error, or the stream given errors_to()), apart from what
  // the console shows; what the console has gathered goes out first.
  void error(std::string_view text);
  void errors_to(std::ostream& errors) { errors_ = &errors; }

 protected:
  struct Offer {
    char key;  // upper case
    std::string line;
  };
  bool keep_window_open_ = false;
  bool own_window_ = false;
  std::optional<Offer> offer_;
  std::optional<char> taken_;

 private:
  std::ostream* errors_ = nullptr;  // standard error
};

// A console that passes on what it is given only while it is not hushed: a check of the folder
// lets its phases work as a run's do, and shows the office its summary alone. Input, waits and
// flushes always go through.
class HushedConsole final : public Console {
 public:
  explicit HushedConsole(Console& out) : out_(out) {}
  bool hushed = false;

  void put(std::string_view text) override {
    if (!hushed) out_.put(text);
  }
  void clear() override {
    if (!hushed) out_.clear();
  }
  void column(int col) override {
    if (!hushed) out_.column(col);
  }
  std::optional<int32_t> read_number(int32_t initial) override { return out_.read_number(initial); }
  void wait_key() override { out_.wait_key(); }
  void flush() override { out_.flush(); }
  void finish() override { out_.finish(); }
  bool window_is_own() const override { return out_.window_is_own(); }
  void offer(char key, std::string_view line) override { out_.offer(key, line); }

 private:
  Console& out_;
};

// The longest marks and counters wait on a terminal: about 30 screen refreshes a second.
constexpr std::chrono::milliseconds kRefresh{33};

// The clock a terminal console paces its refreshes by; tests give one they set themselves.
using RefreshClock = std::function<std::chrono::steady_clock::time_point()>;
// The terminal's width in columns, where it wraps a line; 0 when it cannot be told.
using ScreenWidth = std::function<int()>;

// A console on the given streams. `terminal` chooses control sequences, refreshes paced by `clock`
// (the steady clock when none is given) and, where `width` tells the screen's width, rows drawn
// again in place of their many changes; make_std_console() decides it from whether standard
// output is a terminal.
std::unique_ptr<Console> make_console(std::ostream& out, std::istream& in, bool terminal,
                                      RefreshClock clock = {}, ScreenWidth width = {});
std::unique_ptr<Console> make_std_console();

// For the stop of an interrupted run only, with interruptions held (interrupt::Deferred; on POSIX,
// from the signal handler): writes what make_std_console()'s terminal has gathered and not yet
// shown, so that the stop's message follows everything the run put on the screen. The terminal
// counts a put in only once it is whole, and writes (or draws a row again) with interruptions
// held, so the stop shows each gathered byte once. Safe in a signal handler: it reads a count and
// calls write.
void write_gathered_screen() noexcept;

}  // namespace prx
