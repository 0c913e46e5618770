#include "console/console.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/interrupt.h"

namespace prx {
namespace {

const std::string kProgressLabels = "Families->               Prior->               Prospect->";
const std::string kPrompt = "Enter number of the last envelope # used in VNT: ";
const std::string kRefusal = "\r\nPlease enter a number from 0 to 9999.";

// A console's life in small: messages, marks on the current line, a progress row whose three
// counters are overwritten in place, a cleared screen and a message after it.
void show_sample(Console& c) {
  c.clear();
  c.line("Working, Please wait....");
  c.line("Note:  '-' = Envelope numbers with a value of 0 can not be converted.");
  c.line("");
  c.put("-");
  c.put("-");
  c.put("+");
  c.line(kProgressLabels);
  c.counter(11, 1);
  c.counter(11, 2);
  c.counter(33, 7);
  c.counter(58, 12345);
  c.line("Done");
  c.clear();
  c.line("Version");
}

struct Captured {
  explicit Captured(bool terminal, std::string input = "")
      : in(std::move(input)), console(make_console(out, in, terminal)) {}
  std::ostringstream out;
  std::istringstream in;
  std::unique_ptr<Console> console;
};

// Output as a screen gets it: the bytes of each write (each flush of the stream) apart, and the
// bytes not written yet.
class WritesSeen : public std::streambuf {
 public:
  std::vector<std::string> writes;
  std::string pending;
  std::string written() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending.append(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  int sync() override {
    if (!pending.empty()) writes.push_back(std::move(pending));
    pending.clear();
    return 0;
  }
};

TEST(PlainConsole, WritesEachRowOnceInItsFinalState) {
  Captured c(false);
  show_sample(*c.console);
  c.console->flush();
  // The progress row as the three counters left it: labels at 0, 25 and 47, numbers right-aligned
  // in ten columns from 11, 33 and 58.
  std::string progress = "Families-> " + std::string(9, ' ') + "2" + "    " + "Prior-> " +
                         std::string(9, ' ') + "7" + "    " + "Prospect-> " + "     12345";
  EXPECT_EQ(c.out.str(),
            "\r\nWorking, Please wait...."
            "\r\nNote:  '-' = Envelope numbers with a value of 0 can not be converted."
            "\r\n--+"
            "\r\n" +
                progress +
                "\r\nDone"
                "\r\nVersion");
}

// A message line wider than the screen is broken between words at 79 columns, where the
// console's own wrap would cut a word; one that fits stays exactly as it is.
TEST(Console, LinesWiderThanTheScreenAreBrokenBetweenWords) {
  std::string e_acute;
  for (int i = 0; i < 79; ++i) e_acute += "\xC3\xA9";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"fits, its blanks kept",
       "Enter manually.  " + std::string(62, 'x'),
       {"Enter manually.  " + std::string(62, 'x')}},
      {"broken at the last blank that fits",
       "LABELS.DBF holds 100 records after the 2000 its header counts, and then some more words.",
       {"LABELS.DBF holds 100 records after the 2000 its header counts, and then some",
        "more words."}},
      {"the code stays with the word before it",
       "MEMBERS.DBF is in use by another program: close that program, then run again (error 16)",
       {"MEMBERS.DBF is in use by another program: close that program, then run",
        "again (error 16)"}},
      {"an indent begins every line",
       "  Labels.SDF, Person.SDF, Gables.SDF, GableAcc.SDF, EnvZero.BAD, Labels.BAD, People.BAD",
       {"  Labels.SDF, Person.SDF, Gables.SDF, GableAcc.SDF, EnvZero.BAD, Labels.BAD,",
        "  People.BAD"}},
      {"UTF-8 letters take a column each",
       "Looked in: /" + e_acute,
       {"Looked in:", "/" + e_acute.substr(2) + "\xC3\xA9"}},
      {"a word wider than a line stands alone",
       "See " + std::string(90, 'y') + " there.",
       {"See", std::string(90, 'y'), "there."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wrap_words(c.text), c.lines);
    std::ostringstream out;
    std::istringstream in;
    auto console = make_console(out, in, false);
    console->line(c.text);
    console->flush();
    std::string shown;
    for (const std::string& l : c.lines) shown += "\r\n" + l;
    EXPECT_EQ(out.str(), shown);
  }
  // A line of 80 columns fills a row of the screen, and is shown as it is.
  const std::string stars =
      std::string(18, '*') + " CHECK OF THIS FOLDER: NOTHING WAS CONVERTED " + std::string(17, '*');
  ASSERT_EQ(stars.size(), kLineWidth);
  std::ostringstream out;
  std::istringstream in;
  auto console = make_console(out, in, false);
  console->line(stars);
  console->flush();
  EXPECT_EQ(out.str(), "\r\n" + stars);
}

TEST(PlainConsole, KeepsTheRowUntilTheNextLineFlushOrEnd) {
  std::ostringstream out;
  std::istringstream in;
  {
    auto c = make_console(out, in, false);
    c->line("Families->");
    c->counter(11, 5);
    EXPECT_EQ(out.str(), "\r\n") << "the row is still open";
    c->line("next");
    EXPECT_EQ(out.str(), "\r\nFamilies->          5\r\n");
    c->put("+");
  }
  EXPECT_EQ(out.str(), "\r\nFamilies->          5\r\nnext+") << "written when the console ends";
}

TEST(PlainConsole, RowFlushedEarlyIsContinuedOrShownAgain) {
  Captured c(false);
  Console& con = *c.console;
  con.line("abc");
  con.flush();
  con.put("de");  // extends what was written: appended
  con.flush();
  EXPECT_EQ(c.out.str(), "\r\nabcde");
  con.column(1);
  con.put("b");  // the same byte again: nothing to show
  con.flush();
  EXPECT_EQ(c.out.str(), "\r\nabcde");
  con.column(0);
  con.put("X");  // changes a written byte: the row is shown again as it is now
  con.line("next");
  con.flush();
  EXPECT_EQ(c.out.str(), "\r\nabcde\r\nXbcde\r\nnext");
}

TEST(PlainConsole, TextPutAfterAClearStartsItsOwnLine) {
  Captured c(false);
  c.console->line("old");
  c.console->clear();
  c.console->put(kPrompt);
  c.console->clear();
  c.console->clear();
  c.console->line("Working");
  c.console->flush();
  EXPECT_EQ(c.out.str(), "\r\nold\r\n" + kPrompt + "\r\nWorking");
}

TEST(PlainConsole, LineBreaksInsidePutTextEndTheRow) {
  Captured c(false);
  c.console->put("one\r\ntwo\nthree\rT");
  c.console->flush();
  EXPECT_EQ(c.out.str(), "one\r\ntwo\r\nThree");
}

TEST(PlainConsole, CounterWiderThanItsFieldIsWrittenWhole) {
  Captured c(false);
  c.console->counter(0, 12345678901L);
  c.console->counter(12, -3);
  c.console->flush();
  EXPECT_EQ(c.out.str(), "12345678901 " + std::string(8, ' ') + "-3");
}

TEST(TerminalConsole, UsesControlSequencesAndStaysOnTheRow) {
  Captured c(true);
  show_sample(*c.console);
  EXPECT_EQ(c.out.str(),
            "\x1b[2J\x1b[H"
            "\r\nWorking, Please wait...."
            "\r\nNote:  '-' = Envelope numbers with a value of 0 can not be converted."
            "\r\n--+"
            "\r\n" +
                kProgressLabels +
                "\r\x1b[11C         1"
                "\r\x1b[11C         2"
                "\r\x1b[33C         7"
                "\r\x1b[58C     12345"
                "\r\nDone"
                "\x1b[2J\x1b[H"
                "\r\nVersion");
}

TEST(TerminalConsole, ColumnZeroIsACarriageReturn) {
  Captured c(true);
  c.console->put("abc");
  c.console->column(0);
  c.console->put("X");
  c.console->flush();
  EXPECT_EQ(c.out.str(), "abc\rX");
}

// A terminal console that writes to WritesSeen, on a clock the test sets; a `width` of 0 is not
// told.
struct PacedTerminal {
  explicit PacedTerminal(int width = 0)
      : console(make_console(
            out, in, true, [this] { return now; },
            width > 0 ? ScreenWidth([width] { return width; }) : ScreenWidth())) {}
  std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
  WritesSeen screen;
  std::ostream out{&screen};
  std::istringstream in;
  std::unique_ptr<Console> console;
};

// A row whose changes since the last write are longer than the row is drawn again: a CR, its
// text, a CR and its text up to the cursor, where the next put goes on.
TEST(TerminalConsole, DrawsTheRowAgainInPlaceOfItsChanges) {
  PacedTerminal t(80);
  auto& now = t.now;
  auto& c = t.console;
  c->line(kProgressLabels);
  for (long n = 1; n <= 50; ++n) c->counter(11, n);
  now += kRefresh;
  c->counter(11, 51);
  c->put("<");
  c->flush();
  const std::string row = "Families->         51    Prior->               Prospect->";
  EXPECT_EQ(t.screen.writes,
            (std::vector<std::string>{"\r\n" + kProgressLabels,
                                      "\r" + row + "\r" + row.substr(0, 21), "<"}));
}

// A terminal of `width` columns and unlimited rows, enough of one for what the console writes:
// text with the wrap at the right edge coming before the next character, CR, LF, the cursor
// moves right and left, the clear. What it shows is the rows and the cursor.
std::string screen_of(std::string_view bytes, size_t width) {
  std::vector<std::string> rows(1);
  size_t row = 0, col = 0;
  bool wrap = false;  // the last column was just written
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1b') {
      size_t end = bytes.find_first_of("CDJH", i);
      const int n = std::atoi(std::string(bytes.substr(i + 2, end - i - 2)).c_str());
      if (bytes[end] == 'C') col = std::min(width - 1, col + static_cast<size_t>(n));
      if (bytes[end] == 'D') col -= std::min(col, static_cast<size_t>(n));
      if (bytes[end] == 'J') rows.assign(1, "");
      if (bytes[end] == 'H') row = col = 0;
      wrap = false;
      i = end;
    } else if (c == '\r') {
      col = 0;
      wrap = false;
    } else if (c == '\n') {
      if (++row == rows.size()) rows.emplace_back();
      wrap = false;
    } else {
      if (wrap) {
        col = 0;
        if (++row == rows.size()) rows.emplace_back();
      }
      std::string& r = rows[row];
      if (r.size() <= col) r.resize(col + 1, ' ');
      r[col] = c;
      wrap = col + 1 == width;
      if (!wrap) ++col;
    }
  }
  std::string shown;
  for (const std::string& r : rows) shown += r + "|\n";
  return shown + "cursor " + std::to_string(row) + "," + std::to_string(col);
}

