// The contribution side of a run on 1,000,000 contributions of 3,000 givers: contributor
// screening, FamilyID matching, contribution records and envelope de-duplication, from the
// tables on disk to the settled envelope numbers on disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "convert/phases.h"
#include "tables/table.h"

namespace prx {
namespace {

namespace fs = std::filesystem;

// The day the benchmarks' tables are written on.
constexpr Date kBenchDay{2026, 1, 1};

constexpr uint32_t kContributions = 1'000'000;
constexpr uint32_t kGivers = 3'000;
constexpr uint32_t kNonGivers = 200;  // in people without a contribution
constexpr uint32_t kPersons = 4'000;  // in comb_m, half of them givers too
// Half of kPersons, since make_tables() puts two persons in each family: person 4,000 falls in
// family 2,000. Change one and the other must follow, or persons point at families that comb_f
// lacks.
constexpr uint32_t kFamilies = 2'000;

// A temporary directory that lives as long as the object. The random number in its name keeps two
// runs of the benchmark apart.
struct Folder {
  fs::path path;
  explicit Folder(const char* name) {
    path = fs::temp_directory_path() /
           (std::string(name) + "-" + std::to_string(std::random_device()()));
    fs::create_directories(path);
  }
  ~Folder() {
    // With an error code remove_all reports a failure there instead of throwing, which a
    // destructor must not do.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  Dir dir() const { return Dir(path); }
};

// Right-aligned in four columns, so 12 gives "  12". Contributions find their giver by these four
// characters as text, so every table has to write its numbers this way.
std::string envelope(uint32_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%4u", n);
  return buf;
}

std::string family(uint32_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "F%05u", n);
  return buf;
}

// Last names repeat every 1,200 numbers, so givers 1 and 1,201 are both Name1; their first names,
// taken modulo 97, differ (First1 and First37).
std::string last_name(uint32_t n) { return "Name" + std::to_string(n % 1'200); }

// The tables as the member side leaves them: people and accounts of the contribution module,
// the combined persons and families.
void make_tables(const Dir& dir) {
  // The fixed seed gives the same tables every time, so that timings can be compared.
  std::mt19937 rng(7);
  {
    Table::create(dir, kPeople.file, kPeopleLayout, kBenchDay);
    auto t = Table::open(dir, kPeople);
    const Field lname = t->field("lname"), fname = t->field("fname"), env = t->field("env_num"),
                address = t->field("address"), phone = t->field("phone");
    for (uint32_t i = 1; i <= kGivers + kNonGivers; ++i) {
      t->append_blank();
      t->set_text(lname, last_name(i));
      t->set_text(fname, "First" + std::to_string(i % 97));
      t->set_text(env, envelope(i));
      t->set_text(address, std::to_string(i % 500) + " Main Street");
      if (i % 3 == 0) t->set_text(phone, "217-555-" + std::to_string(1000 + i % 2000));
    }
  }
  {
    Table::create(dir, kCombM.file, kMembersLayout, kBenchDay);
    auto t = Table::open(dir, kCombM);
    const Field lname = t->field("lname"), fname = t->field("fname"), env = t->field("env_num"),
                fam = t->field("familyid"), seq = t->field("sequence");
    for (uint32_t i = 1; i <= kPersons; ++i) {
      t->append_blank();
      // The first half are the givers under the same name and number (method 1).
      const uint32_t n = i <= kPersons / 2 ? i : 1 + rng() % 9'999;
      // Name and envelope both come from n, so a randomly drawn person with n up to 3,200 also
      // agrees with a people record. Repeated draws give several persons the same envelope number,
      // which is work for the de-duplication.
      t->set_text(lname, last_name(n));
      t->set_text(fname, "First" + std::to_string(n % 97));
      t->set_text(env, envelope(n));
      t->set_text(fam, family(1 + (i - 1) / 2));
      t->set_text(seq, std::to_string(1 + (i - 1) % 2));
    }
  }
  {
    Table::create(dir, kCombF.file, kFamilyLayout, kBenchDay);
    auto t = Table::open(dir, kCombF);
    const Field fam = t->field("familyid"), address = t->field("address"),
                phone = t->field("homephone");
    for (uint32_t i = 1; i <= kFamilies; ++i) {
      t->append_blank();
      t->set_text(fam, family(i));
      t->set_text(address, std::to_string(i % 700) + " Main Street");
      // These numbers begin with 309 and those in people with 217, so no phone is common to both
      // tables, while street addresses can coincide.
      t->set_text(phone, "309-555-" + std::to_string(1000 + i));
    }
  }
  {
    Table::create(dir, kAccounts.file, kAccountsLayout, kBenchDay);
    auto t = Table::open(dir, kAccounts);
    const Field num = t->field("accountnum"), name = t->field("accountnam"),
                env = t->field("env_num"), amount = t->field("amount"), date = t->field("date");
    for (uint32_t i = 0; i < kContributions; ++i) {
      t->append_blank();
      t->set_text(num, "01");
      t->set_text(name, "General Fund");
      // Drawn from 1 to 3,000, so each contribution has a giver in people; one without would stop
      // the run in tie_to_givers().
      t->set_text(env, envelope(1 + rng() % kGivers));
      t->set_number(amount, static_cast<double>(rng() % 100'000) / 100.0);
      // Days stop at 28 so that the date exists in every month.
      t->set_date(date,
                  Date{static_cast<int16_t>(1990 + rng() % 4), static_cast<int8_t>(1 + rng() % 12),
                       static_cast<int8_t>(1 + rng() % 28)});
    }
  }
}

void BM_ContributionSide(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count; being
  // static, the source tables are made once and removed at exit.
  static Folder source("prx-contrib-source");
  static bool made = false;
  if (!made) {
    make_tables(source.dir());
    made = true;
  }
  Folder work("prx-contrib-work");
  for (auto _ : state) {
    // Emptying the folder, copying the tables and setting up the run stay outside the measured
    // time. Each iteration thus starts from unconverted tables.
    state.PauseTiming();
    for (const auto& e : fs::directory_iterator(work.path)) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(source.path))
      fs::copy_file(e.path(), work.path / e.path().filename());
    std::ostringstream out;
    std::istringstream in;
    auto console = make_console(out, in, false);
    Run r(work.dir(), *console, {}, {[] { return Date{1993, 3, 2}; }, [] { return std::tm{}; }});
    state.ResumeTiming();

    // The order matters: matching gives the givers in people1 their families, the contribution
    // records take those over, and the de-duplication works on the account1 and indexes left open
    // for it.
    mark_non_contributors(r);
    screen_contributors(r);
    match_family_ids(r);
    build_contribution_records(r);
    dedupe_envelopes(r);
  }
  state.SetItemsProcessed(state.iterations() * kContributions);
}
BENCHMARK(BM_ContributionSide)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prx

BENCHMARK_MAIN();
