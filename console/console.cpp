#include "console/console.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "base/envelope.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#include <conio.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace prx {

namespace {

// One key from the keyboard, without waiting for Enter; false when standard input is no keyboard
// (a file, a pipe), where a line is read instead.
bool read_one_key() {
#if defined(_WIN32)
  if (!_isatty(_fileno(stdin))) return false;
  // An arrow or function key comes as two codes, the first 0 or 0xE0: both are taken.
  int key = _getch();
  if (key == 0 || key == 0xE0) _getch();
  return true;
#else
  if (!::isatty(STDIN_FILENO)) return false;
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  // An arrow or function key arrives as a few bytes at once: they are read together, and what
  // is left of them is dropped, so that nothing of the key reaches the shell afterwards.
  char keys[32];
  ssize_t got = ::read(STDIN_FILENO, keys, sizeof keys);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return got >= 0;
#endif
}

constexpr int32_t kMaxNumber = kLastEnvelope;
constexpr std::string_view kRefusal = "Please enter a number from 0 to 9999.";

// One typed line as a number from 0 to 9999. Blanks around it are ignored; an empty line keeps
// the value shown in the entry field. None for anything else.
std::optional<int32_t> parse_entry(std::string_view text, int32_t shown) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (text.empty()) return shown;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kMaxNumber) return std::nullopt;  // also keeps long digit runs from overflowing
  }
  return value;
}

// The text of the current row and the cursor on it, as a PC screen would hold them: a put
// overwrites from the cursor and extends the row with blanks when the cursor is beyond its end.
struct Row {
  std::string text;
  size_t col = 0;

  void put(std::string_view s) {
    if (col > text.size()) text.append(col - text.size(), ' ');
    size_t over = std::min(s.size(), text.size() - col);
    text.replace(col, over, s.substr(0, over));
    text.append(s.substr(over));
    col += s.size();
  }
  void reset() {
    text.clear();
    col = 0;
  }
};

// Shared by both kinds: the row being written, line breaks inside written text, the "/N" entry.
class StreamConsole : public Console {
 public:
  StreamConsole(std::ostream& out, std::istream& in) : out_(out), in_(in) {}

  void put(std::string_view text) override {
    // A CR LF (or a lone LF) inside the text ends the row; a lone CR returns to its start.
    while (!text.empty()) {
      size_t stop = text.find_first_of("\r\n");
      if (stop == std::string_view::npos) stop = text.size();
      if (stop > 0) put_text(text.substr(0, stop));
      if (stop == text.size()) break;
      if (text[stop] == '\n' || (stop + 1 < text.size() && text[stop + 1] == '\n')) {
        end_row();
        stop += text[stop] == '\r' ? 2 : 1;
      } else {
        to_column(0);
        stop += 1;
      }
      text.remove_prefix(stop);
    }
    after_put();
  }

  int32_t read_number(int32_t initial) override {
    const std::string prompt = row_.text;
    for (;;) {
      show_entry(initial);
      flush();
      std::string typed;
      if (!std::getline(in_, typed)) return initial;
      entry_done();
      if (auto value = parse_entry(typed, initial)) return *value;
      line(kRefusal);
      line(prompt);
    }
  }

  void wait_key() override {
    if (single_key_) line("Press any key.");
    flush();
    if (single_key_ && read_one_key()) return;
    if (in_) in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }

  // The key wait takes one key straight from the keyboard (the program's own console).
  void use_keyboard() { single_key_ = true; }

  void finish() override {
#if !defined(_WIN32)
    if (!at_line_start()) end_row();
#endif
    flush();
  }

 protected:
  virtual void put_text(std::string_view text) = 0;
  virtual void end_row() = 0;
  virtual void to_column(int col) = 0;
  virtual void after_put() {}
  // Nothing stands on the current line, and the cursor is at its start.
  virtual bool at_line_start() const = 0;
  // Shows the value the entry starts from, after the prompt already on the row.
  virtual void show_entry(int32_t) {}
  // The user's Enter has been read.
  virtual void entry_done() {}

  std::ostream& out_;
  std::istream& in_;
  Row row_;
  bool single_key_ = false;
};

// A terminal that understands ANSI control sequences: output goes out at once, so progress marks
// and counters are seen as they change.
class TerminalConsole final : public StreamConsole {
 public:
  using StreamConsole::StreamConsole;
  ~TerminalConsole() override { out_.flush(); }

  void clear() override {
    out_ << "\x1b[2J\x1b[H";
    out_.flush();
    row_.reset();
  }
  void column(int col) override {
    to_column(col);
    out_.flush();
  }
  void flush() override { out_.flush(); }

 protected:
  void put_text(std::string_view text) override {
    out_ << text;
    row_.put(text);
  }
  void end_row() override {
    out_ << "\r\n";
    row_.reset();
  }
  void to_column(int col) override {
    if (col < 0) col = 0;
    out_ << '\r';
    if (col > 0) out_ << "\x1b[" << col << 'C';
    row_.col = static_cast<size_t>(col);
  }
  void after_put() override { out_.flush(); }
  bool at_line_start() const override { return row_.text.empty() && row_.col == 0; }
  void show_entry(int32_t initial) override {
    // The cursor goes back onto the shown value, so that typing replaces it on the screen.
    std::string shown = std::to_string(initial);
    out_ << shown << "\x1b[" << shown.size() << 'D';
  }
  void entry_done() override { row_.reset(); }  // the echoed Enter moved to a new row
};

// Anywhere else (a log file, a pipe): the row is kept until it is complete and then written once,
// so cursor moves become overwrites and the final state of a progress row reads as one line. No
// control byte is written apart from the CR LF line ends.
class PlainConsole final : public StreamConsole {
 public:
  using StreamConsole::StreamConsole;
  ~PlainConsole() override { flush(); }

