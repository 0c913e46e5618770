// The run: the few run-wide values and the services every phase takes. Phases meet through the
// run's tables, held in memory; the only tables that stay open across a phase boundary are the
// hand-overs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "console/console.h"
#include "names/family_id.h"
#include "platform/dosfs.h"
#include "platform/folder_lock.h"
#include "platform/parallel.h"
#include "run/ending.h"
#include "run/options.h"
#include "run/problems.h"
#include "run/report_facts.h"
#include "tables/layouts.h"
#include "tables/table.h"

namespace prx {

// The run's one clock: the date its family identifiers and the tables it makes carry, and the
// office's local time its report shows. Both are read anew at every call.
struct RunClock {
  DateSource today;
  Clock now;
};

class Run {
 public:
  // The folder `dir` is given the clock's date, to date the tables it makes.
  Run(Dir dir, Console& console, Options options, RunClock clock);

  // --- what the run was asked for: the command tail's options, set once at the start ----------
  Options options;
  Product product;  // the program and the old product, as the stop messages name them

  // --- the services every phase takes ---------------------------------------------------------
  Dir dir;
  Console& console;
  RunClock clock;
  // A check's console, hushed while its phases work; null for a run.
  HushedConsole* hush = nullptr;
  // The folder's lock, held from the first look at the folder until it is clean again.
  std::unique_ptr<FolderLock> lock;

  // --- the run's state ------------------------------------------------------------------------
  FamilyIds ids;  // one identifier sequence for the whole run
  // A check made only to count what a stopped run needs: it writes and shows nothing.
  bool count_only = false;
  // What a killed run left was removed at the start (the console says so).
  bool recovered = false;
  // The conversion has begun: the inputs are there and their tables are being read.
  bool started = false;
  // A check carries on past an input table it cannot read, or may not (missing, two names): the
  // table stands in empty, and what needs it is not judged. Its name as the folder spells it (the
  // catalogue's for a missing one), by Input; empty for a table read as it is. A run keeps none.
  std::array<std::string, kInputCount> unread;
  // A check with "/T": the tables a run would create empty, by Input, as "/T" spells them. They
  // are held only here, read as empty tables, and judged as a run judges the ones it made; the
  // folder is left as it is. A run makes them on disk instead and keeps none here.
  std::array<std::string, kInputCount> made_empty;
  // A check has met a problem a run stops at, ending with `exit`: the first one met decides the
  // check's exit code (Ending::first_stop), as the run would stop at it. A run that had counted
  // past its family identifiers' limit by then would have stopped there first.
  void met(Exit exit);
  void met(StopKind kind) { met(stop_entry(kind).exit); }
  // The exit code of the first problem met (met()); kComplete when none.
  Exit first_stop() const { return static_cast<Exit>(ending.first_stop); }
  // The tables that keep a check from judging `j`, as unread spells them, ", " between; empty
  // when it can judge it.
  std::string unread_for(Judged j) const;
  // How the run ended and the problems it stopped at (a check: every one it found): the exit
  // code, the closing lines, the check's summary and the report's head are taken from it.
  Ending ending;
  // What the phases and writers count as they work, for the conversion report ("/R").
  ReportFacts facts;
  // The import files, problem lists and report written whole, named together at the end of the
  // run or at its stop.
  WrittenFiles written;

  // The next family identifier of the run's sequence, dated today.
  std::string next_family_id() { return ids.next(clock.today()); }

  // The tables of a run live in memory: a user's table is read from its file once, at its first
  // open, and every change a phase makes to it stays here; a work table exists only here. No
  // table file is ever written, so the folder holds the user's tables as they were at every
  // moment of the run.
  //
  // The open table `def`: the one a previous phase handed over or closed, or read from disk. An
  // input table's first read is counted in `facts`, and its records marked deleted in the old
  // product are taken out at once (but for the account names'), so that no phase sees them.
  Table& open(const TableDef& def);
  bool is_open(const TableDef& def) const;
  // Closes one table, or all: a closed table stays in memory with its changes for the next phase
  // that opens it, in record order.
  void close(const TableDef& def);
  void close_all();
  // Puts the records of the table `def` (read now if it has not been) in the order `index`, as
  // Table::sort_records does, on a thread of its own while the phases go on with other tables:
  // the contributions' sort needs nothing the persons' and families' phases make. Every call that
  // reaches the table waits for the order first, and a failure of the sort is that call's own.
  void sort_ahead(const TableDef& def, const IndexDef& index);
  // The open table `def` with its records in the order `index`: put in it ahead, or now. The
  // order put ahead holds because the phases in between only read the table.
  Table& open_sorted(const TableDef& def, const IndexDef& index);
  // Lets the table go from memory with its changes: for a phase that is the table's last reader.
  // Opening it again afterwards is a mistake of the program (std::logic_error).
  void release(const TableDef& def);
  // Lets every table go.
  void discard_all();
  // Makes `t`, made by other means (a copy of another table), the open table `def`.
  Table& adopt(const TableDef& def, std::unique_ptr<Table> t);
  // A new empty table `def`, whatever a file of its name on disk holds (that file is not touched).
  Table& create(const TableDef& def);

  // The name of the folder's entry `file` (letter case ignored) as the folder spells it; `file`
  // itself when there is none.
  std::string on_disk(std::string_view file) const;
  // The input table `def` read from the folder, as open() reads it; a table that cannot be read is
  // named in its error as the folder spells it.
  std::unique_ptr<Table> read_input(const TableDef& def) const;

  // The table this run holds under the file name `file` (letter case ignored), open or closed;
  // null when it holds none. For looking at a run's tables from outside.
  const Table* find(std::string_view file) const;
  // Released tables stay in memory, to be found: for a look at the tables a phase let go.
  bool keep_released = false;

 private:
  // The input table `def` read from the folder, its first read counted in `facts`; in a check, an
  // empty stand-in for one it cannot read (named in the ending) or may not.
  std::unique_ptr<Table> read_or_stand_in(const TableDef& def, Input which);
  // With "/R": the input table just read, and its memo file, as the report names them.
  void identify(const Table& t);

  std::map<std::string, std::unique_ptr<Table>, std::less<>> open_;
  std::map<std::string, std::unique_ptr<Table>, std::less<>> closed_;
  std::set<std::string, std::less<>> released_;
  std::vector<std::unique_ptr<Table>> let_go_;  // released ones, with keep_released

  // The one table put in order ahead (sort_ahead): its name, the order, and the sort while it
  // runs. Declared after the tables, so that a run that ends while it sorts waits for it before
  // the tables go. `index` is null once the order no longer holds.
  struct Ahead {
    std::string name;
    const IndexDef* index = nullptr;
    std::unique_ptr<Background> sorting;
  };
  mutable Ahead ahead_;
  // Waits for the sort ahead if it is of the table `name` (any, for an empty name), and rethrows
  // its failure when `rethrow`.
  void wait_ahead(std::string_view name, bool rethrow = true) const;
  // The table `name` is no longer the one put in order ahead.
  void forget_ahead(std::string_view name);
};

}  // namespace prx
