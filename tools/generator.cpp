/*
 * Fills a folder with made-up tables for the converter, from a seed and a set of sizes. A plan is
 * made in memory first: who exists, who holds which envelope number, and which giver is meant to
 * match whom. Planning also counts envelope numbers and family identifiers, and throws Refused
 * when they cannot cover the request. The writers then copy the plan into tables, drawing only
 * details on which no matching depends. Draws come from numbered streams of one seed, so adding,
 * dropping or moving a draw shifts everything later in the same stream.
 */
#include "tools/generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/value.h"
#include "run/import_lines.h"
#include "tables/layouts.h"
#include "tables/table.h"
#include "tools/table_file.h"
#include "tools/words.h"

namespace prx::gen {

namespace {

// --- randomness -------------------------------------------------------------------------------

// splitmix64: small, fast and the same on every platform, so a seed names one folder everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  // The state only steps by a constant; the mixing works on the copy z. Equal states therefore
  // give equal sequences. The unsigned sums and products are meant to wrap.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= result < n (n > 0).
  uint32_t below(uint32_t n) { return uint32_t(((next() >> 32) * uint64_t(n)) >> 32); }
  // Both ends can come up: between(1, 9) adds below(9) to 1. lo must not exceed hi, so callers
  // with computed limits clamp them first.
  int between(int lo, int hi) { return lo + int(below(uint32_t(hi - lo + 1))); }
  // The top 53 bits scaled by 2^-53 give a double from 0 up to but not including 1, so a p of 0
  // never succeeds and a p of 1 always does. One draw is used whatever p is.
  bool chance(double p) { return double(next() >> 11) * 0x1.0p-53 < p; }
  // items must not be empty, since there is no index to return then. The result refers into the
  // caller's list.
  template <class T>
  const T& pick(std::span<const T> items) {
    return items[below(uint32_t(items.size()))];
  }
  // Fisher-Yates from the back: each place is swapped with one at or before it. A vector of n
  // elements uses n - 1 draws, an empty one none.
  template <class T>
  void shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[below(uint32_t(i))]);
  }

 private:
  uint64_t state_;
};

// Each table family draws from its own stream, so that e.g. asking for more labels leaves the
// persons and contributions of a seed as they were.
Rng stream(uint64_t seed, uint64_t table) {
  // The multiplier is odd, so two seeds never start one table's stream in the same state. Streams
  // in use: 1 households, 2 givers, 3 contributions, 4 labels, 5 envelope numbers, 6 the details
  // written with families and persons.
  Rng r(seed * 0x2545F4914F6CDD1Dull + table);
  r.next();
  return r;
}

