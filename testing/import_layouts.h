// The import files' and problem lists' line layouts, column by column: the tests' own statement of
// them, apart from the writers (output/lines.cpp), shared by the writer, sample and program tests.
// A test names the values of a line's columns and compares the bytes written with the line made
// here; columns left out are blank, and a value wider than its column fails the test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prx::testing {

// `n` blanks.
std::string sp(size_t n);
// `text` blank-filled to `width`; a text longer than its column is a mistake in the expectation.
std::string fit(std::string_view text, size_t width);
// `text` right-aligned in `width`.
std::string right(std::string_view text, size_t width);
// Each line followed by CR LF.
std::string crlf_lines(const std::vector<std::string>& lines);
// The lines of `file`; a test failure unless every line has `length` bytes and ends with CR LF.
std::vector<std::string> split_lines(const std::string& file, size_t length);

// Labels.SDF of prx2sdf: one family, 226 columns.
struct FamilyLine {
  std::string id{}, name{}, address{}, city{}, state{}, zip{}, flags{}, misc{}, area{}, deacon{},
      pas_visit{}, dea_visit{}, phone{}, salutation{};
};
std::string labels_sdf_line(const FamilyLine& f);

// Labels.SDF of gablev14: one giver, 136 columns; the first 124 are those of the family line.
struct GiverLine {
  std::string id{}, name{}, address{}, city{}, state{}, zip{}, phone{};
};
std::string giver_labels_sdf_line(const GiverLine& g);

// Person.SDF: one person, 403 columns.
struct PersonLine {
  std::string id{}, seq{}, env{}, lname{}, fname{}, mname{}, goes_by{}, occupation{}, workphone{},
      miscuse{};
  std::string flags{};   // columns 114-120: sex, single, adult, the constant N, retired, in
                         // school, shut-in
  std::string status{};  // columns 121 and 138
  std::string joined{}, attn_ch{}, attn_ss{}, ss_class{}, baptism{}, confirmed{}, birthday{},
      anniversary{}, job{};
};
std::string person_sdf_line(const PersonLine& p);

// Gables.SDF: one contribution, 41 columns; `env` is blank in the lines of gablev14.
std::string gables_sdf_line(std::string_view id, std::string_view env, std::string_view account,
                            std::string_view date, std::string_view amount);

// GableAcc.SDF: one account name, 20 columns.
std::string gableacc_sdf_line(std::string_view name);

// EnvZero.BAD and People.BAD: a person or giver without an envelope number.
std::string person_bad_line(std::string_view env, std::string_view lname, std::string_view fname);
// EnvZero.BAD and People.BAD: a contribution of envelope number 0.
std::string contribution_bad_line(std::string_view env, std::string_view account,
                                  std::string_view name, std::string_view amount,
                                  std::string_view date);
// Labels.BAD: the five lines of a label, each followed by CR LF, and two empty lines.
std::string label_bad_entry(const std::vector<std::string>& five);

}  // namespace prx::testing
