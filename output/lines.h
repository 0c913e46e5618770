// The fixed-width lines of the import files, made from their columns (run/import_lines.h). Each
// builder is a pure function of one record's values: it replaces `out` with the line, without its
// CR LF, and the line always has the layout's exact length whatever the values (every field is cut
// or blank-padded to its column width), so a value can never shift the columns after it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run/import_lines.h"

namespace prx {

// --- Labels.SDF
// -----------------------------------------------------------------------------------

void labels_line(const FamilyRecord& f, std::string& out);
void giver_labels_line(const GiverRecord& g, std::string& out);
// The joined name "fname mi[0] lname" of a giver, before the rearrangement, which keeps its first
// kLabelNameWidth characters.
std::string giver_label_name(const GiverRecord& g);

// Labels.SDF leaves out a family whose identifier is entirely blank.
bool blank_familyid(std::string_view familyid);

// --- Person.SDF
// -----------------------------------------------------------------------------------

// `job_text` false leaves the job text's columns blank.
void person_line(const PersonRecord& p, bool job_text, std::string& out);

// --- Gables.SDF and GableAcc.SDF
// ------------------------------------------------------------------

// `with_envelope` false (Gablev14) leaves columns 7-12 blank instead of two blanks and env_num.
void gables_line(const ContributionRecord& c, bool with_envelope, std::string& out);
// The same with the amount's stored text (12 wide, 2 decimals) already in the line's form
// (is_number_text): copied as it stands, and c.amount is not read; and the date's stored
// characters, copied when c.date is a real date (whose stored form is its written one).
void gables_line(const ContributionRecord& c, std::string_view stored_amount,
                 std::string_view stored_date, bool with_envelope, std::string& out);

void account_line(std::string_view acc_num, std::string& out);

}  // namespace prx