// The format must take exactly one int. The result is cut at 31 characters, which the short
// formats used here do not reach.
std::string fmt(const char* format, int value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// A text shorter than width comes back as it is, without padding; stored() adds the blanks.
std::string cut(std::string_view s, size_t width) { return std::string(s.substr(0, width)); }

// The stored text of a field: blank-padded or cut to `width`, as the engine stores it.
std::string stored(std::string_view s, size_t width) {
  std::string out = cut(s, width);
  out.resize(width, ' ');
  return out;
}

// --- envelope numbers ---------------------------------------------------------------------------

// Ways offices type an envelope number into its four characters; every one has the value v.
enum EnvStyle { kRight, kZeros, kLeft, kInner, kSuffix, kStyles };

// For v = 7 the styles give "   7", "0007", "7   ", " 7  " and "7A". A style that v is too large
// for falls back to the plain number: kInner from 1000 on, where its leading blank would make five
// characters, and kSuffix from 100 on. v must lie in 1 to 9999 to fit the four characters.
std::string envelope_text(int v, int style) {
  switch (style) {
    case kZeros:
      return fmt("%04d", v);
    case kLeft:
      return fmt("%-4d", v);
    case kInner:
      return v < 1000 ? fmt(" %-3d", v) : fmt("%4d", v);
    case kSuffix:  // "12A": the digits count, the letter is ignored
      return v < 100 ? fmt("%dA", v) : fmt("%4d", v);
    default:
      return fmt("%4d", v);
  }
}

// Out of 100 texts about 72 are right-aligned, 14 zero-filled, 8 left-aligned, 4 with a blank on
// both sides and 2 with a letter. kStyles only ends the enum and is not returned.
int envelope_style(Rng& r) {
  uint32_t x = r.below(100);
  if (x < 72) return kRight;
  if (x < 86) return kZeros;
  if (x < 94) return kLeft;
  if (x < 98) return kInner;
  return kSuffix;
}

// Texts whose value is 0 or less: the screening lists and removes their records.
constexpr std::string_view kZeroEnvelopes[] = {"", "0000", "   0", "  00", "-12", "A12", "N/A"};

// Numbers 1..9999 in the order they are handed out: mostly ascending, as offices number their
// envelopes, with about one in nine skipped and kept for last.
class EnvelopePool {
 public:
  // Each number goes into exactly one of the two lists and both end up in order_, so take() can
  // never hand out a number twice. Building the pool advances the caller's generator by thousands
  // of draws.
  explicit EnvelopePool(Rng& r) {
    std::vector<int> later;
    for (int v = 1; v <= kLastEnvelope; ++v) (r.chance(0.11) ? later : order_).push_back(v);
    r.shuffle(later);
    order_.insert(order_.end(), later.begin(), later.end());
  }
  bool empty() const { return next_ == order_.size(); }
  // There is no bounds check: callers test empty() first or, like number_persons, have capped
  // their demand beforehand.
  int take() { return order_[next_++]; }

 private:
  std::vector<int> order_;
  size_t next_ = 0;
};

// Rounds to the nearest whole: 120 at 0.04 is int(4.8 + 0.5) = 5, and 10 at 0.04 is int(0.9) = 0.
// From at_least_from items on, a result of 0 is raised to 1 so that the rare case still occurs.
int count_at_rate(int n, double rate, int at_least_from) {
  int k = int(n * rate + 0.5);
  if (k == 0 && n >= at_least_from) k = 1;
  return std::min(k, n);
}

// --- households ---------------------------------------------------------------------------------

struct Address {
  // zip holds five digits or nine with a hyphen. phone is empty, a local number of eight
  // characters, or twelve with a three-digit area code; plan_prx tells them apart by length.
  std::string street, city, state, zip, phone;
};

// About 2 in 100 are rural routes and 2 in 100 post office boxes; both return before the draws for
// direction, apartment and capitals. Capitals come last so that they cover the whole text.
std::string house_address(Rng& r) {
  uint32_t kind = r.below(100);
  if (kind < 2)
    return "Rt " + std::to_string(r.between(1, 9)) + " Box " + std::to_string(r.between(1, 400));
  if (kind < 4) return "P.O. Box " + std::to_string(r.between(1, 2999));
  std::string s = std::to_string(r.chance(0.8) ? r.between(100, 9999) : r.between(1, 99)) + " ";
  static constexpr std::string_view kDirections[] = {"N. ", "S. ", "E. ", "W. "};
  if (r.chance(0.2)) s += r.pick(std::span<const std::string_view>(kDirections));
  s += r.pick(streets());
  s += ' ';
  s += r.pick(street_kinds());
  if (r.chance(0.02)) s += " Apt " + std::to_string(r.between(1, 40)) + "B";
  if (r.chance(0.02)) s = upper(s);  // typed with the caps lock on
  return s;
}

// The local part is drawn before kind is looked at, so an empty phone uses as many draws as a full
// one.
std::string phone_number(Rng& r, std::string_view area) {
  std::string local = std::to_string(r.between(200, 999)) + "-" + fmt("%04d", r.between(0, 9999));
  uint32_t kind = r.below(100);
  if (kind < 5) return "";
  if (kind < 8) return local;  // seven digits at the start of the field: no area code
  return std::string(area) + "-" + local;
}

// City, state, zip start and area code come from one City entry, so they agree with each other.
Address random_address(Rng& r) {
  const City& c = r.pick(cities());
  Address a;
  a.street = house_address(r);
  a.city = std::string(c.name);
  a.state = std::string(c.state);
  a.zip = std::string(c.zip3) + fmt("%02d", r.between(1, 99));
  if (r.chance(0.15)) a.zip += "-" + fmt("%04d", r.between(1, 9999));
  a.phone = phone_number(r, c.area_code);
  if (r.chance(0.01)) a.city = upper(a.city);
  return a;
}

// persons holds indexes into Households::persons in sequence order, so persons[0] is the head and,
// in a couple, persons[1] the spouse. The salutation and the label name are built on that order.
struct Family {
  int group = 0;  // 0 members, 1 prior members, 2 prospects
  std::string id;
  std::string surname;
  Address addr;
  bool deleted = false;
  // make_households gives persons to a family even when this is false; plan_prx reads it to keep
  // such a family out of the address matches.
  bool takes_persons = true;  // the first family of its group with this identifier
  std::vector<int> persons;
};

// family is an index into Households::families, and group is the family's own group. env stays 0
// until number_persons hands out a number, so env > 0 is the test for a person a giver can be
// matched to by number.
struct Person {
  int group = 0;
  int family = -1;  // -1: an identifier that matches no family
  std::string familyid;
  std::string lname, fname, mname, goes_by;
  char sex = 'M';
  // Counts from 1 within the family. Persons without a family keep 1 and so rank with the heads
  // when envelope numbers are given out.
  int seq = 1;
  bool adult = true, married = false;
  int birth_year = 1950;
  bool deleted = false;
  bool zero_envelope = false;  // typed without a usable number on purpose
  int env = 0;                 // its value; 0 when it has none
  std::string env_text;
};

std::string surname(Rng& r) { return std::string(r.pick(surnames())); }

const GivenName& given(Rng& r, char sex) {
  return sex == 'F' ? r.pick(female_names()) : r.pick(male_names());
}

// Half get a full second name, a fifth an initial with a full stop, the rest none.
std::string middle(Rng& r, char sex) {
  uint32_t x = r.below(10);
  if (x < 5) return std::string(given(r, sex).name);
  if (x < 7) return std::string(1, char('A' + r.below(26))) + ".";
  return "";
}

// All links between families and persons are indexes, so they stay valid while the vectors grow
// and when the whole structure is moved.
struct Households {
  std::vector<Family> families;
  std::vector<Person> persons;
  std::array<std::vector<int>, 3> table_order;  // person indexes per person table, record order
};

// Works in four steps that build on each other: the families with their identifiers, the number of
// persons in each, the persons family by family, and last the record order of the three person
// tables.
Households make_households(Rng& r, int n_families, int n_persons) {
  Households h;
  // Prospects are what is left over: 10 families give int(8.0) = 8 members, int(1.5) = 1 prior
  // member family and 1 prospect.
  const int members = int(n_families * 0.75 + 0.5);
  const int prior = int(n_families * 0.10 + 0.5);
  // Each group counts for itself, so the same identifier can occur in two groups. The sets and
  // lists below are kept per group for the same reason.
  std::array<int, 3> counter{0, 0, 0};
  std::array<std::unordered_set<std::string>, 3> ids_seen;
  std::array<std::vector<int>, 3> of_group;
  std::array<bool, 3> blank_id_used{false, false, false};
  h.families.reserve(size_t(n_families));
  for (int i = 0; i < n_families; ++i) {
    Family f;
    f.group = i < members ? 0 : i < members + prior ? 1 : 2;
    f.surname = surname(r);
    // The step is usually 1, and one time in ten 1 to 5, which leaves gaps as if records had been
    // removed.
    counter[size_t(f.group)] += 1 + (r.chance(0.1) ? int(r.below(5)) : 0);
    const int c = counter[size_t(f.group)];
    // A letter and up to five digits here, "P" and up to five digits, or six digits: the
    // remainders keep every form within six characters.
    if (r.chance(0.03)) {
      f.id = std::string(1, char(upper_cp437(uint8_t(f.surname[0])))) + std::to_string(c % 100000);
    } else if (f.group == 2 && r.chance(0.4)) {
      f.id = "P" + std::to_string(c % 100000);
    } else {
      f.id = fmt("%06d", c % 1000000);
    }
    auto& earlier = of_group[size_t(f.group)];
    if (!earlier.empty() && r.chance(0.005)) {
      // An identifier typed twice: the later family shares an earlier one's.
      f.id = h.families[size_t(earlier[r.below(uint32_t(earlier.size()))])].id;
    } else if (!blank_id_used[size_t(f.group)] && r.chance(0.001)) {
      f.id = "";
      blank_id_used[size_t(f.group)] = true;
    }
    // insert() reports true only for an identifier new to this group. This must come after the
    // last change to f.id, or a copied or blank identifier would be recorded wrongly.
    f.takes_persons = ids_seen[size_t(f.group)].insert(f.id).second;
    // The family joins the list only now, so the draw for a copied identifier cannot pick the
    // family being built, which is not in h.families yet.
    earlier.push_back(i);
    f.addr = random_address(r);
    f.deleted = r.chance(0.01);
    h.families.push_back(std::move(f));
  }

  // Persons per family: one each while they last, the rest spread over the families.
  std::vector<int> size(size_t(n_families), 0);
  std::vector<int> orphans;
  // Only sizes are settled here. Making the persons afterwards, family by family, keeps each
  // family together and lets its sequence run from 1.
  for (int k = 0; k < n_persons; ++k) {
    if (n_families == 0 || r.chance(0.003)) {
      orphans.push_back(k);
    } else if (k < n_families && n_persons >= n_families) {
      // With 5 persons and 3 families, persons 0 to 2 go one to each family and 3 and 4 go
      // anywhere. A person drawn as an orphan in the first round leaves that family's size one
      // lower.
      ++size[size_t(k)];
    } else {
      ++size[r.below(uint32_t(n_families))];
    }
  }
  h.persons.reserve(size_t(n_persons));
  for (int fi = 0; fi < n_families; ++fi) {
    Family& f = h.families[size_t(fi)];
    char head_sex = r.chance(0.72) ? 'M' : 'F';
    // Settled before the persons are made, because the head must be marked married before the
    // spouse exists. A couple needs two persons.
    bool couple = size[size_t(fi)] >= 2 && r.chance(0.8);
    int head_year = r.between(1915, 1970);
    for (int s = 1; s <= size[size_t(fi)]; ++s) {
      Person p;
      p.group = f.group;
      p.family = fi;
      p.familyid = f.id;
      p.seq = s;
      p.lname = f.surname;
      if (s == 1) {
        p.sex = head_sex;
        p.birth_year = head_year;
        p.married = couple;
      } else if (s == 2 && couple) {
        p.sex = head_sex == 'M' ? 'F' : 'M';
        p.birth_year = std::clamp(head_year + r.between(-6, 6), 1905, 1975);
        p.married = true;
        if (r.chance(0.05)) p.lname = surname(r);  // kept her own name
      } else {
        p.sex = r.chance(0.5) ? 'M' : 'F';
        // Later persons are 20 to 38 years younger than the head, with 1992 as the latest year: a
        // head born in 1970 gives 1990 to 2008, cut to 1992.
        p.birth_year = std::clamp(head_year + r.between(20, 38), 1935, 1992);
        // Born in 1975 means 18 in 1993, the year from which write_persons reckons ages.
        p.adult = p.birth_year <= 1975;
        if (r.chance(0.08)) p.lname = surname(r);
      }
      const GivenName& g = given(r, p.sex);
      p.fname = std::string(g.name);
      p.mname = middle(r, p.sex);
      if (!g.nickname.empty() && r.chance(0.45)) p.goes_by = std::string(g.nickname);
      if (r.chance(0.02)) {  // typed in capitals
        p.lname = upper(p.lname);
        p.fname = upper(p.fname);
      }
      // Drawn apart from the family's own mark, so a deleted family can have live persons and the
      // other way round.
      p.deleted = r.chance(0.01);
      // The index is taken before the push, when size() is the place the person is about to get.
      f.persons.push_back(int(h.persons.size()));
      h.persons.push_back(std::move(p));
    }
  }
  // Only the number of entries in orphans matters. These persons keep family at -1 and are listed
  // in no Family::persons; their latest birth year, 1975, agrees with the default adult mark.
  for (size_t k = 0; k < orphans.size(); ++k) {
    Person p;
    p.group = int(r.below(3));
    p.familyid = "X" + fmt("%05d", int(r.below(100000)));  // no family has an X identifier
    p.sex = r.chance(0.5) ? 'M' : 'F';
    p.lname = surname(r);
    p.fname = std::string(given(r, p.sex).name);
    p.birth_year = r.between(1920, 1975);
    h.persons.push_back(std::move(p));
  }

  // Record order: family by family as they were entered, some persons added later at the end,
  // the family-less ones scattered.
  for (int i = 0; i < int(h.persons.size()); ++i) {
    const Person& p = h.persons[size_t(i)];
    auto& order = h.table_order[size_t(p.group)];
    // Someone without a family goes in front of a random earlier entry; the first entry of a table
    // has nothing to go in front of and is simply appended.
    if (p.family < 0 && !order.empty()) {
      order.insert(order.begin() + r.below(uint32_t(order.size())), i);
    } else {
      order.push_back(i);
    }
  }
  // One entry in 33 moves to the end: 100 persons give 3 moves, fewer than 33 give none. Only the
  // indexes move, so Family::persons still points at the right persons.
  for (auto& order : h.table_order) {
    size_t late = order.size() / 33;
    for (size_t k = 0; k < late; ++k) {
      size_t at = r.below(uint32_t(order.size()));
      int moved = order[at];
      order.erase(order.begin() + long(at));
      order.push_back(moved);
    }
  }
  return h;
}

// --- free-form labels ----------------------------------------------------------------------------

struct Label {
  // Written to line1 to line5 in this order, each already padded to 33 characters by make_labels.
  std::array<std::string, 5> line;
  std::array<bool, 4> mail{};
  std::string zip;
  bool deleted = false;
  // Converted into a family by the label conversion (which draws an identifier for it).
  bool converted() const {
    // A line of blanks counts as blank just like an empty one, which matters because the lines are
    // padded.
    auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
    // Name, street and city line count; a label with a fourth or fifth line, or with no third,
    // does not. The deleted mark is not looked at, so plan_prx's identifier count errs on the high
    // side.
    return blank(line[3]) && blank(line[4]) && !blank(line[2]);
  }
};

// Each label gets a name, an address and a city line, and then a shape that decides which of the
// five lines they land on.
std::vector<Label> make_labels(Rng& r, int n) {
  std::vector<Label> labels;
  labels.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    Label l;
    char sex = r.chance(0.6) ? 'M' : 'F';
    std::string last = surname(r);
    std::string first = std::string(given(r, sex).name);
    std::string name;
    // Four in ten carry a title, one is a family, one is typed in capitals with an initial, and
    // four are a plain first and last name.
    switch (r.below(10)) {
      case 0:
      case 1:
      case 2:
      case 3:
        name = std::string(sex == 'M' ? "Mr. & Mrs. " : "Mrs. ") + first + " " + last;
        break;
      case 4:
        name = "The " + last + " Family";
        break;
      case 5:
        name = upper(first + " " + char('A' + r.below(26)) + " " + last);
        break;
      default:
        name = first + " " + last;
    }
    Address a = random_address(r);
    std::string city_line;
    switch (r.below(8)) {
      case 0:
        city_line = upper(a.city + " " + a.state + " " + a.zip);
        break;
      case 1:  // a nine-digit code split by a blank
        // Only the first five digits are kept and four new ones follow, so the city line can
        // differ from the label's own zip field, which takes a.zip unchanged.
        city_line = a.city + " " + a.state + " " + a.zip.substr(0, 5) + " " +
                    fmt("%04d", r.between(1, 9999));
        break;
      case 2:
        city_line = a.city;  // one word or a city alone
        break;
      default:
        city_line = a.city + ", " + a.state + " " + a.zip;
    }
    // In 100 labels about 5 have four lines, 1 only the fifth, 1 all five and 5 no city line. The
    // other 88 have the three lines that converted() asks for.
    uint32_t shape = r.below(100);
    l.line[0] = name;
    if (shape < 5) {  // four lines: an extra line before the street
      l.line[1] = r.chance(0.5) ? "c/o Sunrise Nursing Home" : "Attn: " + first + " " + last;
      l.line[2] = a.street;
      l.line[3] = city_line;
    } else if (shape < 6) {  // only the fifth line typed
      l.line = {"", "", "", "", name + ", " + a.city};
    } else if (shape < 7) {  // five lines
      l.line[1] = "Box " + std::to_string(r.between(1, 999));
      l.line[2] = a.street;
      l.line[3] = city_line;
      l.line[4] = "USA";
    } else if (shape < 12) {  // no city line: dropped without notice
      l.line[1] = a.street;
    } else {
      l.line[1] = a.street;
      l.line[2] = city_line;
    }
    for (auto& s : l.line) s = stored(s, 33);
    for (auto& m : l.mail) m = r.chance(0.7);
    l.zip = a.zip;
    l.deleted = r.chance(0.01);
    labels.push_back(std::move(l));
  }
  return labels;
}

