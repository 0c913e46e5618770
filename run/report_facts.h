// What a run read, converted and set aside, counted by the phases and writers as they work: the
// figures of the conversion report ("/R"). A figure is what happened to the records, never worked
// out again afterwards from the tables, so a row that does not add up is a real finding.
//
// The counts cost one increment per record and are always kept. What costs more (amounts per
// account and year, envelope numbers, the problem lists' entries) is kept only when `on`.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_names.h"
#include "run/ending.h"
#include "run/inputs.h"
#include "run/not_as_stored.h"
#include "tables/layouts.h"

namespace prx {

// The input a comb_f family came from, by its origin letter (the fourth character of misc_code):
// the three family tables, the labels, or, for a family without a letter, a giver of the people
// table.
Input family_source(std::string_view misc_code);

// Why a record of an input table reached neither an import file nor a problem list.
enum class LeftOut : uint8_t {
  kMarkedDeleted,    // deleted in the old product: marked when the run began, taken out at once
  kNoContributions,  // a giver without a single contribution
  kBlankLabel,       // a label with nothing on it
  kNoFamilyId,       // a family without an identifier, which Labels.SDF leaves out
  kNoGiver,          // a contribution whose envelope belongs to no giver, set aside by a check
  // A contribution a check could not tie to a giver, the givers' table being unreadable: set aside
  // to carry on, and not taken for one without a giver.
  kGiversUnread,
};
inline constexpr size_t kLeftOutCount = 6;

// The entries of a list the report shows, every one of as many cells as the list has columns: in
// blocks each holding the cells' text end to end in one string and the end of each cell in one
// vector, so that tens of thousands of entries take a few blocks of memory rather than one or more
// each. Entries keep the order they were added in; the entries of another (made by a thread of its
// own, say) are added after them as their blocks, without a copy.
class EntryCells {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The cells of every entry: those of the first added.
  size_t width() const { return width_; }
  // An entry of the cells `cells`, of any texts a string_view is made from.
  template <class Cells>
  void add(const Cells& cells) {
    if (blocks_.empty()) blocks_.emplace_back();
    Block& block = blocks_.back();
    size_t n = 0;
    for (const auto& cell : cells) {
      block.text.append(std::string_view(cell));
      block.ends.push_back(block.text.size());
      ++n;
    }
    added(n);
  }
  void add(std::initializer_list<std::string_view> cells) { add<>(cells); }
  // The entries of `next` after these.
  void add(EntryCells&& next);
  // Cell `k` of entry `i`.
  std::string_view cell(size_t i, size_t k) const {
    const auto [block, first] = entry_at(i);
    return block->cell(first + k);
  }
  // The cells of entry `i`, for a range-for.
  auto entry(size_t i) const {
    const auto [block, first] = entry_at(i);
    return std::views::iota(size_t{0}, width_) |
           std::views::transform([block, first](size_t k) { return block->cell(first + k); });
  }

 private:
  struct Block {
    size_t first = 0;  // the number of its first entry
    std::string text;
    std::vector<size_t> ends;  // of every cell, entry after entry
    std::string_view cell(size_t c) const {
      const size_t begin = c == 0 ? 0 : ends[c - 1];
      return std::string_view(text).substr(begin, ends[c] - begin);
    }
  };
  // The block of entry `i` and the place of its first cell there.
  std::pair<const Block*, size_t> entry_at(size_t i) const;
  // An entry of `n` cells has been added.
  void added(size_t n);
  std::vector<Block> blocks_;
  size_t size_ = 0, width_ = 0;
};

// The records of an input table that carried a deletion mark when the run began, as the report
// lists them ("/R"): deleted in the old product, they are converted nowhere and listed in no
// problem list. Each by what names it: a person by name, a family by its label name, a label by
// its lines, a contribution by date and amount.
struct DeletedRecords {
  std::span<const std::string_view> columns;
  // The cells: text as stored (code page 437), dates as MM/DD/YYYY, amounts with two decimals.
  EntryCells entries;
};

// Where the records of one input table went. Every record read is in exactly one of: the lines
// of an import file, the givers who joined a family already there, the entries of a problem
// list, the records left out.
struct TableFate {
  std::string file;   // as spelled on disk; empty when the run did not read the table
  uint32_t read = 0;  // every record its header counts, those marked deleted included
  // Whole records the file holds after those its header counts: not read, as the old product
  // shows only the counted ones, and named on the console and in the report. Always kept.
  uint32_t uncounted = 0;
  // The table has a memo field but its memo file was not in the folder: its records were read
  // without memo texts, which no import file holds. Named in the report.
  bool memo_missing = false;
  std::string_view into;
  uint32_t lines = 0;                // lines of `into` made from its records
  std::array<uint32_t, 3> joined{};  // givers who joined a family by matching method 1, 2, 3
  std::string_view listed_in;
  uint32_t listed = 0;
  std::array<uint32_t, kLeftOutCount> left_out{};
  DeletedRecords deleted;  // the kMarkedDeleted ones, "/R"
  // The records the run has taken out of its copy of the table (deleted in the old product,
  // screened out), by their numbers in the file, ascending ("/R"): so that a record of the copy
  // is named by the number the old product shows.
  std::vector<uint32_t> taken_out;
  // The records numbered `live` in the copy (in any order) are taken out of it.
  void take_out(std::vector<uint32_t> live);
  // The number in the file of the copy's record `live`.
  uint32_t stored_recno(uint32_t live) const;

