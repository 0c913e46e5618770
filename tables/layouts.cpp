/*
 * Describes the database as constant data: field lists are grouped into layouts, a table
 * definition joins a file name to a layout, and an index definition joins an index file to a
 * table, its key parts and a key length. The definitions refer to each other by address, so
 * several tables can share one layout, and a reading order can be recognised by the address of its
 * index definition. The few functions derive facts from this data: the piece of a field that goes
 * into a key, whether a layout has a memo field, and how long a record is.
 */
#include "tables/layouts.h"

#include "base/value.h"

namespace prx {

// Cuts one key part out of a field's value. start counts from 1 and a count of 0 means up to the
// end: with start 5 and count 8, "555-123-4567" gives "123-4567". A shorter value gives a shorter
// or empty part; nothing is padded here.
std::string KeyPart::key_of(std::string_view value) const {
  const size_t from = start - 1u;
  // Must come before substr, which throws when the position lies beyond the end. A start of 0
  // wraps round to a huge position and also ends here with an empty part.
  if (from >= value.size()) return std::string();
  const std::string_view part = value.substr(from, count == 0 ? std::string_view::npos : count);
  // The qualified name is needed because the member upper, a flag, hides the function of the same
  // name.
  return upper ? prx::upper(part) : std::string(part);
}

namespace {

using T = FieldType;

// The order of the entries is the order of the columns in files created from them. Field names
// stay within the ten characters dBASE III allows, hence forms such as anniversar.
constexpr FieldDef kMembersFields[] = {
    {"env_num", T::kChar, 4, 0},      {"familyid", T::kChar, 6, 0},
    {"lname", T::kChar, 15, 0},       {"fname", T::kChar, 15, 0},
    {"mname", T::kChar, 15, 0},       {"goes_by", T::kChar, 15, 0},
    {"occupation", T::kChar, 15, 0},  {"workphone", T::kChar, 12, 0},
    {"miscuse", T::kChar, 12, 0},     {"sequence", T::kChar, 1, 0},
    {"sex", T::kChar, 1, 0},          {"single", T::kLogical, 1, 0},
    {"adult", T::kLogical, 1, 0},     {"retired", T::kLogical, 1, 0},
    {"inschool", T::kLogical, 1, 0},  {"shutin", T::kLogical, 1, 0},
    {"ch_member", T::kLogical, 1, 0}, {"ss_member", T::kLogical, 1, 0},
    {"directory", T::kLogical, 1, 0}, {"joined_ch", T::kDate, 8, 0},
    {"method", T::kChar, 10, 0},      {"baptism", T::kDate, 8, 0},
    {"confirmed", T::kDate, 8, 0},    {"birthday", T::kDate, 8, 0},
    {"anniversar", T::kDate, 8, 0},   {"ss_class", T::kChar, 3, 0},
    {"l_attn_ss", T::kDate, 8, 0},    {"l_attn_ch", T::kDate, 8, 0},
    {"job_can_do", T::kChar, 150, 0},
};

// The one field list here with a memo field: note_pad takes 10 bytes in the record, while its text
// is kept in a separate memo file.
constexpr FieldDef kFamilyFields[] = {
    {"familyid", T::kChar, 6, 0},  {"salutation", T::kChar, 25, 0}, {"labelname", T::kChar, 25, 0},
    {"address", T::kChar, 25, 0},  {"city", T::kChar, 15, 0},       {"state", T::kChar, 2, 0},
    {"zip", T::kChar, 10, 0},      {"homephone", T::kChar, 12, 0},  {"maillist", T::kChar, 4, 0},
    {"misc_code", T::kChar, 4, 0}, {"fam_deacon", T::kChar, 4, 0},  {"cityarea", T::kChar, 4, 0},
    {"pas_visit", T::kDate, 8, 0}, {"dea_visit", T::kDate, 8, 0},   {"note_pad", T::kMemo, 10, 0},
};

constexpr FieldDef kLabelsFields[] = {
    {"line1", T::kChar, 33, 0},   {"line2", T::kChar, 33, 0},   {"line3", T::kChar, 33, 0},
    {"line4", T::kChar, 33, 0},   {"line5", T::kChar, 33, 0},   {"mail1", T::kLogical, 1, 0},
    {"mail2", T::kLogical, 1, 0}, {"mail3", T::kLogical, 1, 0}, {"mail4", T::kLogical, 1, 0},
    {"zip", T::kChar, 10, 0},
};

// familyid has to stay last: the people layout takes the first ten entries and people1 takes all
// eleven. A field inserted before it would push phone out of people.
constexpr FieldDef kPeople1Fields[] = {
    {"lname", T::kChar, 15, 0},  {"fname", T::kChar, 15, 0},   {"mi", T::kChar, 15, 0},
    {"env_num", T::kChar, 4, 0}, {"member", T::kChar, 1, 0},   {"address", T::kChar, 25, 0},
    {"city", T::kChar, 15, 0},   {"state", T::kChar, 2, 0},    {"zip", T::kChar, 10, 0},
    {"phone", T::kChar, 12, 0},  {"familyid", T::kChar, 6, 0},
};

// The same arrangement: accounts uses the first five entries and account1 adds familyid.
constexpr FieldDef kAccount1Fields[] = {
    {"accountnum", T::kChar, 2, 0}, {"accountnam", T::kChar, 20, 0}, {"env_num", T::kChar, 4, 0},
    {"amount", T::kNumeric, 12, 2}, {"date", T::kDate, 8, 0},        {"familyid", T::kChar, 6, 0},
};

constexpr FieldDef kAccNumFields[] = {{"acc_num", T::kChar, 20, 0}};

// Two characters hold numbers up to 99.
constexpr FieldDef kDupenvFields[] = {{"comb_m", T::kNumeric, 2, 0},
                                      {"accounts", T::kNumeric, 2, 0}};

}  // namespace

bool Layout::has_memo() const {
  for (const auto& f : fields)
    if (f.type == FieldType::kMemo) return true;
  return false;
}

// Starts at 1 for the deletion mark in front of the fields. For account1 that is 1 + 2 + 20 + 4 +
// 12 + 8 + 6 = 53 bytes.
int Layout::record_length() const {
  int n = 1;
  for (const auto& f : fields) n += f.width;
  return n;
}

const Layout kMembersLayout{"members", kMembersFields};
const Layout kFamilyLayout{"family", kFamilyFields};
const Layout kLabelsLayout{"labels", kLabelsFields};
// A view of the shared list, so a changed width reaches both people and people1.
const Layout kPeopleLayout{"people", std::span(kPeople1Fields).first(10)};
const Layout kPeople1Layout{"people1", kPeople1Fields};
const Layout kAccountsLayout{"accounts", std::span(kAccount1Fields).first(5)};
const Layout kAccount1Layout{"account1", kAccount1Fields};
const Layout kAccNumLayout{"acc_num", kAccNumFields};
const Layout kDupenvLayout{"dupenv", kDupenvFields};

const TableDef kMembers{"members", "members.dbf", &kMembersLayout};
const TableDef kPMem{"p_mem", "p_mem.dbf", &kMembersLayout};
const TableDef kProsM{"pros_m", "pros_m.dbf", &kMembersLayout};
const TableDef kFamily{"family", "family.dbf", &kFamilyLayout};
const TableDef kPFam{"p_fam", "p_fam.dbf", &kFamilyLayout};
const TableDef kProsF{"pros_f", "pros_f.dbf", &kFamilyLayout};
const TableDef kLabels{"labels", "labels.dbf", &kLabelsLayout};
const TableDef kPeople{"people", "people.dbf", &kPeopleLayout};
const TableDef kAccounts{"accounts", "accounts.dbf", &kAccountsLayout};
const TableDef kAccNum{"acc_num", "acc_num.dbf", &kAccNumLayout};
const TableDef kCombM{"comb_m", "Comb_M.DBF", &kMembersLayout};
const TableDef kCombF{"comb_f", "Comb_F.DBF", &kFamilyLayout};
const TableDef kPeople1{"people1", "People1.DBF", &kPeople1Layout};
const TableDef kAccount1{"account1", "Account1.DBF", &kAccount1Layout};
const TableDef kDupenv{"dupenv", "DupEnv.DBF", &kDupenvLayout};

namespace {

// Start 1 and count 0 take the whole field; the last value asks for upper case, so searches must
// pass upper-case text.
constexpr KeyPart kLnameUpper[] = {{"lname", 1, 0, true}};
constexpr KeyPart kFamilyid[] = {{"familyid"}};
constexpr KeyPart kFamSeqEnv[] = {{"familyid"}, {"sequence"}, {"env_num"}};
constexpr KeyPart kAddress10Upper[] = {{"address", 1, 10, true}};
// The third value is a count, not an end position: 8 characters from the 5th reach the 12th, the
// last one of the field.
constexpr KeyPart kPhone5to12[] = {{"homephone", 5, 8, false}};
constexpr KeyPart kEnv[] = {{"env_num"}};
// The date enters the key as YYYYMMDD, so comparing bytes also orders by time.
constexpr KeyPart kFamEnvDate[] = {{"familyid"}, {"env_num"}, {"date"}};

}  // namespace

// The last number is the key length and must equal the sum of the key parts' widths, so it has to
// change along with a field width. For example, familyid, sequence and env_num give 6 + 1 + 4 =
// 11.
const IndexDef kGiversByLastName{"temp1.fdx", &kPeople1, kLnameUpper, 15};
const IndexDef kCombinedFamiliesById{"temp3.fdx", &kCombF, kFamilyid, 6};
const IndexDef kCombinedPersonsByFamily{"temp4.fdx", &kCombM, kFamSeqEnv, 11};
const IndexDef kMembersByFamily{"temp5.fdx", &kMembers, kFamilyid, 6};
const IndexDef kFamiliesById{"temp6.fdx", &kFamily, kFamilyid, 6};
const IndexDef kPriorMembersByFamily{"temp7.fdx", &kPMem, kFamilyid, 6};
const IndexDef kPriorFamiliesById{"temp8.fdx", &kPFam, kFamilyid, 6};
const IndexDef kProspectsByFamily{"temp9.fdx", &kProsM, kFamilyid, 6};
const IndexDef kProspectFamiliesById{"temp10.fdx", &kProsF, kFamilyid, 6};
const IndexDef kCombinedPersonsByLastName{"temp11.fdx", &kCombM, kLnameUpper, 15};
// Only 10 of the 25 address characters count: "Main Street" and "MAIN STREET 2" both become "MAIN
// STREE" and stay in record order.
const IndexDef kCombinedFamiliesByAddress{"temp12.fdx", &kCombF, kAddress10Upper, 10};
const IndexDef kCombinedFamiliesByPhone{"temp13.fdx", &kCombF, kPhone5to12, 8};
const IndexDef kGiversByEnvelope{"temp14.fdx", &kPeople1, kEnv, 4};
const IndexDef kContributionsByEnvelope{"temp16.fdx", &kAccounts, kEnv, 4};
// Needs account1 because accounts has no familyid. The length is 6 + 4 + 8 = 18.
const IndexDef kContributionsByFamilyEnvelopeDate{"temp17.fdx", &kAccount1, kFamEnvDate, 18};

}  // namespace prx