// --- givers -------------------------------------------------------------------------------------

enum class Design {
  kSameNameAndNumber,  // a member by last name and envelope value (matching method 1)
  kSameAddress,        // a member's address start and first name or nickname (method 2)
  kSamePhone,          // a family's home phone (method 3)
  kNobody,             // matches no one: gets a family of its own
  kSharedText,         // the same envelope text as another giver
  kOtherSpelling,      // a giver's envelope value typed the other way (0012 against "  12")
  kNoContributions,    // removed before matching
  kZeroEnvelope,       // removed by the screening
  kDeleted,            // already marked deleted
};

// design is the part the giver plays in the plan and is not written to the table. env_text is the
// exact text typed, which the contributions repeat.
struct Giver {
  Design design = Design::kNobody;
  std::string lname, fname, mi, env_text, address, city, state, zip, phone;
  char member = ' ';
  bool deleted = false;
  // Decides who gets tickets in write_contributions. The deleted mark is tested by itself because
  // a deleted entry is a copy of another giver.
  bool contributes() const {
    return !deleted && design != Design::kNoContributions && design != Design::kZeroEnvelope;
  }
};

// Sets the name and address fields and leaves design, env_text, member and deleted alone. A caller
// that wants a particular phone must set it after this call.
void fill_random_giver(Rng& r, Giver& g) {
  char sex = r.chance(0.5) ? 'M' : 'F';
  g.lname = surname(r);
  g.fname = std::string(given(r, sex).name);
  g.mi = r.chance(0.5) ? std::string(1, char('A' + r.below(26))) : "";
  Address a = random_address(r);
  g.address = a.street;
  g.city = a.city;
  g.state = a.state;
  g.zip = a.zip;
  g.phone = a.phone;
}

void take_address(Giver& g, const Address& a) {
  g.address = a.street;
  g.city = a.city;
  g.state = a.state;
  g.zip = a.zip;
  g.phone = a.phone;
}

// How many givers of each design are planned; plan_prx still shifts some between designs when
// identifiers run short.
struct GiverCounts {
  int same_name = 0, same_address = 0, same_phone = 0, nobody = 0, shared_text = 0,
      other_spelling = 0, no_contributions = 0, zero = 0, deleted = 0;
  // The designs that take a fresh number from the pool. Givers matched by name reuse their
  // person's number and sharers copy a text, so neither counts here.
  int own_numbers() const { return same_address + same_phone + nobody + no_contributions; }
};

// The counts add up to n, whatever the rates leave going to the main case. For 1000 givers with
// members: 20 zero, 10 deleted, 40 without contributions, 10 shared, 5 respelled, 60 by address,
// 60 by phone, 80 nobody, and 715 by name.
GiverCounts plan_givers(int n, bool with_members) {
  GiverCounts c;
  c.zero = count_at_rate(n, 0.02, 50);
  c.deleted = count_at_rate(n, 0.01, 50);
  c.no_contributions = count_at_rate(n, 0.04, 30);
  c.shared_text = count_at_rate(n, 0.01, 50);
  c.other_spelling = count_at_rate(n, 0.005, 100);
  if (with_members) {
    c.same_address = count_at_rate(n, 0.06, 20);
    c.same_phone = count_at_rate(n, 0.06, 20);
    c.nobody = count_at_rate(n, 0.08, 15);
  }
  int rest = n - c.zero - c.deleted - c.no_contributions - c.shared_text - c.other_spelling -
             c.same_address - c.same_phone - c.nobody;
  if (rest < 0) {  // tiny tables: the plain cases first
    c = GiverCounts{};
    rest = n;
  }
  if (with_members)
    c.same_name = rest;
  else
    c.nobody = rest;
  return c;
}

// The givers the conversion removes before it matches anyone: typed without a usable envelope
// number, and old entries of givers already in the table, marked deleted.
void add_removed_givers(Rng& r, const GiverCounts& c, std::vector<Giver>& givers) {
  for (int k = 0; k < c.zero; ++k) {
    Giver g;
    fill_random_giver(r, g);
    g.design = Design::kZeroEnvelope;
    g.env_text = std::string(r.pick(std::span<const std::string_view>(kZeroEnvelopes)));
    givers.push_back(g);
  }
  // Fixed before the loop, so a deleted entry is never a copy of another deleted entry. The copy
  // keeps its envelope text and uses up no number.
  const size_t before = givers.size();
  for (int k = 0; k < c.deleted && before > 0; ++k) {
    Giver g = givers[r.below(uint32_t(before))];
    g.design = Design::kDeleted;
    g.deleted = true;
    givers.push_back(g);
  }
}

// A comparison key: blanks fill a short street and letter case is dropped, so "12 Oak" and "12
// OAK" give the same key.
std::string upper_prefix(std::string_view street, size_t n) { return upper(stored(street, n)); }

// --- the folder plan ---------------------------------------------------------------------------

