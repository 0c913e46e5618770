#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <streambuf>
#include <string>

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
  EXPECT_EQ(c.out.str(), "abc\rX");
}

struct NumberCase {
  const char* name;
  std::string input;
  int32_t initial;
  int32_t value;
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
                      NumberCase{"EndOfInputKeepsInitial", "", 0, 0, 0},
                      NumberCase{"EndOfInputAfterRefusal", "10000\n", 3, 3, 1}),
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

// Input that notes what had been written to the console when the program first waited for it.
class SnoopingInput : public std::streambuf {
 public:
  SnoopingInput(const std::ostringstream& out, std::string data)
      : out_(out), data_(std::move(data)) {}
  std::string seen;
  bool asked = false;

 protected:
  int_type underflow() override {
    if (!asked) {
      asked = true;
      seen = out_.str();
      setg(data_.data(), data_.data(), data_.data() + data_.size());
    }
    return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }

 private:
  const std::ostringstream& out_;
  std::string data_;
};

TEST(PlainConsole, WritesTheOpenRowBeforeWaitingForInput) {
  for (bool number : {true, false}) {
    std::ostringstream out;
    SnoopingInput buf(out, "5\n");
    std::istream in(&buf);
    auto c = make_console(out, in, false);
    c->line("A stop.");
    if (number) {
      EXPECT_EQ(c->read_number(0), 5);
    } else {
      c->wait_key();
    }
    EXPECT_TRUE(buf.asked);
    EXPECT_EQ(buf.seen, "\r\nA stop.");
  }
}

TEST(WaitKey, ReturnsAtEndOfInput) {
  for (bool terminal : {false, true}) {
    Captured c(terminal);
    c.console->line("Press any key");
    c.console->wait_key();
    c.console->wait_key();
  }
}

TEST(WaitKey, TakesOneLineOfInput) {
  Captured c(false, "any text\n6\n");
  c.console->wait_key();
  EXPECT_EQ(c.console->read_number(0), 6);
}

// The end of a program: one CR LF when the cursor is not at the start of a line, so that the
// shell's prompt (POSIX) starts on a line of its own; nothing more, and nothing on Windows.
TEST(ConsoleFinish, EndsTheLastLineOnlyWhenTheCursorStandsOnText) {
#if defined(_WIN32)
  const std::string kEnd;
#else
  const std::string kEnd = "\r\n";
#endif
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

}  // namespace
}  // namespace prx
