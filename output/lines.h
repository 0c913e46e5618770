// The fixed-width lines of the import files, one builder per layout. Each builder is a pure
// function of one record's values: it replaces `out` with the line, without its CR LF, and the line
// always has the layout's exact length whatever the values (every field is cut or blank-padded to
// its column width), so a value can never shift the columns after it.
//
// Text values are the raw code page 437 bytes of the fields at their stored width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/value.h"

namespace prx {

// --- Labels.SDF
// -----------------------------------------------------------------------------------

// The first 124 columns, common to both programs' Labels.SDF: family identifier, the name
// rearranged last-name-first (30) and proper-cased, thirty blanks, address proper-cased, five
// blanks, city proper-cased, one blank, state and zip as stored.
struct LabelHead {
  std::string_view familyid;  // 6
  std::string_view name;      // before the rearrangement
  std::string_view address;   // 25
  std::string_view city;      // 15
  std::string_view state;     // 2
  std::string_view zip;       // 10
};
inline constexpr size_t kLabelHeadLength = 124;
// Appends the 124 columns to `out`.
void append_label_head(const LabelHead& h, std::string& out);

// One comb_f family.
struct FamilyRecord {
  LabelHead head;               // name = labelname
  std::string_view misc_code;   // 4; its fourth character is the origin letter (M, P, F, L)
  std::string_view cityarea;    // 4
  std::string_view fam_deacon;  // 4
  Date pas_visit;
  Date dea_visit;
  std::string_view homephone;   // 12
  std::string_view salutation;  // 25
};
inline constexpr size_t kLabelsLineLength = 226;
void labels_line(const FamilyRecord& f, std::string& out);

// One giver of Gablev14's people1: the joined name "fname mi[0] lname" goes through the
// rearrangement; the phone follows the common 124 columns.
struct GiverRecord {
  std::string_view familyid;
  std::string_view fname;
  std::string_view mi;
  std::string_view lname;
  std::string_view address;
  std::string_view city;
  std::string_view state;
  std::string_view zip;
  std::string_view phone;  // 12
};
inline constexpr size_t kGiverLabelsLineLength = 136;
void giver_labels_line(const GiverRecord& g, std::string& out);
// The joined name "fname mi[0] lname" of a giver, before the rearrangement, which keeps its first
// kLabelNameWidth characters; and where Labels.SDF holds the rearranged name.
std::string giver_label_name(const GiverRecord& g);
inline constexpr size_t kLabelNameWidth = 30, kLabelNameColumn = 6;

// Labels.SDF leaves out a family whose identifier is entirely blank.
bool blank_familyid(std::string_view familyid);

// --- Person.SDF
// -----------------------------------------------------------------------------------

// One comb_m person.
struct PersonRecord {
  std::string_view familyid;    // 6
  std::string_view sequence;    // 1
  std::string_view env_num;     // 4
  std::string_view lname;       // 15
  std::string_view fname;       // 15
  std::string_view mname;       // 15
  std::string_view goes_by;     // 15
  std::string_view occupation;  // 15, proper-cased
  std::string_view workphone;   // 12
  std::string_view miscuse;     // 12
  std::string_view sex;         // 1
  bool single = false;
  bool adult = false;
  bool retired = false;
  bool inschool = false;
  bool shutin = false;
  Date joined_ch;
  Date l_attn_ch;
  Date l_attn_ss;
  std::string_view ss_class;  // 3
  Date baptism;
  Date confirmed;
  Date birthday;  // MM/DD/YYYY, the year left blank for 1900
  Date anniversar;
  std::string_view job_can_do;  // 150, written only with the job-text switch
};
inline constexpr size_t kPersonLineLength = 403;
void person_line(const PersonRecord& p, bool job_text, std::string& out);

// --- Gables.SDF and GableAcc.SDF
// ------------------------------------------------------------------

// One account1 contribution.
struct ContributionRecord {
  std::string_view familyid;    // 6
  std::string_view env_num;     // 4
  std::string_view accountnum;  // 2
  Date date;
  double amount = 0;  // 12 wide with 2 decimals, twelve asterisks when it does not fit
};
inline constexpr size_t kGablesLineLength = 41;
// Where a Gables.SDF line holds the envelope number (4 characters, blank without one), the account
// (2), the date (YYYYMMDD, 8) and the amount (12, two decimals), counted from 0.
inline constexpr size_t kGablesEnvelopeColumn = 8, kGablesAccountColumn = 12,
                        kGablesDateColumn = 14, kGablesAmountColumn = 22;
// `with_envelope` false (Gablev14) leaves columns 7-12 blank instead of two blanks and env_num.
void gables_line(const ContributionRecord& c, bool with_envelope, std::string& out);
// The same with the amount's stored text (12 wide, 2 decimals) already in the line's form
// (is_number_text): copied as it stands, and c.amount is not read; and the date's stored
// characters, copied when c.date is a real date (whose stored form is its written one).
void gables_line(const ContributionRecord& c, std::string_view stored_amount,
                 std::string_view stored_date, bool with_envelope, std::string& out);

// One acc_num account name, proper-cased at its full width.
inline constexpr size_t kAccountLineLength = 20;
void account_line(std::string_view acc_num, std::string& out);

}  // namespace prx