constexpr int kIdentifierMargin = 16;
// Numbers left out of the plan: of 1 to 9999 only 9900 are planned for.
constexpr int kEnvelopeMargin = 99;

// Filled by plan_prx or plan_gable and then read by the writers. plan_gable leaves the households
// and labels empty.
struct Plan {
  Households h;
  std::vector<Label> labels;
  std::vector<Giver> givers;  // in record order of the people table
  // Texts of numbers taken from the pool for no giver, so that contributions carrying them find
  // nobody.
  std::vector<std::string> orphan_texts;
  Summary summary;
};

// Planning calls this before any table is created. The check in write_contributions comes later,
// once the tables ahead of it have been written.
[[noreturn]] void refuse(const std::string& why) { throw Refused("prxgen: " + why); }

// Gives the persons their envelope numbers: as many as 1..9999 can number once the givers'
// own numbers and the renumbering of shared ones are set aside, heads of families first.
void number_persons(Rng& r, Households& h, EnvelopePool& pool, int reserved, Summary& s) {
  const int room = kLastEnvelope - kEnvelopeMargin;
  std::vector<int> candidates;
  for (int i = 0; i < int(h.persons.size()); ++i) {
    Person& p = h.persons[size_t(i)];
    // About 2 in 100 are left out of the candidates: their env stays 0 and they use up no number.
    if (r.chance(0.02)) {
      p.zero_envelope = true;
      p.env_text = r.chance(0.4)
                       ? std::string()
                       : std::string(r.pick(std::span<const std::string_view>(kZeroEnvelopes)));
    } else {
      candidates.push_back(i);
    }
  }
  // Order in which numbers are granted: heads, then spouses, then other adults, then children.
  auto tier = [&](int i) {
    const Person& p = h.persons[size_t(i)];
    return p.seq == 1 ? 0 : p.seq == 2 && p.married ? 1 : p.adult ? 2 : 3;
  };
  std::vector<uint64_t> key(h.persons.size());
  // The tier sits above 40 random bits, so sorting goes by tier and at random within one. The keys
  // are drawn once beforehand because a comparison that drew afresh would contradict itself.
  for (int i : candidates) key[size_t(i)] = (uint64_t(tier(i)) << 40) | (r.next() >> 24);
  std::sort(candidates.begin(), candidates.end(),
            [&](int a, int b) { return key[size_t(a)] < key[size_t(b)]; });

  int shares = count_at_rate(std::min<int>(int(candidates.size()), room), 0.012, 100);
  // Each shared number sets two aside for its renumbering. With 10000 candidates and 500 reserved,
  // shares is 119 and cap is 9900 - 500 - 238 = 9162, so 838 persons go without a number.
  int cap = room - reserved - 2 * shares;
  if (cap < 0) refuse("the givers need more envelope numbers than 1 to 9999 hold");
  if (int(candidates.size()) > cap) {
    // The list is sorted by tier, so those cut from its end are children first and heads last.
    for (size_t k = size_t(cap); k < candidates.size(); ++k) {
      h.persons[size_t(candidates[k])].env_text = "";
      ++s.persons_without_envelope;
    }
    candidates.resize(size_t(cap));
  }
  // The sort order served only to choose the holders. Walking the tables with these flags instead
  // hands out the mostly ascending pool in record order.
  std::vector<bool> holder(h.persons.size(), false);
  for (int i : candidates) holder[size_t(i)] = true;
  std::vector<int> holders;
  for (const auto& order : h.table_order)
    for (int i : order)
      if (holder[size_t(i)]) {
        Person& p = h.persons[size_t(i)];
        p.env = pool.take();
        p.env_text = envelope_text(p.env, envelope_style(r));
        holders.push_back(i);
      }
  s.envelopes = int(holders.size());

  // A number used twice across the groups (a member and a prospect, say): both get new ones.
  if (holders.size() >= 2) {
    // Up to five more draws look for a holder in another group; after that one from the same group
    // is accepted.
    for (int k = 0; k < shares; ++k) {
      Person& p = h.persons[size_t(holders[r.below(uint32_t(holders.size()))])];
      int target = holders[r.below(uint32_t(holders.size()))];
      for (int tries = 0; tries < 5 && h.persons[size_t(target)].group == p.group; ++tries)
        target = holders[r.below(uint32_t(holders.size()))];
      // The same person was drawn twice: there is nothing to share, and this round is not made up
      // for.
      if (&h.persons[size_t(target)] == &p) continue;
      // The person's first number does not return to the pool. The total rises by 2 for the new
      // numbers the two will take, which cap left room for.
      p.env = h.persons[size_t(target)].env;
      p.env_text = envelope_text(p.env, envelope_style(r));
      s.envelopes += 2;
    }
  }
}

