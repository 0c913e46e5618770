#include "console/console.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <iostream>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>

#include "base/envelope.h"
#include "platform/interrupt.h"
#include "platform/os_console.h"

namespace prx {

namespace {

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

// A terminal's bytes on their way out, gathered until the buffer is synced. No put area: every
// byte comes through gather(). The bytes since the mark are the current row's changes, which the
// console may replace by a shorter way to the same screen.
class GatheringBuf : public std::streambuf {
 public:
  // How many bytes have been gathered since the mark (or since the last write, if later).
  virtual size_t since_mark() const = 0;
  // What is gathered so far stays as it is.
  virtual void mark() = 0;
  // The bytes gathered since the mark give way to `bytes` (at once, for the stop of an interrupted
  // run); the mark then follows them.
  virtual void redo(std::string_view bytes) = 0;

 protected:
  virtual void gather(std::string_view bytes) = 0;

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    gather(std::string_view(s, static_cast<size_t>(n)));
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    gather(std::string_view(&ch, 1));
    return c;
  }
};

// Shared by both kinds: the row being written, line breaks inside written text, the "/N" entry.
class StreamConsole : public Console {
 public:
  explicit StreamConsole(std::istream& in) : in_(in) {}

  void put(std::string_view text) override {
    // A CR LF (or a lone LF) inside the text ends the row; a lone CR returns to its start.
    bool ended_row = false;
    while (!text.empty()) {
      size_t stop = text.find_first_of("\r\n");
      if (stop == std::string_view::npos) stop = text.size();
      if (stop > 0) put_text(text.substr(0, stop));
      if (stop == text.size()) break;
      if (text[stop] == '\n' || (stop + 1 < text.size() && text[stop + 1] == '\n')) {
        end_row();
        ended_row = true;
        stop += text[stop] == '\r' ? 2 : 1;
      } else {
        to_column(0);
        stop += 1;
      }
      text.remove_prefix(stop);
    }
    after_put(ended_row);
  }

  std::optional<int32_t> read_number(int32_t initial) override {
    const std::string prompt = row_.text;
    for (;;) {
      show_entry(initial);
      flush();
      std::string typed;
      if (!std::getline(in_, typed)) return std::nullopt;
      entry_done();
      if (auto value = parse_entry(typed, initial)) return *value;
      line(kRefusal);
      line(prompt);
    }
  }

  void wait_key() override {
    if (keep_window_open_) return;  // the window's own wait follows
    if (single_key_) line("Press any key.");
    (void)take_key();
  }

  // The key wait takes one key straight from the keyboard (the program's own console).
  void use_keyboard() { single_key_ = true; }

  void finish() override {
    if (keep_window_open_) {
      keep_window_open_ = false;
      // An empty line between the program's last words and the wait.
      if (!at_line_start()) end_row();
      end_row();
      put(offer_ ? std::string_view(offer_->line) : std::string_view(interrupt::kWindowWait));
      const int key = take_key();
      if (offer_ && key >= 0 && std::toupper(key) == offer_->key) {
        taken_ = offer_->key;
        keep_window_open_ = true;  // for the end of what the key starts
      }
      offer_.reset();
    }
    if (os::prompt_follows_cursor() && !at_line_start()) end_row();
    flush();
  }

 protected:
  virtual void put_text(std::string_view text) = 0;
  virtual void end_row() = 0;
  virtual void to_column(int col) = 0;
  // A put is complete; `ended_row` when its text held a line end.
  virtual void after_put(bool /*ended_row*/) {}
  // Nothing stands on the current line, and the cursor is at its start.
  virtual bool at_line_start() const = 0;
  // Shows the value the entry starts from, after the prompt already on the row.
  virtual void show_entry(int32_t) {}
  // The user's Enter has been read.
  virtual void entry_done() {}

  std::istream& in_;
  Row row_;
  bool single_key_ = false;

