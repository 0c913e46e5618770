/*
 * Derives file names from one another and sorts a name into its FileKind, from the text alone: the
 * disk is not looked at and no state is kept. same_dos_name() is the basic comparison and
 * has_extension() applies it to the end of a name; copy_name(), original_name() and kind_of()
 * build on the two. Names that fit no rule come back unchanged or as kOther, so callers need not
 * sort them out first.
 */
#include "base/file_names.h"

#include <string>

namespace prx {

bool same_dos_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// The length is tested first, as the subtraction would wrap round for a name shorter than `ext`. A
// name that is nothing but the extension passes.
bool has_extension(std::string_view name, std::string_view ext) {
  return name.size() >= ext.size() && same_dos_name(name.substr(name.size() - ext.size()), ext);
}

std::string dos_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = ascii_lower(c);
  return key;
}

std::string memo_name(std::string_view file) {
  size_t dot = file.rfind('.');
  size_t slash = file.find_last_of("/\\");
  // A dot before the last slash belongs to a folder: "old.dir/MEMBERS" has no extension and
  // becomes "old.dir/MEMBERS.dbt".
  bool has_ext = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  std::string base(has_ext ? file.substr(0, dot) : file);
  // The first letter after the dot decides for all three: "A.Dbf" gives "A.DBT", unlike the letter
  // by letter rule of with_extension().
  bool upper_ext = has_ext && dot + 1 < file.size() && file[dot + 1] >= 'A' && file[dot + 1] <= 'Z';
  return base + (upper_ext ? ".DBT" : ".dbt");
}

namespace {

// Replaces the extension after the last dot by `ext`, letter by letter in the case of the old
// one, so that the mapping can be undone exactly.
std::string with_extension(std::string_view name, std::string_view ext) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(name);
  std::string out(name.substr(0, dot + 1));
  std::string_view old = name.substr(dot + 1);
  for (size_t i = 0; i < ext.size(); ++i) {
    // "MEMBERS.Dbf" with "xxf" gives "MEMBERS.Xxf". Letters beyond the old extension's length
    // become lower case.
    bool lower = i < old.size() ? (old[i] >= 'a' && old[i] <= 'z') : true;
    out += lower ? ascii_lower(ext[i]) : ascii_upper(ext[i]);
  }
  return out;
}

}  // namespace

std::string copy_name(std::string_view name) {
  if (has_extension(name, ".dbf")) return with_extension(name, "xxf");
  if (has_extension(name, ".dbt")) return with_extension(name, "xxt");
  return std::string(name);
}

std::string original_name(std::string_view copy) {
  if (has_extension(copy, ".xxf")) return with_extension(copy, "dbf");
  if (has_extension(copy, ".xxt")) return with_extension(copy, "dbt");
  return std::string(copy);
}

std::string part_name(std::string_view name) {
  return std::string(name) + std::string(kPartSuffix);
}

std::string earlier_name(std::string_view name) {
  return std::string(name) + std::string(kEarlierSuffix);
}

namespace {

constexpr std::string_view kCheckReportStem = "Report-check", kCheckReportExt = ".htm";

// "Report-check.htm", or "Report-check-" and a number from 2 without leading zeros, ".htm".
bool is_check_report_name(std::string_view name) {
  // The length test keeps the stem and the extension from overlapping, and the length worked out
  // for `rest` from wrapping below zero.
  if (name.size() < kCheckReportStem.size() + kCheckReportExt.size() ||
      !same_dos_name(name.substr(0, kCheckReportStem.size()), kCheckReportStem) ||
      !has_extension(name, kCheckReportExt))
    return false;
  const std::string_view rest = name.substr(
      kCheckReportStem.size(), name.size() - kCheckReportStem.size() - kCheckReportExt.size());
  if (rest.empty()) return true;
  // Turns away a lone "-" and a leading zero, as in "-02".
  if (rest.size() < 2 || rest[0] != '-' || rest[1] == '0') return false;
  for (char c : rest.substr(1))
    if (c < '0' || c > '9') return false;
  // The first report carries no number, so check_report_name() never gives "-1".
  return rest != "-1";
}

}  // namespace

std::string check_report_name(uint32_t n) {
  std::string name(kCheckReportStem);
  if (n > 1) {
    // Appended piecewise: g++ 12 warns (-Wrestrict) of a false overlap in "-" + to_string().
    name += '-';
    name += std::to_string(n);
  }
  return name + std::string(kCheckReportExt);
}

FileKind kind_of(std::string_view name) {
  // ".part" and ".earlier" first: "Labels.SDF.part" is a half-written file, not an import file.
  struct Ending {
    std::string_view ext;
    FileKind kind;
  };
  static constexpr Ending kEndings[] = {
      {kPartSuffix, FileKind::kPart},   {kEarlierSuffix, FileKind::kEarlier},
      {".dbf", FileKind::kTable},       {".dbt", FileKind::kMemo},
      {".xxf", FileKind::kTableCopy},   {".xxt", FileKind::kMemoCopy},
      {".fdx", FileKind::kIndex},       {".sdf", FileKind::kImportFile},
      {".bad", FileKind::kProblemList},
  };
  // The strict size test passes over a bare ".dbf", which has_extension() alone would accept, so
  // that it ends as kOther.
  for (const Ending& e : kEndings)
    if (name.size() > e.ext.size() && has_extension(name, e.ext)) return e.kind;
  // Reports and the lock are matched by their whole name: "MyReport.htm" stays kOther, and
  // "Report.htm.part" has already left the loop as kPart.
  if (same_dos_name(name, kReportFile) || is_check_report_name(name)) return FileKind::kReport;
  if (same_dos_name(name, kLockFile)) return FileKind::kLock;
  return FileKind::kOther;
}

}  // namespace prx
