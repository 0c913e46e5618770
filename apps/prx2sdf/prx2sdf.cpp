#include "apps/prx2sdf/prx2sdf.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "apps/prx2sdf/program.h"
#include "apps/prx2sdf/safekeeping.h"
#include "console/interrupt.h"
#include "convert/phases.h"
#include "names/text.h"
#include "output/writers.h"
#include "tables/error.h"
#include "tables/layouts.h"
#include "tables/table.h"

namespace prx {

namespace {

// The member-side tables "/T" creates empty when they are missing, so that a folder holding only
// the contribution module's tables can be converted.
struct Creatable {
  std::string_view tested;
  std::string_view created;
  const Layout* layout;
};
constexpr Creatable kCreatable[] = {
    {"Members.dbf", "Members.DBF", &kMembersLayout}, {"Family.dbf", "Family.DBF", &kFamilyLayout},
    {"P_Mem.dbf", "P_Mem.DBF", &kMembersLayout},     {"P_Fam.dbf", "P_Fam.DBF", &kFamilyLayout},
    {"Pros_M.dbf", "Pros_M.DBF", &kMembersLayout},   {"Pros_F.dbf", "Pros_F.DBF", &kFamilyLayout},
    {"Labels.dbf", "Labels.DBF", &kLabelsLayout},
};

// A table "/T" made: it stays only when the conversion starts, so that a run that cannot start has
// changed nothing. Until then an interruption takes it away as well.
class CreatedTable {
 public:
  CreatedTable(const Dir& dir, std::string_view name, const Layout& layout)
      : dir_(dir), name_(name), memo_(layout.has_memo() ? memo_name(name_) : std::string()) {
    interrupt::remember(dir_.root() / name_);
    if (!memo_.empty()) interrupt::remember(dir_.root() / memo_);
    Table::create(dir_, name_, layout);
  }
  CreatedTable(CreatedTable&& o) noexcept
      : dir_(o.dir_), name_(std::move(o.name_)), memo_(std::move(o.memo_)), kept_(o.kept_) {
    o.kept_ = true;
  }
  CreatedTable(const CreatedTable&) = delete;
  CreatedTable& operator=(const CreatedTable&) = delete;
  ~CreatedTable() {
    if (!kept_) {
      dir_.remove(name_);
      if (!memo_.empty()) dir_.remove(memo_);
    }
    forget();
  }
  // The conversion starts: from now on it is one of the folder's tables.
  void keep() {
    kept_ = true;
    forget();
  }

 private:
  void forget() {
    if (name_.empty()) return;
    interrupt::forget(dir_.root() / name_);
    if (!memo_.empty()) interrupt::forget(dir_.root() / memo_);
  }
  Dir dir_;
  std::string name_, memo_;
  bool kept_ = false;
};

constexpr InputCheck kInputs[] = {
    {"Members.DBF", "The Members.DBF  file was not found. "},
    {"P_Mem.DBF", "The P_Mem.DBF  file was not found."},
    {"Pros_M.DBF", "The Pros_M.DBF  file was not found."},
    {"FAMILY.DBF", "The FAMILY.DBF file was not found."},
    {"P_FAM.DBF", "The P_FAM.DBF file was not found."},
    {"Pros_F.DBF", "The Pros_F.DBF file was not found."},
    {"PEOPLE.DBF", "The PEOPLE.DBF file was not found."},
    {"Accounts.DBF", "The ACCOUNTS.DBF file was not found."},
    {"ACC_NUM.DBF", "The ACC_NUM.DBF file was not found."},
    {"Labels.DBF", "The Labels.DBF file was not found."},
};

constexpr std::string_view kVersion = "PRX2SDF.EXE Version 1.2 Jul 7th 1993";

// The closing instructions: line breaks before each line, and its text.
constexpr ClosingLine kClosing[] = {
    {1, "************************ IMPORTANT, PLEASE READ ALL **********************"},
    {2, "Please enter the following commands to print data that would not convert:"},
    {2, "                TYPE EnvZero.BAD > PRN"},
    {1, "                TYPE Labels.BAD > PRN"},
    {2, "Later, manually enter this data into VNT."},
    {3, "Now copy all files that end with SDF to the directory where VNT has been"},
    {1, "installed.  If one or more of the SDF files were created with 0 bytes"},
    {1, "you must use the /A option or it will not copy.  For example, enter:"},
    {2, "                COPY *.SDF C:\\VNT /A"},
    {2, "After starting up VNT, Import these SDF files from the TOOLS menu."},
};

// The conversion itself, from the safekeeping copies to the closing instructions: the run
// sequence, one call per phase, in the order the phases depend on each other.
void convert(Run& r) {
  keep_copies(r);
  screen_zero_envelopes(r);
  convert_family_ids(r);
  combine_households(r);
  screen_contributors(r);
  match_family_ids(r);
  build_contribution_records(r);
  dedupe_envelopes(r);
  convert_labels(r);
  write_labels_sdf(r);
  write_person_sdf(r);
  write_gables_sdf(r);
  write_gable_accounts(r);
  restore_tables(r);
  show_closing(r.console, kClosing);
}

}  // namespace

int run_prx2sdf(std::string_view raw_tail, const Dir& dir, Console& console, DateSource today) {
  Run r(dir, console, std::move(today));
  std::string tail = normalize_tail(raw_tail);
  bool ask_number = contains(tail, "/N");
  bool version = contains(tail, "/V");
  bool job_text = contains(tail, "/J");
  bool create_missing = contains(tail, "/T");

  if (ask_number) {
    console.clear();
    console.put("Enter number of the last envelope # used in VNT:");
    console.put(" ");
    r.last_envelope = console.read_number(0);
  }
  if (version) {
    console.clear();
    console.line(kVersion);
    console.flush();
    return static_cast<int>(Exit::kComplete);
  }
  r.job_text = job_text;

  return guarded(r, [&]() -> Exit {
    open_folder(r);
    std::vector<CreatedTable> made;
    if (create_missing) {
      for (const auto& c : kCreatable)
        if (!dir.exists(c.tested)) made.emplace_back(dir, c.created, *c.layout);
    }
    console.clear();
    console.line("Working, Please wait....");
    if (!inputs_present(r, kInputs)) {
      console.line("Make sure the above PRX ver 3 data files are in this directory.");
      console.line("");
      console.line("If you are converting ONLY Gable files ENTER: PRX2SDF /T");
      return Exit::kNotStarted;  // and the tables "/T" made go again
    }
    for (auto& m : made) m.keep();
    convert(r);
    return Exit::kComplete;
  });
}

}  // namespace prx