// The order of steps matters. Labels come first because the convertible ones use up identifiers,
// then households, then the giver counts, trimmed to the identifiers left. Persons are numbered
// with the givers' needs set aside, and only then are givers made from the numbered persons.
void plan_prx(const Options& o, Plan& plan) {
  Rng rh = stream(o.seed, 1), rg = stream(o.seed, 2), rl = stream(o.seed, 4),
      re = stream(o.seed, 5);
  plan.labels = make_labels(rl, o.labels);
  int converted_labels = 0;
  for (const Label& l : plan.labels) converted_labels += l.converted();
  // Families and convertible labels take one identifier each, and a margin of 16 stays free. What
  // remains is shared out among the givers that may match nobody.
  int ids_left = kIdentifierLimit - kIdentifierMargin - o.families - converted_labels;
  if (ids_left < 0)
    refuse(std::to_string(o.families) + " families and " + std::to_string(converted_labels) +
           " convertible labels need more than the " + std::to_string(kIdentifierLimit) +
           " family identifiers of one run");
  plan.h = make_households(rh, o.families, o.persons);
  Households& h = plan.h;

  GiverCounts c = plan_givers(o.givers, true);
  // Givers that may end without a family take identifiers (counted to be safe: a second giver
  // on a shared envelope may match no one); the rest are matched by name.
  const int shared = std::min(c.shared_text + c.other_spelling, ids_left);
  // Respelled givers are served first. With 12 identifiers left, 5 respelled and 10 shared, all 5
  // stay and shared drops to 7; those dropped are not replaced, so fewer givers than asked for can
  // result.
  c.other_spelling = std::min(c.other_spelling, shared);
  c.shared_text = shared - c.other_spelling;
  ids_left -= shared;
  // Givers beyond the identifiers left are matched by name instead, which needs no identifier.
  if (c.nobody > ids_left) {
    c.same_name += c.nobody - ids_left;
    c.nobody = ids_left;
  }
  ids_left -= c.nobody;
  EnvelopePool pool(re);
  // Numbers set aside before any person gets one: one for each giver with his own, two for each
  // respelled giver, and one for each contribution without a giver.
  number_persons(re, h, pool, c.own_numbers() + 2 * c.other_spelling + o.orphans, plan.summary);
  // What is left of 1..9999 for the givers' own numbers (a number spelled two ways makes its
  // persons take new ones).
  plan.summary.envelopes += 2 * c.other_spelling;
  // A budget kept beside the pool, because the pool does not know of numbers the conversion will
  // hand out anew. own_number checks both.
  int envelopes_left = kLastEnvelope - kEnvelopeMargin - plan.summary.envelopes - o.orphans;

  // Who the matching givers can be.
  std::vector<int> by_name;  // persons that reach the combined table with a number
  for (int i = 0; i < int(h.persons.size()); ++i)
    if (!h.persons[size_t(i)].deleted && h.persons[size_t(i)].env > 0) by_name.push_back(i);
  // The list is used as a stack: taking the last entry after a shuffle gives a random person, and
  // nobody twice.
  rg.shuffle(by_name);
  std::unordered_map<std::string, int> prefix_count;
  // Deleted families count too. "1234 N. Oak" and "1234 N. Oakley" share their first ten
  // characters, "1234 N. Oa", so neither is used for an address match, where it would be unclear
  // which family is meant.
  for (const Family& f : h.families) ++prefix_count[upper_prefix(f.addr.street, 10)];
  std::vector<std::pair<int, int>> by_address;  // family, person
  std::vector<int> by_phone;
  for (int fi = 0; fi < int(h.families.size()); ++fi) {
    const Family& f = h.families[size_t(fi)];
    if (f.deleted) continue;
    // Twelve characters means an area code is present. Empty and local numbers are left out, which
    // make_same_phone relies on when it replaces the first three characters.
    if (f.addr.phone.size() == 12) by_phone.push_back(fi);
    if (!f.takes_persons || prefix_count[upper_prefix(f.addr.street, 10)] != 1) continue;
    std::vector<int> live;
    for (int pi : f.persons)
      if (!h.persons[size_t(pi)].deleted && h.persons[size_t(pi)].env > 0) live.push_back(pi);
    // One live, numbered person stands for the family, so each family serves for at most one
    // address match.
    if (!live.empty()) by_address.emplace_back(fi, live[rg.below(uint32_t(live.size()))]);
  }
  rg.shuffle(by_address);
  rg.shuffle(by_phone);

  // The number itself comes from the pool, the way it is typed from the givers' stream.
  auto own_number = [&](Giver& g) {
    if (--envelopes_left < 0 || pool.empty())
      refuse("the givers need more envelope numbers than 1 to 9999 hold");
    g.env_text = envelope_text(pool.take(), envelope_style(rg));
    ++plan.summary.envelopes;
  };
  auto make_nobody = [&](Giver& g) {
    g.design = Design::kNobody;
    fill_random_giver(rg, g);
    g.member = rg.chance(0.8) ? 'N' : ' ';
    own_number(g);
  };
  // Returns false without touching the giver when nobody is left, so the caller can try another
  // way. No number is taken from the pool, since the giver shares his person's.
  auto make_same_name = [&](Giver& g) -> bool {
    if (by_name.empty()) return false;
    const Person& p = h.persons[size_t(by_name.back())];
    by_name.pop_back();
    g.design = Design::kSameNameAndNumber;
    g.lname = rg.chance(0.2) ? upper(p.lname) : p.lname;
    g.fname = !p.goes_by.empty() && rg.chance(0.3) ? p.goes_by : p.fname;
    g.mi = p.mname.empty() ? "" : p.mname.substr(0, rg.chance(0.7) ? 1 : 15);
    // Four in ten have the number typed afresh: the person may have "0012" and the giver "12  ".
    // The value is the same, the text need not be.
    g.env_text = rg.chance(0.6) ? p.env_text : envelope_text(p.env, envelope_style(rg));
    if (p.family >= 0)
      take_address(g, h.families[size_t(p.family)].addr);
    else
      take_address(g, random_address(rg));
    g.member = 'Y';
    return true;
  };
  // The giver gets a number of his own, different from his person's, so the name-and-number match
  // is not what finds him.
  auto make_same_address = [&](Giver& g) -> bool {
    if (by_address.empty()) return false;
    auto [fi, pi] = by_address.back();
    by_address.pop_back();
    const Person& p = h.persons[size_t(pi)];
    const Family& f = h.families[size_t(fi)];
    g.design = Design::kSameAddress;
    g.lname = p.lname;
    g.fname = !p.goes_by.empty() && rg.chance(0.5) ? p.goes_by : p.fname;
    g.mi = "";
    take_address(g, f.addr);
    if (rg.chance(0.25)) g.address = upper(g.address);  // the look-up ignores letter case
    if (rg.chance(0.5)) g.phone = "";
    g.member = 'Y';
    own_number(g);
    return true;
  };
  auto make_same_phone = [&](Giver& g) -> bool {
    if (by_phone.empty()) return false;
    const Family& f = h.families[size_t(by_phone.back())];
    by_phone.pop_back();
    // This fills every address field, phone included, so it has to come before the family's phone
    // is set.
    fill_random_giver(rg, g);
    g.design = Design::kSamePhone;
    g.phone = f.addr.phone;
    if (rg.chance(0.2)) g.phone.replace(0, 3, "800");  // only the last eight characters count
    g.member = ' ';
    own_number(g);
    return true;
  };

  std::vector<Giver>& givers = plan.givers;
  // Adds givers that hold only a design; the loop after the four calls fills them in. Name matches
  // are added first and so have first choice of the persons.
  auto add = [&](Design d, int n) {
    for (int k = 0; k < n; ++k) {
      Giver g;
      g.design = d;
      givers.push_back(g);
    }
  };
  add(Design::kSameNameAndNumber, c.same_name);
  add(Design::kSameAddress, c.same_address);
  add(Design::kSamePhone, c.same_phone);
  add(Design::kNobody, c.nobody);
  for (Giver& g : givers) {
    bool made = false;
    switch (g.design) {
      case Design::kSameAddress:
        // Each way is tried only if the one before it failed, and the one that succeeds records
        // itself in design.
        made = make_same_address(g) || make_same_phone(g) || make_same_name(g);
        break;
      case Design::kSamePhone:
        made = make_same_phone(g) || make_same_name(g);
        break;
      case Design::kSameNameAndNumber:
        made = make_same_name(g);
        break;
      default:
        break;
    }
    if (made) continue;
    // A giver planned as kNobody already has his identifier set aside. One who ends here for want
    // of a match needs another.
    if (g.design != Design::kNobody && --ids_left < 0)
      refuse(std::to_string(o.givers) +
             " givers: too few persons to match them and too few family identifiers left for "
             "the rest");
    make_nobody(g);
  }
  plan.summary.identifiers = o.families + converted_labels + shared;
  for (const Giver& g : givers) plan.summary.identifiers += g.design == Design::kNobody;

  // The awkward rest, built from the givers made so far.
  const size_t matched = givers.size();
  std::vector<size_t> same_name_givers;
  for (size_t i = 0; i < matched; ++i)
    if (givers[i].design == Design::kSameNameAndNumber) same_name_givers.push_back(i);
  for (int k = 0; k < c.other_spelling; ++k) {
    Giver g;
    if (!same_name_givers.empty())
      g = givers[same_name_givers[rg.below(uint32_t(same_name_givers.size()))]];
    int v = int(std::strtol(g.env_text.c_str(), nullptr, 10));
    // From 1000 on there are no leading blanks or zeros to swap. "0012" becomes "  12"; "12A",
    // read as 12 by strtol, becomes "0012". An empty text has the value 0 and is not indexed.
    std::string other = v > 0 && v < 1000 ? envelope_text(v, g.env_text[0] == '0' ? kRight : kZeros)
                                          : std::string();
    if (other.empty() || matched == 0) {  // no number with two spellings: share the text instead
      // The loop for shared texts runs after this one, so it makes up the giver that is skipped
      // here.
      ++c.shared_text;
      continue;
    }
    g.design = Design::kOtherSpelling;
    g.env_text = other;
    g.fname = std::string(given(rg, rg.chance(0.5) ? 'M' : 'F').name);
    givers.push_back(g);
  }
  for (int k = 0; k < c.shared_text && matched > 0; ++k) {
    Giver g = givers[rg.below(uint32_t(matched))];  // husband and wife on one envelope
    g.design = Design::kSharedText;
    g.fname = std::string(given(rg, rg.chance(0.5) ? 'M' : 'F').name);
    g.mi = "";
    givers.push_back(g);
  }
  for (int k = 0; k < c.no_contributions; ++k) {
    Giver g;
    fill_random_giver(rg, g);
    g.design = Design::kNoContributions;
    own_number(g);
    givers.push_back(g);
  }
  add_removed_givers(rg, c, givers);
  // Only now, since the loops above pick givers by index. It also spreads the special cases over
  // the table.
  rg.shuffle(givers);
  for (int k = 0; k < o.orphans; ++k) {
    if (pool.empty()) refuse("no envelope number is left for the contributions without a giver");
    plan.orphan_texts.push_back(envelope_text(pool.take(), kRight));
  }
}