// Marks and counters gathered between writes, and rows drawn again in place of their changes,
// leave the screen exactly as every call written on its own does, on a wide screen and a narrow
// one; a counter overwritten many times costs a row per write.
TEST(TerminalConsole, GatheredRowsLeaveTheScreenAsEveryCallWouldHave) {
  using namespace std::chrono_literals;
  const auto counters = [](Console& c) {
    c.line(kProgressLabels);
    for (long n = 1; n <= 1000; ++n) c.counter(11, n);
    for (long n = 1; n <= 40; ++n) c.counter(33, n);
    c.counter(58, 12345678901L);  // wider than its field
    c.line("Done");
    c.line(kProgressLabels);
    for (long n = 1; n <= 100; ++n) {
      c.counter(11, n);
      if (n % 3 == 0) c.put("<");  // at the cursor, inside the row
    }
  };
  const auto marks = [](Console& c) {
    c.line("Assigning a FamilyID to all those that do not yet have one.");
    for (int n = 0; n < 150; ++n) c.put("+");  // past the right edge: the row wraps
    c.line("Next");
    c.put("ab");
    c.column(0);
    c.put("X");
    c.column(6);  // beyond the row's end
  };
  const auto foreign = [](Console& c) {
    c.line(
        "Br\xc3\xbc"
        "der.dbf");  // not ASCII: written as it comes
    for (long n = 1; n <= 100; ++n) c.counter(11, n);
    c.put("-");
  };
  const auto prompt = [](Console& c) {
    c.clear();
    c.put(kPrompt);
    c.read_number(0);
    c.line("Working");
    for (long n = 1; n <= 100; ++n) c.counter(0, n);
  };
  struct Case {
    const char* what;
    std::function<void(Console&)> act;
    bool fewer_bytes;  // on the wide screen
  };
  const Case cases[] = {{"counters", counters, true},
                        {"marks", marks, false},
                        {"not ASCII", foreign, false},
                        {"number entry", prompt, true}};
  for (const Case& k : cases) {
    Captured each(true, "5\n");  // no width told: every call's bytes as they come
    k.act(*each.console);
    each.console->flush();
    // A refresh due every 33 calls, or none between the writes the calls themselves make (the
    // changes to a row are then settled as they grow).
    for (auto step : {1ms, 0ms}) {
      for (int width : {80, 40}) {
        std::chrono::steady_clock::time_point now{};
        std::ostringstream out;
        std::istringstream in("5\n");
        auto c = make_console(
            out, in, true,
            [&now, step] {
              now += step;
              return now;
            },
            [width] { return width; });
        k.act(*c);
        c->flush();
        EXPECT_EQ(screen_of(out.str(), width), screen_of(each.out.str(), width))
            << k.what << ", width " << width << ", step " << step.count();
        if (width == 80 && k.fewer_bytes) {
          EXPECT_LT(out.str().size() * 4, each.out.str().size()) << k.what;
        }
      }
    }
  }
}