  uint32_t converted() const { return lines + joined[0] + joined[1] + joined[2]; }
  uint32_t left_out_total() const;
  // Read = converted + listed + left out, or a record was lost (or made twice) on the way.
  bool adds_up() const;
};

// One heading of a problem list and the entries written under it.
struct ProblemGroup {
  std::string_view heading;                   // the file's line above them; empty where none
  std::span<const std::string_view> columns;  // what each cell of an entry is
  uint32_t count = 0;
  EntryCells entries;  // the cells as written (code page 437), "/R"
};

struct ProblemList {
  std::string_view file;
  std::span<const std::string_view> notes;  // what the console says about the list
  std::vector<ProblemGroup> groups;
  uint32_t entries() const;
  // The next heading's group; the reference stays valid until the next group.
  ProblemGroup& add_group(std::string_view heading, std::span<const std::string_view> columns);
};

// Contribution amounts of one account and year, in cents: as read from the contribution table,
// set aside there (in the problem list, or left out with their records), and as written in
// Gables.SDF. read - set_aside - written is 0 when no cent was lost.
struct Money {
  int64_t read = 0, set_aside = 0, written = 0;
  uint32_t unwritten = 0;  // lines of Gables.SDF whose amount did not fit its columns
  // The contributions these amounts are of, as read, set aside and written: kept for a giver's
  // money, where the treasurer ticks them off the old statements.
  uint32_t contributions_read = 0, contributions_set_aside = 0, contributions_written = 0;
  int64_t difference() const { return read - set_aside - written; }
  Money& operator+=(const Money& m);
};

using AccountNumber = std::array<char, 2>;

struct AccountMoney {
  // The names its contributions carry, each spelling once without regard to letter case.
  std::vector<std::string> names;
  std::map<int, Money> years;  // by the contribution's year; 0 for contributions without a date
};

// A person or giver whose envelope number in the import files is not the one read: another
// number, a number where there was none, or none where there was one.
struct EnvelopeChange {
  std::string last, first;  // code page 437, trimmed
  Input table;
  EnvelopeText before, after;  // as read and as written; blanks when none is written
};

// Texts that stay in place for as long as their store: each copied once into large blocks that
// never move, so that a view of one stays valid as more are kept, and tens of thousands of them
// cost a few allocations. A store is one thread's at a time; those of several threads are joined
// with take().
class KeptTexts {
 public:
  // `parts` end to end, kept.
  std::string_view keep(std::initializer_list<std::string_view> parts);
  // Room for `size` characters, kept, for the caller to write.
  char* room(size_t size);
  // The texts of `other` kept here from now on: its views stay valid.
  void take(KeptTexts&& other);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // in the last block made for small texts
  size_t left_ = 0;
};

// A record the report may name as a possible duplicate of another ("/R"): the key it is compared
// by, where the old product shows it, and what it became in the import files. Its texts are kept
// in ReportFacts::named_texts, or are the system's own words.
struct NamedRecord {
  std::string_view key;          // upper-cased names (and address), trimmed, '\0' between them
  std::string_view last, first;  // code page 437, trimmed
  Input table;
  uint32_t recno = 0;        // in the table's file, as the old product numbers its records
  std::string_view into;     // the import file or problem list it went to
  std::string_view becomes;  // "family A01, envelope 12" (system's words, values code page 437)
};

// The envelope number a text holds, 1 to 9999; 0 for none.
int32_t envelope_number(std::string_view text);
// The four stored characters of an envelope text, blank-padded.
EnvelopeText envelope_text(std::string_view text);

// The amount `value` in cents as the contribution table's two-decimal amount field holds it:
// rounded as the field's stored form is (number_text), at a width no stored amount overflows.
int64_t cents_of(double value);
// The amount written with two decimals ("   -12.34"), in cents; none for asterisks or anything
// else that is not such an amount.
std::optional<int64_t> parse_cents(std::string_view text);

class ReportFacts;

// A key of one word for MoneyByKey (a giver or envelope with the year): mixed by a
// multiplication, the high bits folded down, since a slot is chosen by the low bits.
struct WordKey {
  uint64_t bits = 0;
  bool operator==(const WordKey&) const = default;
  uint64_t hash() const {
    const uint64_t h = bits * 0x9E3779B97F4A7C15u;
    return h ^ (h >> 32);
  }
};

// Money by a key of a tally's own, in the order the keys were first met, looked up through a
// table of open addressing. A Key compares with == and gives its hash().
template <class Key>
class MoneyByKey {
 public:
  struct Entry {
    Key key;
    Money money;
  };
  Money& at(const Key& key) {
    // One account's or giver's contributions of a year often come together: the entry last met
    // first.
    if (last_ != 0 && entries_[last_ - 1].key == key) return entries_[last_ - 1].money;
    const size_t mask = slots_.size() - 1;
    for (size_t i = key.hash() & mask;; i = (i + 1) & mask) {
      if (slots_[i] == 0) return add(key, i);
      if (Entry& e = entries_[slots_[i] - 1]; e.key == key) {
        last_ = slots_[i];
        return e.money;
      }
    }
  }
  // The entries of `other` added to these in its order: a key new here comes after those here.
  void add(const MoneyByKey& other) {
    for (const Entry& e : other.entries_) at(e.key) += e.money;
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  Money& add(const Key& key, size_t slot) {
    entries_.push_back({key, Money{}});
    slots_[slot] = last_ = static_cast<uint32_t>(entries_.size());
    if (entries_.size() * 2 > slots_.size()) {
      // Grown: every entry placed again.
      std::vector<uint32_t> grown(slots_.size() * 2, 0);
      const size_t mask = grown.size() - 1;
      for (uint32_t e = 0; e < entries_.size(); ++e) {
        size_t j = entries_[e].key.hash() & mask;
        while (grown[j] != 0) j = (j + 1) & mask;
        grown[j] = e + 1;
      }
      slots_.swap(grown);
    }
    return entries_.back().money;
  }
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_ = std::vector<uint32_t>(256, 0);  // entry + 1, by hash
  uint32_t last_ = 0;                                            // the entry last met + 1
};

// Money of many contributions counted by several threads at once: each part of a loop keeps a
// tally of its own, by the stored bytes of the account's number and name and the year, and the
// tallies are added to the facts in part order, so that an account's spellings are met in the
// order one loop would meet them.
// Each tally on cache lines of its own: the threads' tallies may lie side by side, and each
// writes its own with every contribution.
class alignas(64) MoneyTally {
 public:
  // Not thread-safe: one tally a part.
  Money& at(std::string_view number, std::string_view name, int year);
  // The next part's tally added to this one, as add_to() would add it after this one.
  void add(const MoneyTally& next) { money_.add(next.money_); }
  void add_to(ReportFacts& facts) const;

