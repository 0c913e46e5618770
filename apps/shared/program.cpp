#include "apps/shared/program.h"

#include <exception>
#include <new>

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

namespace {

// The words of a command tail: what blanks and tabs separate.
template <typename Each>
void for_each_word(std::string_view tail, Each each) {
  size_t at = 0;
  while (at < tail.size()) {
    size_t end = tail.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = tail.size();
    if (end > at && !each(tail.substr(at, end - at))) return;
    at = end + 1;
  }
}

}  // namespace

std::string_view unknown_option(std::string_view tail) {
  std::string_view unknown;
  for_each_word(tail, [&](std::string_view word) {
    const std::string up = upper(word);
    if (word.front() != '-' || up == "-H" || up == "--HELP" || up == "--VERSION") return true;
    unknown = word;
    return false;
  });
  return unknown;
}

Request request_of(std::string_view tail) {
  if (!unknown_option(tail).empty()) return Request::kUnknownOption;
  Request request = Request::kConvert;
  for_each_word(tail, [&](std::string_view word) {
    if (word == "-H" || word == "--HELP" || word == "HELP") {
      request = Request::kHelp;
      return false;
    }
    if (word == "--VERSION") request = Request::kVersion;
    for (size_t slash = word.find('/'); slash != std::string_view::npos;) {
      const size_t next = word.find('/', slash + 1);
      const std::string_view option = word.substr(slash, next - slash);
      if (option == "/?" || option == "/H") {
        request = Request::kHelp;
        return false;
      }
      slash = next;
    }
    return true;
  });
  return request;
}

namespace {

// What both programs' usage texts end with: the help and version requests, the exit codes.
constexpr std::string_view kUsageEnd =
    "  /?, /H, -h, --help, help   shows this text;  --version   the versions\r\n"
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

std::optional<int> answer_request(Console& c, std::string_view raw_tail, const About& about) {
  const std::string usage = std::string(about.version) + std::string(about.usage) +
                            std::string(kUsageEnd) + std::string(kReadmeLine);
  switch (request_of(normalize_tail(raw_tail))) {
    case Request::kConvert:
      return std::nullopt;
    case Request::kHelp:
      c.put(usage);
      break;
    case Request::kVersion:
      c.put(std::string(about.name) + " " + PRX_PACKAGE_VERSION + "\r\n" +
            std::string(about.version) + "\r\n");
      break;
    case Request::kUnknownOption:
      c.error("Unknown option " + std::string(unknown_option(raw_tail)) +
              ": nothing was done.\r\n\r\n" + usage);
      return static_cast<int>(Exit::kNotStarted);
  }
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

void show_closing(Console& c, std::span<const ClosingLine> lines, bool report) {
  c.clear();
  for (const auto& l : lines) {
    for (int i = 1; i < l.breaks; ++i) c.line("");
    c.line(l.text);
  }
  if (report) {
    c.line("");
    c.line("A report of this conversion is in " + std::string(kReportFile) +
           ": open it in a web browser.");
  }
}

void finish_conversion(Run& r, std::span<const ClosingLine> closing) {
  restore_tables(r);
  if (r.facts.on) write_report(r);
  r.written.name_all();
  show_closing(r.console, closing, r.facts.on);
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