struct NumberCase {
  const char* name;
  std::string input;
  int32_t initial;
  std::optional<int32_t> value;  // none: no number was given
  int refusals;
};

void PrintTo(const NumberCase& k, std::ostream* os) { *os << k.name; }

class ReadNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumber, AcceptsWholeNumbersUpTo9999) {
  const NumberCase& k = GetParam();
  for (bool terminal : {false, true}) {
    Captured c(terminal, k.input);
    c.console->put(kPrompt);
    EXPECT_EQ(c.console->read_number(k.initial), k.value) << (terminal ? "terminal" : "plain");
    c.console->flush();
    std::string out = c.out.str();
    int refusals = 0;
    for (size_t at = out.find(kRefusal); at != std::string::npos; at = out.find(kRefusal, at + 1))
      ++refusals;
    EXPECT_EQ(refusals, k.refusals) << (terminal ? "terminal" : "plain");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumber,
    ::testing::Values(NumberCase{"Valid", "25\n", 0, 25, 0}, NumberCase{"Zero", "0\n", 0, 0, 0},
                      NumberCase{"Largest", "9999\n", 0, 9999, 0},
                      NumberCase{"LeadingZeros", "0012\n", 0, 12, 0},
                      NumberCase{"BlanksAndCrLf", "  31 \r\n", 0, 31, 0},
                      NumberCase{"NoFinalLineEnd", "77", 0, 77, 0},
                      NumberCase{"EmptyLineKeepsShownValue", "\n", 5, 5, 0},
                      NumberCase{"TooLargeThenValid", "10000\n7\n", 0, 7, 1},
                      NumberCase{"HugeThenValid", "99999999999999999999999\n8\n", 0, 8, 1},
                      NumberCase{"LettersThenValid", "abc\n42\n", 0, 42, 1},
                      NumberCase{"DigitsWithLetters", "12A\n-3\n+4\n4\n", 0, 4, 3},
                      NumberCase{"EndOfInputGivesNone", "", 0, std::nullopt, 0},
                      NumberCase{"EndOfInputAfterRefusal", "10000\n", 3, std::nullopt, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberEntry, PlainRefusalShowsThePromptAgain) {
  Captured c(false, "x\n3\n");
  c.console->clear();
  c.console->put(kPrompt);
  EXPECT_EQ(c.console->read_number(0), 3);
  c.console->clear();
  c.console->line("Working, Please wait....");
  c.console->flush();
  EXPECT_EQ(c.out.str(), kPrompt + kRefusal + "\r\n" + kPrompt + "\r\nWorking, Please wait....");
}

TEST(NumberEntry, TerminalShowsTheValueWithTheCursorOnIt) {
  Captured c(true, "x\n3\n");
  c.console->clear();
  c.console->put(kPrompt);
  EXPECT_EQ(c.console->read_number(0), 3);
  EXPECT_EQ(c.out.str(),
            "\x1b[2J\x1b[H" + kPrompt + "0\x1b[1D" + kRefusal + "\r\n" + kPrompt + "0\x1b[1D");
}

// Input that notes what had been written when the program first waited for it.
class SnoopingInput : public std::streambuf {
 public:
  SnoopingInput(const WritesSeen& out, std::string data) : out_(out), data_(std::move(data)) {}
  std::string seen;
  bool asked = false;

 protected:
  int_type underflow() override {
    if (!asked) {
      asked = true;
      seen = out_.written();
      setg(data_.data(), data_.data(), data_.data() + data_.size());
    }
    return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }

 private:
  const WritesSeen& out_;
  std::string data_;
};

TEST(Console, WritesEverythingBeforeWaitingForInput) {
  for (bool terminal : {false, true}) {
    for (bool number : {true, false}) {
      WritesSeen screen;
      std::ostream out(&screen);
      SnoopingInput buf(screen, "5\n");
      std::istream in(&buf);
      auto c = make_console(out, in, terminal);
      c->line("A stop.");
      c->put("--");  // marks a terminal gathers for its next refresh
      c->counter(11, 7);
      if (number) {
        EXPECT_EQ(c->read_number(0), 5);
      } else {
        c->wait_key();
      }
      EXPECT_TRUE(buf.asked);
      // The terminal's entry shows the value it starts from, the cursor on it.
      const std::string row = terminal ? "--\r\x1b[11C         7"
                                       : "--  "
                                         "         7";
      EXPECT_EQ(buf.seen, "\r\nA stop." + row + (terminal && number ? "0\x1b[1D" : ""))
          << "terminal " << terminal << ", number " << number;
    }
  }
}

// On a terminal a message line and a clear go out at once; marks and counters wait for the next
// line, or for a put when kRefresh has passed since the last write, or for the end. Together the
// writes are the bytes of every call in order.
TEST(TerminalConsole, GathersMarksAndCountersIntoRefreshes) {
  using namespace std::chrono_literals;
  PacedTerminal t;
  auto& now = t.now;
  auto& c = t.console;
  const auto at = [&now, start = now](std::chrono::milliseconds ms) { now = start + ms; };

  c->clear();
  c->line("Working");
  c->put("-");  // a first mark at once: nothing written for a refresh's time
  at(10ms);
  c->put("-");
  at(20ms);
  c->counter(11, 5);
  at(32ms);
  c->put("+");
  at(33ms);  // a refresh is due
  c->put("+");
  at(40ms);
  c->put("+");
  c->line("Next");  // shows the pending "+" with it
  at(200ms);        // after a quiet stretch a mark is seen at once
  c->put("*");
  at(210ms);
  c->put("*");
  c->put("ab\r\ncd");  // a line end inside a put is a message line too
  c->put("!");
  c->finish();  // the end of a run
#if defined(_WIN32)
  const std::string last = "!";
#else
  const std::string last = "!\r\n";
#endif
  EXPECT_EQ(t.screen.writes, (std::vector<std::string>{
                                 "\x1b[2J\x1b[H",
                                 "\r\nWorking",
                                 "--\r\x1b[11C         5++",
                                 "+\r\nNext",
                                 "*",
                                 "*ab\r\ncd",
                                 last,
                             }));
  EXPECT_EQ(t.screen.pending, "");
}

// At the end of the input the wait returns at once, having shown everything put before it and
// nothing of its own; the next line follows on the screen as if there had been no wait.
TEST(WaitKey, ReturnsAtEndOfInput) {
  for (bool terminal : {false, true}) {
    Captured c(terminal);
    c.console->line("Press any key");
    c.console->put("--");
    c.console->wait_key();
    EXPECT_EQ(c.out.str(), "\r\nPress any key--") << "terminal " << terminal;
    c.console->wait_key();
    c.console->line("Done");
    c.console->flush();
    EXPECT_EQ(c.out.str(), "\r\nPress any key--\r\nDone") << "terminal " << terminal;
  }
}

TEST(WaitKey, TakesOneLineOfInput) {
  Captured c(false, "any text\n6\n");
  c.console->wait_key();
  EXPECT_EQ(c.console->read_number(0), 6);
}

// What finish() writes when the cursor stands on text: the line end the shell's prompt needs
// (POSIX), nothing on Windows.
#if defined(_WIN32)
const std::string kEnd;
#else
const std::string kEnd = "\r\n";
#endif

// The end of a program: one CR LF when the cursor is not at the start of a line, so that the
// shell's prompt (POSIX) starts on a line of its own; nothing more, and nothing on Windows.
TEST(ConsoleFinish, EndsTheLastLineOnlyWhenTheCursorStandsOnText) {
  struct Case {
    const char* what;
    std::function<void(Console&)> act;
    std::string input;
    bool plain_ends, terminal_ends;  // a line end is owed
  };
  const Case cases[] = {
      {"nothing shown", [](Console&) {}, "", false, false},
      {"a message line", [](Console& c) { c.line("Done"); }, "", true, true},
      {"marks on the line", [](Console& c) { c.put("--"); }, "", true, true},
      {"a counter alone", [](Console& c) { c.counter(11, 5); }, "", true, true},
      {"text ended by its own line end", [](Console& c) { c.put("Done\r\n"); }, "", false, false},
      {"a cleared screen", [](Console& c) { c.clear(); }, "", false, false},
      // A log keeps the line from before a clear; the screen has erased it.
      {"a line, then a clear",
       [](Console& c) {
         c.line("Done");
         c.clear();
       },
       "", true, false},
      {"text, then back to column 0",
       [](Console& c) {
         c.put("abc");
         c.column(0);
       },
       "", true, true},
      // The terminal echoes the Enter of the entry; the log holds only the prompt.
      {"a number entered",
       [](Console& c) {
         c.put("Enter:");
         c.read_number(0);
       },
       "7\n", true, false},
      {"the key wait",
       [](Console& c) {
         c.line("Stop.");
         c.wait_key();
       },
       "\n", true, true},
  };
  for (const Case& k : cases) {
    for (bool terminal : {false, true}) {
      Captured c(terminal, k.input);
      k.act(*c.console);
      c.console->flush();
      const std::string before = c.out.str();
      c.console->finish();
      c.console->finish();  // once is all it takes
      const bool ends = terminal ? k.terminal_ends : k.plain_ends;
      EXPECT_EQ(c.out.str(), before + (ends ? kEnd : "")) << k.what << ", terminal " << terminal;
    }
  }
}

// A window that closes with the program: below everything the program showed, after an empty line,
// the wait for a key; then what finish() always does. The key is one line of input here (a
// console's own keyboard gives one key), and the wait comes once.
TEST(ConsoleFinish, AWindowThatClosesWithTheProgramWaitsForAKeyFirst) {
  const std::string kWait = "Press any key to close this window.";
  struct Case {
    const char* what;
    std::function<void(Console&)> act;
    std::string plain, terminal;  // everything written, up to the wait's line
  };
  const Case cases[] = {
      {"the last line's text", [](Console& c) { c.line("Done"); }, "\r\nDone\r\n\r\n",
       "\r\nDone\r\n\r\n"},
      {"text ended by its own line end", [](Console& c) { c.put("Usage\r\n"); }, "Usage\r\n\r\n",
       "Usage\r\n\r\n"},
      {"a cleared screen", [](Console& c) { c.clear(); }, "\r\n", "\x1b[2J\x1b[H\r\n"},
      {"nothing shown", [](Console&) {}, "\r\n", "\r\n"},
  };
  for (const Case& k : cases) {
    for (bool terminal : {false, true}) {
      Captured c(terminal, "\nnot read\n");
      c.console->keep_window_open();
      k.act(*c.console);
      c.console->finish();
      c.console->finish();  // the window waits once
      EXPECT_EQ(c.out.str(), (terminal ? k.terminal : k.plain) + kWait + kEnd)
          << k.what << ", terminal " << terminal;
      std::string left;
      std::getline(c.in, left);
      EXPECT_EQ(left, "not read") << k.what << ": one line taken, terminal " << terminal;
    }
  }
  // At the end of the input the wait ends at once.
  Captured c(false);
  c.console->keep_window_open();
  c.console->finish();
  EXPECT_EQ(c.out.str(), "\r\n" + kWait + kEnd);
}

// The keys a program's endings wait for, in a window of its own and in a console shared with a
// command prompt: a stop's wait and the window's wait at the end, and the window's wait that
// offers a key (an ending's advice to run the program again). A window asks for a key once: the
// stop's wait is the window's. Each key is a line of input here (its first character).
TEST(ConsoleKeys, AWindowOfItsOwnAsksOnceAndTellsTheKeyOffered) {
  const std::string kWait = "Press any key to close this window.";
  const std::string kOffer = "Press T to run PRX2SDF /T now, any other key to close this window.";
  struct Case {
    const char* what;
    bool own, stop_wait, offer;
    std::string keys;
    std::string shown;          // after the last line, "Done"
    std::optional<char> taken;  // the key of the offer, when taken
    std::string left;           // the input no wait took
  };
  const Case cases[] = {
      {"a window, a stop", true, true, false, "x\nleft\n", "\r\n\r\n" + kWait, {}, "left"},
      {"a prompt's console, a stop", false, true, false, "x\nleft\n", "", {}, "left"},
      {"a window, the offer taken", true, false, true, "t\nleft\n", "\r\n\r\n" + kOffer, 'T',
       "left"},
      {"in upper case, after a stop", true, true, true, "T\nleft\n", "\r\n\r\n" + kOffer, 'T',
       "left"},
      {"another key", true, false, true, "x\nleft\n", "\r\n\r\n" + kOffer, {}, "left"},
      {"Enter", true, false, true, "\nleft\n", "\r\n\r\n" + kOffer, {}, "left"},
      {"end of input", true, false, true, "", "\r\n\r\n" + kOffer, {}, ""},
      {"a prompt's console, an offer", false, false, true, "t\nleft\n", "", {}, "t"},
  };
  for (const Case& k : cases) {
    for (bool terminal : {false, true}) {
      Captured c(terminal, k.keys);
      if (k.own) c.console->keep_window_open();
      c.console->line("Done");
      if (k.offer) c.console->offer('t', kOffer);
      if (k.stop_wait) c.console->wait_key();
      c.console->finish();
      EXPECT_EQ(c.out.str(), "\r\nDone" + k.shown + kEnd) << k.what << ", terminal " << terminal;
      EXPECT_EQ(c.console->offer_taken(), k.taken) << k.what << ", terminal " << terminal;
      EXPECT_EQ(c.console->offer_taken(), std::nullopt) << k.what << ": told once";
      std::string left;
      std::getline(c.in, left);
      EXPECT_EQ(left, k.left) << k.what << ", terminal " << terminal;
    }
  }
  // What the key that was taken starts ends with the window's wait again, and no offer.
  Captured c(false, "t\nx\n");
  c.console->keep_window_open();
  c.console->offer('T', kOffer);
  c.console->finish();
  ASSERT_EQ(c.console->offer_taken(), 'T');
  c.console->clear();
  c.console->line("Again");
  c.console->finish();
  EXPECT_EQ(c.out.str(), "\r\n" + kOffer + kEnd + "\r\nAgain\r\n\r\n" + kWait + kEnd);
  EXPECT_EQ(c.console->offer_taken(), std::nullopt);
}

// The error output is apart from the console's, and comes after what the console had gathered.
TEST(Console, ErrorTextGoesToTheErrorOutput) {
  for (bool terminal : {false, true}) {
    WritesSeen screen;
    std::ostream out(&screen);
    std::istringstream in;
    std::ostringstream errors;
    auto c = make_console(out, in, terminal);
    c->errors_to(errors);
    c->put("--");
    c->error("Unknown option -x\r\n");
    EXPECT_EQ(screen.written(), "--") << "terminal " << terminal;
    EXPECT_EQ(errors.str(), "Unknown option -x\r\n") << "terminal " << terminal;
  }
}

#if !defined(_WIN32)
// What a child process shows on a pseudo-terminal, its standard output, while `body` runs there
// with the program's own console and the stop of an interruption installed; and how it ended.
struct OnTerminal {
  std::string got;  // every byte the terminal received
  int status = 0;   // as waitpid tells it
};
OnTerminal run_on_terminal(const std::function<void(Console&)>& body) {
  OnTerminal seen;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return seen;
  const std::string slave_name = ::ptsname(master);
  const pid_t child = ::fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    const int nothing = ::open("/dev/null", O_RDONLY);
    termios raw{};
    if (slave < 0 || nothing < 0 || ::tcgetattr(slave, &raw) != 0) ::_exit(99);
    ::cfmakeraw(&raw);  // the bytes as the program writes them, CR LF untouched
    if (::tcsetattr(slave, TCSANOW, &raw) != 0 || ::dup2(slave, STDOUT_FILENO) < 0 ||
        ::dup2(nothing, STDIN_FILENO) < 0)
      ::_exit(99);
    interrupt::install(write_gathered_screen);
    auto c = make_std_console();
    body(*c);
    ::_exit(98);
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the child's end of the terminal is closed
    seen.got.append(buf, static_cast<size_t>(n));
  }
  ::close(master);
  EXPECT_EQ(::waitpid(child, &seen.status, 0), child);
  return seen;
}

const std::string kStopLine = "\r\nStopped at your request. Your data files were not changed.\r\n";

// Ctrl-C on the program's own terminal: the stop's line comes after every mark and counter the run
// had put, those still gathered for the next refresh included.
TEST(StdConsole, StopLineFollowsEverythingPutOnTheScreen) {
  std::string marks;
  for (int i = 0; i < 200; ++i) marks += i % 2 ? "-" : "+";
  const OnTerminal seen = run_on_terminal([&](Console& c) {
    c.line("Working");  // written at once: the marks after it are gathered
    for (char m : marks) c.put(std::string(1, m));
    c.counter(11, 42);
    ::raise(SIGINT);  // the stop ends the process
  });
  ASSERT_TRUE(WIFEXITED(seen.status));
  EXPECT_EQ(WEXITSTATUS(seen.status), interrupt::exit_code(SIGINT));
  EXPECT_EQ(seen.got, "\r\nWorking" + marks + "\r\x1b[11C        42" + kStopLine);
}

// A signal once the run is over (ended()), as Ctrl-C at the wait for a key after a stop or at a
// window's wait: the process ends at once with the ending's exit code, without the stop's line,
// the shell's prompt on a line of its own. A run that follows in the same process (restarted())
// is stopped as any.
TEST(StdConsole, ASignalAtTheEndingsWaitKeepsItsExitCode) {
  struct Case {
    const char* what;
    std::optional<int> ended;
    bool restarted;
    int signal, exit;
    std::string after;
  };
  const Case cases[] = {
      {"a stop's wait, Ctrl-C", 2, false, SIGINT, 2, "\r\n"},
      {"a complete run's wait, Ctrl-C", 0, false, SIGINT, 0, "\r\n"},
      {"not started, the terminal closed", 1, false, SIGHUP, 1, "\r\n"},
      {"a run at work", std::nullopt, false, SIGINT, interrupt::exit_code(SIGINT), kStopLine},
      {"the run a key started", 1, true, SIGTERM, interrupt::exit_code(SIGTERM), kStopLine},
  };
  for (const Case& k : cases) {
    const OnTerminal seen = run_on_terminal([&](Console& c) {
      c.line("Press any key.");
      c.flush();
      if (k.ended) interrupt::ended(*k.ended);
      if (k.restarted) interrupt::restarted();
      ::raise(k.signal);
    });
    ASSERT_TRUE(WIFEXITED(seen.status)) << k.what;
    EXPECT_EQ(WEXITSTATUS(seen.status), k.exit) << k.what;
    EXPECT_EQ(seen.got, "\r\nPress any key." + k.after) << k.what;
  }
}

// The terminal's store of gathered bytes fills many times over, one put is larger than the whole
// store, and characters come in two puts with a write between them (the console keeps the first
// part back, and writes it before anything that follows): every byte reaches the terminal once and
// in order, the stop's line after them.
TEST(StdConsole, EveryByteReachesTheTerminalOnceAndInOrder) {
  const std::string euro = "\xe2\x82\xac";
  std::string wide;  // far more than the store holds
  for (int i = 0; i < 40000; ++i) wide += "\u00e9";
  std::string many;
  for (int i = 0; i < 40000; ++i) many += "\u00fc";
  const OnTerminal seen = run_on_terminal([&](Console& c) {
    c.line("Working");
    c.put("--");
    c.put(euro.substr(0, 2));
    c.flush();
    c.put(euro.substr(2) + wide);  // in one put
    for (int i = 0; i < 40000; ++i) c.put("\u00fc");
    c.put(euro.substr(0, 1));
    c.flush();
    c.put(euro.substr(1));
    ::raise(SIGINT);
  });
  ASSERT_TRUE(WIFEXITED(seen.status));
  EXPECT_EQ(WEXITSTATUS(seen.status), interrupt::exit_code(SIGINT));
  EXPECT_TRUE(seen.got == "\r\nWorking--" + euro + wide + many + euro + kStopLine)
      << seen.got.size() << " bytes received";
}
#endif

}  // namespace
}  // namespace prx
