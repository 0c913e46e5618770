// Damaged tables for the reliability tests: a small sound data folder (the ten input tables, with
// memo texts) and the ways other software and crashes damage such files, each as a change made to
// the sound folder together with how it must read. Shared by the engine's tests and the whole-run
// tests of both programs, so that both see the very same damaged bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/dosfs.h"
#include "tables/layouts.h"
#include "testing/fixture.h"

namespace prx::testing {

// A table of the sound folder, its file in lower case as the catalogue spells it.
using SoundTable = TableRows;

// The ten input tables of a small church: three families with memo texts (one longer than a memo
// block), their persons, a prior member, a label, two givers and their contributions. Both
// programs convert it completely.
std::vector<SoundTable> sound_tables();
// The table of sound_tables() named `file`.
const SoundTable& sound_table(const std::string& file);

// One kind of damage, made to the sound folder by `apply`.
struct Damage {
  std::string kind;   // "4 count past the data": the kind's number and what it is
  std::string table;  // the sound table it damages ("accounts.dbf", "family.dbf")
  std::function<void(const std::filesystem::path& dir)> apply;

  // Refused: the fatal error's code, the file the message names and words it holds.
  std::optional<Code> fatal;
  std::string names;
  std::vector<std::string> words;

  // Read faithfully: the sound rows changed the way dBASE reads the damaged file (nothing to
  // change when empty).
  std::function<void(std::vector<Row>&)> reads_as;
  // Read faithfully: the whole records the file holds after those its header counts, which are
  // not read (and which a run names on the console).
  uint32_t uncounted = 0;
  // Read faithfully: the table has a memo field and its memo file is missing.
  bool memo_missing = false;
  // Read faithfully, but a contribution's amount that is not a number or date that is not a date
  // stops a run on the data (exit code 2) rather than reach an import file changed.
  bool stops_run = false;

  // Only an ordinary user is kept from reading the file (root reads it anyway).
  bool needs_ordinary_user = false;
};

// Every kind, in the order of their numbers.
std::vector<Damage> damages();

}  // namespace prx::testing
