// The binding of the import lines: for each fixed-width line layout of the import files, its
// columns from the first to the last, each with the table field it shows, its width and how it
// shows the value, and the record of one line's values. Every field of a line is named here once:
// the writers bind and read their table's fields from it (output/sdf_file.h), the line builders
// make the line from it (output/lines.cpp), the run counts what a record writes by the lengths it
// sums (inputs.cpp, for the room check), and the sample generator keeps its values to its widths.
// Each line's widths add up to the length the importing product expects, checked as it is built.
//
// A record holds the stored values as read: text values are the raw code page 437 bytes of the
// fields at their stored width.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "base/value.h"

namespace prx {

// How a column shows its value; every column but a blank or constant one shows one field.
enum class Shown : uint8_t {
  kBlank,       // blanks
  kConstant,    // the column's text
  kRead,        // nothing (width 0): the field is read for a column made of several
  kStored,      // the stored characters, cut or blank-padded
  kProper,      // proper-cased, cut or blank-padded
  kLabelName,   // the name rearranged last-name-first and proper-cased
  kJoinedName,  // the same for the giver's joined name "fname mi[0] lname" (giver_label_name)
  kDate,        // YYYYMMDD, blanks without a date
  kYesNo,       // a logical field: Y or N
  kOrigin,      // Y when the text's fourth character is the column's text, the family's origin
  kSex,         // the sex flag
  kStatus,      // the membership status from the joining date
  kBirthday,    // MM/DD/YYYY, the year left blank for 1900
  kJobText,     // the stored characters with the job-text switch, blanks without it
  kAmount,      // 12 wide with 2 decimals, twelve asterisks when it does not fit
};

// One column of a line of records `R`: where in `R` its value is kept, by the kind of value.
template <class R>
struct Column {
  std::string_view field;  // the table's field, lower case; empty for blanks and constants
  uint16_t width = 0;
  Shown shown = Shown::kBlank;
  std::string_view R::*text = nullptr;
  Date R::*date = nullptr;
  bool R::*flag = nullptr;
  std::string_view constant = {};  // kConstant's text, kOrigin's letter
};

// The columns' makers, for lines of records `R`.
template <class Record>
struct Columns {
  using R = Record;
  using C = Column<R>;
  static constexpr C blank(uint16_t width) { return {{}, width, Shown::kBlank}; }
  static constexpr C constant(std::string_view text) {
    return {{}, static_cast<uint16_t>(text.size()), Shown::kConstant, {}, {}, {}, text};
  }
  static constexpr C text(std::string_view field, std::string_view R::*m, uint16_t width,
                          Shown shown = Shown::kStored) {
    return {field, width, shown, m};
  }
  static constexpr C read(std::string_view field, std::string_view R::*m) {
    return {field, 0, Shown::kRead, m};
  }
  static constexpr C origin(std::string_view field, std::string_view R::*m,
                            std::string_view letter) {
    return {field, 1, Shown::kOrigin, m, {}, {}, letter};
  }
  static constexpr C date(std::string_view field, Date R::*m, uint16_t width = 8,
                          Shown shown = Shown::kDate) {
    return {field, width, shown, {}, m};
  }
  static constexpr C yes_no(std::string_view field, bool R::*m) {
    return {field, 1, Shown::kYesNo, {}, {}, m};
  }
  static constexpr C made(Shown shown, uint16_t width) { return {{}, width, shown}; }
  // The amount: read by the writer itself, which may copy its stored text.
  static constexpr C amount(std::string_view field, uint16_t width) {
    return {field, width, Shown::kAmount};
  }
};

// The columns one after the other.
template <class R, size_t... N>
constexpr auto join(const std::array<Column<R>, N>&... parts) {
  std::array<Column<R>, (N + ...)> all{};
  size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), all.begin() + at), at += N), ...);
  return all;
}

// The line's length: its columns' widths added up.
template <class R>
constexpr size_t length_of(std::span<const Column<R>> columns) {
  size_t n = 0;
  for (const Column<R>& c : columns) n += c.width;
  return n;
}

// Where the column showing `field` as `shown` starts in the line, counted from 0.
template <class R>
constexpr size_t start_of(std::span<const Column<R>> columns, std::string_view field, Shown shown) {
  size_t at = 0;
  for (const Column<R>& c : columns) {
    if (c.field == field && c.shown == shown) return at;
    at += c.width;
  }
  return SIZE_MAX;
}

// The width of the column showing `field` as `shown`.
template <class R>
constexpr size_t width_of(std::span<const Column<R>> columns, std::string_view field, Shown shown) {
  for (const Column<R>& c : columns)
    if (c.field == field && c.shown == shown) return c.width;
  return 0;
}

// The first column that shows the value a record keeps in `m`; null when none does.
template <class R, class V>
constexpr const Column<R>* column_of(std::span<const Column<R>> columns, V R::*m) {
  for (const Column<R>& c : columns) {
    if constexpr (std::is_same_v<V, std::string_view>) {
      if (c.text == m) return &c;
    } else if constexpr (std::is_same_v<V, Date>) {
      if (c.date == m) return &c;
    } else {
      if (c.flag == m) return &c;
    }
  }
  return nullptr;
}