 private:
  // Everything shown, then one key (or one line of input, which stands for its first character,
  // an empty one for Enter); -1 at once at end of input.
  int take_key() {
    flush();
    if (single_key_) {
      if (const int key = os::read_key(); key >= 0) return key;
    }
    if (!in_) return -1;
    const int first = in_.get();
    if (first == std::char_traits<char>::eof()) return -1;
    if (first != '\n') in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return first;
  }
};

// A terminal that understands ANSI control sequences. What is put is gathered in `screen` and
// written out (the buffer synced) when a message line ends, the screen is cleared, the program
// waits for input or ends, and otherwise when kRefresh has passed since the last write: marks and
// counters put many times a second reach the screen in a few refreshes a second, as they change.
//
// The changes to the current row since its last settling are the bytes gathered since the
// buffer's mark. When the row is plain ASCII and narrower than the screen (so it stands on one
// screen line, and a CR returns to its start) and those bytes are longer than the row itself, the
// row is drawn again in their place: a CR, its text, and the cursor put back by its text up to
// the cursor. A counter overwritten a thousand times between two writes costs the terminal one
// row, and the row reads as those thousand changes would have left it.
class TerminalConsole final : public StreamConsole {
 public:
  TerminalConsole(GatheringBuf& screen, std::istream& in, RefreshClock clock, ScreenWidth width)
      : StreamConsole(in), screen_(screen), clock_(std::move(clock)), width_(std::move(width)) {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
    columns_ = width_ ? width_() : 0;
  }
  // On the given stream, through a buffer of its own.
  TerminalConsole(std::ostream& out, std::istream& in, RefreshClock clock, ScreenWidth width)
      : TerminalConsole(std::make_unique<StreamGathering>(out), in, std::move(clock),
                        std::move(width)) {}
  ~TerminalConsole() override { write_out(); }

  void clear() override {
    settle_row();
    add("\x1b[2J\x1b[H");
    screen_.mark();
    row_.reset();
    write_out();
  }
  // The cursor goes where the next put shows something: the move is written with that.
  void column(int col) override { to_column(col); }
  void flush() override { write_out(); }

 protected:
  void put_text(std::string_view text) override {
    add(text);
    row_.put(text);
  }
  void end_row() override {
    settle_row();
    add("\r\n");
    screen_.mark();
    row_.reset();
  }
  void to_column(int col) override {
    if (col < 0) col = 0;
    add("\r");
    if (col > 0) add("\x1b[" + std::to_string(col) + "C");
    row_.col = static_cast<size_t>(col);
  }
  void after_put(bool ended_row) override {
    if (ended_row || clock_() - written_at_ >= kRefresh) {
      write_out();
    } else if (screen_.since_mark() > kSettleAt) {
      settle_row();  // a counter run fast between two refreshes: one row in place of its changes
    }
  }
  bool at_line_start() const override { return row_.text.empty() && row_.col == 0; }
  void show_entry(int32_t initial) override {
    settle_row();
    // The cursor goes back onto the shown value, so that typing replaces it on the screen.
    const std::string shown = std::to_string(initial);
    add(shown + "\x1b[" + std::to_string(shown.size()) + "D");
    screen_.mark();
  }
  void entry_done() override { row_.reset(); }  // the echoed Enter moved to a new row

 private:
  // Gathers, into a std::string, what goes to a stream: for tests and other streams.
  class StreamGathering final : public GatheringBuf {
   public:
    explicit StreamGathering(std::ostream& out) : out_(out) {}

    size_t since_mark() const override { return gathered_.size() - mark_; }
    void mark() override { mark_ = gathered_.size(); }
    void redo(std::string_view bytes) override {
      gathered_.replace(mark_, std::string::npos, bytes);
      mark();
    }

   protected:
    void gather(std::string_view bytes) override { gathered_ += bytes; }
    int sync() override {
      out_.write(gathered_.data(), static_cast<std::streamsize>(gathered_.size()));
      gathered_.clear();
      mark_ = 0;
      out_.flush();
      return 0;
    }

   private:
    std::ostream& out_;
    std::string gathered_;
    size_t mark_ = 0;
  };

  TerminalConsole(std::unique_ptr<GatheringBuf> owned, std::istream& in, RefreshClock clock,
                  ScreenWidth width)
      : TerminalConsole(*owned, in, std::move(clock), std::move(width)) {
    owned_ = std::move(owned);
  }

  void add(std::string_view bytes) {
    screen_.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  void write_out() {
    settle_row();
    screen_.pubsync();
    written_at_ = clock_();
    columns_ = width_ ? width_() : 0;  // asked once a write, for the rows until the next
  }

  // The row's changes stay as they are, or give way to the row drawn again when that is shorter
  // and shows the same.
  void settle_row() {
    const std::string& text = row_.text;
    const size_t col = row_.col;
    const size_t redrawn = 1 + text.size() + (col < text.size() ? 1 + col : 0);
    if (redrawn < screen_.since_mark() && col <= text.size() &&
        text.size() < static_cast<size_t>(std::max(columns_, 0)) &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; })) {
      std::string row = "\r" + text;
      if (col < text.size()) row.append("\r").append(text, 0, col);
      screen_.redo(row);
    } else {
      screen_.mark();
    }
  }

