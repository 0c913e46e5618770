// PRX2SDF on a whole sample folder: every import file and problem list compared byte for byte
// with the content worked out by hand from the conversion rules, the console of the run, and the
// folder left as the user had it plus the six files.
//
// The sample runs on 2 March 1993, so the family identifiers of the run are "3#\"!!" followed by
// one character counting up from "!" in the order they are drawn: the member families (old
// identifier order), the prior-member family, the prospect family, the two givers nobody
// recognises, then the three converted labels.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/prx2sdf/prx2sdf.h"
#include "base/error.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "testing/bytes.h"
#include "testing/fixture.h"
#include "testing/import_layouts.h"
#include "testing/report_run.h"

namespace prx {
namespace {

using testing::account_name;
using testing::added;
using testing::CapturedConsole;
using testing::contribution_bad_line;
using testing::crlf_lines;
using testing::gableacc_sdf_line;
using testing::gables_sdf_line;
using testing::label_bad_entry;
using testing::labels_sdf_line;
using testing::make_table;
using testing::marked;
using testing::person_bad_line;
using testing::person_sdf_line;
using testing::read_file;
using testing::snapshot;
using testing::sp;
using testing::split_lines;
using testing::TempDir;

// The console text puts this pair in front of a line rather than behind it, which is why the
// searches and notices below prepend it.
const std::string kCrLf = "\r\n";

// Each expected line must appear after the previous one, as a line of its own (after CR LF).
void expect_in_order(const std::string& out, const std::vector<std::string>& expected) {
  // `at` moves only forward, so an expected line that was printed before its predecessor counts as
  // missing. A line that is expected twice must also be printed twice.
  size_t at = 0;
  for (const auto& e : expected) {
    // Only the start of the line is pinned by the CR LF; what follows `e` on the same line is not
    // looked at. An expected text that is a mere prefix of the printed line therefore passes.
    const size_t found = out.find(kCrLf + e, at);
    // A fatal assertion in a helper leaves only the helper. The first missing line ends this
    // search, while the calling test goes on to its remaining checks.
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: '" << e << "'";
    // `found` points at the CR, so this lands on the last two characters of `e`, not behind them.
    // That does no harm: the next search needs a CR LF first, and the expected texts hold none, so
    // the earliest match is the line after this one.
    at = found + e.size();
  }
}

// --- The sample folder ---------------------------------------------------------------------------

// The identifiers of the run, in the order they are drawn.
const std::string I1 = "3#\"!!!";   // family A12 (Smith), first in old-identifier order
// The last character follows ASCII from "!" (0x21): this is 0x22, and the tenth identifier ends in
// "*" (0x2A). Adding a family to the sample shifts every identifier drawn after it, and with it
// the expected lines.
const std::string I2 = "3#\"!!\"";  // family B07 (Jones)
// With no persons and no giver in the family, this identifier is expected in Labels.SDF alone.
const std::string I3 = "3#\"!!#";   // family C01 (Grace Bible Church), no persons
// The old identifier A12 leads to two new ones: I1 for the Smiths in the members' tables and this
// one for the Browns in the prior members' tables. The translation must therefore be kept apart by
// table pair; a single map from old to new would merge the two families.
const std::string I4 = "3#\"!!$";   // prior-member family A12 (Brown)
// Nora Nil also carries X1, but her envelope number is 0000, so only Gary Green appears in
// Person.SDF under this identifier.
const std::string I5 = "3#\"!!%";   // prospect family X1 (Green)
// A family made for a giver gets a line in Labels.SDF and owns its contributions in Gables.SDF,
// but no line in Person.SDF, because people.DBF is not a source of persons.
const std::string I6 = "3#\"!!&";   // new family for the giver Newman
// Newman comes before Quill as in people.DBF. Their envelope numbers, 60 and 13, would give the
// opposite order.
const std::string I7 = "3#\"!!'";   // new family for the giver Quill
const std::string I8 = "3#\"!!(";   // label Kirk
const std::string I9 = "3#\"!!)";   // label O'Hara
// Labels draw their identifiers last and only when they convert, so the three rejected labels and
// the blank one that stand between these records use up none.
const std::string I10 = "3#\"!!*";  // label with a long name

// The tables of the sample folder.
std::vector<testing::TableRows> sample_tables() {
  // Each row lists only the fields it sets, and an entry named "*" marks the row as deleted
  // wherever it stands in the list. The file names differ in letter case, and the folder
  // comparison after the run requires every one to come back spelled as here. Row order matters
  // too: amounts are patched by record number, and some cases further down pick a row by its index
  // or take the last one.
  return {
      // Members: the Smiths (A12) with two persons and a third without an envelope number, Robert
      // Jones (B07), and Olive Orphan whose family is in no family table. Every table but the
      // prior members' and the prospects' also holds a record deleted in the old product, which
      // the run converts nowhere and lists nowhere (but the account name, which keeps its line).
      {"MEMBERS.DBF",
       &kMembersLayout,
       {
           {{"env_num", "0012"},
            {"familyid", "A12"},
            {"lname", "SMITH"},
            {"fname", "John"},
            {"mname", "Quincy"},
            {"goes_by", "Jack"},
            {"occupation", "FARM HAND"},
            {"workphone", "217-555-9999"},
            {"miscuse", "usher"},
            {"sequence", "1"},
            {"sex", "M"},
            {"single", "F"},
            {"adult", "T"},
            {"ch_member", "T"},
            {"directory", "T"},
            {"joined_ch", "19800115"},
            {"method", "letter"},
            {"baptism", "19500610"},
            {"birthday", "19450704"},
            {"anniversar", "19700620"},
            {"ss_class", "AD1"},
            {"l_attn_ch", "19930221"},
            {"job_can_do", "Ushering, choir"}},
           {{"env_num", "  13"},
            {"familyid", "A12"},
            {"lname", "SMITH"},
            {"fname", "Mary"},
            {"occupation", "teacher"},
            {"sequence", "2"},
            {"sex", "F"},
            {"adult", "T"},
            {"retired", "T"},
            {"birthday", "19000309"},
            {"l_attn_ss", "19930207"},
            {"job_can_do", "Nursery"}},
           {{"familyid", "A12"}, {"lname", "ZERO"}, {"fname", "Zed"}, {"sequence", "3"}},
           {{"*", ""}, {"familyid", "A12"}, {"lname", "DELETED"}, {"fname", "Dora"}},
           {{"env_num", "  20"},
            {"familyid", "B07"},
            {"lname", "Jones"},
            {"fname", "Robert"},
            {"goes_by", "Bob"},
            {"sequence", "1"},
            {"sex", "m"},
            {"single", "T"},
            {"adult", "T"},
            {"inschool", "t"},
            {"joined_ch", "19921115"},
            {"baptism", "19921115"}},
           {{"env_num", "  30"},
            {"familyid", "A99"},
            {"lname", "Orphan"},
            {"fname", "Olive"},
            {"sequence", "1"},
            {"sex", "F"},
            {"birthday", "19851231"}},
       }},
      {"family.dbf",
       &kFamilyLayout,
       {
           {{"familyid", "B07"},
            {"salutation", "DEAR BOB"},
            {"labelname", "Robert Jones"},
            {"address", "12 ELM STREET"},
            {"city", "SPRINGFIELD"},
            {"state", "IL"},
            {"zip", "62701"},
            {"homephone", "217-555-0101"},
            {"maillist", "Y"},
            {"misc_code", "AB"},
            {"fam_deacon", "D1"},
            {"cityarea", "N"},
            {"pas_visit", "19921201"},
            {"note_pad", "Jones family memo"}},
           {{"familyid", "A12"},
            {"salutation", "dear john and mary"},
            {"labelname", "Mr. & Mrs. John Smith"},
            {"address", "400 oak ave"},
            {"city", "springfield"},
            {"state", "il"},
            {"zip", "62702-1234"},
            {"homephone", "217-555-0202"},
            {"misc_code", "XYZQ"},
            {"fam_deacon", "D2"},
            {"cityarea", "S"},
            {"pas_visit", "19930105"},
            {"dea_visit", "19930106"},
            {"note_pad", "Smith memo\r\nsecond line"}},
           {{"familyid", "C01"},
            {"labelname", "Grace Bible Church"},
            {"address", "1 church rd"},
            {"city", "salem"},
            {"state", "IL"},
            {"zip", "62881"}},
           {{"*", ""}, {"familyid", "D99"}, {"labelname", "The Departed"}, {"city", "salem"}},
       }},
      // Prior members: Alice Brown, whose old family identifier A12 is also a member family's.
      {"P_Mem.DBF",
       &kMembersLayout,
       {
           {{"env_num", "0040"},
            {"familyid", "A12"},
            {"lname", "Brown"},
            {"fname", "Alice"},
            {"sequence", "1"},
            {"sex", "F"},
            {"joined_ch", "19700101"},
            {"l_attn_ch", "19751231"}},
           {{"env_num", "-12"},
            {"familyid", "A12"},
            {"lname", "Minus"},
            {"fname", "Mike"},
            {"sequence", "2"}},
       }},
      {"p_fam.DBF",
       &kFamilyLayout,
       {
           {{"familyid", "A12"},
            {"labelname", "Alice Brown"},
            {"address", "9 PINE LN"},
            {"city", "DECATUR"},
            {"state", "IL"},
            {"zip", "62521"},
            {"homephone", "217-555-0303"},
            {"misc_code", "ABCD"},
            {"note_pad", "Prior member memo"}},
       }},
      // Prospects: Gary Green shares envelope number 12 with John Smith.
      {"pros_m.dbf",
       &kMembersLayout,
       {
           {{"env_num", "0000"}, {"familyid", "X1"}, {"lname", "Nil"}, {"fname", "Nora"}},
           {{"env_num", "  12"},
            {"familyid", "X1"},
            {"lname", "Green"},
            {"fname", "Gary"},
            {"sequence", "1"},
            {"sex", "M"},
            {"adult", "T"}},
       }},
      {"PROS_F.dbf",
       &kFamilyLayout,
       {
           {{"familyid", "X1"},
            {"salutation", "Greens"},
            {"labelname", "THE GREEN FAMILY"},
            {"address", "77 maple dr"},
            {"city", "peoria"},
            {"state", "IL"},
            {"zip", "61602"},
            {"homephone", "309-555-0404"}},
       }},
      {"Labels.dbf",
       &kLabelsLayout,
       {
           {{"line1", "DR. JAMES T KIRK"},
            {"line2", "1701 ENTERPRISE WAY"},
            {"line3", "RIVERSIDE IA 52327"},
            {"mail1", "T"},
            {"zip", "52327"}},
           {{"line1", "Long Label"},
            {"line2", "Line two"},
            {"line3", "Line three"},
            {"line4", "Line four"}},
           {{"line5", "Only line five"}},
           {{"line1", "No City Person"}, {"line2", "5 nowhere st"}},
           {},
           {{"line1", "mary o'hara and family"},
            {"line2", "PO BOX 12"},
            {"line3", "CEDAR FALLS IA 50613 1234"}},
           {{"line1", "A very long name that exceeds twenty five"},
            {"line2", "x"},
            {"line3", "SINGLEWORDCITYNAME"}},
           {{"*", ""}, {"line1", "OLD LABEL"}, {"line2", "1 OLD RD"}, {"line3", "SALEM IL 62881"}},
       }},
      // Givers: Smith by last name and envelope value (method 1), Jones by address and nickname
      // (method 2), Doe by telephone (method 3), Newman and Quill recognised by nobody, Gone
      // without contributions, Zilch without an envelope number, Ghost deleted.
      {"people.DBF",
       &kPeopleLayout,
       {
           {{"lname", "Smith"},
            {"fname", "John"},
            {"mi", "Q"},
            {"env_num", "  12"},
            {"member", "Y"},
            {"address", "400 Oak Ave"},
            {"city", "Springfield"},
            {"state", "IL"},
            {"zip", "62702"},
            {"phone", "217-555-0202"}},
           {{"lname", "Zilch"}, {"fname", "Zack"}, {"env_num", "0"}},
           {{"lname", "Jones"},
            {"fname", "Bob"},
            {"env_num", "  21"},
            {"member", "N"},
            {"address", "12 elm street"},
            {"city", "Springfield"},
            {"state", "IL"},
            {"zip", "62701"}},
           {{"lname", "Doe"},
            {"fname", "Jane"},
            {"env_num", "  50"},
            {"address", "5 Other Rd"},
            {"city", "Decatur"},
            {"state", "IL"},
            {"zip", "62521"},
            {"phone", "309-555-0303"}},
           {{"lname", "Newman"},
            {"fname", "Ned"},
            {"mi", "Ray"},
            {"env_num", "  60"},
            {"address", "88 new st"},
            {"city", "NEW TOWN"},
            {"state", "IL"},
            {"zip", "60000"}},
           {{"lname", "Gone"}, {"fname", "Gus"}, {"env_num", "  70"}},
           {{"*", ""}, {"lname", "Ghost"}, {"fname", "Gil"}, {"env_num", "  60"}},
           {{"lname", "Quill"},
            {"fname", "Quinn"},
            {"env_num", "  13"},
            {"address", "3 quill ct"},
            {"city", "Alton"},
            {"state", "IL"},
            {"zip", "62002"},
            {"phone", "618-555"}},
       }},
      {"Accounts.dbf",
       &kAccountsLayout,
       {
           {{"accountnum", "01"},
            {"accountnam", "GENERAL FUND"},
            {"env_num", "  12"},
            {"amount", "234.5"},
            {"date", "19930110"}},
           {{"accountnum", "02"},
            {"accountnam", "BUILDING FUND"},
            {"env_num", "  21"},
            {"amount", "0"}},
           {{"accountnum", "02"},
            {"accountnam", "BUILDING FUND"},
            {"env_num", "  12"},
            {"amount", "-12.34"}},
           {{"accountnum", "01"},
            {"accountnam", "GENERAL FUND"},
            {"env_num", "0"},
            {"amount", "25"},
            {"date", "19930105"}},
           {{"accountnum", "02"},
            {"accountnam", "BUILDING FUND"},
            {"env_num", "  50"},
            {"amount", "1"},
            {"date", "19930207"}},
           {{"accountnum", "01"},
            {"accountnam", "GENERAL FUND"},
            {"env_num", "  60"},
            {"amount", "1"},
            {"date", "19930131"}},
           {{"accountnum", "03"},
            {"accountnam", "MISSIONS"},
            {"env_num", "  13"},
            {"amount", "5"},
            {"date", "19930201"}},
           {{"accountnum", "01"},
            {"accountnam", "GENERAL FUND"},
            {"env_num", "  12"},
            {"amount", "100"},
            {"date", "19921227"}},
           {{"accountnum", "01"},
            {"accountnam", "GENERAL FUND"},
            {"env_num", "  60"},
            {"amount", "0.5"},
            {"date", "19930214"}},
           {{"accountnum", "03"}, {"accountnam", "MISSIONS"}, {"amount", "1"}},
           {{"*", ""},
            {"accountnum", "01"},
            {"accountnam", "GENERAL FUND"},
            {"env_num", "  12"},
            {"amount", "50"},
            {"date", "19930117"}},
           {{"*", ""},
            {"accountnum", "03"},
            {"accountnam", "MISSIONS"},
            {"env_num", "0"},
            {"amount", "9.5"},
            {"date", "19930124"}},
       }},
      {"ACC_NUM.dbf",
       &kAccNumLayout,
       {
           {{"acc_num", "GENERAL FUND"}},
           {{"acc_num", "BUILDING FUND"}},
           {{"acc_num", "missions"}},
           {},
           {{"acc_num", "OLD FUND"}, {"*", ""}},
       }},
  };
}

// Writes the tables into the folder.
void write_sample(const Dir& d, const std::vector<testing::TableRows>& tables) {
  // The tables must exist before the patches, which overwrite bytes in the finished file. The
  // number is the record's position counted from 1, deleted records included, so a row put in
  // ahead of these would move a patch to another contribution. Each text is 12 characters, the
  // full width of the field. Record 5 is Doe's: 1.005 must become 1.01, although the nearest
  // binary double lies just below 1.005 and would round down to 1.00.
  testing::make_tables(d, tables);
  // Amounts written by another program with a third decimal: the third decides the second.
  testing::patch_field(d.root() / "Accounts.dbf", 5, "AMOUNT", "       1.005");
  // Record 6 is Newman's first contribution. Rounding 99999.995 up carries through every digit, so
  // the result, 100000.00, has one more digit before the point than the stored amount.
  testing::patch_field(d.root() / "Accounts.dbf", 6, "AMOUNT", "   99999.995");
  // Record 10 has no envelope number, so its amount shows up in EnvZero.BAD and not in Gables.SDF.
  // 0.125 is an exact half of a cent and must go up to 0.13; rounding halves to the even digit
  // would give 0.12.
  testing::patch_field(d.root() / "Accounts.dbf", 10, "AMOUNT", "       0.125");
}

// Gives the sample the shape the folder helpers take, a function that fills a given folder. Cases
// that need to change rows first use sample_tables and write_sample separately.
void make_sample(const Dir& d) { write_sample(d, sample_tables()); }

// --- What the run must write ---------------------------------------------------------------------

std::string expected_envzero() {
  // A record is listed when its envelope number is blank, zero or negative: "", "0000", "-12" and
  // "0" all occur here, printed as they were stored. The sections come in the order members,
  // prospects, prior members, givers, contributions. The six entries match the six dashes the
  // console test expects after "Enter manually.". The deleted contribution of 9.50 with envelope
  // number 0 must not appear.
  return crlf_lines({
      "Members are listed below if there were any found:",
      person_bad_line("", "ZERO", "Zed"),
      "Prospects are listed below if there were any found:",
      person_bad_line("0000", "Nil", "Nora"),
      "Prior Members are listed below if there were any found:",
      person_bad_line("-12", "Minus", "Mike"),
      "People in Gable module are listed below if there were any found:",
      person_bad_line("0", "Zilch", "Zack"),
      "Contributions in Gable module are listed below if applicable:",
      contribution_bad_line("0", "01", "GENERAL FUND", "25.00", "01/05/1993"),
      contribution_bad_line("", "03", "MISSIONS", "0.13", "  /  /    "),
  });
}

std::string expected_labels_bad() {
  return label_bad_entry({"Long Label", "Line two", "Line three", "Line four", ""}) +
         label_bad_entry({"", "", "", "", "Only line five"}) +
         label_bad_entry({"No City Person", "5 nowhere st", "", "", ""});
}

// The order is that of the identifiers: families, then the givers' new families, then labels. In
// the flags, the first Y stands for a member family, the second for a prospect, the third for a
// prior member and the fourth for a label; givers have none.
std::string expected_labels_sdf() {
  return crlf_lines({
      labels_sdf_line({.id = I1,
                       .name = "Smith, Mr. & Mrs. John",
                       .address = "400 Oak Ave",
                       .city = "Springfield",
                       .state = "il",
                       .zip = "62702-1234",
                       .flags = "YNNN",
                       .misc = "XYZM",
                       .area = "S",
                       .deacon = "D2",
                       .pas_visit = "19930105",
                       .dea_visit = "19930106",
                       .phone = "217-555-0202",
                       .salutation = "Dear John And Mary"}),
      labels_sdf_line({.id = I2,
                       .name = "Jones, Robert",
                       .address = "12 Elm Street",
                       .city = "Springfield",
                       .state = "IL",
                       .zip = "62701",
                       .flags = "YNNN",
                       .misc = "AB M",
                       .area = "N",
                       .deacon = "D1",
                       .pas_visit = "19921201",
                       .dea_visit = "",
                       .phone = "217-555-0101",
                       .salutation = "Dear Bob"}),
      labels_sdf_line({.id = I3,
                       .name = "Grace Bible Church",
                       .address = "1 Church Rd",
                       .city = "Salem",
                       .state = "IL",
                       .zip = "62881",
                       .flags = "YNNN",
                       .misc = "   M"}),
      labels_sdf_line({.id = I4,
                       .name = "Brown, Alice",
                       .address = "9 Pine Ln",
                       .city = "Decatur",
                       .state = "IL",
                       .zip = "62521",
                       .flags = "NNYN",
                       .misc = "ABCF",
                       .phone = "217-555-0303"}),
      labels_sdf_line({.id = I5,
                       .name = "Family, The Green",
                       .address = "77 Maple Dr",
                       .city = "Peoria",
                       .state = "IL",
                       .zip = "61602",
                       .flags = "NYNN",
                       .misc = "   P",
                       .phone = "309-555-0404",
                       .salutation = "Greens"}),
      labels_sdf_line({.id = I6,
                       .name = "Newman, Ned Ray",
                       .address = "88 New St",
                       .city = "New Town",
                       .state = "IL",
                       .zip = "60000",
                       .flags = "NNNN"}),
      labels_sdf_line({.id = I7,
                       .name = "Quill, Quinn",
                       .address = "3 Quill Ct",
                       .city = "Alton",
                       .state = "IL",
                       .zip = "62002",
                       .flags = "NNNN"}),
      labels_sdf_line({.id = I8,
                       .name = "Kirk, Dr. James T",
                       .address = "1701 Enterprise Way",
                       .zip = "52327",
                       .flags = "NNNY",
                       .misc = "   L"}),
      labels_sdf_line({.id = I9,
                       .name = "O'hara, Mary",
                       .address = "Po Box 12",
                       .zip = "1234",
                       .flags = "NNNY",
                       .misc = "   L"}),
      labels_sdf_line({.id = I10,
                       .name = "Exc, A Very Long Name That",
                       .address = "X",
                       .zip = "SINGLEWORD",
                       .flags = "NNNY",
                       .misc = "   L"}),
  });
}

// `first` and `second` are the two numbers handed out for the shared number 12: John Smith's
// (with his contributions) and Gary Green's.
std::string expected_person_sdf(bool job_text, std::string_view first, std::string_view second) {
  // One expectation serves both runs. Without the job option the column is expected blank, and
  // every other column stays the same.
  auto job = [&](std::string_view text) { return job_text ? std::string(text) : std::string(); };
  // Flags are sex, single, adult, a constant N, retired, inschool and shutin. Robert Jones gives
  // "NYYNNYN": his sex "m" does not count as "M", while his inschool "t" does count as true.
  // Status is M for the persons with a joining date and P for the others. He also changes from
  // envelope 20 to 21, the number of the giver Bob Jones who was matched to him. Olive Orphan has
  // no family record, so she keeps the old identifier A99, which sorts after those starting with
  // "3".
  return crlf_lines({
      person_sdf_line({.id = I1,
                       .seq = "1",
                       .env = std::string(first),
                       .lname = "SMITH",
                       .fname = "John",
                       .mname = "Quincy",
                       .goes_by = "Jack",
                       .occupation = "Farm Hand",
                       .workphone = "217-555-9999",
                       .miscuse = "usher",
                       .flags = "YNYNNNN",
                       .status = "M",
                       .joined = "19800115",
                       .attn_ch = "19930221",
                       .ss_class = "AD1",
                       .baptism = "19500610",
                       .birthday = "07/04/1945",
                       .anniversary = "19700620",
                       .job = job("Ushering, choir")}),
      person_sdf_line({.id = I1,
                       .seq = "2",
                       .env = "  13",
                       .lname = "SMITH",
                       .fname = "Mary",
                       .occupation = "Teacher",
                       .flags = "NNYNYNN",
                       .status = "P",
                       .attn_ss = "19930207",
                       .birthday = "03/09/",
                       .job = job("Nursery")}),
      person_sdf_line({.id = I2,
                       .seq = "1",
                       .env = "  21",
                       .lname = "Jones",
                       .fname = "Robert",
                       .goes_by = "Bob",
                       .flags = "NYYNNYN",
                       .status = "M",
                       .joined = "19921115",
                       .baptism = "19921115",
                       .birthday = "  /  /    "}),
      person_sdf_line({.id = I4,
                       .seq = "1",
                       .env = "  40",
                       .lname = "Brown",
                       .fname = "Alice",
                       .flags = "NNNNNNN",
                       .status = "M",
                       .joined = "19700101",
                       .attn_ch = "19751231",
                       .birthday = "  /  /    "}),
      person_sdf_line({.id = I5,
                       .seq = "1",
                       .env = std::string(second),
                       .lname = "Green",
                       .fname = "Gary",
                       .flags = "YNYNNNN",
                       .status = "P",
                       .birthday = "  /  /    "}),
      person_sdf_line({.id = "A99",
                       .seq = "1",
                       .env = "  30",
                       .lname = "Orphan",
                       .fname = "Olive",
                       .flags = "NNNNNNN",
                       .status = "P",
                       .birthday = "12/31/1985"}),
  });
}

// `first` must be the same text that expected_person_sdf gets, because John Smith's contributions
// have to follow him to his new envelope number.
std::string expected_gables_sdf(std::string_view first) {
  // Lines are ordered by identifier and then by date with a blank date first, so the undated
  // -12.34 precedes the gift of 1992. The envelope column is blank for Doe, whose family was found
  // by telephone, and for the two new families. Doe's number matches the Browns' only without its
  // area code: 309-555-0303 against 217-555-0303. A contribution of 0 still gets a line. Ten
  // contributions are not deleted and two of them have no envelope, which leaves these eight.
  return crlf_lines({
      gables_sdf_line(I1, first, "02", "", "-12.34"),
      gables_sdf_line(I1, first, "01", "19921227", "100.00"),
      gables_sdf_line(I1, first, "01", "19930110", "234.50"),
      gables_sdf_line(I2, "  21", "02", "", "0.00"),
      gables_sdf_line(I4, "", "02", "19930207", "1.01"),
      gables_sdf_line(I6, "", "01", "19930131", "100000.00"),
      gables_sdf_line(I6, "", "01", "19930214", "0.50"),
      gables_sdf_line(I7, "", "03", "19930201", "5.00"),
  });
}

// One line per record in table order. The blank record yields a blank line, and "missions" gets
// its capital like the names stored in capitals.
std::string expected_gableacc_sdf() {
  return crlf_lines({gableacc_sdf_line("General Fund"), gableacc_sdf_line("Building Fund"),
                     gableacc_sdf_line("Missions"), gableacc_sdf_line(""),
                     gableacc_sdf_line("Old Fund")});
}

// Spelled exactly as the files must appear on disk, because the names are looked up in a snapshot
// of the folder. Report.htm is not among them, since it is written only with "/R".
const std::vector<std::string> kOutputs = {"EnvZero.BAD", "GableAcc.SDF", "Gables.SDF",
                                           "Labels.BAD",  "Labels.SDF",   "Person.SDF"};

const std::string kClosing =
    "\r\n************************ IMPORTANT, PLEASE READ ALL **********************"
    "\r\n\r\nPlease enter the following commands to print data that would not convert:"
    "\r\n\r\n                TYPE EnvZero.BAD > PRN"
    "\r\n                TYPE Labels.BAD > PRN"
    "\r\n\r\nLater, manually enter this data into VNT."
    "\r\n\r\n\r\nNow copy all files that end with SDF to the directory where VNT has been"
    "\r\ninstalled.  If one or more of the SDF files were created with 0 bytes"
    "\r\nyou must use the /A option or it will not copy.  For example, enter:"
    "\r\n\r\n                COPY *.SDF C:\\VNT /A"
    "\r\n\r\nAfter starting up VNT, Import these SDF files from the TOOLS menu."
    // A label's name longer than its field and one city line of a single long word; two labels'
    // city lines with city and state.
    "\r\n\r\nNot as stored: 2 values cut to their columns; PRX2SDF /R lists them."
    "\r\nNot as stored: 2 labels' city and state, not kept; PRX2SDF /R lists them.";

// One run of the sample: what goes in, and the parts of the expected files that depend on it. All
// other expected content is the same for every run.
struct SampleRun {
  // The command tail. "/J" brings the job text into Person.SDF, and "/N" makes the run ask for the
  // last envelope number in use.
  const char* tail;
  // The answer to the "/N" question with its line end. It is empty when no question is asked, and
  // the test uses that to decide whether to look for the prompt.
  const char* typed;
  // Must agree with `tail`: true just when it contains "/J".
  bool job_text;
  // Four characters, right-aligned, as the column holds them. Envelope number 12 is shared by two
  // persons, and neither keeps it.
  const char* first;   // John Smith's new envelope number, and his contributions'
  const char* second;  // Gary Green's
};

// Holds no state of its own; each test builds a fresh temporary folder, so the runs cannot affect
// one another.
class Prx2sdfSample : public ::testing::TestWithParam<SampleRun> {};

// Compares the six files first, then the folder, then the console, mostly with non-fatal checks,
// so one run reports all its differences together.
TEST_P(Prx2sdfSample, ConvertsTheFolderEndToEnd) {
  const SampleRun& run = GetParam();
  TempDir tmp;
  make_sample(tmp.dir());
  // Taken after the sample is written and before the run, so it holds the patched amounts and the
  // memo files as well as the tables.
  const auto before = snapshot(tmp.path());
  CapturedConsole cap(run.typed);

  // The identifiers depend on the date, so the expected I1 to I10 hold only with the fixed one. A
  // run that does not complete stops the test here, with the console text as its message, since
  // comparing the files would then only add noise.
  ASSERT_EQ(run_prx2sdf(run.tail, tmp.dir(), *cap.console, testing::fixed_date()),
            static_cast<int>(Exit::kComplete))
      << cap.text();

  auto file = [&](std::string_view name) { return read_file(tmp.path() / name); };
  EXPECT_EQ(file("EnvZero.BAD"), expected_envzero());
  EXPECT_EQ(file("Labels.BAD"), expected_labels_bad());
  EXPECT_EQ(file("Labels.SDF"), expected_labels_sdf());
  // `run.first` goes into this expectation and the next, which ties a person's new number to that
  // of his contributions.
  EXPECT_EQ(file("Person.SDF"), expected_person_sdf(run.job_text, run.first, run.second));
  EXPECT_EQ(file("Gables.SDF"), expected_gables_sdf(run.first));
  EXPECT_EQ(file("GableAcc.SDF"), expected_gableacc_sdf());

  // The user's tables are back under their own names, byte for byte, beside the six files.
  auto after = snapshot(tmp.path());
  // erase returns how many entries it removed, so this both proves that the file was written under
  // this spelling and takes it out of the comparison that follows.
  for (const auto& name : kOutputs) EXPECT_EQ(after.erase(name), 1u) << name;
  // With the six files gone the maps must be equal, so a work table, index file or safekeeping
  // copy left behind fails here, as does a table that is missing, changed or renamed.
  EXPECT_EQ(after, before);

  const std::string out = cap.text();
  if (run.typed[0] != '\0') {
    // The prompt is the first output and has no CR LF before it, so expect_in_order could not find
    // it. It is checked at position 0 instead.
    EXPECT_EQ(out.find("Enter number of the last envelope # used in VNT: "), 0u) << out;
  }
  // The marks at the line ends count records. Six dashes are the entries of EnvZero.BAD, two plus
  // signs the new families for Newman and Quill, and three dashes the labels in Labels.BAD.
  // Changing the sample's rejected records or unmatched givers means changing these too.
  expect_in_order(
      out, {
               "Working, Please wait....",
               "Note:  '-' = Envelope numbers with a value of 0 can not be converted.",
               "             Saving names in a file called EnvZero.BAD.  Enter manually.------",
               "Converting existing FamilyID's to new format.",
               "Combining Members, Prior Members and Prospects",
               "Combining families...",
               // the three counters at columns 11, 33 and 58, right-aligned in 10
               "Families->" + sp(10) + "3" + sp(4) + "Prior->" + sp(10) + "1" + sp(4) +
                   "Prospect->" + sp(10) + "1",
               "Finding/Removing those that have not contributed.",
               "Creating a temp database called People1.DBF and adding data from People.DBF",
               "Adding FamilyID To People1.DBF using method 1.",
               "Adding FamilyID To People1.DBF using method 2.",
               "Adding FamilyID To People1.DBF using method 3.",
               "Assigning a FamilyID to all those that do not yet have one.++",
               "Adding 9999 temp records to check for duplicates.",
               "Finished adding records ...",
               "Flagging Numbers currently in use.",
               "Converting Comb_M Envelope numbers.",
               "Converting Labels.DBF. ",
               "Note:  '-' = 4th or 5th line used, it can't be converted.  Saving data in",
               "             a file called Labels.BAD   Print this file and enter manually.---",
               "Creating a file called Labels.SDF",
               "Creating a file called Person.SDF",
               "Creating a file called Gables.SDF",
               "Creating a file called GableAcc.SDF",
           });
  // Guards the subtraction below: the sizes are unsigned, so a shorter text would wrap around to a
  // huge position and substr would throw.
  ASSERT_GE(out.size(), kClosing.size());
  EXPECT_EQ(out.substr(out.size() - kClosing.size()), kClosing);
  EXPECT_EQ(out.find("There is a problem"), std::string::npos);
}

// With 500 given as the last number used, the shared number 12 is replaced by 501 and 502. Without
// an answer the search starts at the bottom, and 1 and 2 are free in the sample.
INSTANTIATE_TEST_SUITE_P(Runs, Prx2sdfSample,
                         ::testing::Values(SampleRun{"/J /N", "500\n", true, " 501", " 502"},
                                           SampleRun{"", "", false, "   1", "   2"}),
                         [](const ::testing::TestParamInfo<SampleRun>& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ within the suite. The name depends on `job_text` alone, so a
                           // third run would need another way to tell them apart.
                           return std::string(info.param.job_text ? "WithJobTextAndLastNumber500"
                                                                  : "NoOptions");
                         });

// --- The conversion report ----------------------------------------------------------------------

// With "/R" the run writes the same import files and problem lists and says the same on the
// console but for the report's two lines; Report.htm is testdata/sample_report.htm, worked out
// from the sample folder above, with {folder} for the folder's name.
TEST(Prx2sdfSample, ReportTellsWhereEveryRecordAndEveryCentWent) {
  // The report run's options are in lower case and the plain run's in capitals, so equal results
  // also show that the case of an option does not matter. "/N" stands in both tails, so the typed
  // number serves both runs.
  testing::expect_report_run({.program = run_prx2sdf,
                              .make_folder = make_sample,
                              .plain_tail = "/J /N",
                              .report_tail = "/j /n /r",
                              .typed = "500\n",
                              .closing = kClosing,
                              .expected = "apps/prx2sdf/testdata/sample_report.htm"});
}

// --- Records deleted in the old product ----------------------------------------------------------

// The prior members without Mike Minus, whose envelope number is -12: a table without
// zero-envelope records.
void no_zero_envelopes(std::vector<testing::TableRows>& t) {
  // Relies on Mike Minus being the last row of P_Mem.DBF in sample_tables. A row added after him
  // would be removed in his place, and the table would keep its zero-envelope record.
  testing::rows_of(t, "P_Mem.DBF").pop_back();
}

// Records the office deleted, in every table and beside every kind of record they could be taken
// for: each case's folder converts as the sample without them.
const testing::DeletedCase kDeletedCases[] = {
    added("MemberWithoutEnvelopeBesideZeroEnvelopes", "MEMBERS.DBF",
          {{"familyid", "A12"}, {"lname", "Late"}, {"fname", "Lucy"}}, "Late"),
    added("MemberWithEnvelopeBesideZeroEnvelopes", "MEMBERS.DBF",
          {{"env_num", "  77"}, {"familyid", "B07"}, {"lname", "Jones"}, {"fname", "Jill"}},
          "Jill"),
    added("MemberWithoutEnvelopeInATableWithoutZeroEnvelopes", "P_Mem.DBF",
          {{"env_num", "0"}, {"familyid", "A12"}, {"lname", "Brown"}, {"fname", "Bert"}}, "Bert",
          no_zero_envelopes),
    added("MemberWithEnvelopeInATableWithoutZeroEnvelopes", "P_Mem.DBF",
          {{"env_num", "0041"}, {"familyid", "A12"}, {"lname", "Brown"}, {"fname", "Bea"}}, "Bea",
          no_zero_envelopes),
    // The Joneses' family: Robert Jones keeps his old identifier, and the giver Bob Jones, who
    // matched it by address, becomes a family of his own.
    marked("FamilyWhoseMembersAreNotDeleted", "family.dbf", 0, "Robert Jones"),
    // Quill's contribution has no giver left: the run stops on it, as on any giver missing.
    marked("GiverWhoseContributionsAreNotDeleted", "people.DBF", 7, "", 2),
    marked("GiverWithoutContributions", "people.DBF", 5, "Gone"),
    added("ContributionWithoutEnvelope", "Accounts.dbf",
          {{"accountnum", "01"}, {"env_num", "0"}, {"amount", "7"}, {"date", "19930301"}},
          "03/01/1993"),
    added("ContributionWithAGiversEnvelope", "Accounts.dbf",
          {{"accountnum", "03"}, {"env_num", "  13"}, {"amount", "8"}, {"date", "19930302"}},
          "03/02/1993"),
    added("LabelThatWouldConvert", "Labels.dbf",
          {{"line1", "Late Label"}, {"line2", "2 Main"}, {"line3", "SALEM IL 62881"}},
          "Late Label"),
    added("LabelThatWouldBeListed", "Labels.dbf", {{"line1", "Long Gone"}, {"line4", "Line four"}},
          "Long Gone"),
    account_name("AccountName", "ACC_NUM.dbf", "RETIRED FUND"),
};

// Like the sample's fixture it has no state; everything a case needs is in its DeletedCase.
class DeletedInTheOldProduct : public ::testing::TestWithParam<testing::DeletedCase> {};

TEST_P(DeletedInTheOldProduct, ConvertsAsIfTheRecordsWereNotThere) {
  // The rows and the writer are passed separately so that a case can change rows before they reach
  // the disk. The writer still patches the amounts by record number, so the first ten rows of
  // Accounts.dbf must keep their places in every case. The row index in a marked case counts from
  // 0, so 7 is Quill, the eighth giver.
  testing::expect_as_if_not_there(run_prx2sdf, {sample_tables, write_sample}, GetParam());
}

// The case's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DeletedInTheOldProduct, ::testing::ValuesIn(kDeletedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Records after a header's count
// ---------------------------------------------------------------

// Whole records after those a header counts, put there by a program that did not count them: the
// run converts the counted ones, as the old product shows them, and says so before the closing
// lines and in the report; a partial record there is none.
TEST(Prx2sdfSample, RecordsAfterAHeadersCountAreNamedNotConverted) {
  const testing::Row member = {{"env_num", "  88"}, {"familyid", "B07"}, {"lname", "Extra"}};
  const testing::Row gift = {{"env_num", "  12"}, {"accountnum", "01"}, {"amount", "95.5"}};
  struct Case {
    const char* what;
    size_t members, gifts, partial;  // after the count; bytes of one more member
    std::vector<std::string> lines;  // the console's, before the closing lines
    std::string wanted;              // what the office may do if they are wanted
    std::string wanted_in_check;     // and as a check's summary says it
  };
  // The files are complete for what the old product shows; the records it does not show come
  // only by entering them again or by a repair, before converting.
  const std::string complete =
      "The files of this run are complete for the records the old product shows.";
  const std::string would_be_complete =
      "A run's files would be complete for the records the old product shows.";
  const Case cases[] = {
      {"none", 0, 0, 0, {}, "", ""},
      {"a partial record only", 0, 0, 100, {}, "", ""},
      {"one",
       1,
       0,
       0,
       {"MEMBERS.DBF holds 1 record after the 6 its header counts: not converted.", complete},
       "If the 1 record of MEMBERS.DBF is wanted too, enter it again in the old product\r\n"
       "(or have the table repaired) and convert again before copying.",
       "If the 1 record of MEMBERS.DBF is wanted too, enter it again in the old product\r\n"
       "(or have the table repaired) before you convert."},
      {"many and a partial one",
       2,
       0,
       150,
       {"MEMBERS.DBF holds 2 records after the 6 its header counts: not converted.", complete},
       "If the 2 records of MEMBERS.DBF are wanted too, enter them again in the old\r\n"
       "product (or have the table repaired) and convert again before copying.",
       "If the 2 records of MEMBERS.DBF are wanted too, enter them again in the old\r\n"
       "product (or have the table repaired) before you convert."},
      {"many in two tables",
       1,
       1000,
       0,
       {"MEMBERS.DBF holds 1 record after the 6 its header counts: not converted.",
        "Accounts.dbf holds 1000 records after the 12 its header counts: not converted.", complete},
       "If the 1 record of MEMBERS.DBF and the 1000 of Accounts.dbf are wanted too,\r\n"
       "enter them again in the old product (or have the tables repaired) and convert\r\n"
       "again before copying.",
       "If the 1 record of MEMBERS.DBF and the 1000 of Accounts.dbf are wanted too,\r\n"
       "enter them again in the old product (or have the tables repaired) before you\r\n"
       "convert."},
  };
  const testing::FolderRun counted = testing::run_folder(run_prx2sdf, make_sample, "");
  ASSERT_EQ(counted.exit, 0) << counted.console;
  ASSERT_TRUE(counted.console.ends_with(kClosing));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto folder = [&](const Dir& d) {
      make_sample(d);
      if (c.members + c.partial > 0)
        testing::add_uncounted(d, "MEMBERS.DBF", kMembersLayout,
                               std::vector<testing::Row>(c.members, member), c.partial);
      if (c.gifts > 0)
        testing::add_uncounted(d, "Accounts.dbf", kAccountsLayout,
                               std::vector<testing::Row>(c.gifts, gift));
    };
    const testing::FolderRun run = testing::run_folder(run_prx2sdf, folder, "");
    EXPECT_EQ(run.exit, 0) << run.console;
    EXPECT_EQ(run.added, counted.added) << "the counted records converted, and only they";
    std::string notices;
    for (const std::string& line : c.lines) notices += kCrLf + line;
    if (!notices.empty()) notices += kCrLf + c.wanted + kCrLf;
    EXPECT_EQ(run.console, counted.console.substr(0, counted.console.size() - kClosing.size()) +
                               notices + kClosing);

    // A check's summary says the same of a run's files, and what to do before converting.
    const testing::FolderRun check = testing::run_folder(run_prx2sdf, folder, "/C");
    EXPECT_EQ(check.exit, 0) << check.console;
    if (!c.lines.empty()) {
      std::string summary;
      for (const std::string& line : c.lines)
        summary += kCrLf + (line == complete ? would_be_complete : line);
      EXPECT_NE(check.console.find(summary + kCrLf + c.wanted_in_check + kCrLf), std::string::npos)
          << check.console;
    }

    const testing::FolderRun reported = testing::run_folder(run_prx2sdf, folder, "/R");
    const std::string& report = reported.added.at("Report.htm");
    const bool any = c.members + c.gifts > 0;
    EXPECT_EQ(report.find("Records that a table's header does not count were not converted") !=
                  std::string::npos,
              any);
    EXPECT_EQ(report.find("<table id=\"uncounted-table\"") != std::string::npos, any);
    if (c.members > 0) {
      EXPECT_NE(report.find("<tr class=\"wrong\"><td class=\"file\">MEMBERS.DBF</td><td "
                            "class=\"n\">6</td><td class=\"n\">" +
                            std::to_string(c.members) + "</td></tr>"),
                std::string::npos);
    }
  }
}

// A family table without its memo file converts as if its families had no notes (no import file
// holds them), and the report names the table.
TEST(Prx2sdfSample, FamilyTableWithoutItsMemoFileConvertsAndTheReportSaysSo) {
  // Builds the complete sample first and then removes one file, so the table itself still refers
  // to notes that can no longer be read.
  auto without_memo = [](const Dir& d) {
    make_sample(d);
    // Compares in lower case because the folder's names mix cases. P_Mem, p_fam and the other
    // tables keep whatever memo files they have.
    for (const auto& e : std::filesystem::directory_iterator(d.root()))
      if (lower(e.path().filename().string()) == "family.dbt") std::filesystem::remove(e.path());
  };
  // Both runs use "/R", so the missing memo file is the only difference between them and the two
  // consoles can be compared whole.
  const testing::FolderRun sound = testing::run_folder(run_prx2sdf, make_sample, "/R");
  const testing::FolderRun run = testing::run_folder(run_prx2sdf, without_memo, "/R");
  ASSERT_EQ(run.exit, 0) << run.console;
  EXPECT_EQ(run.console, sound.console);
  for (const auto& [name, data] : sound.added)
    if (name != "Report.htm") {
      // Looked up with at, so an import file missing from the second run throws and fails the test
      // instead of passing unnoticed.
      EXPECT_EQ(run.added.at(name), data) << name;
    }
  const std::string& report = run.added.at("Report.htm");
  const size_t at = report.find("<p class=\"memo-missing\">");
  // Fatal because the slice below starts at this position, and substr would throw if the paragraph
  // were not found.
  ASSERT_NE(at, std::string::npos);
  // Cuts from the opening tag up to, but not including, the closing one, so the paragraph must
  // match in full and not merely contain the text.
  EXPECT_EQ(report.substr(at, report.find("</p>", at) - at),
            "<p class=\"memo-missing\">family.dbf"
            " has no memo file (.DBT) beside it: its records were read without their notes. "
            "No import file holds the notes, so nothing is missing from the conversion.");
  // Searches for the bare class name, so the sound report may not mention it anywhere, not even in
  // a style rule.
  EXPECT_EQ(sound.added.at("Report.htm").find("memo-missing"), std::string::npos);
}

// --- Every line at its full length, whatever the content --------------------------------------

// `width` bytes cycling through `pattern`: accented code page 437 letters, blanks between words.
std::string full(size_t width, std::string_view pattern = "\x81\x82\x9A\xA4n \x82\xA4\x9A\x81") {
  // Byte i is pattern[i % size], so full(25) runs through the ten default bytes twice and ends
  // with the fifth, "n". Every letter is one byte in this code page, so bytes and columns agree.
  // The pattern must not be empty, as the remainder by zero is undefined. When editing a pattern,
  // note that a hex escape swallows any hex digit that follows it.
  std::string s;
  while (s.size() < width) s += pattern[s.size() % pattern.size()];
  return s;
}

// A member filled to every field's width, with the dates given (empty when "").
testing::Row full_member(std::string env, std::string id, std::string_view dates,
                         std::string_view birthday) {
  // With sex M and all the logical fields true, the seven flag columns come out as YYYNYYY, which
  // the test checks for every person.
  testing::Row row = {{"env_num", env},
                      {"familyid", id},
                      {"lname", full(15)},
                      {"fname", full(15, "\xA4\x81 Zz")},
                      {"mname", full(15, "M")},
                      {"goes_by", full(15, "\x9A")},
                      {"occupation", full(15, "\x82x \x81Y")},
                      {"workphone", full(12, "9")},
                      {"miscuse", full(12, "\xA4")},
                      {"sequence", "9"},
                      {"sex", "M"},
                      {"single", "T"},
                      {"adult", "T"},
                      {"retired", "T"},
                      {"inschool", "T"},
                      {"shutin", "T"},
                      {"method", full(10)},
                      {"ss_class", full(3)},
                      {"job_can_do", full(150, "Job \x81\x82\x9A\xA4 ")},
                      {"birthday", std::string(birthday)}};
  // The six dates share one value, so a member has either all of them or none. The birthday is
  // separate because it is the one with the special rule for 1900.
  for (const char* date :
       {"joined_ch", "baptism", "confirmed", "anniversar", "l_attn_ss", "l_attn_ch"})
    row.push_back({date, std::string(dates)});
  return row;
}

testing::Row full_family(std::string id, std::string labelname, std::string misc) {
  // The pastor's visit is set and the deacon's left blank, so the one expected date also shows
  // that the two columns are not swapped. The note of 300 bytes is longer than any import line
  // could take and must not lengthen one.
  return {{"familyid", id},          {"salutation", full(25)},
          {"labelname", labelname},  {"address", full(25)},
          {"city", full(15)},        {"state", "\x81\x9A"},
          {"zip", full(10, "9-")},   {"homephone", full(12, "8")},
          {"maillist", full(4)},     {"misc_code", misc},
          {"fam_deacon", full(4)},   {"cityarea", full(4)},
          {"pas_visit", "19991231"}, {"dea_visit", ""},
          {"note_pad", full(300)}};
}

TEST(Prx2sdfFullWidth, EveryLineHasItsLengthWhateverTheContent) {
  TempDir tmp;
  Dir d = tmp.dir();
  // 0001 here and "   1" in p_mem.dbf are the same number in two spellings, which makes it a
  // shared one. 9998 and 9997 are unique and sit at the top of the four-digit range, next to the
  // giver's 9999.
  make_table(d, "members.dbf", kMembersLayout,
             {full_member("9998", "FAM001", "", "19000309"),
              full_member("0001", "FAM001", "19930302", "19991231"),
              full_member("9997", "FAM002", "", "")});
  make_table(d, "family.dbf", kFamilyLayout,
             {full_family("FAM001", "Abcdefghijk Klmnopqrst JR", full(4)),
              full_family("FAM002", full(25), "ABCD")});
  make_table(d, "p_mem.dbf", kMembersLayout, {full_member("   1", "FAM003", "", "19000101")});
  make_table(d, "p_fam.dbf", kFamilyLayout, {full_family("FAM003", full(25, "\xA4"), "")});
  // A table without records must not stop the run. It also leaves FAM004 with a label line but no
  // person.
  make_table(d, "pros_m.dbf", kMembersLayout, {});
  make_table(d, "pros_f.dbf", kFamilyLayout, {full_family("FAM004", full(25, "a "), "  P ")});
  make_table(d, "labels.dbf", kLabelsLayout,
             {{{"line1", full(33)}, {"line2", full(33)}, {"line3", full(33, "ABCDEFGHIJKLMNOP ")}},
              {{"line1", full(33, "x")}, {"line2", full(33, "y")}, {"line3", full(33, "z")}}});
  // Nothing here matches a family by name, address or telephone, so the run has to make a new
  // family for this giver.
  make_table(d, "people.dbf", kPeopleLayout,
             {{{"lname", full(15, "L")},
               {"fname", full(15, "F")},
               {"mi", full(15, "\x81")},
               {"env_num", "9999"},
               {"member", "Y"},
               {"address", full(25, "\x82")},
               {"city", full(15)},
               {"state", "ZZ"},
               {"zip", full(10, "7")},
               {"phone", full(12, "\xA4")}}});
  // 999999999.99 and -99999999.99 each fill the 12 characters of the amount exactly, one with nine
  // digits before the point, the other with a sign and eight.
  make_table(d, "accounts.dbf", kAccountsLayout,
             {{{"accountnum", "99"},
               {"accountnam", full(20)},
               {"env_num", "9999"},
               {"amount", "999999999.99"},
               {"date", "19991231"}},
              {{"accountnum", "\x81\x9A"},
               {"accountnam", full(20)},
               {"env_num", "9999"},
               {"amount", "-99999999.99"}},
              {{"accountnum", "01"},
               {"accountnam", full(20)},
               {"env_num", "9999"},
               {"amount", "1"},
               {"date", "19000101"}}});
  // Ten digits before the point: more than the amount's columns can hold.
  testing::patch_field(d.root() / "accounts.dbf", 3, "AMOUNT", "1234567890.5");
  // The blank name has to produce a line of full length as well.
  make_table(d, "acc_num.dbf", kAccNumLayout, {{{"acc_num", full(20)}}, {{"acc_num", ""}}});

  CapturedConsole cap;
  // Runs with "/J" so that the job text, the widest column of Person.SDF, is filled. Without "/N"
  // no answer has to be typed.
  ASSERT_EQ(run_prx2sdf("/J", d, *cap.console, testing::fixed_date()),
            static_cast<int>(Exit::kComplete))
      << cap.text();
  auto file = [&](std::string_view name) { return read_file(tmp.path() / name); };

  // Four families of the family tables (their identifiers drawn first), the new family of the
  // giver and the two converted labels; only the first four have a pastor's visit.
  const auto labels = split_lines(file("Labels.SDF"), 226);
  // Four families, one giver and two labels make seven. The count is asserted first because the
  // loop below judges the lines by their position.
  ASSERT_EQ(labels.size(), 7u);
  for (size_t i = 0; i < labels.size(); ++i) {
    // Columns are counted from 1 here, as in a layout description, and from 0 in the string, hence
    // the `col - 1`.
    for (size_t col = 129; col <= 132; ++col)
      EXPECT_NE(std::string("YN").find(labels[i][col - 1]), std::string::npos);
    EXPECT_EQ(labels[i].substr(156, 8), i < 4 ? "19991231" : sp(8)) << "columns 157-164";
  }

  const auto persons = split_lines(file("Person.SDF"), 403);
  // The three members and the one prior member all have envelope numbers above zero, so none of
  // them is diverted to EnvZero.BAD.
  ASSERT_EQ(persons.size(), 4u);
  for (const auto& l : persons) {
    EXPECT_EQ(l.substr(113, 7), "YYYNYYY");  // sex, the four flags around the constant N
    EXPECT_EQ(l.substr(198, 150), full(150, "Job \x81\x82\x9A\xA4 "));
    EXPECT_EQ(l.substr(400), "NNN");
  }
  // Birthdays in 1900 keep month and day and leave the year columns blank; an empty one keeps
  // its two slashes. The persons stand in family order, FAM001 (two), FAM002, FAM003; within
  // FAM001 the shared number 1 became 2, which sorts before 9998.
  EXPECT_EQ(persons[0].substr(180, 10), "12/31/1999");
  // This is the member stored as 0001. The shared number 1 still counts as in use, so the search
  // for a free one first arrives at 2.
  EXPECT_EQ(persons[0].substr(9, 4), "   2");
  EXPECT_EQ(persons[1].substr(180, 10), "03/09/    ");
  // A number held by a single person is kept.
  EXPECT_EQ(persons[1].substr(9, 4), "9998");
  EXPECT_EQ(persons[2].substr(180, 10), "  /  /    ");
  EXPECT_EQ(persons[3].substr(180, 10), "01/01/    ");

  const auto gables = split_lines(file("Gables.SDF"), 41);
  // Fatal because the sorted comparison below expects exactly the giver's three contributions.
  ASSERT_EQ(gables.size(), 3u);
  std::vector<std::string> amounts;
  for (const auto& l : gables) {
    amounts.push_back(l.substr(22, 12));
    EXPECT_EQ(l.substr(34), "      N");
  }
  // Sorting makes the check independent of the order of the lines. The expected list follows
  // ASCII, where "*" comes before "-" and "-" before the digits.
  std::sort(amounts.begin(), amounts.end());
  // 1234567890.50 needs 13 characters where the column has 12, so the column is filled with
  // asterisks and the line keeps its length.
  EXPECT_EQ(amounts, (std::vector<std::string>{"************", "-99999999.99", "999999999.99"}));

  EXPECT_EQ(split_lines(file("GableAcc.SDF"), 20).size(), 2u);
}

}  // namespace
}  // namespace prx
