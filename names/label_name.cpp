#include "names/label_name.h"

#include "base/value.h"
#include "names/text.h"

namespace prx {

namespace {

constexpr size_t kWidth = 30;

// Searched as plain strings: a word counts when it, followed by one blank, occurs anywhere in the
// list, so the tail of a listed word counts too (R, D, S against the suffixes; CH, ER, S against
// the organisation words), and so does an empty word.
constexpr std::string_view kSuffixes =
    "SR JR I II III IV MD DMD JR. SR. MD. M.D. D.M.D. DDS D.D.S. DDS. ";
constexpr std::string_view kOrganisationWords =
    "CHURCH ALLIANCE TABERNACLE CENTER CENTRE PARISH ASSEMBLY GOD CHRIST MINISTRY MINISTRIES "
    "NAZARENE FELLOWSHIP CHAPEL OUTREACH INC BAPTIST PRESBYTERIAN METHODIST ";

// The name is worked on at most 30 characters long: every value given to it is cut again.
// `value` may look into `n` itself, so the cut copy is made first.
void assign(std::string& n, std::string_view value) { n = std::string(value.substr(0, kWidth)); }

// The characters in front of index b (all of n when there is no blank, b == -1).
std::string_view before(std::string_view n, int b) {
  return b < 0 ? n : n.substr(0, static_cast<size_t>(b));
}

// The characters from index b on, the blank at b included (nothing when b == -1).
std::string_view from(std::string_view n, int b) {
  return b < 0 ? std::string_view() : n.substr(static_cast<size_t>(b), kWidth);
}

int last_blank(std::string_view n) { return last_index(trim_right(n), " "); }

// Deletes the first occurrence of `phrase` in the upper-cased name that begins a word (at the
// start, or after a blank or a tab); the rest keeps its case. Inside a word the phrase is part of
// the name: "Brand Family" keeps its "and".
void drop_phrase(std::string& n, std::string_view phrase) {
  const std::string u = upper(n);
  for (size_t p = u.find(phrase); p != std::string::npos; p = u.find(phrase, p + 1)) {
    if (p == 0 || u[p - 1] == ' ' || u[p - 1] == '\t') {
      n.erase(p, phrase.size());
      assign(n, trim_left(n));
      return;
    }
  }
}

bool listed(std::string_view list, std::string_view word) {
  return contains(list, upper(word) + " ");
}

}  // namespace

std::string rearrange_label_name(std::string_view name) {
  std::string n;
  assign(n, name);
  assign(n, remove_char(n, ','));
  if (int p = position(n, "M/M"); p != 0) {
    n.erase(static_cast<size_t>(p) - 1, 3);
    assign(n, trim_left(n));
  }
  drop_phrase(n, "AND FAMILY");
  drop_phrase(n, "& FAMILY");

  int b = last_blank(n);
  if (listed(kSuffixes, trim(from(n, b)))) {
    // The suffix goes in front of the word before it, so that that word comes first below.
    std::string suffix(trim_right(from(n, b)));
    assign(n, std::string(before(n, b)));
    int c = last_blank(n);
    assign(n, std::string(before(n, c)) + " " + suffix + " " + std::string(from(n, c)));
    b = last_blank(n);
  }

  std::string word(trim(from(n, b)));
  if (!listed(kOrganisationWords, word)) {
    assign(n, word + ", " + std::string(trim(before(n, b))));
  }
  return pad(trim(n), kWidth);
}

std::string label_name_column(std::string_view name) { return proper(rearrange_label_name(name)); }

}  // namespace prx
