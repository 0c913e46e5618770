/*
 * Turns one record into one fixed-width line. For labels, persons and accounts make_line() walks
 * the layout's columns in order, and each column's `shown` chooses the rendering, so the order in
 * the table is the order in the line. Contribution lines are instead laid over a blank line by
 * gables_columns(), which returns the amount's place for gables_line() to fill with twelve
 * characters, formatted or as stored. Nothing is kept between calls but the caller's string, whose
 * contents are replaced.
 */
#include "output/lines.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>

#include "names/label_name.h"
#include "names/render.h"
#include "names/text.h"

namespace prx {

namespace {

// Appends `s` cut or blank-padded to exactly `width` columns: the one place that keeps every
// column where the layout puts it.
void put(std::string& out, std::string_view s, size_t width) {
  // A column is a byte, so "SMITH" in 4 columns becomes "SMIT", and in 8 "SMITH" with three blanks
  // after it.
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

// The line of `r` made column by column.
template <class R>
void make_line(std::span<const Column<R>> columns, const R& r, bool job_text, std::string& out) {
  out.clear();
  for (const Column<R>& c : columns) {
    switch (c.shown) {
      case Shown::kBlank:
        blanks(out, c.width);
        break;
      case Shown::kConstant:
        out += c.constant;
        break;
      // Takes no place in the line, unlike kBlank, which fills its width with blanks.
      case Shown::kRead:
        break;
      case Shown::kStored:
        put(out, r.*c.text, c.width);
        break;
      case Shown::kProper:
        put(out, proper(r.*c.text), c.width);
        break;
      case Shown::kLabelName:
        put(out, label_name_column(r.*c.text), c.width);
        break;
      case Shown::kJoinedName:
        // This body is compiled for each record type, and giver_label_name() takes a GiverRecord,
        // so a plain `if` would not compile for the others.
        if constexpr (std::is_same_v<R, GiverRecord>)
          put(out, label_name_column(giver_label_name(r)), c.width);
        break;
      case Shown::kDate:
        put_date(out, r.*c.date);
        break;
      case Shown::kYesNo:
        put_flag(out, r.*c.flag);
        break;
      case Shown::kOrigin: {
        const std::string_view text = r.*c.text;
        // The fourth character decides, in its exact case, and a shorter text counts as no: "ABCP"
        // gives yes where the constant is P, "   m" gives no where it is M.
        put_flag(out, text.size() >= 4 && text[3] == c.constant[0]);
        break;
      }
      case Shown::kSex:
        out += sex_flag(r.*c.text);
        break;
      case Shown::kStatus:
        put(out, membership_status(r.*c.date, "M"), c.width);
        break;
      case Shown::kBirthday:
        put(out, birthday(r.*c.date), c.width);
        break;
      case Shown::kJobText:
        if (job_text)
          put(out, r.*c.text, c.width);
        else
          blanks(out, c.width);
        break;
      // Adds nothing here: an amount is written by gables_line(), outside this loop.
      case Shown::kAmount:
        break;
    }
  }
}

}  // namespace

bool blank_familyid(std::string_view familyid) { return all_blank(familyid); }

void labels_line(const FamilyRecord& f, std::string& out) {
  make_line(kFamilyColumns, f, false, out);
}

std::string giver_label_name(const GiverRecord& g) {
  // The joined name keeps the blank of an empty middle initial: "John" + " " + " " + " " + "Smith".
  std::string name;
  // Three more for the two blanks and the initial between the names.
  name.reserve(g.fname.size() + g.lname.size() + 3);
  name += trim(g.fname);
  name += ' ';
  name += g.mi.empty() ? ' ' : g.mi.front();
  name += ' ';
  name += trim(g.lname);
  return name;
}

void giver_labels_line(const GiverRecord& g, std::string& out) {
  make_line(kGiverColumns, g, false, out);
}

void person_line(const PersonRecord& p, bool job_text, std::string& out) {
  make_line(kPersonColumns, p, job_text, out);
}

namespace {

// Every column of a Gables.SDF line but the amount, which is left blank for the caller, whose
// place is returned. A real date's stored text is its written form; `stored_date` empty: written
// from the date.
char* gables_columns(const ContributionRecord& c, std::string_view stored_date, bool with_envelope,
                     std::string& out) {
  // Built in place at its fixed width: one line per contribution, millions of them.
  constexpr size_t kFamilyId = start_of(kGablesColumns, "familyid", Shown::kStored);
  constexpr size_t kFamilyIdWidth = width_of(kGablesColumns, "familyid", Shown::kStored);
  constexpr size_t kEnvelopeWidth = width_of(kGablesColumns, "env_num", Shown::kStored);
  constexpr size_t kAccountWidth = width_of(kGablesColumns, "accountnum", Shown::kStored);
  constexpr size_t kConstant = start_of(kGablesColumns, {}, Shown::kConstant);
  // The writing of the last character below rests on this: the constant column is the last one and
  // one character wide.
  static_assert(kGablesColumns[kGablesColumns.size() - 1].shown == Shown::kConstant &&
                kConstant + 1 == kGablesLineLength);
  // With blanks everywhere first, a short value, an empty one or a left-out envelope needs no
  // padding of its own.
  out.assign(kGablesLineLength, ' ');
  char* line = out.data();
  auto place = [line](std::string_view s, size_t column, size_t width) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!s.empty()) std::memcpy(line + column, s.data(), std::min(width, s.size()));
  };
  place(c.familyid, kFamilyId, kFamilyIdWidth);
  if (with_envelope) place(c.env_num, kGablesEnvelopeColumn, kEnvelopeWidth);
  place(c.accountnum, kGablesAccountColumn, kAccountWidth);
  if (stored_date.size() == 8 && !c.date.empty())
    std::memcpy(line + kGablesDateColumn, stored_date.data(), 8);
  else
    c.date.write_yyyymmdd(line + kGablesDateColumn);
  line[kConstant] = kGablesColumns[kGablesColumns.size() - 1].constant[0];
  return line + kGablesAmountColumn;
}

}  // namespace

void gables_line(const ContributionRecord& c, bool with_envelope, std::string& out) {
  // The text is a temporary of this same expression, so it lives until the copy is done.
  std::memcpy(gables_columns(c, {}, with_envelope, out), number_text(c.amount, 12, 2).data(), 12);
}

void gables_line(const ContributionRecord& c, std::string_view stored_amount,
                 std::string_view stored_date, bool with_envelope, std::string& out) {
  // `stored_amount` must hold at least twelve characters: the copy takes twelve whatever its size.
  std::memcpy(gables_columns(c, stored_date, with_envelope, out), stored_amount.data(), 12);
}

void account_line(std::string_view acc_num, std::string& out) {
  make_line(kAccountColumns, AccountRecord{acc_num}, false, out);
}

}  // namespace prx
