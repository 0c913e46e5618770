#include "apps/shared/program.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "apps/shared/check.h"
#include "apps/shared/leftovers.h"
#include "apps/shared/read_back.h"
#include "apps/shared/room.h"
#include "apps/shared/start_up.h"
#include "console/console.h"
#include "names/family_id.h"
#include "names/text.h"
#include "output/report.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/os_console.h"
#include "platform/parallel.h"
#include "run/inputs.h"
#include "run/problems.h"

namespace prx {

namespace {

// DOS switches alone, glued or not ("/N", "/j/r", "/?"), and the requests ("help", "-h", "-x"):
// the words that keep their meaning whatever folders there are.
bool never_a_folder(std::string_view word) {
  if (word.front() == '-' || upper(word) == "HELP") return true;
  if (word.size() % 2 != 0) return false;
  for (size_t i = 0; i < word.size(); i += 2)
    if (word[i] != '/' || word[i + 1] == '/') return false;
  return true;
}

}  // namespace

CommandLine read_command_line(std::span<const std::string> words) {
  CommandLine line;
  bool first = true;
  for (const std::string& word : words) {
    if (!word.empty() && !never_a_folder(word)) {
      if (std::optional<Dir> dir = Dir::named(word)) {
        if (!line.folder) line.folder = std::move(dir);
        line.folders.push_back(word);
        continue;
      }
    }
    if (!first) line.tail += ' ';
    line.tail += word;
    first = false;
  }
  return line;
}

int program_main(int argc, char** argv, Runner run) {
  interrupt::install(write_gathered_screen);
  leave_facts_to_exit();  // the process ends right after its runs
  auto console = make_std_console();
  const std::vector<std::string> words = os::arguments(argc, argv);
  const CommandLine line = read_command_line(words);
  if (line.folders.size() > 1) {
    std::string text;
    for (const std::string& l : wrap_words("More than one folder was named (" +
                                           listed(line.folders) + "): nothing was done."))
      text += l + "\r\n";
    console->error(text + "Name only the folder to convert.\r\n");
    const int code = static_cast<int>(Exit::kNotStarted);
    interrupt::ended(code);
    console->finish();  // the shell's prompt on a line of its own
    return code;
  }
  const Dir dir = line.folder ? *line.folder : Dir::current();
  return run_in_console(*console, line.tail, [&](std::string_view tail) {
    return run(tail, dir, *console, system_date(), local_clock());
  });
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

// What both programs' usage texts end with: the help and version requests, the exit codes (the
// code of an interruption is the platform's).
std::string usage_end() {
  return "  /?, /H, -h, --help, help   shows this text;  --version   the versions\r\n"
         "\r\n"
         "Exit codes: 0 complete, 1 not started (nothing changed), 2 stopped on the data,\r\n"
         "3 a file that cannot be read or written, " +
         std::string(os::interrupted_code()) + ".\r\n\r\n" + os::readme_line();
}

}  // namespace

std::optional<int> answer_request(Console& c, std::string_view raw_tail, const About& about) {
  std::string usage = std::string(about.version) + "\r\n\r\n" + std::string(about.does) + "\r\n";
  for (std::string_view line : about.run_where) usage.append(line).append("\r\n");
  usage +=
      "\r\nA FOLDER with blanks goes in quotes; the letters of a folder are no options.\r\n\r\n" +
      options_usage(about.options) + usage_end();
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

void begin_report(Run& r, std::string_view program, std::string_view version,
                  std::string_view raw_tail) {
  ReportFacts& facts = r.facts;
  facts.on = r.options.report || r.options.check;
  facts.program = program;
  facts.version = version;
  facts.tail = std::string(raw_tail);
}

void name_options(Run& r, std::span<const OptionDef> table, std::string_view created) {
  if (r.facts.on) r.facts.options = option_rows(table, {r.options, created});
}

void take_folder(Run& r) {
  if (r.facts.on) r.facts.started = r.clock.now();
  open_folder(r);
}

bool inputs_present(Run& r) {
  bool all = true;
  for (const InputTable* in : tables_looked_for(r.product.id)) {
    if (!r.dir.exists(in->def->file) && r.made_empty[static_cast<size_t>(in->input)].empty()) {
      r.console.line(in->missing);
      if (r.options.check) {
        r.ending.not_started.emplace_back(in->missing);
        r.unread[static_cast<size_t>(in->input)] = upper(in->def->file);
      }
      all = false;
    }
  }
  return all;
}

bool inputs_ready(Run& r, std::span<const std::string_view> advice) {
  r.console.clear();
  r.console.line("Working, Please wait....");
  if (inputs_present(r)) return true;
  for (size_t i = 0; i < advice.size(); ++i) {
    r.console.line(advice[i]);
    if (i == 0) r.console.line("Looked in: " + r.dir.root().text());
  }
  if (!r.options.check) return false;
  // A check carries on with the tables that are there.
  std::vector<std::string>& lines = r.ending.not_started;
  lines.insert(lines.end(), advice.begin(), advice.end());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  r.met(StopKind::kNotStarted);
  return true;
}

bool show_uncounted_records(Console& c, const ReportFacts& facts, bool check) {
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
  // One choice: the files as they are hold everything the office sees in the old product; the
  // records it does not show come only by entering them again or by a repair, before converting.
  c.line(check ? "A run's files would be complete for the records the old product shows."
               : "The files of this run are complete for the records the old product shows.");
  std::string which;
  uint32_t records = 0;
  for (size_t i = 0; i < tables.size(); ++i) {
    const TableFate& t = *tables[i];
    records += t.uncounted;
    which += i == 0 ? "the " : i + 1 == tables.size() ? " and the " : ", the ";
    which += std::to_string(t.uncounted);
    if (i == 0) which += t.uncounted == 1 ? " record" : " records";
    which += " of " + t.file;
  }
  const bool one = records == 1;
  c.line("If " + which + (one ? " is" : " are") + " wanted too, enter " + (one ? "it" : "them") +
         " again in the old product (or have the " + (tables.size() == 1 ? "table" : "tables") +
         " repaired) " + (check ? "before you convert." : "and convert again before copying."));
  return true;
}

std::string listed(std::span<const std::string> names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

namespace {

// The files only one of the programs writes: in a folder the other converts, they are left by an
// earlier run of that one, and "COPY *.SDF" or the office's printing would take them for this
// run's.
struct OwnFile {
  std::string_view file;
  Program by;
  std::string_view program;
};
constexpr OwnFile kOwnFiles[] = {
    {kPersonSdf, Program::kPrx2sdf, "PRX2SDF"},
    {kEnvZeroBad, Program::kPrx2sdf, "PRX2SDF"},
    {kLabelsBad, Program::kPrx2sdf, "PRX2SDF"},
    {kPeopleBad, Program::kGablev14, "GABLEV14"},
};

}  // namespace

std::vector<std::string> files_beside(const Run& r) {
  std::vector<std::string> lines;
  if (!r.facts.created.empty()) {
    const bool one = r.facts.created.size() == 1;
    for (std::string& l :
         wrap_words(std::string(one ? "This table was made empty by /T and stays"
                                    : "These tables were made empty by /T and stay") +
                    " in this folder: " + listed(r.facts.created) + "."))
      lines.push_back(std::move(l));
  }
  std::vector<std::string> other;
  std::string_view program;
  for (const OwnFile& f : kOwnFiles) {
    if (f.by == r.product.id) continue;
    try {
      if (std::optional<std::string> found = r.dir.find(f.file)) {
        other.push_back(std::move(*found));
        program = f.program;
      }
    } catch (const Error&) {
      // A folder that cannot be read now cannot name what it holds; the run has said so.
    }
  }
  if (!other.empty()) {
    const bool one = other.size() == 1;
    for (std::string& l :
         wrap_words(listed(other) + (one ? " is " : " are ") + std::string(program) +
                    "'s, from an earlier run, not from this one. Move " + (one ? "it" : "them") +
                    " to another folder before you print or copy the files of this run."))
      lines.push_back(std::move(l));
  }
  return lines;
}

std::vector<std::string> earlier_files(const Run& r) {
  std::vector<std::string> lines;
  std::vector<std::string> replaced;
  for (const std::string& name : r.written.replaced())
    if (!same_dos_name(name, r.facts.report_file)) replaced.push_back(name);  // named on its own
  if (!replaced.empty())
    lines = wrap_words(listed(replaced) + " of an earlier run " +
                       (replaced.size() == 1 ? "was" : "were") + " replaced by this run's.");
  if (r.facts.earlier_report_removed)
    lines.push_back(r.facts.earlier_report + " was removed: it is not about this run.");
  return lines;
}

std::string report_replaced(const ReportFacts& facts, bool check) {
  if (facts.earlier_report.empty() || facts.earlier_report_removed) return "";
  return facts.earlier_report + " was replaced by this " + (check ? "check's." : "run's.");
}

bool show_not_as_stored(Console& c, const ReportFacts& facts, std::string_view program) {
  const NotCarried& named = facts.named();
  if (named.total() == 0) return false;
  for (const NotAsStoredKind& k : not_as_stored_kinds())
    if (const uint32_t n = named.of(k.kind).count; n > 0)
      c.line(not_as_stored_line(k.kind, n, facts.on ? facts.report_file : "", program));
  return true;
}

void show_closing(Console& c, std::span<const ClosingLine> lines, const ReportFacts& facts,
                  std::string_view program, std::span<const std::string> beside) {
  c.clear();
  if (show_uncounted_records(c, facts, false)) c.line("");
  for (const std::string& l : beside) c.line(l);
  if (!beside.empty()) c.line("");
  for (const auto& l : lines) {
    for (int i = 1; i < l.breaks; ++i) c.line("");
    c.line(l.text);
  }
  if (c.window_is_own()) {
    // Nothing can be typed into a window of the program's own: where the commands go.
    c.line("");
    c.line("To enter these commands, open a command prompt in this folder:");
    c.line("in File Explorer, type cmd in the address bar of the folder and press Enter.");
  }
  if (facts.named().total() > 0) {
    c.line("");
    show_not_as_stored(c, facts, program);
    if (!facts.on) offer_again(c, program, 'R');  // "... PRX2SDF /R lists them."
  }
  if (facts.on) {
    c.line("");
    if (const std::string replaced = report_replaced(facts, false); !replaced.empty())
      c.line(replaced);
    c.line("A report of this conversion is in " + facts.report_file +
           ": open it in a web browser.");
  }
}

std::string left_as_it_is(std::string_view users_report) {
  return std::string(users_report) +
         " in this folder was not written by this program; it is left as it is.";
}

namespace {

// A check does not give up its report for want of a name: the names it may take, each a file of
// the user's or free, before it writes none.
constexpr uint32_t kCheckReportNames = 99;

}  // namespace

void settle_report_file(Run& r) {
  if (!r.facts.on) return;
  const std::optional<std::string> old = r.dir.find(kReportFile);
  if (!old || written_by_us(r.dir)) return;
  if (!r.options.check)
    throw Error::not_started(
        {*old + " in this folder was not written by this program, and this run would",
         "write its report under that name. Rename or move it, then run again. Nothing was",
         "changed."});
  // A check is made to learn what is wrong: it checks all the same, under a name no file of the
  // user's has (one an earlier check wrote is its own to replace).
  r.facts.users_report = *old;
  r.facts.report_file.clear();
  for (uint32_t n = 1; n <= kCheckReportNames; ++n) {
    const std::string name = check_report_name(n);
    if (!r.dir.exists(name) || written_by_us(r.dir, name)) {
      r.facts.report_file = name;
      return;
    }
  }
}

void start_conversion(Run& r) {
  // Before anything is written or removed: a run the disk cannot hold does not begin.
  if (!r.count_only) check_room(r);
  // A report left by an earlier run would be taken for this run's: a run that writes none takes
  // it away, one that writes its own replaces it. A file of the user's of that name is never
  // touched: named, and a run that would write over it does not start.
  const std::optional<std::string> old = r.dir.find(kReportFile);
  if (old && !r.count_only) {
    const bool ours = written_by_us(r.dir);
    if (!ours) {
      r.console.line(left_as_it_is(*old));
    } else if (!r.facts.on) {
      std::string named = earlier_report(r.dir, *old);  // read before it goes
      if (r.dir.remove(*old)) {
        r.facts.earlier_report = std::move(named);
        r.facts.earlier_report_removed = true;
      } else {
        r.console.line(*old + ", the report of an earlier run, cannot be removed: it is not " +
                       "about this run.");
      }
    }
  }
  // The report of an earlier run under the name this one writes its own: replaced, and named so.
  if (r.facts.on && !r.count_only && !r.facts.report_file.empty())
    if (const std::optional<std::string> earlier = r.dir.find(r.facts.report_file);
        earlier && written_by_us(r.dir, *earlier))
      r.facts.earlier_report = earlier_report(r.dir, *earlier);
  r.started = true;
  say_recovered(r);
  if (r.hush) {
    if (r.facts.report_file.empty()) {
      r.console.line("Checking the data: nothing is converted and no file is written.");
      r.console.line("Please wait....");
    } else {
      r.console.line("Checking the data: nothing is converted and no file is written but");
      r.console.line(r.facts.report_file + ", the report of this check. Please wait....");
    }
    r.console.flush();
    r.hush->hushed = true;
  }
}

Exit finish_conversion(Run& r, std::span<const ClosingLine> closing) {
  r.ending.finished = true;
  if (r.options.check) return finish_check(r);
  clean_up(r);
  // Before the report, which says so, and before the files take their names: a file the disk did
  // not keep leaves the earlier run's files as they were. Meanwhile the report's body is made from
  // the facts and ending, which only a failed read-back (its stop, its report made anew) changes.
  std::optional<ReportBody> body;
  {
    std::optional<Background> making;
    if (r.facts.on) making.emplace([&] { body = report_body(r); });
    read_back(r);
    if (making) making->wait();
  }
  if (body) write_report(r, std::move(*body));
  r.written.name_all();
  std::vector<std::string> beside = earlier_files(r);
  for (std::string& l : files_beside(r)) beside.push_back(std::move(l));
  show_closing(r.console, closing, r.facts, r.product.program, beside);
  return Exit::kComplete;
}

namespace {

// After a table that cannot be read, every input table the run has not read yet is read once, so
// that the office learns of all of them at once instead of one per run. In the catalogue's order.
std::vector<FileProblem> unreadable_tables(Run& r, const Error& first) {
  std::vector<FileProblem> all{file_problem(first)};
  for (const InputTable* t : tables_read_by(r.product.id)) {
    if (!r.facts.table(t->input).file.empty() || !r.unread[static_cast<size_t>(t->input)].empty())
      continue;
    try {
      if (r.dir.exists(t->def->file)) (void)r.read_input(*t->def);
    } catch (const Error& e) {
      if (e.line() != first.line()) all.push_back(file_problem(e));
    }
  }
  return all;
}

// The console lines of a stop after the ones the stop itself carries (kept as the old product
// showed them): in the office's terms, which record or file, and what to do (the catalogue's). The
// ending's cause in the report is taken from them too.
std::vector<std::string> office_lines(Run& r, const Error& e) {
  Ending& ending = r.ending;
  const StopEntry& kind = stop_entry(e);
  // The option the advice names ("Type a lower number ... at /N", "/C lists every such
  // contribution"); a check lists them all itself.
  if (kind.offer != 0 && !(kind.offer == 'C' && r.options.check)) offer_again(r, kind.offer);
  if (kind.kind == StopKind::kFamilies)  // known only from the whole conversion
    ending.families =
        std::max(r.options.check ? r.ids.drawn() : count_families(r), kFamilyIdLimit + 1);
  if (!kind.cause.empty()) {
    // The phase has shown the record and the advice; the report's cause says it in one line.
    ending.lines = {std::string(kind.cause)};
    for (std::string& l : kind.advice(r.product, ending, false))
      ending.lines.push_back(std::move(l));
    return {};
  }
  std::vector<std::string> lines;
  if (kind.advice) {
    lines = kind.advice(r.product, ending, false);
  } else if (kind.kind == StopKind::kUnreadable) {
    const bool table = unreadable_table(e.code()) && r.started;
    const std::vector<FileProblem> all =
        table ? unreadable_tables(r, e) : std::vector<FileProblem>{file_problem(e)};
    // The first one's line is the stop's own.
    lines = file_problem_lines(all);
    lines.erase(lines.begin());
    if (table) ending.unreadable.insert(ending.unreadable.end(), all.begin(), all.end());
  }
  ending.lines = {e.line()};
  ending.lines.insert(ending.lines.end(), e.more().begin(), e.more().end());
  ending.lines.insert(ending.lines.end(), lines.begin(), lines.end());
  return lines;
}

// At a stop, the import files in the folder are an earlier run's (a stopped run leaves none of its
// own): they do not hold the data as it is now, and the office must not take them for this run's.
void name_earlier_import_files(Run& r) {
  std::string names;
  for (std::string_view file : r.product.import_files) {
    try {
      if (const std::optional<std::string> found = r.dir.find(file))
        names += (names.empty() ? "" : ", ") + *found;
    } catch (const Error&) {
      // A folder that cannot be read now has said so already; the files it holds cannot be named.
    }
  }
  if (names.empty()) return;
  r.console.line("These import files are from an earlier run, not from your data as it is now:");
  r.console.line("  " + names);
  r.console.line("Do not import them into " + std::string(r.product.target) + ".");
}

// Lets the tables go after a stop; says what the user finds in the folder. No import file of a
// stopped run takes its name: a complete one beside none of the others would look importable. A
// stop on the data (`on_data`) keeps the problem lists it wrote whole, which list what to enter by
// hand as a complete run's do; any other stop leaves none, the earlier run's files as they were.
// With "/R" (and in a check) the report is written too, headed by the stop.
void put_back(Run& r, bool on_data) {
  if (on_data) {
    r.written.drop_import_files();
    try {
      std::vector<std::string> lists = r.written.waiting();
      r.written.name_all();
      r.ending.kept = std::move(lists);
    } catch (const Error& e) {
      r.console.line(e.line());
    }
  } else {
    r.written.drop_all();
  }
  if (!r.started) {
    r.discard_all();
    return;
  }
  try {
    clean_up(r);
    r.console.line("Your tables were only read: they are as they were before this run.");
  } catch (const Error& e) {
    r.console.line(e.line());
  }
  if (r.facts.on && !r.facts.report_file.empty()) {
    const std::string kind = r.options.check ? "check" : "run";
    try {
      write_report(r);
      r.written.name_all();
      if (const std::string replaced = report_replaced(r.facts, r.ending.check); !replaced.empty())
        r.console.line(replaced);
      r.console.line("A report of this " + kind + " is in " + r.facts.report_file +
                     ": open it in a web browser.");
    } catch (const Error& e) {
      r.console.line(e.line());
      r.console.line("No report of this " + kind + " was written.");
    }
  }
  if (r.options.check) return;
  for (const std::string& line : earlier_files(r)) r.console.line(line);
  name_earlier_import_files(r);
  for (const std::string& line : files_beside(r)) r.console.line(line);
}

}  // namespace

namespace {

// A failure that is no stop of the programs' own: shown and reported as its one line.
Exit fail(Run& r, const std::string& line) {
  if (r.hush) r.hush->hushed = false;
  r.console.line(line);
  r.ending.exit = static_cast<int>(Exit::kFatal);
  r.ending.lines = {line};
  put_back(r, false);
  return Exit::kFatal;
}

}  // namespace

void offer_again(Console& c, std::string_view program, char option) {
  c.offer(option, std::string("Press ") + option + " to run " + std::string(program) + " /" +
                      option + " now, any other key to close this window.");
}

void offer_again(Run& r, char option) { offer_again(r.console, r.product.program, option); }

int run_in_console(Console& c, std::string tail, const std::function<int(std::string_view)>& run) {
  for (;;) {
    const int code = run(tail);
    interrupt::ended(code);  // a Ctrl-C at the window's wait leaves the ending as it is
    c.finish();
    const std::optional<char> again = c.offer_taken();
    if (!again) return code;
    tail.append(" /").push_back(*again);
    interrupt::restarted();
  }
}

int guarded(Run& r, const std::function<Exit()>& body) {
  Exit exit = Exit::kComplete;
  bool wait_key = false;
  try {
    exit = body();
  } catch (const Error& e) {
    if (r.hush) r.hush->hushed = false;
    const StopEntry& kind = stop_entry(e);  // how it is shown
    if (kind.clears_screen) r.console.clear();
    if (!e.line().empty()) r.console.line(e.line());
    for (const auto& more : e.more()) r.console.line(more);
    for (const auto& more : office_lines(r, e)) r.console.line(more);
    r.ending.exit = static_cast<int>(e.exit());
    exit = r.options.check ? check_stopped(r, e.exit()) : e.exit();
    put_back(r, e.exit() == Exit::kData);
    wait_key = kind.waits_for_key;
  } catch (const std::bad_alloc&) {
    r.discard_all();  // first: the memory it frees is what the rest needs
    exit = fail(r, "Not enough memory to convert these files.");
  } catch (const std::exception& e) {
    exit = fail(r, std::string("Unexpected error: ") + e.what());
  }
  // The folder is clean again; only now may the run wait for the user, and a Ctrl-C at the wait
  // leaves the ending as it is.
  r.lock.reset();
  interrupt::ended(static_cast<int>(exit));
  if (wait_key) r.console.wait_key();
  r.console.flush();
  return static_cast<int>(exit);
}

}  // namespace prx