// Here there are no households to match, so each giver stands for himself. Numbers may repeat once
// the pool is empty, and only the identifiers limit the number of givers.
void plan_gable(const Options& o, Plan& plan) {
  Rng rg = stream(o.seed, 2), re = stream(o.seed, 5);
  GiverCounts c = plan_givers(o.givers, false);
  EnvelopePool pool(re);
  std::vector<Giver>& givers = plan.givers;
  std::vector<std::string> used;  // once 1..9999 are all given, offices reuse numbers
  auto number = [&](Giver& g) {
    if (!pool.empty()) {
      g.env_text = envelope_text(pool.take(), envelope_style(rg));
      used.push_back(g.env_text);
    } else {
      // used cannot be empty here: each number that left the pool up to now went through this
      // function and was recorded.
      g.env_text = used[rg.below(uint32_t(used.size()))];
    }
  };
  for (int k = 0; k < c.nobody; ++k) {
    Giver g;
    fill_random_giver(rg, g);
    g.member = rg.chance(0.6) ? 'Y' : rg.chance(0.5) ? 'N' : ' ';
    number(g);
    givers.push_back(g);
  }
  const size_t plain = givers.size();
  for (int k = 0; k < c.shared_text + c.other_spelling && plain > 0; ++k) {
    Giver g = givers[rg.below(uint32_t(plain))];
    g.design = Design::kSharedText;
    g.fname = std::string(given(rg, rg.chance(0.5) ? 'M' : 'F').name);
    int v = int(std::strtol(g.env_text.c_str(), nullptr, 10));
    // The first other_spelling rounds try a second spelling; a copied number from 1000 on has
    // none, and that giver stays a sharer of the same text.
    if (k < c.other_spelling && v > 0 && v < 1000) {
      g.design = Design::kOtherSpelling;
      g.env_text = envelope_text(v, g.env_text[0] == '0' ? kRight : kZeros);
    }
    givers.push_back(g);
  }
  for (int k = 0; k < c.no_contributions; ++k) {
    Giver g;
    fill_random_giver(rg, g);
    g.design = Design::kNoContributions;
    // contributes() is false for both designs, but this one is also left out of the identifier
    // count below.
    if (pool.empty()) {  // no unused number is left: typed without one
      g.design = Design::kZeroEnvelope;
      g.env_text = "";
    } else {
      g.env_text = envelope_text(pool.take(), envelope_style(rg));
    }
    givers.push_back(g);
  }
  add_removed_givers(rg, c, givers);
  rg.shuffle(givers);
  // Every giver that reaches People1 draws an identifier; count them all to be safe.
  for (const Giver& g : givers)
    plan.summary.identifiers += !g.deleted && g.design != Design::kZeroEnvelope;
  if (plan.summary.identifiers > kIdentifierLimit - kIdentifierMargin)
    refuse(std::to_string(o.givers) + " givers need more than the " +
           std::to_string(kIdentifierLimit) + " family identifiers of one run");
  for (int k = 0; k < o.orphans; ++k) {
    // The givers draw from the same pool first, so a folder with enough givers to empty it cannot
    // have such contributions.
    if (pool.empty()) refuse("no envelope number is left for the contributions without a giver");
    plan.orphan_texts.push_back(envelope_text(pool.take(), kRight));
  }
}

// --- writing ------------------------------------------------------------------------------------

Date date_in(Rng& r, int from_year, int to_year) {
  // Keeps the range in order when a start computed from a birth year passes the end. Days stop at
  // 28 so that each date exists in any month.
  from_year = std::min(from_year, to_year);
  return Date{int16_t(r.between(from_year, to_year)), int8_t(r.between(1, 12)),
              int8_t(r.between(1, 28))};
}

Date maybe_date(Rng& r, double p, int from_year, int to_year) {
  return r.chance(p) ? date_in(r, from_year, to_year) : Date{};
}

// The last-update date of every generated table: one day, so that a folder generated twice from
// the same seed is the same byte for byte.
constexpr Date kWrittenOn{2026, 1, 1};

// The field of `t` that a column of an import line shows, named as the line's binding names it.
template <class R, class V>
Field shown_in(const Table& t, std::span<const Column<R>> line, V R::*m) {
  // Taking the field's name from the import line's binding keeps it in one place; the writers
  // below name a record member and never repeat the name.
  const Column<R>* c = column_of(line, m);
  return t.field(c ? c->field : std::string_view());
}

// Each writer appends its records to the table returned here and ends with write_table.
std::unique_ptr<Table> new_table(const Dir& dir, std::string_view file, const Layout& layout) {
  Table::create(dir, file, layout, kWrittenOn);
  return Table::open(dir, file, layout);
}

// A family without persons has no head: it is addressed by its own surname, as "Mr." or, one time
// in ten, as "The ... Family".
std::string salutation(Rng& r, const Family& f, const Households& h) {
  const Person* head = f.persons.empty() ? nullptr : &h.persons[size_t(f.persons[0])];
  bool couple = head && head->married;
  std::string last = head ? head->lname : f.surname;
  if (couple) return (r.chance(0.1) ? "Dr. & Mrs. " : "Mr. & Mrs. ") + last;
  if (r.chance(0.1)) return "The " + last + " Family";
  return (head && head->sex == 'F' ? (r.chance(0.5) ? "Mrs. " : "Ms. ") : "Mr. ") + last;
}

std::string label_name(const Family& f, const Households& h) {
  if (f.persons.empty()) return f.surname + " Family";
  const Person& head = h.persons[size_t(f.persons[0])];
  if (head.married && f.persons.size() >= 2) {
    const Person& spouse = h.persons[size_t(f.persons[1])];
    // The surnames are compared exactly, so a spouse typed in capitals gets the long form with
    // both surnames.
    if (spouse.lname == head.lname) return head.fname + " & " + spouse.fname + " " + head.lname;
    return head.fname + " " + head.lname + " & " + spouse.fname + " " + spouse.lname;
  }
  return head.fname + " " + head.lname;
}

std::string memo_note(Rng& r) {
  // A few notes run to 30 to 90 sentences, so that long memos occur beside the usual one to three.
  int sentences = r.chance(0.03) ? r.between(30, 90) : r.between(1, 3);
  std::string text;
  for (int k = 0; k < sentences; ++k) {
    if (k) text += r.chance(0.3) ? "\r\n" : " ";
    text += r.pick(notes());
  }
  return text;
}

// Writes the families of one group in the order they were made. r is shared with the other family
// and person tables, so the order of these calls decides their content.
void write_families(const Dir& dir, std::string_view file, int group, const Households& h, Rng& r) {
  auto t = new_table(dir, file, kFamilyLayout);
  using F = FamilyRecord;
  auto shown = [&t](auto m) { return shown_in(*t, kFamilyColumns, m); };
  Field id = shown(&F::familyid), sal = shown(&F::salutation), lab = shown(&F::labelname),
        adr = shown(&F::address), city = shown(&F::city), state = shown(&F::state),
        zip = shown(&F::zip), phone = shown(&F::homephone), misc = shown(&F::misc_code),
        deacon = shown(&F::fam_deacon), area = shown(&F::cityarea), pas = shown(&F::pas_visit),
        dea = shown(&F::dea_visit);
  // Two fields no import line shows.
  Field mail = t->field("maillist"), note = t->field("note_pad");
  // The order counts: the first five are the usual codes, and the last two, of four characters,
  // are picked by index for about 2 families in 100.
  static constexpr std::string_view kMisc[] = {"AB", "CH", "SS", "ACT", "NEW", "ABCD", "XYZW"};
  static constexpr std::string_view kAreas[] = {"NW", "NE", "SW", "SE", "1", "2", "3", "RURL"};
  for (const Family& f : h.families) {
    if (f.group != group) continue;
    t->append_blank();
    t->set_text(id, f.id);
    t->set_text(sal, salutation(r, f, h));
    t->set_text(lab, label_name(f, h));
    t->set_text(adr, f.addr.street);
    t->set_text(city, f.addr.city);
    t->set_text(state, f.addr.state);
    t->set_text(zip, f.addr.zip);
    t->set_text(phone, f.addr.phone);
    // About 85 in 100 are "Y", 9 are "N" and 6 are left blank.
    t->set_text(mail, r.chance(0.85) ? "Y" : r.chance(0.6) ? "N" : "");
    uint32_t m = r.below(100);
    if (m >= 70) t->set_text(misc, m >= 98 ? kMisc[5 + r.below(2)] : kMisc[r.below(5)]);
    if (r.chance(0.4)) t->set_text(deacon, "D" + std::to_string(r.between(1, 40)));
    if (r.chance(0.5)) t->set_text(area, r.pick(std::span<const std::string_view>(kAreas)));
    t->set_date(pas, maybe_date(r, 0.4, 1988, 1993));
    t->set_date(dea, maybe_date(r, 0.3, 1988, 1993));
    if (r.chance(0.3)) t->set_memo(note, memo_note(r));
    if (f.deleted) t->mark_deleted();
  }
  write_table(*t, dir);
}

std::string job_text(Rng& r) {
  std::string s;
  int n = r.between(1, 8);
  for (int k = 0; k < n; ++k) {
    std::string_view talent = r.pick(talents());
    // Stops before a talent that might not fit, counting two characters for the comma and blank,
    // so that no talent is cut in half.
    if (s.size() + talent.size() + 2 > column_of(kPersonColumns, &PersonRecord::job_can_do)->width)
      break;
    if (k) s += ", ";
    s += talent;
  }
  return s;
}

