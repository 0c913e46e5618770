#include <ranges>
#include <string>
#include <string_view>

#include "base/file_names.h"
#include "convert/phases.h"
#include "names/label_name.h"
#include "names/text.h"
#include "platform/dosfs.h"

namespace prx {

namespace {

// What the console says about Labels.BAD; the report shows it with the list.
constexpr std::string_view kLabelsNotes[] = {
    "Note:  '-' = 4th or 5th line used, it can't be converted.  Saving data in",
    "             a file called Labels.BAD   Print this file and enter manually.",
};
constexpr std::string_view kLabelColumns[] = {"Line 1", "Line 2", "Line 3", "Line 4", "Line 5"};

// The postal code is the last word of the city line: up to 10 characters after its last blank
// (trailing blanks not counted), or the first 10 characters when it has no blank. The words in
// front of it (city and state) are not kept.
constexpr size_t kPostalCodeWidth = 10;
size_t postal_code_start(std::string_view city_line) {
  const size_t last_blank = trim_right(city_line).rfind(' ');
  return last_blank == std::string_view::npos ? 0 : last_blank + 1;
}
std::string_view postal_code(std::string_view city_line) {
  return city_line.substr(postal_code_start(city_line), kPostalCodeWidth);
}

// Name and address lines are proper-cased over their first 30 characters; the field keeps 25.
constexpr size_t kKept = 25;
std::string label_text(std::string_view line) { return proper(line.substr(0, 30)); }

// What a converted label's family cannot carry of its lines is named: a name or street longer
// than its field, a postal code longer than its column, and the city and state in front of it.
// `name_text` and `street_text` are the fields' values; the name reaches Labels.SDF rearranged.
void name_what_is_not_kept(Run& r, uint32_t recno, std::string_view name, std::string_view street,
                           std::string_view city, std::string_view name_text,
                           std::string_view street_text) {
  const std::string& file = r.facts.table(Input::kLabels).file;
  NotCarried& named = r.facts.named();
  const bool cut_name = !cut_off(name, kKept).empty(), cut_street = !cut_off(street, kKept).empty();
  const size_t start = postal_code_start(city);
  const std::string_view code = trim_right(city.substr(start));
  const bool cut_code = !cut_off(code, kPostalCodeWidth).empty();
  const bool city_words = !trim(city.substr(0, start)).empty();
  if (!cut_name && !cut_street && !cut_code && !city_words) return;
  const uint32_t stored = r.facts.table(Input::kLabels).stored_recno(recno);
  if (cut_name) {
    const std::string written = label_name_column(name_text.substr(0, kKept));
    named.add(NotAsStored::kCut, file, stored, "line1", name, trim(written));
  }
  if (cut_street)
    named.add(NotAsStored::kCut, file, stored, "line2", street, street_text.substr(0, kKept));
  if (cut_code) named.add(NotAsStored::kCut, file, stored, "line3", city, postal_code(city));
  if (city_words)
    named.add(NotAsStored::kCityWords, file, stored, "line3", city, postal_code(city));
}

}  // namespace

// A label of at most three lines becomes a family of its own in comb_f (origin letter L). One
// that uses line 4 or 5 cannot be taken apart and is listed in Labels.BAD for entry by hand; so
// is one without a city line that still holds a name or an address, which would otherwise be
// lost without a trace. Only an entirely blank label is passed over.
void convert_labels(Run& r) {
  Table& labels = r.open(kLabels);
  Table& comb_f = r.open(kCombF);
  TextFile bad(r.dir, kLabelsBad, r.written);
  r.console.line("Converting Labels.DBF. ");
  for (std::string_view note : kLabelsNotes) r.console.line(note);
  ProblemList& list = r.facts.problem_list(kLabelsBad, kLabelsNotes);
  ProblemGroup& listed = list.add_group("", kLabelColumns);
  TableFate& fate = r.facts.table(Input::kLabels);
  fate.listed_in = list.file;

  const Field line[] = {labels.field("line1"), labels.field("line2"), labels.field("line3"),
                        labels.field("line4"), labels.field("line5")};
  const Field family_id = comb_f.field("familyid");
  const Field label_name = comb_f.field("labelname");
  const Field address = comb_f.field("address");
  const Field zip = comb_f.field("zip");
  const Field misc_code = comb_f.field("misc_code");

  for (labels.first(); !labels.eof(); labels.skip()) {
    const std::string_view name = labels.text(line[0]);
    const std::string_view street = labels.text(line[1]);
    const std::string_view city = labels.text(line[2]);
    const bool long_label = !all_blank(labels.text(line[3])) || !all_blank(labels.text(line[4]));
    if (long_label || all_blank(city)) {
      if (!long_label && all_blank(name) && all_blank(street)) {  // an empty label
        ++fate.left_out[static_cast<size_t>(LeftOut::kBlankLabel)];
        continue;
      }
      r.console.put("-");
      for (const Field& f : line) {
        bad.write(labels.text(f));
        bad.write("\r\n");
      }
      bad.write("\r\n\r\n");
      ++listed.count;
      if (r.facts.on)
        listed.entries.add(line | std::views::transform([&](Field f) { return labels.text(f); }));
      continue;
    }
    const std::string_view code = postal_code(city);
    const std::string street_text = label_text(street);
    const std::string name_text = label_text(name);
    name_what_is_not_kept(r, labels.recno(), name, street, city, name_text, street_text);
    const std::string id = r.next_family_id();
    comb_f.append_blank();
    comb_f.set_text(zip, code);
    comb_f.set_text(address, street_text);
    comb_f.set_text(label_name, name_text);
    comb_f.set_text(misc_code, "   L");
    comb_f.set_text(family_id, id);
  }
  bad.close();
  fate.listed += listed.count;
  r.close_all();
}

}  // namespace prx
