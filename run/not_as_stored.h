// The values a run carries on past but cannot carry as they are stored: a date that is no date, a
// yes/no field that holds neither yes nor no, a value an import column cuts, the city and state of
// a label's city line, a NUL byte inside a text. None of them stops a run, and none is changed
// without a word: each kind is one entry of the catalogue below, with the words the console, the
// check and the report name it by.
//
// They are named as the phases and writers meet them; a value carried as stored costs a test and
// nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/layouts.h"
#include "tables/table.h"

namespace prx {

enum class NotAsStored : uint8_t {
  kNotADate,     // a person's or family's date that is no date: converted as the empty date
  kNotALogical,  // a yes/no field holding anything but T, t, F, f, ? or blank: read as "no"
  kCut,          // a value an import column cuts: what does not fit is lost
  kCityWords,    // the words of a label's city line before its postal code: not carried
  kNulInText,    // a NUL byte inside a text: written as a blank
  // A listed contribution's amount that is no number or date that is no date, as stored: its
  // problem list carries the stored text, no reading of it.
  kListedAsStored,
};
inline constexpr size_t kNotAsStoredCount = 6;

// How one kind is named.
struct NotAsStoredKind {
  NotAsStored kind;
  // The console's words after the count, one and many: "dates that are no date, left empty".
  std::string_view one, many;
  // The report's heading and what it says of them.
  std::string_view heading;
  std::string_view explanation;
  // The report's heading of what the run wrote instead.
  std::string_view written;
};
// The catalogue, in the report's order; kind k is entry k.
std::span<const NotAsStoredKind> not_as_stored_kinds();
const NotAsStoredKind& kind_of(NotAsStored k);

// One value not carried as stored. Texts are code page 437 as stored, without the blanks and NULs
// that pad them.
struct NamedValue {
  std::string file;        // the table as spelt on the disk
  uint32_t recno = 0;      // as the old product numbers its records
  std::string_view field;  // the stored field's name, lower case
  std::string stored;      // the field's text as stored
  std::string written;     // what the import file carries of it; empty for nothing
};

// The values of one kind: always counted, listed only for the report ("/R", "/C").
struct NamedValues {
  uint32_t count = 0;
  std::vector<NamedValue> entries;
};

// The values a run could not carry as stored, by kind.
class NotCarried {
 public:
  bool list = false;  // keep the entries, for the report

  void add(NotAsStored k, std::string_view file, uint32_t recno, std::string_view field,
           std::string_view stored, std::string_view written);
  const NamedValues& of(NotAsStored k) const { return kinds_[static_cast<size_t>(k)]; }
  uint32_t total() const;

 private:
  std::array<NamedValues, kNotAsStoredCount> kinds_;
};

// The console's line about one kind (never empty a count): "Not as stored: " first, and where the
// list is: in the report `report_file` when one is written, else which option of `program` writes
// it.
inline constexpr std::string_view kNotAsStoredLead = "Not as stored: ";
std::string not_as_stored_line(NotAsStored k, uint32_t count, std::string_view report_file,
                               std::string_view program);

// --- what the phases look at ---------------------------------------------------------------------

// Whether a yes/no field's stored byte is one of the readings the old product writes or leaves:
// T, t, F, f, ? or a blank (a NUL, as other writers pad, counts as a blank).
constexpr bool logical_as_stored(char c) {
  return c == 'T' || c == 't' || c == 'F' || c == 'f' || c == '?' || c == ' ' || c == '\0';
}

// The part of `stored` a column of `width` characters loses, when it holds more than blanks (and
// NULs): empty when the value fits.
std::string_view cut_off(std::string_view stored, size_t width);

// The date and yes/no fields of an input table's layout that an import file carries: looked at
// as the table is read, every live record once.
struct CarriedFields {
  std::span<const std::string_view> dates;
  std::span<const std::string_view> logicals;
};
CarriedFields carried_fields(const Layout& layout);

// Names every carried date and yes/no value of `t`'s live records (those not marked deleted) that
// is not carried as stored, and every text with a NUL inside (Table::nul_texts()); `file` is the
// table as spelt on the disk. For an input table as it is
// read, before any record is taken out, so that record numbers are the old product's.
void look_at_values(const Table& t, std::string_view file, NotCarried& named);

}  // namespace prx
