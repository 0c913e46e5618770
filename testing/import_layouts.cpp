/*
 * Builds the expected bytes of import lines and problem-list lines from named column values. Each
 * line maker joins fit(), right() and sp() pieces from left to right, so a column's position is
 * the sum of the widths before it, and changing one width shifts everything to its right. The
 * makers return bare lines except label_bad_entry(), which ends its own; crlf_lines() adds the
 * endings and split_lines() takes a written file apart again. A value that is too wide is reported
 * but does not stop the test: it is cut, and the line keeps its length.
 */
#include "testing/import_layouts.h"

#include <gtest/gtest.h>

namespace prx::testing {

std::string sp(size_t n) { return std::string(n, ' '); }

std::string fit(std::string_view text, size_t width) {
  EXPECT_LE(text.size(), width) << "'" << text << "' does not fit in " << width;
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::string right(std::string_view text, size_t width) {
  EXPECT_LE(text.size(), width) << "'" << text << "' does not fit in " << width;
  // EXPECT_LE does not return, so the cut has to come before the subtraction below, which would
  // wrap round for a text wider than its column.
  if (text.size() > width) text = text.substr(0, width);
  return sp(width - text.size()) + std::string(text);
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Stops at the first line without CR LF and returns the lines before it; a line of the wrong
// length is reported but still returned. An empty file gives no lines.
std::vector<std::string> split_lines(const std::string& file, size_t length) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < file.size()) {
    const size_t end = file.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF";
      break;
    }
    EXPECT_EQ(end - at, length) << "line at byte " << at;
    out.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

std::string labels_sdf_line(const FamilyLine& f) {
  return fit(f.id, 6) + fit(f.name, 30) + sp(30) + fit(f.address, 25) + sp(5) + fit(f.city, 15) +
         " " + fit(f.state, 2) + fit(f.zip, 10) + sp(4) + fit(f.flags, 4) + fit(f.misc, 4) + " " +
         fit(f.area, 4) + sp(11) + fit(f.deacon, 4) + fit(f.pas_visit, 8) + fit(f.dea_visit, 8) +
         fit(f.phone, 12) + sp(12) + fit(f.salutation, 25) + sp(5);
}

std::string giver_labels_sdf_line(const GiverLine& g) {
  return fit(g.id, 6) + fit(g.name, 30) + sp(30) + fit(g.address, 25) + sp(5) + fit(g.city, 15) +
         " " + fit(g.state, 2) + fit(g.zip, 10) + fit(g.phone, 12);
}

// Status and joined are each written twice, once in the group with attn_ch and once in the group
// with attn_ss.
std::string person_sdf_line(const PersonLine& p) {
  return fit(p.id, 6) + fit(p.seq, 1) + sp(2) + fit(p.env, 4) + fit(p.lname, 15) +
         fit(p.fname, 15) + fit(p.mname, 15) + fit(p.goes_by, 15) + fit(p.occupation, 15) +
         fit(p.workphone, 12) + fit(p.miscuse, 12) + " " + fit(p.flags, 7) + fit(p.status, 1) +
         fit(p.joined, 8) + fit(p.attn_ch, 8) + fit(p.status, 1) + fit(p.joined, 8) +
         fit(p.attn_ss, 8) + fit(p.ss_class, 3) + sp(7) + fit(p.baptism, 8) + fit(p.confirmed, 8) +
         fit(p.birthday, 10) + fit(p.anniversary, 8) + fit(p.job, 150) + sp(52) + "NNN";
}

std::string gables_sdf_line(std::string_view id, std::string_view env, std::string_view account,
                            std::string_view date, std::string_view amount) {
  // 6 + 2 + 4 + 2 + 8 + 12 gives 34 columns, and the closing six blanks and N make 41.
  return fit(id, 6) + sp(2) + fit(env, 4) + fit(account, 2) + fit(date, 8) + right(amount, 12) +
         "      N";
}

std::string gableacc_sdf_line(std::string_view name) { return fit(name, 20); }

std::string person_bad_line(std::string_view env, std::string_view lname, std::string_view fname) {
  return fit(env, 4) + sp(2) + fit(lname, 15) + " " + fit(fname, 15);
}

std::string contribution_bad_line(std::string_view env, std::string_view account,
                                  std::string_view name, std::string_view amount,
                                  std::string_view date) {
  return fit(env, 4) + sp(2) + fit(account, 2) + " " + fit(name, 20) + " " + right(amount, 12) +
         " " + fit(date, 10) + " ";
}

std::string label_bad_entry(const std::vector<std::string>& five) {
  std::string s;
  for (const auto& l : five) s += fit(l, 33) + "\r\n";
  return s + "\r\n\r\n";
}

}  // namespace prx::testing
