// The table engine on a contribution table of 1,000,000 records: opening, the two large
// indexes (env_num + date, familyid + env_num + date), appending and live index upkeep; and the
// tools' writing of a table (tools/table_file.h).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "tables/table.h"
#include "tools/table_file.h"

namespace prx {
namespace {

// Contributions by envelope text and date: a key of a text and a date part.
constexpr KeyPart kEnvelopeAndDate[] = {{"env_num"}, {"date"}};
const IndexDef kByEnvelopeAndDate{"temp2.fdx", &kAccounts, kEnvelopeAndDate, 12};

namespace fs = std::filesystem;

// The day the benchmarks' tables are written on.
constexpr Date kBenchDay{2026, 1, 1};

constexpr uint32_t kRecords = 1'000'000;

// A folder for the benchmark's tables, removed at exit.
struct Folder {
  fs::path path;
  Folder() {
    path = fs::temp_directory_path() / ("prx-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

Dir dir() { return Dir(folder().path); }

// Fills `file` (created with `layout`) with `n` contributions of random envelope numbers,
// dates, amounts and, when the layout has it, family identifiers.
void fill(std::string_view file, const Layout& layout, uint32_t n) {
  Table::create(dir(), file, layout, kBenchDay);
  auto t = Table::open(dir(), file, layout);
  std::mt19937 rng(42);
  Field num = t->field("accountnum"), name = t->field("accountnam"), env = t->field("env_num"),
        amount = t->field("amount"), date = t->field("date");
  bool has_family = layout.fields.size() > 5;
  Field family = has_family ? t->field("familyid") : Field{};
  char buf[16];
  for (uint32_t i = 0; i < n; ++i) {
    t->append_blank();
    t->set_text(num, std::to_string(1 + rng() % 12));
    t->set_text(name, "General Fund");
    std::snprintf(buf, sizeof buf, "%4u", 1 + static_cast<unsigned>(rng() % 9999));
    t->set_text(env, buf);
    t->set_number(amount, static_cast<double>(rng() % 100000) / 100.0);
    t->set_date(date,
                Date{static_cast<int16_t>(1990 + rng() % 10), static_cast<int8_t>(1 + rng() % 12),
                     static_cast<int8_t>(1 + rng() % 28)});
    if (has_family) {
      std::snprintf(buf, sizeof buf, "%06u", static_cast<unsigned>(rng() % 300000));
      t->set_text(family, buf);
    }
  }
  write_table(*t, dir());
}

void ensure(std::string_view file, const Layout& layout) {
  if (!dir().exists(file)) fill(file, layout, kRecords);
}

// Building the table record by record through the field writers (random values included).
void BM_FillByFields(benchmark::State& state) {
  for (auto _ : state) fill("written.dbf", kAccountsLayout, kRecords);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FillByFields)->Unit(benchmark::kMillisecond);

// A tool writing a changed table: one write of the whole file.
void BM_Write(benchmark::State& state) {
  ensure("accounts.dbf", kAccountsLayout);
  auto t = Table::open(dir(), kAccounts);
  Field env = t->field("env_num");
  for (auto _ : state) {
    t->set_text(env, "   1");
    write_table(*t, dir());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

// Open, change every record, pack away a tenth of them.
void BM_OpenMarkPack(benchmark::State& state) {
  ensure("accounts.dbf", kAccountsLayout);
  for (auto _ : state) {
    auto t = Table::open(dir(), kAccounts);
    Field env = t->field("env_num");
    for (t->first(); !t->eof(); t->skip()) {
      if (t->recno() % 10 == 0) t->mark_deleted();
      t->set_text(env, "  12");
    }
    t->pack();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OpenMarkPack)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state) {
  ensure("accounts.dbf", kAccountsLayout);
  for (auto _ : state) {
    auto t = Table::open(dir(), kAccounts);
    benchmark::DoNotOptimize(t->count());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_IndexTemp2(benchmark::State& state) {
  ensure("accounts.dbf", kAccountsLayout);
  auto t = Table::open(dir(), kAccounts);
  for (auto _ : state) t->build_index(kByEnvelopeAndDate);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_IndexTemp2)->Unit(benchmark::kMillisecond);

void BM_IndexTemp17(benchmark::State& state) {
  ensure("Account1.DBF", kAccount1Layout);
  auto t = Table::open(dir(), kAccount1);
  for (auto _ : state) t->build_index(kContributionsByFamilyEnvelopeDate);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_IndexTemp17)->Unit(benchmark::kMillisecond);

// Open, index, walk the index reading every field, close: one phase's worth of work.
void BM_OpenIndexRead(benchmark::State& state) {
  ensure("accounts.dbf", kAccountsLayout);
  for (auto _ : state) {
    auto t = Table::open(dir(), kAccounts);
    Field env = t->field("env_num"), amount = t->field("amount"), date = t->field("date");
    t->build_index(kByEnvelopeAndDate);
    double sum = 0;
    for (t->first(); !t->eof(); t->skip()) {
      sum += t->number(amount);
      benchmark::DoNotOptimize(t->text(env));
      benchmark::DoNotOptimize(t->date(date));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OpenIndexRead)->Unit(benchmark::kMillisecond);

// accounts into a new account1 in envelope and date order.
void BM_AppendFromIndexed(benchmark::State& state) {
  ensure("accounts.dbf", kAccountsLayout);
  auto source = Table::open(dir(), kAccounts);
  source->build_index(kByEnvelopeAndDate);
  for (auto _ : state) {
    Table::create(dir(), "appended.dbf", kAccount1Layout, kBenchDay);
    auto t = Table::open(dir(), "appended.dbf", kAccount1Layout);
    t->append_from(*source);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AppendFromIndexed)->Unit(benchmark::kMillisecond);

// Replacing the family identifier of 10,000 records while the Gables.SDF order is active: each
// record moves to its new place in the order.
void BM_LiveIndexUpdate(benchmark::State& state) {
  ensure("Account1.DBF", kAccount1Layout);
  auto t = Table::open(dir(), kAccount1);
  Field family = t->field("familyid");
  t->build_index(kContributionsByFamilyEnvelopeDate);
  std::mt19937 rng(7);
  char buf[16];
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      t->go(1 + static_cast<uint32_t>(rng() % kRecords));
      std::snprintf(buf, sizeof buf, "%06u", static_cast<unsigned>(rng() % 300000));
      t->set_text(family, buf);
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_LiveIndexUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prx

BENCHMARK_MAIN();