  void clear() override {
    emit();
    // Nothing to erase in a log; text put next starts a line of its own.
    if (written_ > 0) orphan_ = true;
    row_.reset();
    written_ = 0;
  }
  void column(int col) override { to_column(col); }
  void flush() override {
    emit();
    out_.flush();
  }

 protected:
  void put_text(std::string_view text) override {
    if (orphan_) {
      out_ << "\r\n";
      orphan_ = false;
    }
    // A change to what has been written already shows the whole row again on a line of its own.
    if (row_.col < written_) {
      std::string_view before = std::string_view(row_.text).substr(row_.col, written_ - row_.col);
      if (before.substr(0, text.size()) != text.substr(0, before.size())) stale_ = true;
    }
    row_.put(text);
  }
  void end_row() override {
    emit();
    out_ << "\r\n";
    row_.reset();
    written_ = 0;
    orphan_ = false;
  }
  void to_column(int col) override { row_.col = col < 0 ? 0 : static_cast<size_t>(col); }
  // The output's last line is empty: nothing of the row is pending or written, and no text from
  // before a clear stands on it.
  bool at_line_start() const override { return row_.text.empty() && written_ == 0 && !orphan_; }

 private:
  // Writes what of the row has not been written yet.
  void emit() {
    if (stale_) {
      out_ << "\r\n" << row_.text;
      stale_ = false;
    } else if (row_.text.size() > written_) {
      out_ << std::string_view(row_.text).substr(written_);
    }
    written_ = row_.text.size();
  }

  size_t written_ = 0;   // bytes of the row already in the output
  bool stale_ = false;   // a written byte of the row has changed since
  bool orphan_ = false;  // the output's last line holds text from before a clear
};

}  // namespace

void Console::line(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 2);
  s += "\r\n";
  s += text;
  put(s);
}

void Console::counter(int col, long n) {
  column(col);
  std::string digits = std::to_string(n);
  if (digits.size() < 10) digits.insert(0, 10 - digits.size(), ' ');
  put(digits);
}

std::unique_ptr<Console> make_console(std::ostream& out, std::istream& in, bool terminal) {
  if (terminal) return std::make_unique<TerminalConsole>(out, in);
  return std::make_unique<PlainConsole>(out, in);
}

#if defined(_WIN32)
// Output to a console window goes through WriteConsoleW (WriteConsoleA): those are the calls for
// which every Windows console, wine's included, interprets the control sequences; bytes written to
// the console handle as to a file can reach the screen uninterpreted. The programs' text is UTF-8
// (the messages are ASCII, a file name may be in any language), so it goes to the screen as wide
// characters, whatever the console's code page; bytes that are not UTF-8 go as they always did,
// in the console's code page.
class ConsoleWindowBuf final : public std::streambuf {
 public:
  explicit ConsoleWindowBuf(HANDLE h) : h_(h) { setp(buf_, buf_ + sizeof buf_); }
  ~ConsoleWindowBuf() override { drain(true); }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain(false); }

 private:
  // Writes the buffer out; unless `all`, a UTF-8 character cut off by its end stays in it, to be
  // completed by what comes next.
  int drain(bool all) {
    const char* end = pptr();
    size_t cut = 0;
    if (!all) {
      while (cut < 3 && end - cut > pbase() && (end[-1 - cut] & 0xC0) == 0x80) ++cut;
      const unsigned char lead =
          end - cut > pbase() ? static_cast<unsigned char>(end[-1 - cut]) : 0;
      const size_t needs = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      cut = needs > cut + 1 ? cut + 1 : 0;
    }
    if (!write(pbase(), static_cast<size_t>(end - pbase()) - cut)) return -1;
    std::memmove(buf_, end - cut, cut);
    setp(buf_, buf_ + sizeof buf_);
    pbump(static_cast<int>(cut));
    return 0;
  }

  bool write(const char* text, size_t size) {
    if (size == 0) return true;
    const int n = static_cast<int>(size);
    wide_.resize(size);  // never more UTF-16 units than UTF-8 bytes
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, n, wide_.data(), n);
    for (int at = 0, left = units > 0 ? units : n; left > 0;) {
      DWORD done = 0;
      const DWORD count = static_cast<DWORD>(left);
      const BOOL ok = units > 0 ? WriteConsoleW(h_, wide_.data() + at, count, &done, nullptr)
                                : WriteConsoleA(h_, text + at, count, &done, nullptr);
      if (!ok || done == 0) return false;
      at += static_cast<int>(done);
      left -= static_cast<int>(done);
    }
    return true;
  }

  HANDLE h_;
  char buf_[4096];
  std::wstring wide_;
};
#endif

std::unique_ptr<Console> make_std_console() {
  bool terminal = false;
#if defined(_WIN32)
  // The console writes its own CR LF; text mode would turn each into CR CR LF in a log file.
  _setmode(_fileno(stdout), _O_BINARY);
  if (_isatty(_fileno(stdout))) {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    terminal = h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) &&
               SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    if (terminal) {
      static ConsoleWindowBuf window(h);
      static std::ostream screen(&window);
      auto c = std::make_unique<TerminalConsole>(screen, std::cin);
      c->use_keyboard();
      return c;
    }
  }
#else
  terminal = ::isatty(STDOUT_FILENO) != 0;
#endif
  if (terminal) {
    auto c = std::make_unique<TerminalConsole>(std::cout, std::cin);
    c->use_keyboard();
    return c;
  }
  return make_console(std::cout, std::cin, false);
}

}  // namespace prx
