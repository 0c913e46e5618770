#include "apps/shared/program.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "apps/shared/safekeeping.h"
#include "names/text.h"
#include "output/report.h"

namespace prx {

std::string command_tail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string normalize_tail(std::string_view tail) {
  std::string up = upper(tail);
  return std::string(trim_left(trim_right(up)));
}

Request request_of(std::string_view tail) {
  Request request = Request::kConvert;
  size_t at = 0;
  while (at < tail.size()) {
    size_t end = tail.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = tail.size();
    const std::string_view word = tail.substr(at, end - at);
    at = end + 1;
    if (word == "-H" || word == "--HELP" || word == "HELP") return Request::kHelp;
    if (word == "--VERSION") request = Request::kVersion;
    for (size_t slash = word.find('/'); slash != std::string_view::npos;) {
      const size_t next = word.find('/', slash + 1);
      const std::string_view option = word.substr(slash, next - slash);
      if (option == "/?" || option == "/H") return Request::kHelp;
      slash = next;
    }
  }
  return request;
}

namespace {

// What both programs' usage texts end with: the help and version requests, the exit codes.
constexpr std::string_view kUsageEnd =
    "  /?, /H, -h, --help, help   shows this text;  --version   the version line\r\n"
    "\r\n"
    "Exit codes: 0 complete, 1 not started (nothing changed), 2 stopped on the data,\r\n"
    "3 a file that cannot be read or written, 128+n ended by signal n (POSIX),\r\n"
    "0xC000013A interrupted (Windows).\r\n"
    "\r\n";

// Where each release puts the README: beside the programs in the Windows zip, with the Debian
// package's documentation elsewhere.
const std::string_view kReadmeLine =
#if defined(_WIN32)
    "More in README.TXT, which comes with the program.\r\n";
#else
    "More in /usr/share/doc/prx2sdf/README.md, the README of the source.\r\n";
#endif

}  // namespace

std::optional<int> answer_request(Console& c, std::string_view normalized_tail,
                                  std::string_view version, std::string_view usage) {
  std::string text(version);
  switch (request_of(normalized_tail)) {
    case Request::kConvert:
      return std::nullopt;
    case Request::kHelp:
      text.append(usage).append(kUsageEnd).append(kReadmeLine);
      break;
    case Request::kVersion:
      text.append("\r\n");
      break;
  }
  c.put(text);
  c.flush();
  return static_cast<int>(Exit::kComplete);
}

int show_version(Console& c, std::string_view version) {
  c.clear();
  c.line(version);
  c.flush();
  return static_cast<int>(Exit::kComplete);
}

void begin_report(ReportFacts& facts, bool on, std::string_view program, std::string_view version,
                  std::string_view raw_tail) {
  facts.on = on;
  if (!on) return;
  facts.program = program;
  facts.version = version;
  facts.tail = std::string(raw_tail);
}

void take_folder(Run& r, const Clock& clock) {
  if (r.facts.on) r.facts.started = clock();
  open_folder(r);
}

bool inputs_present(Run& r, std::span<const InputCheck> inputs) {
  bool all = true;
  for (const auto& in : inputs) {
    if (!r.dir.exists(in.file)) {
      r.console.line(in.missing);
      all = false;
    }
  }
  return all;
}

bool inputs_ready(Run& r, std::span<const InputCheck> inputs,
                  std::span<const std::string_view> advice) {
  r.console.clear();
  r.console.line("Working, Please wait....");
  if (inputs_present(r, inputs)) return true;
  for (std::string_view line : advice) r.console.line(line);
  return false;
}

bool show_uncounted_records(Console& c, const ReportFacts& facts) {
  const std::vector<const TableFate*> tables = facts.uncounted();
  if (tables.empty()) return false;
  for (const TableFate* t : tables) {
    const std::string records =
        std::to_string(t->uncounted) + (t->uncounted == 1 ? " record " : " records ");
    c.line(t->file + " holds " + records +
           (t->read == 0 ? std::string("its header does not count")
                         : "after the " + std::to_string(t->read) + " its header counts") +
           ": not converted.");
  }
  c.line(std::string("Nor does the old product show them: have the ") +
         (tables.size() == 1 ? "table" : "tables") + " repaired, then run again.");
  return true;
}

void show_closing(Console& c, std::span<const ClosingLine> lines, const ReportFacts& facts) {
  c.clear();
  if (show_uncounted_records(c, facts)) c.line("");
  for (const auto& l : lines) {
    for (int i = 1; i < l.breaks; ++i) c.line("");
    c.line(l.text);
  }
  if (facts.on) {
    c.line("");
    c.line("A report of this conversion is in " + std::string(kReportFile) +
           ": open it in a web browser.");
  }
}

void finish_conversion(Run& r, std::span<const ClosingLine> closing) {
  restore_tables(r);
  if (r.facts.on) write_report(r);
  r.written.name_all();
  show_closing(r.console, closing, r.facts);
}

namespace {

// Puts the tables back after a stop; says what the user finds in the folder. The files the run
// wrote whole before the stop keep their names, as they would have without it.
void put_back(Run& r) {
  try {
    r.written.name_all();
  } catch (const Error& e) {
    r.console.line(e.line());
  }
  if (r.copy_names.empty()) {
    r.discard_all();
    return;
  }
  try {
    restore_tables(r);
    r.console.line("Your data files have been put back as they were before this run.");
  } catch (const Error& e) {
    r.console.line(e.line());
  }
}

}  // namespace

namespace {

// How the programs show a stop on the data: the identifier limit on a cleared screen, as the old
// product did; a contribution without a giver, whose envelope number the phase has shown, waits for
// a key so that the user can note it.
bool clears_screen(const Error& e) { return e.stop() == Stop::kIdentifierLimit; }
bool waits_for_key(const Error& e) { return e.stop() == Stop::kGiverMissing; }

}  // namespace

int guarded(Run& r, const std::function<Exit()>& body) {
  Exit exit = Exit::kComplete;
  bool wait_key = false;
  try {
    exit = body();
  } catch (const Error& e) {
    if (clears_screen(e)) r.console.clear();
    if (!e.line().empty()) r.console.line(e.line());
    for (const auto& more : e.more()) r.console.line(more);
    put_back(r);
    exit = e.exit();
    wait_key = waits_for_key(e);
  } catch (const std::bad_alloc&) {
    r.discard_all();  // first: the memory it frees is what the rest needs
    r.console.line("Not enough memory to convert these files.");
    put_back(r);
    exit = Exit::kFatal;
  } catch (const std::exception& e) {
    r.console.line(std::string("Unexpected error: ") + e.what());
    put_back(r);
    exit = Exit::kFatal;
  }
  // The folder is clean again; only now may the run wait for the user.
  r.lock.reset();
  if (wait_key) r.console.wait_key();
  r.console.flush();
  return static_cast<int>(exit);
}

}  // namespace prx
