/*
 * Scans a table for stored values that the import files do not carry as they stand, counts them by
 * kind, and words the counts for the user. look_at_values() names three of the kinds itself: texts
 * with NUL bytes, then dates and yes/no fields that do not read as such. Each find goes through
 * NotCarried::add(), which keeps one count per kind and, if asked to list, the values too. The
 * kind's number is the index into both the wording table and the counts, so the two must follow
 * the same order.
 */
#include "run/not_as_stored.h"

#include <algorithm>

#include "base/value.h"
#include "names/text.h"
#include "platform/parallel.h"

namespace prx {

namespace {

using K = NotAsStored;

// Indexed by the enum's value in kind_of(), so the entries must stand in the order of NotAsStored.
// The size check below notices a missing entry but not two that are swapped.
constexpr NotAsStoredKind kKinds[] = {
    {K::kNotADate, "date that is no date, left empty", "dates that are no date, left empty",
     "Dates that are no date",
     "A date field of a person or family holds something that is no calendar date (a 30th of "
     "February, a 13th month, letters). The import files carry no date for it: enter the right "
     "date in the new product.",
     "Written"},
    {K::kNotALogical, "yes/no field not T/F, read as N", "yes/no fields not T/F, read as N",
     "Yes/no fields that hold neither yes nor no",
     "A yes/no field holds something other than T or F (for yes and no), ? or a blank, as "
     "another program may leave it (Y, N, 1, 0). It reads as no, so the import file carries N: "
     "correct it in the new product where it meant yes.",
     "Written"},
    {K::kCut, "value cut to its column", "values cut to their columns",
     "Values cut to their columns",
     "A name, address or postal code is longer than its column in the import file: what does "
     "not fit is not carried. Complete it in the new product.",
     "Written"},
    {K::kCityWords, "label's city and state, not kept", "labels' city and state, not kept",
     "City and state of labels",
     "A free-form label's city line becomes only its last word, the postal code: the city and "
     "state before it are not carried. Enter them in the new product.",
     "Postal code written"},
    {K::kNulInText, "text with a NUL byte, made blank", "texts with NUL bytes, made blanks",
     "Texts with a NUL byte inside",
     "A text holds a NUL byte (shown as \u2400) among its letters, as a damaged or foreign "
     "program may leave it. It reads as a blank, and an import file carries a blank in its "
     "place.",
     "Read as"},
    {K::kListedAsStored, "listed amount/date, not readable", "listed amounts/dates, not readable",
     "Amounts and dates listed as stored",
     "A contribution without an envelope number, listed in the problem list to enter by hand, "
     "holds an amount that is no number as stored (a comma, an exponent, the asterisks of a "
     "number too large for its field) or a date that is no calendar date. The list carries the "
     "field as stored, not a reading of it: enter the contribution with its right amount and "
     "date in the new product. The Money table counts the amount as read, set aside with the "
     "list.",
     "Listed as"},
};
static_assert(std::size(kKinds) == kNotAsStoredCount);

// look_at_values() looks these names up in the table with field(), so they must be spelt as the
// layout declares them.
constexpr std::string_view kPersonDates[] = {"joined_ch", "l_attn_ch", "l_attn_ss", "baptism",
                                             "confirmed", "birthday",  "anniversar"};
constexpr std::string_view kPersonLogicals[] = {"single", "adult", "retired", "inschool", "shutin"};
constexpr std::string_view kFamilyDates[] = {"pas_visit", "dea_visit"};

// A text without the blanks and NULs that pad it.
std::string_view unpadded(std::string_view s) {
  // The length 2 is needed: without it the view would end at the NUL and only blanks would be
  // stripped. Leading blanks stay, and a text of nothing but padding becomes empty.
  const size_t end = s.find_last_not_of(std::string_view(" \0", 2));
  return s.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

}  // namespace

std::span<const NotAsStoredKind> not_as_stored_kinds() { return kKinds; }

const NotAsStoredKind& kind_of(NotAsStored k) { return kKinds[static_cast<size_t>(k)]; }

// The count goes up even when no list is kept, so totals hold either way. File and values are
// copied into the entry, while the field name is handed on as a view and should outlive the list.
void NotCarried::add(NotAsStored k, std::string_view file, uint32_t recno, std::string_view field,
                     std::string_view stored, std::string_view written) {
  NamedValues& v = kinds_[static_cast<size_t>(k)];
  ++v.count;
  if (!list) return;
  v.entries.push_back({std::string(file), recno, field, std::string(unpadded(stored)),
                       std::string(unpadded(written))});
}

uint32_t NotCarried::total() const {
  uint32_t n = 0;
  for (const NamedValues& v : kinds_) n += v.count;
  return n;
}

// A count of 1 takes the singular wording, and any other, 0 included, the plural. Without a report
// file the line ends by naming the program's /R switch instead.
std::string not_as_stored_line(NotAsStored k, uint32_t count, std::string_view report_file,
                               std::string_view program) {
  const NotAsStoredKind& kind = kind_of(k);
  std::string line(kNotAsStoredLead);
  line += grouped(count);
  line += ' ';
  line += count == 1 ? kind.one : kind.many;
  if (!report_file.empty())
    line.append("; see ").append(report_file).append(".");
  else
    line.append("; ").append(program).append(" /R lists them.");
  return line;
}

// Padding beyond the width is no loss: at width 5, "SMITH   " gives an empty view, while
// "SMITHSON" gives "SON". The result points into `stored` and is valid only as long as that text
// is.
std::string_view cut_off(std::string_view stored, size_t width) {
  if (stored.size() <= width) return {};
  const std::string_view lost = stored.substr(width);
  if (lost.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos) return {};
  return lost;
}

// Layouts are told apart by address, not by content, so a copy of the members layout would get no
// fields here.
CarriedFields carried_fields(const Layout& layout) {
  if (&layout == &kMembersLayout) return {kPersonDates, kPersonLogicals};
  if (&layout == &kFamilyLayout) return {kFamilyDates, {}};
  return {};
}

void look_at_values(const Table& t, std::string_view file, NotCarried& named) {
  for (const NulText& n : t.nul_texts()) {
    // Deleted records are passed over here and in the scan below, so they add to no count.
    if (t.record(n.record).deleted()) continue;
    std::string read(n.stored);
    std::replace(read.begin(), read.end(), '\0', ' ');
    named.add(K::kNulInText, file, n.record, n.field, n.stored, read);
  }
  const CarriedFields carried = carried_fields(t.layout());
  if (carried.dates.empty() && carried.logicals.empty()) return;
  // Resolved once, before the threads start. Position f here matches position f in `carried`,
  // which is how a find gets its field name back later.
  std::vector<Field> dates, logicals;
  for (std::string_view name : carried.dates) dates.push_back(t.field(name));
  for (std::string_view name : carried.logicals) logicals.push_back(t.field(name));
  // The values are looked at by several threads at once, each a part of the records (a dozen
  // fields a record: a few thousand records are worth a thread), and named in record order.
  struct Found {
    uint32_t recno;
    bool date;
    uint32_t field;  // in `dates` or `logicals`
  };
  constexpr size_t kPart = 4096;
  // The threads only read the table and fill vectors of their own. `named` is touched after they
  // are done, by the calling thread alone, so add() needs no lock.
  const auto parts =
      spread_results<std::vector<Found>>(t.count(), kPart, [&](size_t first, size_t end) {
        std::vector<Found> found;
        for (size_t i = first; i < end; ++i) {
          // Record numbers start at 1 and the loop's index at 0: index 4096 is record 4097.
          const auto recno = static_cast<uint32_t>(i + 1);
          const RecordView rec = t.record(recno);
          if (rec.deleted()) continue;
          for (uint32_t f = 0; f < dates.size(); ++f)
            if (date_form(rec.raw(dates[f])) == DateForm::kNotADate)
              found.push_back({recno, true, f});
          for (uint32_t f = 0; f < logicals.size(); ++f) {
            const std::string_view stored = rec.raw(logicals[f]);
            // Only the first byte decides, and the empty check must come first because front()
            // needs a character.
            if (!stored.empty() && !logical_as_stored(stored.front()))
              found.push_back({recno, false, f});
          }
        }
        return found;
      });
  // Within one record the dates come before the yes/no fields, as the scan pushed them.
  for (const std::vector<Found>& part : parts) {
    for (const Found& f : part) {
      // A find holds only numbers, so the stored bytes are fetched again here for the few records
      // that have one.
      const RecordView rec = t.record(f.recno);
      if (f.date)
        named.add(K::kNotADate, file, f.recno, carried.dates[f.field], rec.raw(dates[f.field]), "");
      else
        named.add(K::kNotALogical, file, f.recno, carried.logicals[f.field],
                  rec.raw(logicals[f.field]), "N");
    }
  }
}

}  // namespace prx
