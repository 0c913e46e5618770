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

namespace {

// The comb_m fields Person.SDF shows, bound once for the whole file.
struct PersonFields {
  explicit PersonFields(const Table& t)
      : familyid(t.field("familyid")),
        sequence(t.field("sequence")),
        env_num(t.field("env_num")),
        lname(t.field("lname")),
        fname(t.field("fname")),
        mname(t.field("mname")),
        goes_by(t.field("goes_by")),
        occupation(t.field("occupation")),
        workphone(t.field("workphone")),
        miscuse(t.field("miscuse")),
        sex(t.field("sex")),
        single(t.field("single")),
        adult(t.field("adult")),
        retired(t.field("retired")),
        inschool(t.field("inschool")),
        shutin(t.field("shutin")),
        joined_ch(t.field("joined_ch")),
        l_attn_ch(t.field("l_attn_ch")),
        l_attn_ss(t.field("l_attn_ss")),
        ss_class(t.field("ss_class")),
        baptism(t.field("baptism")),
        confirmed(t.field("confirmed")),
        birthday(t.field("birthday")),
        anniversar(t.field("anniversar")),
        job_can_do(t.field("job_can_do")) {}

  PersonRecord read(const RecordView& t) const {
    PersonRecord p;
    p.familyid = t.text(familyid);
    p.sequence = t.text(sequence);
    p.env_num = t.text(env_num);
    p.lname = t.text(lname);
    p.fname = t.text(fname);
    p.mname = t.text(mname);
    p.goes_by = t.text(goes_by);
    p.occupation = t.text(occupation);
    p.workphone = t.text(workphone);
    p.miscuse = t.text(miscuse);
    p.sex = t.text(sex);
    p.single = t.logical(single);
    p.adult = t.logical(adult);
    p.retired = t.logical(retired);
    p.inschool = t.logical(inschool);
    p.shutin = t.logical(shutin);
    p.joined_ch = t.date(joined_ch);
    p.l_attn_ch = t.date(l_attn_ch);
    p.l_attn_ss = t.date(l_attn_ss);
    p.ss_class = t.text(ss_class);
    p.baptism = t.date(baptism);
    p.confirmed = t.date(confirmed);
    p.birthday = t.date(birthday);
    p.anniversar = t.date(anniversar);
    p.job_can_do = t.text(job_can_do);
    return p;
  }

  Field familyid, sequence, env_num, lname, fname, mname, goes_by, occupation, workphone, miscuse,
      sex, single, adult, retired, inschool, shutin, joined_ch, l_attn_ch, l_attn_ss, ss_class,
      baptism, confirmed, birthday, anniversar, job_can_do;
};

}  // namespace

void write_person_sdf(Run& r) {
  ImportFile out(r, kPersonSdf, kCombM, ImportFile::Announced::kOnceCreated);
  Table& t = out.table();
  t.build_index(kCombinedPersonsByFamily);
  const PersonFields f(t);
  TextFile& file = out.create();
  ReportFacts& facts = r.facts;
  const size_t lines = write_lines(
      t, file, kPersonLineLength,
      [&](const RecordView& rec, std::string& line) {
        person_line(f.read(rec), r.options.job_text, line);
        return true;
      },
      [&](uint32_t recno, std::optional<std::string_view>) {
        TableFate& from = facts.table(facts.person_source(recno));
        from.into = out.name();
        ++from.lines;
        if (facts.on) {
          const RecordView rec = t.record(recno);
          facts.person_written(recno, rec.text(f.lname), rec.text(f.fname), rec.text(f.env_num));
          facts.person_named(recno, rec.text(f.lname), rec.text(f.fname), rec.text(f.familyid),
                             rec.text(f.env_num));
        }
      });
  out.close(lines, kPersonLineLength);
  r.release(kCombM);  // the last reader of the persons
  r.close_all();
}

}  // namespace prx