struct GiverRecord;

// Each column keeps its value where its kind reads it, and the kinds of a fixed width have it;
// only a giver has a joined name.
template <class R>
constexpr bool well_formed(std::span<const Column<R>> columns) {
  for (const Column<R>& c : columns) {
    if (c.shown == Shown::kJoinedName && !std::is_same_v<R, GiverRecord>) return false;
    const bool no_field =
        c.shown == Shown::kBlank || c.shown == Shown::kConstant || c.shown == Shown::kJoinedName;
    if (no_field != c.field.empty()) return false;
    switch (c.shown) {
      case Shown::kConstant:
        if (c.width != c.constant.size()) return false;
        break;
      case Shown::kRead:
        if (c.width != 0 || !c.text) return false;
        break;
      case Shown::kStored:
      case Shown::kProper:
      case Shown::kLabelName:
      case Shown::kJobText:
      case Shown::kSex:
        if (!c.text) return false;
        break;
      case Shown::kOrigin:
        if (!c.text || c.width != 1 || c.constant.size() != 1) return false;
        break;
      case Shown::kDate:
        if (!c.date || c.width != 8) return false;
        break;
      case Shown::kStatus:
      case Shown::kBirthday:
        if (!c.date) return false;
        break;
      case Shown::kYesNo:
        if (!c.flag || c.width != 1) return false;
        break;
      case Shown::kAmount:
        if (c.width != 12) return false;
        break;
      case Shown::kBlank:
      case Shown::kJoinedName:
        break;
    }
    if ((c.shown == Shown::kSex || c.shown == Shown::kStatus) && c.width != 1) return false;
  }
  return true;
}

// --- Labels.SDF
// -----------------------------------------------------------------------------------

// The first 124 columns, common to both programs' Labels.SDF: family identifier, the name
// rearranged last-name-first (30) and proper-cased, thirty blanks, address proper-cased, five
// blanks, city proper-cased, one blank, state and zip as stored. `name` is the name's column.
template <class R>
constexpr std::array<Column<R>, 9> label_head(Column<R> name) {
  using C = Columns<R>;
  return {C::text("familyid", &R::familyid, 6),
          name,
          C::blank(30),
          C::text("address", &R::address, 25, Shown::kProper),
          C::blank(5),
          C::text("city", &R::city, 15, Shown::kProper),
          C::blank(1),
          C::text("state", &R::state, 2),
          C::text("zip", &R::zip, 10)};
}
inline constexpr size_t kLabelHeadLength = 124;
inline constexpr size_t kLabelNameWidth = 30, kLabelNameColumn = 6;

// One comb_f family.
struct FamilyRecord {
  std::string_view familyid, labelname, address, city, state, zip;
  std::string_view misc_code;  // its fourth character is the origin letter (M, P, F, L)
  std::string_view cityarea, fam_deacon;
  Date pas_visit, dea_visit;
  std::string_view homephone, salutation;
};
inline constexpr size_t kLabelsLineLength = 226;
struct LabelsLayout : Columns<FamilyRecord> {
  static constexpr auto kColumns = join(
      label_head<R>(text("labelname", &R::labelname, kLabelNameWidth, Shown::kLabelName)),
      std::array{
          blank(4),
          // The origin letter decides the four family-kind flags; only the exact capital counts.
          origin("misc_code", &R::misc_code, "M"),
          origin("misc_code", &R::misc_code, "P"),
          origin("misc_code", &R::misc_code, "F"),
          origin("misc_code", &R::misc_code, "L"),
          text("misc_code", &R::misc_code, 4),
          blank(1),
          text("cityarea", &R::cityarea, 4),
          blank(11),
          text("fam_deacon", &R::fam_deacon, 4),
          date("pas_visit", &R::pas_visit),
          date("dea_visit", &R::dea_visit),
          text("homephone", &R::homephone, 12),
          blank(12),
          text("salutation", &R::salutation, 25, Shown::kProper),
          blank(5),
      });
};
inline constexpr std::span<const Column<FamilyRecord>> kFamilyColumns = LabelsLayout::kColumns;

// One giver of Gablev14's people1: the joined name "fname mi[0] lname" goes through the
// rearrangement; the phone follows the common 124 columns.
struct GiverRecord {
  std::string_view familyid, fname, mi, lname, address, city, state, zip, phone;
};
inline constexpr size_t kGiverLabelsLineLength = 136;
struct GiverLayout : Columns<GiverRecord> {
  static constexpr auto kColumns =
      join(std::array{read("fname", &R::fname), read("mi", &R::mi), read("lname", &R::lname)},
           label_head<R>(made(Shown::kJoinedName, kLabelNameWidth)),
           std::array{text("phone", &R::phone, 12)});
};
inline constexpr std::span<const Column<GiverRecord>> kGiverColumns = GiverLayout::kColumns;

// --- Person.SDF
// -----------------------------------------------------------------------------------

