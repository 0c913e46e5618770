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

namespace {

// The comb_f fields Labels.SDF shows, bound once for the whole file.
struct FamilyFields {
  explicit FamilyFields(const Table& t)
      : familyid(t.field("familyid")),
        labelname(t.field("labelname")),
        address(t.field("address")),
        city(t.field("city")),
        state(t.field("state")),
        zip(t.field("zip")),
        misc_code(t.field("misc_code")),
        cityarea(t.field("cityarea")),
        fam_deacon(t.field("fam_deacon")),
        pas_visit(t.field("pas_visit")),
        dea_visit(t.field("dea_visit")),
        homephone(t.field("homephone")),
        salutation(t.field("salutation")) {}

  FamilyRecord read(const RecordView& t) const {
    return {{t.text(familyid), t.text(labelname), t.text(address), t.text(city), t.text(state),
             t.text(zip)},
            t.text(misc_code),
            t.text(cityarea),
            t.text(fam_deacon),
            t.date(pas_visit),
            t.date(dea_visit),
            t.text(homephone),
            t.text(salutation)};
  }

  Field familyid, labelname, address, city, state, zip, misc_code, cityarea, fam_deacon, pas_visit,
      dea_visit, homephone, salutation;
};

struct GiverFields {
  explicit GiverFields(const Table& t)
      : familyid(t.field("familyid")),
        fname(t.field("fname")),
        mi(t.field("mi")),
        lname(t.field("lname")),
        address(t.field("address")),
        city(t.field("city")),
        state(t.field("state")),
        zip(t.field("zip")),
        phone(t.field("phone")) {}

  GiverRecord read(const RecordView& t) const {
    return {t.text(familyid), t.text(fname), t.text(mi),  t.text(lname), t.text(address),
            t.text(city),     t.text(state), t.text(zip), t.text(phone)};
  }

  Field familyid, fname, mi, lname, address, city, state, zip, phone;
};

}  // namespace

void write_labels_sdf(Run& r) {
  ImportFile out(r, kLabelsSdf, kCombF, ImportFile::Announced::kOnceCreated);
  Table& t = out.table();
  t.build_index(kCombinedFamiliesById);
  const FamilyFields f(t);
  TextFile& file = out.create();
  const size_t lines = write_lines(
      t, file, kLabelsLineLength,
      [&](const RecordView& rec, std::string& line) {
        const FamilyRecord family = f.read(rec);
        // A family without an identifier is left out, silently.
        if (blank_familyid(family.head.familyid)) return false;
        labels_line(family, line);
        return true;
      },
      [&](uint32_t recno, std::optional<std::string_view> line) {
        TableFate& from = r.facts.table(family_source(t.record(recno).text(f.misc_code)));
        from.into = out.name();
        if (line)
          ++from.lines;
        else
          ++from.left_out[static_cast<size_t>(LeftOut::kNoFamilyId)];
      });
  out.close(lines, kLabelsLineLength);
  r.close_all();
}

void write_gable_labels_sdf(Run& r) {
  ImportFile out(r, kLabelsSdf, kPeople1, ImportFile::Announced::kOnceCreated);
  Table& t = out.table();
  t.clear_index();  // givers in record order, the order of the user's people table
  const GiverFields f(t);
  TextFile& file = out.create();
  TableFate& givers = r.facts.table(Input::kPeople);
  givers.into = out.name();
  const size_t lines = write_lines(
      t, file, kGiverLabelsLineLength,
      [&](const RecordView& rec, std::string& line) {
        const GiverRecord giver = f.read(rec);
        if (blank_familyid(giver.familyid)) return false;
        giver_labels_line(giver, line);
        return true;
      },
      [&](uint32_t recno, std::optional<std::string_view> line) {
        if (!line) {
          ++givers.left_out[static_cast<size_t>(LeftOut::kNoFamilyId)];
          return;
        }
        ++givers.lines;
        // The rearrangement keeps the first 30 characters of the joined name: a long first and
        // last name lose their end.
        const GiverRecord giver = f.read(t.record(recno));
        if (trim(giver.fname).size() + trim(giver.lname).size() + 4 <= kLabelNameWidth) return;
        const std::string name = giver_label_name(giver);
        if (cut_off(name, kLabelNameWidth).empty()) return;
        r.facts.named().add(NotAsStored::kCut, givers.file, givers.stored_recno(recno),
                            "fname mi lname", name,
                            trim(line->substr(kLabelNameColumn, kLabelNameWidth)));
      });
  out.close(lines, kGiverLabelsLineLength);
  r.close_all();
}

}  // namespace prx
