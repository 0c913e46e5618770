/*
 * Turns the combined persons into the lines of the person import file and notes, for the report,
 * which source table each came from.
 */
#include <optional>
#include <string>
#include <string_view>

#include "output/import_file.h"
#include "output/lines.h"
#include "output/sdf_file.h"
#include "output/writers.h"
#include "tables/layouts.h"
#include "tables/table.h"

namespace prx {

void write_person_sdf(Run& r) {
  ImportFile out(r, kPersonSdf, kCombM, ImportFile::Announced::kOnceCreated,
                 &kCombinedPersonsByFamily);
  ReportFacts& facts = r.facts;
  out.write(
      kPersonColumns,
      [job_text = r.options.job_text](const PersonRecord& p, std::string& line) {
        person_line(p, job_text, line);
        return true;
      },
      [&](uint32_t recno, const PersonRecord& p, std::optional<std::string_view>) {
        // The record number leads back to the person's source table, so several tables share this
        // file yet each keeps its own count.
        TableFate& from = facts.table(facts.person_source(recno));
        from.into = out.name();
        ++from.lines;
        // The counts above are kept even when `facts.on` is false; only the names depend on it.
        if (facts.on) {
          facts.person_written(recno, p.lname, p.fname, p.env_num);
          facts.person_named(recno, p.lname, p.fname, p.familyid, p.env_num);
        }
      });
  r.release(kCombM);  // the last reader of the persons
  r.close_all();
}

}  // namespace prx