  // The number's two bytes, the two sizes and the name's twenty bytes, zero-padded, compared and
  // hashed as three words.
  using Key = std::array<uint64_t, 3>;

 private:
  struct Account {
    Key key{};
    int year = 0;
    bool operator==(const Account& o) const {
      return key[0] == o.key[0] && key[1] == o.key[1] && key[2] == o.key[2] && year == o.year;
    }
    uint64_t hash() const;
    std::string_view number() const;
    std::string_view name() const;
  };
  MoneyByKey<Account> money_;
};

// The money of many contributions by the giver's envelope text as read and the year, for the
// giving per giver: MoneyTally's way of counting, on a key of one word (the text's four bytes,
// then the year).
class alignas(64) GivingTally {
 public:
  // Not thread-safe: one tally a part.
  Money& at(std::string_view envelope, int year);
  // The next part's tally added to this one.
  void add(const GivingTally& next) { money_.add(next.money_); }
  void add_to(ReportFacts& facts) const;

 private:
  MoneyByKey<WordKey> money_;
};

class ReportFacts {
 public:
  bool on = false;  // "/R": the report is written
  // The report's file: Report.htm; in a check where that is a file of the user's, another name
  // (check_report_name()), and empty when every such name is the user's too (none is written).
  std::string report_file{kReportFile};
  // The folder's Report.htm as it spells it, when it is a file of the user's; empty otherwise.
  std::string users_report;
  // A report an earlier run of these programs left under report_file's name (or as Report.htm,
  // which a run without "/R" removes), named by what it reports ("Report.htm of the run of
  // 03/02/2026 10:00"); empty when there is none. This run replaces or removes it, and says so.
  std::string earlier_report;
  bool earlier_report_removed = false;  // a run without "/R" took it away

