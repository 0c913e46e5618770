#include <optional>
#include <string>
#include <string_view>

#include "names/text.h"
#include "output/import_file.h"
#include "output/lines.h"
#include "output/sdf_file.h"
#include "output/writers.h"
#include "tables/layouts.h"
#include "tables/table.h"

namespace prx {

void write_labels_sdf(Run& r) {
  ImportFile out(r, kLabelsSdf, kCombF, ImportFile::Announced::kOnceCreated,
                 &kCombinedFamiliesById);
  out.write(
      kFamilyColumns,
      [](const FamilyRecord& family, std::string& line) {
        // A family without an identifier is left out, silently.
        if (blank_familyid(family.familyid)) return false;
        labels_line(family, line);
        return true;
      },
      [&](uint32_t, const FamilyRecord& family, std::optional<std::string_view> line) {
        TableFate& from = r.facts.table(family_source(family.misc_code));
        from.into = out.name();
        if (line)
          ++from.lines;
        else
          ++from.left_out[static_cast<size_t>(LeftOut::kNoFamilyId)];
      });
  r.close_all();
}

void write_gable_labels_sdf(Run& r) {
  // The givers in record order, the order of the user's people table.
  ImportFile out(r, kLabelsSdf, kPeople1, ImportFile::Announced::kOnceCreated, nullptr);
  TableFate& givers = r.facts.table(Input::kPeople);
  out.write(
      kGiverColumns,
      [](const GiverRecord& giver, std::string& line) {
        if (blank_familyid(giver.familyid)) return false;
        giver_labels_line(giver, line);
        return true;
      },
      [&](uint32_t recno, const GiverRecord& giver, std::optional<std::string_view> line) {
        if (!line) {
          ++givers.left_out[static_cast<size_t>(LeftOut::kNoFamilyId)];
          return;
        }
        // The rearrangement keeps the first 30 characters of the joined name: a long first and
        // last name lose their end.
        if (trim(giver.fname).size() + trim(giver.lname).size() + 4 <= kLabelNameWidth) return;
        const std::string name = giver_label_name(giver);
        if (cut_off(name, kLabelNameWidth).empty()) return;
        r.facts.named().add(NotAsStored::kCut, givers.file, givers.stored_recno(recno),
                            "fname mi lname", name,
                            trim(line->substr(kLabelNameColumn, kLabelNameWidth)));
      },
      &givers);
  r.close_all();
}

}  // namespace prx
