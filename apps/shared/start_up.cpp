#include "apps/shared/start_up.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/shared/check.h"
#include "base/error.h"
#include "base/file_names.h"
#include "platform/interrupt.h"
#include "run/inputs.h"
#include "tables/layouts.h"
#include "tables/table.h"

namespace prx {

namespace {

// The "/N" question, before anything else: the last envelope number already used in the product
// the files go to. False when the input ended without a line, not even an empty one: the number
// it goes on from is unknown, and a guess would give envelope numbers it already has.
bool ask_number(Console& console, const Product& product, Options& options) {
  console.clear();
  console.put("Enter number of the last envelope # used in " + std::string(product.target) + ":");
  console.put(" ");
  const std::optional<int32_t> typed = console.read_number(0);
  if (!typed) {
    console.line("No number was given, so nothing was done: run again and type the number.");
    return false;
  }
  options.last_envelope = *typed;
  return true;
}

// A table "/T" made: it stays only when the conversion starts, so that a run that cannot start has
// changed nothing. Until then an interruption takes it away as well. It is dated the run's day.
class CreatedTable {
 public:
  CreatedTable(const Dir& dir, std::string_view name, const Layout& layout, Date today)
      : dir_(dir), name_(name), memo_(layout.has_memo() ? memo_name(name_) : std::string()) {
    interrupt::remember(dir_.root() / name_);
    if (!memo_.empty()) interrupt::remember(dir_.root() / memo_);
    Table::create(dir_, name_, layout, today);
  }
  CreatedTable(CreatedTable&& o) noexcept
      : dir_(o.dir_), name_(std::move(o.name_)), memo_(std::move(o.memo_)), kept_(o.kept_) {
    o.kept_ = true;
  }
  CreatedTable(const CreatedTable&) = delete;
  CreatedTable& operator=(const CreatedTable&) = delete;
  ~CreatedTable() {
    // A destructor cannot stop the run; an empty table that cannot be removed again stays, and
    // the run's own message says that it did not start.
    if (!kept_) {
      (void)dir_.remove(name_);
      if (!memo_.empty()) (void)dir_.remove(memo_);
    }
    forget();
  }
  // The conversion starts: from now on it is one of the folder's tables.
  void keep() {
    kept_ = true;
    forget();
  }

 private:
  void forget() {
    if (name_.empty()) return;
    interrupt::forget(dir_.root() / name_);
    if (!memo_.empty()) interrupt::forget(dir_.root() / memo_);
  }
  Dir dir_;
  std::string name_, memo_;
  bool kept_ = false;
};

// What "/T" made of the member-side tables, so that a folder holding only the Gable module's
// tables can be converted: the tables, and their names for the report's row.
struct MadeTables {
  std::vector<CreatedTable> tables;
  std::string names;
};

MadeTables make_missing_tables(Run& r) {
  MadeTables made;
  if (!r.options.create_missing) return made;
  for (const InputTable* t : tables_created()) {
    if (r.dir.exists(t->created)) continue;
    // A check changes nothing in the folder: it holds them in memory, as a run would find them.
    if (r.options.check)
      r.made_empty[static_cast<size_t>(t->input)] = t->created;
    else
      made.tables.emplace_back(r.dir, t->created, *t->def->layout, r.clock.today());
    made.names += (made.names.empty() ? "" : ", ") + std::string(t->created);
    r.facts.created.emplace_back(t->created);
    if (t->def->layout->has_memo()) r.facts.created.push_back(memo_name(t->created));
  }
  return made;
}

// The letter of the program's option that makes the missing tables ('T' of "/T"); none when it
// has no such option.
std::optional<char> making_option(std::span<const OptionDef> options) {
  for (const OptionDef& o : options)
    if (o.flag == &Options::create_missing) return o.option[1];
  return std::nullopt;
}

bool facts_left_to_exit = false;  // leave_facts_to_exit()

// Keeps the facts of an ended run to the process's end. They stay reachable from a static that is
// never destroyed, so that a leak checker at exit does not take them for lost: the system takes
// them back with the rest of the process's memory.
void keep_to_exit(ReportFacts&& facts) {
  static auto* const kept = new std::vector<std::unique_ptr<ReportFacts>>;
  kept->push_back(std::make_unique<ReportFacts>(std::move(facts)));
}

}  // namespace

void leave_facts_to_exit() { facts_left_to_exit = true; }

int start_up(const ProgramDef& p, std::string_view raw_tail, const Dir& dir, Console& console,
             DateSource today, Clock clock) {
  if (auto answered = answer_request(console, raw_tail, p.about)) return *answered;
  Options options = parse_options(raw_tail, p.about.options);
  if (options.ask_number && !ask_number(console, p.product, options))
    return static_cast<int>(Exit::kNotStarted);
  if (options.version) return show_version(console, p.about.version);
  // A check's phases work on a console of their own, hushed while they work.
  HushedConsole hushed(console);
  Run r(dir, options.check ? hushed : console, options, {std::move(today), std::move(clock)});
  r.product = p.product;
  if (p.foreign_folder_in_window && console.window_is_own())
    r.product.foreign_folder = p.foreign_folder_in_window;
  begin_report(r, p.report_name, p.about.version, raw_tail);
  if (options.check) make_check(r, hushed);

  const int code = guarded(r, [&]() -> Exit {
    take_folder(r);
    // A run that does not start takes the tables "/T" made away again.
    MadeTables made = make_missing_tables(r);
    if (!inputs_ready(r, p.missing_advice)) {
      // "... ENTER: PRX2SDF /T"
      if (const std::optional<char> option = making_option(p.about.options);
          option && !options.create_missing)
        offer_again(r, *option);
      return Exit::kNotStarted;
    }
    settle_report_file(r);
    for (CreatedTable& t : made.tables) t.keep();
    name_options(r, p.about.options, made.names);
    return r.product.convert(r);
  });
  // The run has ended: its files are named or gone, its console is flushed, its folder's lock
  // let go; only its memory is left.
  if (facts_left_to_exit) keep_to_exit(std::move(r.facts));
  return code;
}

}  // namespace prx