// One comb_m person.
struct PersonRecord {
  std::string_view familyid, sequence, env_num, lname, fname, mname, goes_by, occupation, workphone,
      miscuse, sex;
  bool single = false;
  bool adult = false;
  bool retired = false;
  bool inschool = false;
  bool shutin = false;
  Date joined_ch;
  Date l_attn_ch;
  Date l_attn_ss;
  std::string_view ss_class;
  Date baptism;
  Date confirmed;
  Date birthday;
  Date anniversar;
  std::string_view job_can_do;
};
inline constexpr size_t kPersonLineLength = 403;
struct PersonLayout : Columns<PersonRecord> {
  static constexpr Column<R> kColumns[] = {
      text("familyid", &R::familyid, 6),
      text("sequence", &R::sequence, 1),
      blank(2),
      text("env_num", &R::env_num, 4),
      text("lname", &R::lname, 15),
      text("fname", &R::fname, 15),
      text("mname", &R::mname, 15),
      text("goes_by", &R::goes_by, 15),
      text("occupation", &R::occupation, 15, Shown::kProper),
      text("workphone", &R::workphone, 12),
      text("miscuse", &R::miscuse, 12),
      blank(1),
      text("sex", &R::sex, 1, Shown::kSex),
      yes_no("single", &R::single),
      yes_no("adult", &R::adult),
      constant("N"),
      yes_no("retired", &R::retired),
      yes_no("inschool", &R::inschool),
      yes_no("shutin", &R::shutin),
      // The church's and the Sunday school's membership: the same status and joining date.
      date("joined_ch", &R::joined_ch, 1, Shown::kStatus),
      date("joined_ch", &R::joined_ch),
      date("l_attn_ch", &R::l_attn_ch),
      date("joined_ch", &R::joined_ch, 1, Shown::kStatus),
      date("joined_ch", &R::joined_ch),
      date("l_attn_ss", &R::l_attn_ss),
      text("ss_class", &R::ss_class, 3),
      blank(7),
      date("baptism", &R::baptism),
      date("confirmed", &R::confirmed),
      // Six characters for a birthday in 1900: the padding leaves its year columns blank.
      date("birthday", &R::birthday, 10, Shown::kBirthday),
      date("anniversar", &R::anniversar),
      text("job_can_do", &R::job_can_do, 150, Shown::kJobText),
      blank(52),
      constant("NNN"),
  };
};
inline constexpr std::span<const Column<PersonRecord>> kPersonColumns = PersonLayout::kColumns;

// --- Gables.SDF and GableAcc.SDF
// ------------------------------------------------------------------

// One account1 contribution.
struct ContributionRecord {
  std::string_view familyid, env_num, accountnum;
  Date date;
  double amount = 0;
};
inline constexpr size_t kGablesLineLength = 41;
struct GablesLayout : Columns<ContributionRecord> {
  // Gablev14's lines leave the envelope's columns and the two blanks before them blank.
  static constexpr Column<R> kColumns[] = {
      text("familyid", &R::familyid, 6),
      blank(2),
      text("env_num", &R::env_num, 4),
      text("accountnum", &R::accountnum, 2),
      date("date", &R::date),
      amount("amount", 12),
      blank(6),
      constant("N"),
  };
};
inline constexpr std::span<const Column<ContributionRecord>> kGablesColumns =
    GablesLayout::kColumns;
// Where a Gables.SDF line holds the envelope number (4 characters, blank without one), the account
// (2), the date (YYYYMMDD, 8) and the amount (12, two decimals), counted from 0.
inline constexpr size_t kGablesEnvelopeColumn = start_of(kGablesColumns, "env_num", Shown::kStored),
                        kGablesAccountColumn =
                            start_of(kGablesColumns, "accountnum", Shown::kStored),
                        kGablesDateColumn = start_of(kGablesColumns, "date", Shown::kDate),
                        kGablesAmountColumn = start_of(kGablesColumns, "amount", Shown::kAmount);

// One acc_num account name, proper-cased at its full width.
struct AccountRecord {
  std::string_view acc_num;
};
inline constexpr size_t kAccountLineLength = 20;
struct AccountLayout : Columns<AccountRecord> {
  static constexpr Column<AccountRecord> kColumns[] = {
      text("acc_num", &AccountRecord::acc_num, 20, Shown::kProper)};
};
inline constexpr std::span<const Column<AccountRecord>> kAccountColumns = AccountLayout::kColumns;

static_assert(well_formed(kFamilyColumns) && length_of(kFamilyColumns) == kLabelsLineLength);
static_assert(well_formed(kGiverColumns) && length_of(kGiverColumns) == kGiverLabelsLineLength);
static_assert(length_of<FamilyRecord>(std::span(LabelsLayout::kColumns).first(9)) ==
                  kLabelHeadLength &&
              start_of(kFamilyColumns, "labelname", Shown::kLabelName) == kLabelNameColumn &&
              start_of(kGiverColumns, {}, Shown::kJoinedName) == kLabelNameColumn);
static_assert(well_formed(kPersonColumns) && length_of(kPersonColumns) == kPersonLineLength);
static_assert(well_formed(kGablesColumns) && length_of(kGablesColumns) == kGablesLineLength);
static_assert(well_formed(kAccountColumns) && length_of(kAccountColumns) == kAccountLineLength);

}  // namespace prx
