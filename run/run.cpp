#include "run/run.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file_names.h"
#include "names/render.h"

namespace prx {

std::string Run::on_disk(std::string_view file) const {
  // Dir::find may give back the name asked for where the file system ignores letter case; a scan
  // gives the entry's own.
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return std::string(file);
  std::string pattern(1, '*');
  pattern.append(file.substr(dot));
  for (const std::string& entry : dir.scan(pattern))
    if (same_dos_name(entry, file)) return entry;
  return std::string(file);
}

std::unique_ptr<Table> Run::read_input(const TableDef& def) const {
  try {
    return Table::open(dir, def, facts.on);
  } catch (const Error& e) {
    // The engine names the table (or its memo file) as the program spells it; the office knows
    // it as the folder does.
    const std::string memo = memo_name(def.file);
    if (e.line().compare(0, memo.size(), memo) == 0) throw e.renamed(memo, on_disk(memo));
    throw e.renamed(def.file, on_disk(def.file));
  }
}

namespace {

// What names a record deleted in the old product in the report: the fields of each layout and
// their column headings.
struct Naming {
  const Layout* layout;
  std::span<const std::string_view> fields, columns;
};
constexpr std::string_view kPersonFields[] = {"lname", "fname", "env_num"};
constexpr std::string_view kPersonColumns[] = {"Last name", "First name", "Envelope"};
constexpr std::string_view kFamilyFields[] = {"labelname", "familyid"};
constexpr std::string_view kFamilyColumns[] = {"Label name", "Family ID"};
constexpr std::string_view kLabelFields[] = {"line1", "line2", "line3"};
constexpr std::string_view kLabelColumns[] = {"Line 1", "Line 2", "Line 3"};
constexpr std::string_view kContributionFields[] = {"date", "amount", "env_num", "accountnum",
                                                    "accountnam"};
constexpr std::string_view kContributionColumns[] = {"Date", "Amount", "Envelope", "Account",
                                                     "Account name"};
const Naming kNamings[] = {
    {&kMembersLayout, kPersonFields, kPersonColumns},
    {&kPeopleLayout, kPersonFields, kPersonColumns},
    {&kFamilyLayout, kFamilyFields, kFamilyColumns},
    {&kLabelsLayout, kLabelFields, kLabelColumns},
    {&kAccountsLayout, kContributionFields, kContributionColumns},
};

// A field's value as the report shows it: a date as MM/DD/YYYY (nothing for none), an amount with
// two decimals, text as stored.
std::string shown(const RecordView& rec, Field f) {
  switch (f.type) {
    case FieldType::kDate:
      return rec.date(f).empty() ? std::string() : date_mdy(rec.date(f));
    case FieldType::kNumeric:
      return number_text(rec.number(f), f.width, f.decimals);
    default:
      return std::string(rec.text(f));
  }
}

// Deleted in the old product, a record is converted nowhere and listed in no problem list: as an
// input table is read from disk, its records that carry a deletion mark are counted (and with "/R"
// named) and taken out, before any phase sees the table. Not so the account names: each is an
// account by its place in ACC_NUM.DBF, and keeps its line.
void take_out_deleted(Table& t, Input input, ReportFacts& facts) {
  if (input == Input::kAccNum) return;
  const std::vector<uint32_t> marked = t.marked();
  if (marked.empty()) return;
  TableFate& fate = facts.table(input);
  fate.left_out[static_cast<size_t>(LeftOut::kMarkedDeleted)] += uint32_t(marked.size());
  if (facts.on) {
    const auto naming = std::find_if(std::begin(kNamings), std::end(kNamings),
                                     [&](const Naming& n) { return n.layout == &t.layout(); });
    if (naming == std::end(kNamings))
      throw std::logic_error("no naming of the deleted records of " + t.file());
    std::vector<Field> fields;
    for (std::string_view name : naming->fields) fields.push_back(t.field(name));
    fate.deleted.columns = naming->columns;
    for (const uint32_t recno : marked) {
      const RecordView rec = t.record(recno);
      fate.deleted.entries.add(fields |
                               std::views::transform([&](Field f) { return shown(rec, f); }));
    }
    fate.take_out(marked);
  }
  t.pack();
}

}  // namespace

Run::Run(Dir d, Console& c, Options o, RunClock run_clock)
    : options(o), dir(d), console(c), clock(std::move(run_clock)) {}

void Run::met(Exit exit) {
  int& first = ending.first_stop;
  if (first != 0) return;
  first =
      static_cast<int>(ids.drawn() > kFamilyIdLimit ? stop_entry(StopKind::kFamilies).exit : exit);
}

std::string Run::unread_for(Judged j) const {
  std::string names;
  for (const Input i : needed_for(product.id, j))
    if (const std::string& name = unread[static_cast<size_t>(i)]; !name.empty())
      names += (names.empty() ? "" : ", ") + name;
  return names;
}

std::unique_ptr<Table> Run::read_or_stand_in(const TableDef& def, Input which) {
  if (const std::string& made = made_empty[static_cast<size_t>(which)]; !made.empty()) {
    facts.read(def, made, 0);
    return Table::empty(dir, def.file, *def.layout, clock.today());
  }
  std::string& unread_name = unread[static_cast<size_t>(which)];
  if (unread_name.empty()) {
    try {
      std::unique_ptr<Table> t = read_input(def);
      facts.read(def, on_disk(def.file), t->count(), t->uncounted(), t->memo_missing());
      if (facts.on) identify(*t);
      return t;
    } catch (const Error& e) {
      if (!options.check || !unreadable_table(e.code())) throw;
      // The check names it with its cause, as a run would, and carries on without it.
      ending.unreadable.push_back(file_problem(e));
      unread_name = on_disk(def.file);
      met(StopKind::kUnreadable);
    }
  }
  return Table::empty(dir, def.file, *def.layout, clock.today());
}

void Run::identify(const Table& t) {
  const auto add = [&](std::string name, const Table::FileSum& sum, std::optional<uint32_t> n) {
    facts.input_files.push_back(
        ReportFacts::InputFile{name, sum.bytes, dir.modified(name), n, sum.crc});
  };
  if (t.sum()) add(on_disk(t.file()), *t.sum(), t.count());
  if (t.memo_sum()) add(on_disk(memo_name(t.file())), *t.memo_sum(), std::nullopt);
}

Table& Run::open(const TableDef& def) {
  wait_ahead(def.name);
  auto it = open_.find(def.name);
  if (it != open_.end()) return *it->second;
  if (released_.count(def.name))
    throw std::logic_error("the " + std::string(def.name) + " table was opened after its release");
  std::unique_ptr<Table> t;
  if (auto cached = closed_.find(def.name); cached != closed_.end()) {
    t = std::move(cached->second);
    closed_.erase(cached);
    t->rewind();
  } else {
    const std::optional<Input> which = input_of(def);
    t = which ? read_or_stand_in(def, *which) : Table::open(dir, def);
    if (which) {
      look_at_values(*t, facts.table(*which).file, facts.named());
      take_out_deleted(*t, *which, facts);
    }
  }
  Table& ref = *t;
  open_.emplace(std::string(def.name), std::move(t));
  return ref;
}

bool Run::is_open(const TableDef& def) const { return open_.count(def.name) != 0; }

Table& Run::adopt(const TableDef& def, std::unique_ptr<Table> t) {
  forget_ahead(def.name);
  open_.erase(std::string(def.name));
  closed_.erase(std::string(def.name));
  released_.erase(std::string(def.name));
  Table& ref = *t;
  open_.emplace(std::string(def.name), std::move(t));
  return ref;
}

void Run::close(const TableDef& def) {
  wait_ahead(def.name);
  auto it = open_.find(def.name);
  if (it == open_.end()) return;
  closed_.insert_or_assign(it->first, std::move(it->second));
  open_.erase(it);
}

void Run::close_all() {
  for (auto& [name, t] : open_) closed_.insert_or_assign(name, std::move(t));
  open_.clear();
}

void Run::release(const TableDef& def) {
  forget_ahead(def.name);
  for (auto* tables : {&open_, &closed_}) {
    auto it = tables->find(def.name);
    if (it == tables->end()) continue;
    if (keep_released) let_go_.push_back(std::move(it->second));
    tables->erase(it);
  }
  released_.insert(std::string(def.name));
}

void Run::discard_all() {
  // The tables go whatever the sort's outcome: a run that discards them is ending already.
  wait_ahead("", /*rethrow=*/false);
  ahead_ = {};
  open_.clear();
  closed_.clear();
  let_go_.clear();
}

Table& Run::create(const TableDef& def) {
  return adopt(def, Table::empty(dir, def.file, *def.layout, clock.today()));
}

const Table* Run::find(std::string_view file) const {
  wait_ahead("");
  for (const auto* tables : {&open_, &closed_})
    for (const auto& [name, t] : *tables)
      if (same_dos_name(t->file(), file)) return t.get();
  // The latest release of that name.
  for (auto it = let_go_.rbegin(); it != let_go_.rend(); ++it)
    if (same_dos_name((*it)->file(), file)) return it->get();
  return nullptr;
}

void Run::sort_ahead(const TableDef& def, const IndexDef& index) {
  wait_ahead("");
  open(def);
  close(def);
  Table* t = closed_.find(def.name)->second.get();
  ahead_.name = def.name;
  ahead_.index = &index;
  ahead_.sorting = std::make_unique<Background>([t, &index] {
    t->build_index(index);
    t->sort_records();
  });
}

Table& Run::open_sorted(const TableDef& def, const IndexDef& index) {
  const bool sorted = ahead_.name == def.name && ahead_.index == &index;
  Table& t = open(def);
  if (!sorted) {
    t.build_index(index);
    t.sort_records();
  }
  forget_ahead(def.name);
  return t;
}

void Run::wait_ahead(std::string_view name, bool rethrow) const {
  if (!ahead_.sorting || (!name.empty() && name != ahead_.name)) return;
  const std::unique_ptr<Background> sorting = std::move(ahead_.sorting);
  try {
    sorting->wait();
  } catch (...) {
    ahead_.index = nullptr;  // half sorted, if at all
    if (rethrow) throw;
  }
}

void Run::forget_ahead(std::string_view name) {
  if (name != ahead_.name) return;
  wait_ahead(name);
  ahead_ = {};
}

}  // namespace prx