  // --- the run, as the program starts it ----------------------------------------------------
  std::string_view program;  // "PRX2SDF"
  std::string_view version;  // the "/V" line
  std::string tail;          // the command tail as typed
  struct Option {
    std::string_view option;  // "/N"
    std::string meaning;
  };
  std::vector<Option> options;
  std::tm started{};  // local time at the start
  // The tables "/T" made, each memo file after its table, as spelt on the disk: they stay in the
  // folder once the conversion starts. In a check, the ones a run would make (held in memory).
  std::vector<std::string> created;

  // --- records --------------------------------------------------------------------------------
  TableFate& table(Input i) { return tables_[static_cast<size_t>(i)]; }
  const TableFate& table(Input i) const { return tables_[static_cast<size_t>(i)]; }
  // The first read of an input table from disk: its name there, its records and the whole
  // records after those its header counts, and whether its memo file was missing.
  void read(const TableDef& def, std::string_view file, uint32_t records, uint32_t uncounted = 0,
            bool memo_missing = false);
  // The tables read that hold records after those their header counts, in the report's order.
  std::vector<const TableFate*> uncounted() const;

  // The input tables and memo files as read ("/R"), in the order read, each memo file after its
  // table: what names the data a run converted, so that a later report can tell what changed.
  struct InputFile {
    std::string file;  // as spelt on the disk
    uint64_t bytes = 0;
    std::optional<std::time_t> modified;  // none when the system cannot say
    std::optional<uint32_t> records;      // those its header counts; none for a memo file
    uint32_t crc = 0;                     // CRC-32 of its bytes as read
  };
  std::vector<InputFile> input_files;
  // What the report said of them against the folder's earlier report, in one line for the
  // console; empty when there was none to compare with.
  std::string inputs_since;

  // The import files in the order written, with their lines and the characters of each line
  // before its CR LF (0: not known).
  struct ImportFile {
    std::string_view file;
    uint32_t lines;
    uint32_t length = 0;
  };
  std::vector<ImportFile> import_files;
  void wrote(std::string_view file, size_t lines, size_t length = 0);
  // Every import file was read back from the disk once in place and held what was written: its
  // bytes, its lines and, with the money counted ("/R"), Gables.SDF's money per account and year
  // and per giver and year.
  bool read_back = false;

  // The problem lists in the order written. The reference stays valid until the next list.
  std::vector<ProblemList> problem_lists;
  ProblemList& problem_list(std::string_view file, std::span<const std::string_view> notes);

  // --- money ("/R") ---------------------------------------------------------------------------
  std::map<AccountNumber, AccountMoney> accounts;
  // The money of one contribution: its account (number and the name it carries) and year.
  Money& money(std::string_view number, std::string_view name, int year);

  // --- envelope numbers ("/R") ----------------------------------------------------------------
  // comb_m holds the persons of members, p_mem and pros_m in this order: the record number of
  // the last of each (always kept), and every person's envelope as read (with "/R").
  std::array<uint32_t, 3> person_ends{};
  std::vector<EnvelopeText> person_envelopes;
  // The input a comb_m record came from.
  Input person_source(uint32_t recno) const;
  // Person.SDF wrote comb_m record `recno` with envelope `written`.
  void person_written(uint32_t recno, std::string_view last, std::string_view first,
                      std::string_view written);