void write_persons(const Dir& dir, std::string_view file, int group, const Households& h, Rng& r) {
  auto t = new_table(dir, file, kMembersLayout);
  using P = PersonRecord;
  auto shown = [&t](auto m) { return shown_in(*t, kPersonColumns, m); };
  Field env = shown(&P::env_num), fid = shown(&P::familyid), ln = shown(&P::lname),
        fn = shown(&P::fname), mn = shown(&P::mname), gb = shown(&P::goes_by),
        occ = shown(&P::occupation), wp = shown(&P::workphone), misc = shown(&P::miscuse),
        seq = shown(&P::sequence), sex = shown(&P::sex), single = shown(&P::single),
        adult = shown(&P::adult), retired = shown(&P::retired), school = shown(&P::inschool),
        shutin = shown(&P::shutin), joined = shown(&P::joined_ch), baptism = shown(&P::baptism),
        confirmed = shown(&P::confirmed), birthday = shown(&P::birthday),
        anniv = shown(&P::anniversar), ssc = shown(&P::ss_class), lss = shown(&P::l_attn_ss),
        lch = shown(&P::l_attn_ch), job = shown(&P::job_can_do);
  // Four fields no import line shows.
  Field chm = t->field("ch_member"), ssm = t->field("ss_member"), dir_f = t->field("directory"),
        method = t->field("method");
  static constexpr std::string_view kMiscUse[] = {"Usher", "Deacon",   "Elder",       "Trustee",
                                                  "Moved", "Deceased", "Visitor card"};
  static constexpr std::string_view kClasses[] = {"A1", "A2", "Y1", "C3", "N", "SR"};
  // Record order comes from table_order, not from the order in which the persons were made.
  for (int i : h.table_order[size_t(group)]) {
    const Person& p = h.persons[size_t(i)];
    // The age reached in 1993. It decides the retired, school and shut-in marks, so these agree
    // with the birth year.
    const int age = 1993 - p.birth_year;
    t->append_blank();
    t->set_text(env, p.env_text);
    t->set_text(fid, p.familyid);
    t->set_text(ln, p.lname);
    t->set_text(fn, p.fname);
    t->set_text(mn, p.mname);
    t->set_text(gb, p.goes_by);
    if (p.adult && r.chance(0.8)) t->set_text(occ, age >= 66 ? "Retired" : r.pick(occupations()));
    if (p.adult && r.chance(0.3)) t->set_text(wp, phone_number(r, r.pick(cities()).area_code));
    if (r.chance(0.1)) t->set_text(misc, r.pick(std::span<const std::string_view>(kMiscUse)));
    // One character: 1 to 9 as digits, then letters, so the tenth person is "A" and the twelfth
    // "C".
    t->set_text(seq, std::string(1, p.seq <= 9 ? char('0' + p.seq) : char('A' + p.seq - 10)));
    t->set_text(sex, r.chance(0.005) ? "" : std::string(1, p.sex));
    t->set_logical(single, !p.married);
    t->set_logical(adult, p.adult);
    t->set_logical(retired, age >= 66);
    t->set_logical(school, age >= 5 && age <= 18);
    t->set_logical(shutin, age >= 75 && r.chance(0.1));
    t->set_logical(chm, p.group == 0 && r.chance(0.9));
    t->set_logical(ssm, r.chance(0.5));
    t->set_logical(dir_f, p.group == 0 && r.chance(0.85));
    // Prospects have joined nothing, so the date and the method stay blank.
    if (p.group != 2) {
      // Someone born in 1992 would start in 2000; date_in pulls that back to 1993.
      t->set_date(joined, date_in(r, std::max(p.birth_year + 8, 1950), 1993));
      t->set_text(method, r.pick(join_methods()));
    }
    t->set_date(baptism, maybe_date(r, 0.6, std::max(p.birth_year, 1930), 1993));
    t->set_date(confirmed, maybe_date(r, 0.3, std::max(p.birth_year + 10, 1935), 1993));
    // About 95 in 100 have a full date of birth, 1 has the year 1900 and 4 have none.
    uint32_t b = r.below(100);
    if (b < 95)
      t->set_date(birthday,
                  Date{int16_t(p.birth_year), int8_t(r.between(1, 12)), int8_t(r.between(1, 28))});
    else if (b < 96)  // the year not known: entered as 1900
      t->set_date(birthday, Date{1900, int8_t(r.between(1, 12)), int8_t(r.between(1, 28))});
    // Drawn for each spouse separately, so the two records of a couple can show different dates.
    if (p.married && r.chance(0.7))
      t->set_date(anniv, date_in(r, std::min(p.birth_year + 20, 1992), 1993));
    if (r.chance(0.4)) t->set_text(ssc, r.pick(std::span<const std::string_view>(kClasses)));
    t->set_date(lss, maybe_date(r, 0.4, 1990, 1993));
    t->set_date(lch, maybe_date(r, 0.6, 1990, 1993));
    if (p.adult && r.chance(0.4)) t->set_text(job, job_text(r));
    if (p.deleted) t->mark_deleted();
  }
  write_table(*t, dir);
}

void write_labels(const Dir& dir, std::string_view file, const std::vector<Label>& labels) {
  auto t = new_table(dir, file, kLabelsLayout);
  std::array<Field, 5> line = {t->field("line1"), t->field("line2"), t->field("line3"),
                               t->field("line4"), t->field("line5")};
  std::array<Field, 4> mail = {t->field("mail1"), t->field("mail2"), t->field("mail3"),
                               t->field("mail4")};
  Field zip = t->field("zip");
  for (const Label& l : labels) {
    t->append_blank();
    for (size_t k = 0; k < 5; ++k) t->set_text(line[k], l.line[k]);
    for (size_t k = 0; k < 4; ++k) t->set_logical(mail[k], l.mail[k]);
    t->set_text(zip, l.zip);
    if (l.deleted) t->mark_deleted();
  }
  write_table(*t, dir);
}

// Writes each giver's envelope text exactly as planned. write_contributions copies the same
// string, and the link between the two tables rests on that.
void write_people(const Dir& dir, std::string_view file, const std::vector<Giver>& givers) {
  auto t = new_table(dir, file, kPeopleLayout);
  using G = GiverRecord;
  auto shown = [&t](auto m) { return shown_in(*t, kGiverColumns, m); };
  Field ln = shown(&G::lname), fn = shown(&G::fname), mi = shown(&G::mi), adr = shown(&G::address),
        city = shown(&G::city), state = shown(&G::state), zip = shown(&G::zip),
        phone = shown(&G::phone);
  // The giver's envelope goes to Gables.SDF, his kind to no import file.
  Field env = t->field("env_num"), member = t->field("member");
  for (const Giver& g : givers) {
    t->append_blank();
    t->set_text(ln, g.lname);
    t->set_text(fn, g.fname);
    t->set_text(mi, g.mi);
    t->set_text(env, g.env_text);
    t->set_text(member, std::string(1, g.member));
    t->set_text(adr, g.address);
    t->set_text(city, g.city);
    t->set_text(state, g.state);
    t->set_text(zip, g.zip);
    t->set_text(phone, g.phone);
    if (g.deleted) t->mark_deleted();
  }
  write_table(*t, dir);
}

struct AccountName {
  std::string number, name, capitals;
};

// Accounts are numbered from 1 in list order. generate allows at most 99, so the number fits two
// characters; past the end of the word list the names become "Special Fund" and the number.
std::vector<AccountName> account_list(int n) {
  std::vector<AccountName> list;
  auto names = account_names();
  for (int k = 0; k < n; ++k) {
    AccountName a;
    a.number = std::to_string(k + 1);
    a.name = size_t(k) < names.size() ? std::string(names[size_t(k)])
                                      : "Special Fund " + std::to_string(k + 1);
    a.capitals = upper(a.name);
    list.push_back(std::move(a));
  }
  return list;
}

void write_account_names(const Dir& dir, std::string_view file,
                         const std::vector<AccountName>& list) {
  auto t = new_table(dir, file, kAccNumLayout);
  Field name = shown_in(*t, kAccountColumns, &AccountRecord::acc_num);
  for (size_t k = 0; k < list.size(); ++k) {
    t->append_blank();
    t->set_text(name, k == 1 ? list[k].capitals : list[k].name);  // one typed in capitals
    // With eight or more accounts the last name is marked deleted, while contributions can still
    // be booked to that account.
    if (list.size() >= 8 && k + 1 == list.size()) t->mark_deleted();
  }
  write_table(*t, dir);
}

// Amounts in cents: envelope gifts in round figures, sometimes odd cents, rarely a correction.
int64_t amount_cents(Rng& r) {
  // Repeated values are more likely: 1000, which is 10.00, fills 3 of the 25 places.
  static constexpr int kRound[] = {100,   200,   300,   500,   500,   1000,  1000,  1000, 1500,
                                   2000,  2000,  2500,  2500,  3000,  4000,  5000,  5000, 7500,
                                   10000, 10000, 15000, 20000, 25000, 50000, 100000};
  // In 10000 gifts about 1 is a correction of -1.00 to -50.00, 2 are 100000.00 or more, 197 have
  // any cents up to 300.00, and the rest are round.
  uint32_t x = r.below(10000);
  if (x < 1) return -int64_t(r.between(1, 50)) * 100;
  if (x < 3) return int64_t(r.between(100000, 2500000)) * 100 + r.between(0, 99);
  if (x < 200) return r.between(1, 30000);
  return kRound[r.below(sizeof kRound / sizeof kRound[0])];
}