  GatheringBuf& screen_;
  std::unique_ptr<GatheringBuf> owned_;
  // Changes to a row beyond this many bytes are settled before the next write.
  static constexpr size_t kSettleAt = 4096;

  RefreshClock clock_;
  ScreenWidth width_;
  int columns_ = 0;                                     // the screen's width as last told
  std::chrono::steady_clock::time_point written_at_{};  // of the last write; none yet: long ago
};

// Anywhere else (a log file, a pipe): the row is kept until it is complete and then written once,
// so cursor moves become overwrites and the final state of a progress row reads as one line. No
// control byte is written apart from the CR LF line ends.
class PlainConsole final : public StreamConsole {
 public:
  PlainConsole(std::ostream& out, std::istream& in) : StreamConsole(in), out_(out) {}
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

  std::ostream& out_;
  size_t written_ = 0;   // bytes of the row already in the output
  bool stale_ = false;   // a written byte of the row has changed since
  bool orphan_ = false;  // the output's last line holds text from before a clear
};

}  // namespace

size_t columns(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t more = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    size_t k = 1;
    while (k <= more && i + k < text.size() &&
           (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80)
      ++k;
    i += k == more + 1 ? k : 1;  // a byte that starts no whole character is a column of its own
  }
  return n;
}

std::vector<std::string> wrap_words(std::string_view text, size_t width) {
  if (columns(text) <= width) return {std::string(text)};
  // The words, each with the blanks before it, which stay between two words of one line and go
  // at a break. A numeric code "(error 16)" is never broken, nor taken from the word before it:
  // it ends its line, as it ends the message.
  struct Word {
    std::string_view gap, text;
  };
  const size_t start = std::min(text.find_first_not_of(' '), text.size());
  std::vector<Word> words;
  for (size_t at = start; at < text.size();) {
    const size_t begin = std::min(text.find_first_not_of(' ', at), text.size());
    const size_t end = std::min(text.find(' ', begin), text.size());
    if (begin == end) break;
    if (text.substr(begin, end - begin) == "(error" && !words.empty()) {
      // The word before it, the code and its number, as one.
      const size_t first = size_t(words.back().text.data() - text.data());
      words.back().text =
          text.substr(first, std::min(text.find(' ', end + 1), text.size()) - first);
    } else {
      words.push_back({text.substr(at, begin - at), text.substr(begin, end - begin)});
    }
    at = size_t(words.back().text.data() - text.data()) + words.back().text.size();
  }
  const std::string indent(start, ' ');
  std::vector<std::string> lines{indent};
  size_t used = start;  // the columns of the last line
  for (const Word& w : words) {
    const size_t n = columns(w.text);
    if (used > start && used + w.gap.size() + n > width) {
      lines.push_back(indent);
      used = start;
    }
    if (used > start) lines.back() += w.gap, used += w.gap.size();
    lines.back() += w.text;
    used += n;
  }
  return lines;
}

void Console::line(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 4);
  if (text.size() > kLineWidth && columns(text) > kLineWidth) {
    for (const std::string& l : wrap_words(text)) s.append("\r\n").append(l);
  } else {
    s.append("\r\n").append(text);
  }
  put(s);
}

void Console::offer(char key, std::string_view line) {
  offer_ =
      Offer{static_cast<char>(std::toupper(static_cast<unsigned char>(key))), std::string(line)};
}

std::optional<char> Console::offer_taken() { return std::exchange(taken_, std::nullopt); }

void Console::error(std::string_view text) {
  flush();
  std::ostream& errors = errors_ ? *errors_ : std::cerr;
  errors.write(text.data(), static_cast<std::streamsize>(text.size()));
  errors.flush();
}

void Console::counter(int col, long n) {
  column(col);
  std::string digits = std::to_string(n);
  if (digits.size() < 10) digits.insert(0, 10 - digits.size(), ' ');
  put(digits);
}

std::unique_ptr<Console> make_console(std::ostream& out, std::istream& in, bool terminal,
                                      RefreshClock clock, ScreenWidth width) {
  if (terminal)
    return std::make_unique<TerminalConsole>(out, in, std::move(clock), std::move(width));
  return std::make_unique<PlainConsole>(out, in);
}