  // The givers the contributions were tied to, and the giver of each account1 record (from 1;
  // 0 for none).
  struct Giver {
    std::string last, first;
    EnvelopeText envelope;
    bool written = false;                         // Gables.SDF has written one of its contributions
    EnvelopeText written_as{' ', ' ', ' ', ' '};  // the number it has there; blanks for none
    std::string family = {};  // the family his contributions were written to, as stored
    // That family's label name (code page 437, trimmed) where it is a family of another name
    // than his: one the matching found by his address or telephone number, say. Empty for his
    // own family and a family of his name.
    std::string family_name = {};
  };
  std::vector<Giver> givers;
  std::vector<uint32_t> giver_of;
  // A contribution tied to a new giver; returns the giver's number (from 1).
  uint32_t add_giver(std::string_view last, std::string_view first, std::string_view envelope);
  // Gables.SDF wrote account1 record `recno` with envelope `written` (blanks: none).
  void contribution_written(uint32_t recno, std::string_view written);
  // The family `family` is labelled `label_name` and came from `misc_code`'s origin letter: a
  // giver of it whose name the label name does not hold is written to a family of another name.
  void giver_family(Giver& giver, std::string_view label_name, std::string_view misc_code);

  std::vector<EnvelopeChange> envelope_changes;

  // --- possible duplicates ("/R") --------------------------------------------------------------
  // Every person Person.SDF wrote, by the name he is known by: two of the member tables holding
  // one name may be one person entered twice, for the office to decide (nothing is merged).
  std::vector<NamedRecord> persons_named;
  // The persons of the member tables a problem list names, in blocks as they were named (a part of
  // a table's listing each).
  std::vector<std::vector<NamedRecord>> persons_listed;
  // The texts of persons_named, persons_listed and givers_named.
  KeptTexts named_texts;
  // Person.SDF wrote comb_m record `recno` of family `family` with envelope `written`.
  void person_named(uint32_t recno, std::string_view last, std::string_view first,
                    std::string_view family, std::string_view written);
  // The persons of `table` a problem list lists are named in persons_listed: those of the member
  // tables, not the givers of the people table.
  static bool names_listed(Input table);
  // Record `recno` of the member table `table` (in the table's file) went to the problem list
  // `list`, not converted: as persons_listed names it, its texts kept in `texts`. Reads no facts,
  // so that the listed are named on several threads, each into a store of its own.
  static NamedRecord person_listed(Input table, uint32_t recno, std::string_view last,
                                   std::string_view first, std::string_view list, KeptTexts& texts);
  // The givers the contributions were tied to, as `givers` holds them, by name and address: two
  // of one name and address may be one giver entered twice.
  std::vector<NamedRecord> givers_named;
  // Giver `giver` (add_giver's number) is record `recno` of the people table's copy, of family
  // `family`, at `address` (its address, city, state and zip).
  void giver_named(uint32_t giver, uint32_t recno, std::string_view family,
                   std::span<const std::string_view> address);
  // --- giving per giver and year ("/R") ---------------------------------------------------------
  // By the envelope text as read (a giver's, or one no giver has), then by year (0: no date).
  std::map<EnvelopeText, std::map<int, Money>> giving;
  Money& giving_of(std::string_view envelope, int year) {
    return giving[envelope_text(envelope)][year];
  }

  // Who the lines of Gables.SDF are of, as the file names him (its family and envelope columns),
  // and the giver's envelope as read: every pair the lines hold, at least once, in no order of
  // meaning ("/R"), so that the money per giver can be counted again from the file as the disk
  // keeps it. `read` is all '\0' for lines of no giver.
  struct GiverLines {
    std::array<char, 12> columns;
    EnvelopeText read;
  };
  std::vector<GiverLines> giver_lines;

  // --- values not carried as stored (counted always, listed with "/R") ------------------------
  NotCarried& named() {
    named_.list = on;
    return named_;
  }
  const NotCarried& named() const { return named_; }

 private:
  std::array<TableFate, kInputCount> tables_;
  NotCarried named_;
};

}  // namespace prx
