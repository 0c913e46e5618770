#include "run/inputs.h"

#include <algorithm>

#include "base/file_names.h"
#include "run/import_lines.h"

namespace prx {

namespace {

using W = WritesPerRecord;
constexpr std::nullopt_t kNotRead = std::nullopt;

// A line of the import files with its CR LF.
constexpr uint32_t kPersonLine = kPersonLineLength + 2, kLabelsLine = kLabelsLineLength + 2,
                   kGiverLabelsLine = kGiverLabelsLineLength + 2,
                   kGablesLine = kGablesLineLength + 2, kAccountLine = kAccountLineLength + 2;

// PRX2SDF: every person a line of Person.SDF; every family, label and giver (who may become a
// family of his own) one of Labels.SDF; every contribution one of Gables.SDF, every account name
// one of GableAcc.SDF. The report has a row for the few persons, givers and labels whose envelope
// number changes or who are listed in a problem list (one in ten, each about 160 bytes).
// GABLEV14: every giver a line of Labels.SDF, every contribution one of Gables.SDF, every account
// name one of GableAcc.SDF; the report has a row for every giver (his envelope number is in no
// import file).
// The giving per giver and year has each giver's name and envelopes (about 250 bytes) and a row of
// about 100 bytes a year, one row for every eight contributions or fewer.
//
// The missing-file lines are the old programs' own, their double blanks and the blank after the
// first one included.
constexpr InputTable kCatalogue[] = {
    {Input::kMembers, &kMembers, "The Members.DBF  file was not found. ", 1, "Members.DBF", 1,
     W{kPersonLine, 16, kPersonSdf}, kNotRead},
    {Input::kPMem, &kPMem, "The P_Mem.DBF  file was not found.", 2, "P_Mem.DBF", 3,
     W{kPersonLine, 16, kPersonSdf}, kNotRead},
    {Input::kProsM, &kProsM, "The Pros_M.DBF  file was not found.", 3, "Pros_M.DBF", 5,
     W{kPersonLine, 16, kPersonSdf}, kNotRead},
    {Input::kFamily, &kFamily, "The FAMILY.DBF file was not found.", 4, "Family.DBF", 2,
     W{kLabelsLine, 0, kLabelsSdf}, kNotRead},
    {Input::kPFam, &kPFam, "The P_FAM.DBF file was not found.", 5, "P_Fam.DBF", 4,
     W{kLabelsLine, 0, kLabelsSdf}, kNotRead},
    {Input::kProsF, &kProsF, "The Pros_F.DBF file was not found.", 6, "Pros_F.DBF", 6,
     W{kLabelsLine, 0, kLabelsSdf}, kNotRead},
    {Input::kLabels, &kLabels, "The Labels.DBF file was not found.", 10, "Labels.DBF", 7,
     W{kLabelsLine, 16, kLabelsSdf}, kNotRead},
    {Input::kPeople, &kPeople, "The PEOPLE.DBF file was not found.", 7, "", 0,
     W{kLabelsLine, 16 + 250, kLabelsSdf}, W{kGiverLabelsLine, 160 + 250, kLabelsSdf}},
    {Input::kAccounts, &kAccounts, "The ACCOUNTS.DBF file was not found.", 8, "", 0,
     W{kGablesLine, 12, kGablesSdf}, W{kGablesLine, 12, kGablesSdf}},
    {Input::kAccNum, &kAccNum, "The ACC_NUM.DBF file was not found.", 9, "", 0,
     W{kAccountLine, 0, kGableAccSdf}, W{kAccountLine, 0, kGableAccSdf}},
};
static_assert(std::size(kCatalogue) == kInputCount);

constexpr bool in_input_order() {
  for (size_t i = 0; i < kInputCount; ++i)
    if (static_cast<size_t>(kCatalogue[i].input) != i) return false;
  return true;
}
static_assert(in_input_order(), "the catalogue lists the tables in the order of Input");

// The catalogue's entries that `keep` takes, ordered by `place`.
template <class Keep, class Place>
std::vector<const InputTable*> view(Keep keep, Place place) {
  std::vector<const InputTable*> out;
  for (const InputTable& t : kCatalogue)
    if (keep(t)) out.push_back(&t);
  std::stable_sort(out.begin(), out.end(),
                   [&](const InputTable* a, const InputTable* b) { return place(*a) < place(*b); });
  return out;
}

}  // namespace

std::span<const InputTable> input_tables() { return kCatalogue; }

const InputTable& input_table(Input i) { return kCatalogue[static_cast<size_t>(i)]; }

std::optional<Input> input_of(const TableDef& def) {
  for (const InputTable& t : kCatalogue)
    if (t.def == &def) return t.input;
  return std::nullopt;
}

std::vector<const InputTable*> tables_read_by(Program p) {
  return view([p](const InputTable& t) { return t.read_by(p); },
              [](const InputTable& t) { return static_cast<size_t>(t.input); });
}

std::vector<const InputTable*> tables_looked_for(Program p) {
  return view([p](const InputTable& t) { return t.read_by(p); },
              [](const InputTable& t) { return t.looked_for; });
}

std::vector<const InputTable*> tables_created() {
  return view([](const InputTable& t) { return !t.created.empty(); },
              [](const InputTable& t) { return t.made; });
}

std::vector<const InputTable*> member_tables() {
  return view(
      [](const InputTable& t) { return t.input >= Input::kMembers && t.input <= Input::kProsF; },
      [](const InputTable& t) { return static_cast<size_t>(t.input); });
}

}  // namespace prx