// Counts years from March, so that a leap day falls at the end of the year. For 1991-01-06 y
// becomes 1990, era 4, yoe 390, doy 311 and doe 142755; 4 * 146097 + 142755 - 719468 gives 7675.
int64_t days_from_civil(int y, int m, int d) {  // days since 1970-01-01
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil: 7675 gives 1991-01-06 again. mp counts months from March, so
// January and February belong to the next calendar year, which the last term of y adds.
Date civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  const int y = int(yoe + era * 400) + (m <= 2);
  return Date{int16_t(y), int8_t(m), int8_t(d)};
}

// The contributions, entered Sunday by Sunday over three years, each giver's envelope text
// exactly as the giver has it.
void write_contributions(const Dir& dir, std::string_view file, const Options& o,
                         const std::vector<Giver>& givers,
                         const std::vector<std::string>& orphan_texts,
                         const std::vector<AccountName>& accounts) {
  Rng r = stream(o.seed, 3);
  std::vector<uint32_t> tickets;  // giver indexes, more often for the generous ones
  // A giver enters tickets this many times, so one with 8 gives about eight times as often as one
  // with 1.
  static constexpr int kWeights[] = {1, 1, 2, 3, 5, 8};
  for (uint32_t i = 0; i < givers.size(); ++i)
    if (givers[i].contributes())
      tickets.insert(tickets.end(), size_t(r.pick(std::span<const int>(kWeights))), i);
  const int64_t n = o.contributions;
  if (n > int64_t(orphan_texts.size()) && tickets.empty())
    refuse("contributions need at least one giver with an envelope number");
  // One orphan in each of as many equal stretches of the table: distinct and in order.
  std::vector<int64_t> orphan_at;
  const int64_t orphans = int64_t(orphan_texts.size());
  for (int64_t k = 0; k < orphans; ++k) {
    // For 10 contributions and 3 orphans the stretches are rows 0 to 2, 3 to 5 and 6 to 9.
    // generate has checked that orphans do not exceed contributions, so no stretch is empty and
    // the remainder below never divides by zero.
    int64_t from = k * n / orphans, to = (k + 1) * n / orphans;
    orphan_at.push_back(from + int64_t(r.next() % uint64_t(to - from)));
  }

  constexpr int kWeeks = 156;
  const int64_t first_sunday = days_from_civil(1991, 1, 6);
  std::vector<Date> days(kWeeks * 7 + 7);
  // Worked out once for all 156 weeks, since each contribution needs only a look-up. Index 0 is a
  // Sunday, and so is every seventh after it.
  for (size_t d = 0; d < days.size(); ++d) days[d] = civil_from_days(first_sunday + int64_t(d));

  auto t = new_table(dir, file, kAccountsLayout);
  using C = ContributionRecord;
  Field num = shown_in(*t, kGablesColumns, &C::accountnum),
        env = shown_in(*t, kGablesColumns, &C::env_num),
        date = shown_in(*t, kGablesColumns, &C::date);
  // The amount, which the writer reads itself, and the account's name, which no line shows.
  Field amt = t->field("amount"), nam = t->field("accountnam");
  size_t next_orphan = 0;
  for (int64_t i = 0; i < n; ++i) {
    t->append_blank();
    // More than half go straight to the first account; the others are spread evenly over all of
    // them, the first included.
    const AccountName& a = accounts[r.chance(0.55) ? 0 : r.below(uint32_t(accounts.size()))];
    t->set_text(num, a.number);
    t->set_text(nam, r.chance(0.03) ? a.capitals : a.name);
    // orphan_at is ascending, so one position moving forward is enough to find each orphan's row.
    const bool orphan = next_orphan < orphan_at.size() && orphan_at[next_orphan] == i;
    if (orphan) {
      t->set_text(env, orphan_texts[next_orphan++]);
    } else if (r.chance(0.0005) || tickets.empty()) {
      // Takes only the first three entries of kZeroEnvelopes, so their order there matters.
      t->set_text(env, kZeroEnvelopes[r.below(3)]);
    } else {
      t->set_text(env, givers[tickets[r.below(uint32_t(tickets.size()))]].env_text);
    }
    // Amounts stay whole cents until this one division.
    t->set_number(amt, double(amount_cents(r)) / 100.0);
    // One in 2000 has no date. Values 1 to 39 give a weekday: 7 gives 1 + 7 % 6 = 2, a Tuesday.
    // All others fall on the Sunday.
    uint32_t x = r.below(2000);
    // Spreads the rows evenly over the weeks: with 1560 contributions each week gets ten. i stays
    // below n, so the week never passes 155.
    size_t week = size_t(i * kWeeks / n);
    if (x == 0)
      t->set_date(date, Date{});
    else
      t->set_date(date, days[week * 7 + (x < 40 ? 1 + x % 6 : 0)]);
    // A contribution deleted in the old product is none: an orphan must stay one.
    if (r.chance(0.002) && !orphan) t->mark_deleted();
  }
  write_table(*t, dir);
}

}  // namespace

// Checks the sizes, plans, writes, and then completes the counts. The planners and
// write_contributions rely on these checks, such as at least one account where there are
// contributions.
Summary generate(const Dir& dir, const Options& o) {
  if (o.families < 0 || o.persons < 0 || o.givers < 0 || o.contributions < 0 || o.labels < 0 ||
      o.accounts < 0 || o.orphans < 0)
    refuse("sizes cannot be negative");
  if (o.accounts > 99) refuse("at most 99 accounts fit the two-character account number");
  if (o.accounts == 0 && o.contributions > 0) refuse("contributions need at least one account");
  if (o.orphans > o.contributions) refuse("more contributions without a giver than contributions");

  Plan plan;
  if (o.kind == Kind::kPrx)
    plan_prx(o, plan);
  else
    plan_gable(o, plan);
  // plan_gable does not count envelopes, so for that kind the sum is 0 and this check passes.
  if (plan.summary.envelopes > kLastEnvelope)
    refuse("the persons and givers need more envelope numbers than 1 to 9999 hold");

  std::vector<AccountName> accounts = account_list(o.accounts);
  if (o.kind == Kind::kPrx) {
    static constexpr std::string_view kFamilyFiles[] = {"FAMILY.DBF", "P_FAM.DBF", "Pros_F.dbf"};
    static constexpr std::string_view kPersonFiles[] = {"MEMBERS.DBF", "P_MEM.DBF", "Pros_M.dbf"};
    Rng rw = stream(o.seed, 6);
    // g is the group number stored in Family and Person, so the file names must stay in the order
    // members, prior members, prospects. All six tables draw from rw in turn.
    for (int g = 0; g < 3; ++g) {
      write_families(dir, kFamilyFiles[g], g, plan.h, rw);
      write_persons(dir, kPersonFiles[g], g, plan.h, rw);
    }
    write_labels(dir, "LABELS.DBF", plan.labels);
  }
  write_people(dir, "PEOPLE.DBF", plan.givers);
  write_contributions(dir, "Accounts.DBF", o, plan.givers, plan.orphan_texts, accounts);
  write_account_names(dir, "ACC_NUM.DBF", accounts);

  Summary& s = plan.summary;
  if (o.kind == Kind::kPrx) {
    s.families = int(plan.h.families.size());
    s.persons = int(plan.h.persons.size());
    s.labels = int(plan.labels.size());
  }
  // Counted from the plan, not from the options: identifiers running short can leave fewer givers
  // than were asked for.
  s.givers = int(plan.givers.size());
  s.contributions = o.contributions;
  s.accounts = o.accounts;
  return s;
}

// The limits are typed out in these texts, so a change to kIdentifierLimit or kLastEnvelope has to
// be repeated here. The household and envelope lines appear only for the kind that has them.
std::string describe(const Options& o, const Summary& s) {
  std::string out;
  auto line = [&](std::string_view what, int64_t n) {
    out += std::string(what) + ": " + std::to_string(n) + "\n";
  };
  if (o.kind == Kind::kPrx) {
    line("families", s.families);
    line("persons", s.persons);
    line("persons without an envelope number (1 to 9999 cannot number them all)",
         s.persons_without_envelope);
    line("labels", s.labels);
  }
  line("givers", s.givers);
  line("contributions", s.contributions);
  line("contributions without a giver (the conversion stops on them)", o.orphans);
  line("accounts", s.accounts);
  line("family identifiers a conversion draws, at most (limit 28739)", s.identifiers);
  if (o.kind == Kind::kPrx)
    line("envelope numbers in use or handed out, at most (limit 9999)", s.envelopes);
  return out;
}

}  // namespace prx::gen
