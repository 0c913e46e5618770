#include "output/lines.h"

#include <algorithm>
#include <cstring>

#include "names/label_name.h"
#include "names/render.h"
#include "names/text.h"

namespace prx {

namespace {

// Appends `s` cut or blank-padded to exactly `width` columns: the one place that keeps every
// column where the layout puts it.
void put(std::string& out, std::string_view s, size_t width) {
  if (s.size() >= width) {
    out.append(s.data(), width);
  } else {
    out.append(s);
    out.append(width - s.size(), ' ');
  }
}

void blanks(std::string& out, size_t n) { out.append(n, ' '); }

void put_date(std::string& out, Date d) { put(out, date_yyyymmdd(d), 8); }

void put_flag(std::string& out, bool b) { out += yes_no(b); }

}  // namespace

bool blank_familyid(std::string_view familyid) { return all_blank(familyid); }

void append_label_head(const LabelHead& h, std::string& out) {
  put(out, h.familyid, 6);
  put(out, label_name_column(h.name), kLabelNameWidth);
  blanks(out, 30);
  put(out, proper(h.address), 25);
  blanks(out, 5);
  put(out, proper(h.city), 15);
  blanks(out, 1);
  put(out, h.state, 2);
  put(out, h.zip, 10);
}

void labels_line(const FamilyRecord& f, std::string& out) {
  out.clear();
  append_label_head(f.head, out);
  blanks(out, 4);
  // The origin letter decides the four family-kind flags; only the exact capital counts.
  const char origin = f.misc_code.size() >= 4 ? f.misc_code[3] : ' ';
  put_flag(out, origin == 'M');
  put_flag(out, origin == 'P');
  put_flag(out, origin == 'F');
  put_flag(out, origin == 'L');
  put(out, f.misc_code, 4);
  blanks(out, 1);
  put(out, f.cityarea, 4);
  blanks(out, 11);
  put(out, f.fam_deacon, 4);
  put_date(out, f.pas_visit);
  put_date(out, f.dea_visit);
  put(out, f.homephone, 12);
  blanks(out, 12);
  put(out, proper(f.salutation), 25);
  blanks(out, 5);
}

std::string giver_label_name(const GiverRecord& g) {
  // The joined name keeps the blank of an empty middle initial: "John" + " " + " " + " " + "Smith".
  std::string name;
  name.reserve(g.fname.size() + g.lname.size() + 3);
  name += trim(g.fname);
  name += ' ';
  name += g.mi.empty() ? ' ' : g.mi.front();
  name += ' ';
  name += trim(g.lname);
  return name;
}

void giver_labels_line(const GiverRecord& g, std::string& out) {
  const std::string name = giver_label_name(g);
  out.clear();
  append_label_head({g.familyid, name, g.address, g.city, g.state, g.zip}, out);
  put(out, g.phone, 12);
}

void person_line(const PersonRecord& p, bool job_text, std::string& out) {
  out.clear();
  put(out, p.familyid, 6);
  put(out, p.sequence, 1);
  blanks(out, 2);
  put(out, p.env_num, 4);
  put(out, p.lname, 15);
  put(out, p.fname, 15);
  put(out, p.mname, 15);
  put(out, p.goes_by, 15);
  put(out, proper(p.occupation), 15);
  put(out, p.workphone, 12);
  put(out, p.miscuse, 12);
  blanks(out, 1);
  out += sex_flag(p.sex);
  put_flag(out, p.single);
  put_flag(out, p.adult);
  out += 'N';
  put_flag(out, p.retired);
  put_flag(out, p.inschool);
  put_flag(out, p.shutin);
  const std::string status = membership_status(p.joined_ch, "M");
  put(out, status, 1);
  put_date(out, p.joined_ch);
  put_date(out, p.l_attn_ch);
  put(out, status, 1);
  put_date(out, p.joined_ch);
  put_date(out, p.l_attn_ss);
  put(out, p.ss_class, 3);
  blanks(out, 7);
  put_date(out, p.baptism);
  put_date(out, p.confirmed);
  // Six characters for a birthday in 1900: the padding leaves its year columns blank.
  put(out, birthday(p.birthday), 10);
  put_date(out, p.anniversar);
  if (job_text) {
    put(out, p.job_can_do, 150);
  } else {
    blanks(out, 150);
  }
  blanks(out, 52);
  out += "NNN";
}

namespace {

// Every column of a Gables.SDF line but the amount, which is left blank for the caller.
// A real date's stored text is its written form; `stored_date` empty: written from the date.
char* gables_columns(const ContributionRecord& c, std::string_view stored_date, bool with_envelope,
                     std::string& out) {
  // Built in place at its fixed width: one line per contribution, millions of them.
  out.assign(kGablesLineLength, ' ');
  char* at = out.data();
  auto place = [&at](std::string_view s, size_t width) {
    if (!s.empty()) std::memcpy(at, s.data(), std::min(width, s.size()));
    at += width;
  };
  place(c.familyid, 6);
  if (with_envelope) {
    at += 2;
    place(c.env_num, 4);
  } else {
    at += 6;
  }
  place(c.accountnum, 2);
  if (stored_date.size() == 8 && !c.date.empty())
    std::memcpy(at, stored_date.data(), 8);
  else
    c.date.write_yyyymmdd(at);
  at += 8;
  at[18] = 'N';
  return at;
}

}  // namespace

void gables_line(const ContributionRecord& c, bool with_envelope, std::string& out) {
  std::memcpy(gables_columns(c, {}, with_envelope, out), number_text(c.amount, 12, 2).data(), 12);
}

void gables_line(const ContributionRecord& c, std::string_view stored_amount,
                 std::string_view stored_date, bool with_envelope, std::string& out) {
  std::memcpy(gables_columns(c, stored_date, with_envelope, out), stored_amount.data(), 12);
}

void account_line(std::string_view acc_num, std::string& out) {
  out.clear();
  put(out, proper(acc_num), 20);
}

}  // namespace prx