// The terminal's bytes on their way to the screen. They are gathered here, in storage of fixed
// size, rather than in a FILE or a library stream buffer, so that the stop of an interrupted run
// can write them before its own message: on POSIX from the signal handler, on Windows from the
// console control thread while the program's own goes on. The program copies bytes in and then
// counts them, so that the stop sees only whole puts; it writes them, and replaces the row's
// changes, with interruptions held, so that the stop comes before or after and never shows a byte
// twice or leaves one out. On Windows the stop then holds the screen for good: the program's next
// write waits for it.
namespace {
namespace screen {

constexpr size_t kSize = 64 * 1024;
char g_bytes[kSize];
std::atomic<size_t> g_gathered{0};  // g_bytes[0, g_gathered) are complete and not yet written
static_assert(std::atomic<size_t>::is_always_lock_free, "read in a signal handler");
size_t g_mark = 0;  // where the current row's changes begin

// How many of the last of `n` bytes are a UTF-8 character not yet complete: a console window shows
// it only whole.
size_t cut_character(const char* bytes, size_t n) {
  size_t cut = 0;
  while (cut < 3 && cut < n && (bytes[n - 1 - cut] & 0xC0) == 0x80) ++cut;
  const unsigned char lead = cut < n ? static_cast<unsigned char>(bytes[n - 1 - cut]) : 0;
  const size_t needs = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return needs > cut + 1 ? cut + 1 : 0;
}

// Writes what is gathered; unless `all`, a character cut off at its end stays, to be completed by
// what comes next.
void send(bool all) noexcept {
  interrupt::Deferred held;
  const size_t gathered = g_gathered.load();
  const size_t keep = all ? 0 : cut_character(g_bytes, gathered);
  os::write_screen(g_bytes, gathered - keep);
  std::memmove(g_bytes, g_bytes + gathered - keep, keep);
  g_gathered.store(keep);
  g_mark = keep;
}

void append(std::string_view bytes) noexcept {
  if (bytes.size() > kSize - g_gathered.load()) send(false);
  if (bytes.size() > kSize - g_gathered.load()) {  // more than the store holds: straight out
    interrupt::Deferred held;
    send(true);
    os::write_screen(bytes.data(), bytes.size());
    return;
  }
  const size_t at = g_gathered.load();
  std::memcpy(g_bytes + at, bytes.data(), bytes.size());
  g_gathered.store(at + bytes.size());  // only now can the stop see them
}

// The screen as a gathering buffer over the store.
class ScreenBuf final : public GatheringBuf {
 public:
  ~ScreenBuf() override { send(true); }

  size_t since_mark() const override { return g_gathered.load() - g_mark; }
  void mark() override { g_mark = g_gathered.load(); }
  void redo(std::string_view bytes) override {
    interrupt::Deferred held;
    g_gathered.store(g_mark);
    append(bytes);
    mark();
  }

 protected:
  void gather(std::string_view bytes) override { append(bytes); }
  int sync() override {
    send(false);
    return 0;
  }
};

}  // namespace screen
}  // namespace

std::unique_ptr<Console> make_std_console() {
  os::keep_line_ends();
  const os::Screen shows = os::open_screen();
  // A window of the program's own closes with it: the user is given time to read it first.
  const bool own = shows != os::Screen::kNone && os::console_window_is_own();
  std::unique_ptr<StreamConsole> c;
  if (shows == os::Screen::kTerminal) {
    std::cout.flush();  // nothing of the library's own buffer may follow the terminal's bytes
    static screen::ScreenBuf buf;
    c = std::make_unique<TerminalConsole>(buf, std::cin, RefreshClock(),
                                          ScreenWidth(os::screen_width));
    c->use_keyboard();
  } else if (own) {
    c = std::make_unique<PlainConsole>(std::cout, std::cin);  // a window without the sequences
    c->use_keyboard();
  } else {
    return make_console(std::cout, std::cin, false);
  }
  if (own) {
    c->keep_window_open();
    interrupt::wait_before_closing();  // a Ctrl-C's line, too, is left to be read
  }
  return c;
}

void write_gathered_screen() noexcept {
  os::write_screen(screen::g_bytes, screen::g_gathered.load());
  screen::g_gathered.store(0);
}

}  // namespace prx
