/*
 * Keeps the figures of the conversion report while the phases and writers work. A table's counts
 * start with its first read, and the numbers of records removed from the run's copy are kept so
 * that any record can still be named by its place in the file. Money is tallied apart by each part
 * of a loop and then added to the shared facts, where spellings and years come together. Givers
 * are numbered first, then named, and last marked as their contributions are written, each step
 * looking up what the one before it stored. Record and giver numbers count from 1, and 0 stands
 * for none.
 */
#include "run/report_facts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "base/envelope.h"
#include "base/value.h"
#include "names/text.h"

namespace prx {

namespace {

// Longer text is cut at N and shorter text is filled with blanks on the right: "601" becomes "601
// ", which is another text than " 601".
template <size_t N>
std::array<char, N> fixed(std::string_view text) {
  std::array<char, N> out;
  out.fill(' ');
  std::memcpy(out.data(), text.data(), std::min(N, text.size()));
  return out;
}

}  // namespace

Input family_source(std::string_view misc_code) {
  // A code shorter than four characters is taken as one without a letter, so the fourth is read
  // only where it exists.
  switch (misc_code.size() >= 4 ? misc_code[3] : ' ') {
    case 'M':
      return Input::kFamily;
    case 'F':
      return Input::kPFam;
    case 'P':
      return Input::kProsF;
    case 'L':
      return Input::kLabels;
    default:
      return Input::kPeople;  // the families the matching makes for givers carry no letter
  }
}

uint32_t TableFate::left_out_total() const {
  uint32_t n = 0;
  for (uint32_t k : left_out) n += k;
  return n;
}

bool TableFate::adds_up() const { return converted() + listed + left_out_total() == read; }

// All numbers of one call must be of the copy as it stands before the call, since each is
// translated against the earlier removals before any new one is put in. With record 2 already out,
// taking out the copy's record 2 adds the file's record 3.
void TableFate::take_out(std::vector<uint32_t> live) {
  std::sort(live.begin(), live.end());
  for (uint32_t& n : live) n = stored_recno(n);
  const size_t before = taken_out.size();
  taken_out.insert(taken_out.end(), live.begin(), live.end());
  // The merge needs both halves ascending. The new half is, because a higher number in the copy
  // also stands for a higher one in the file.
  std::inplace_merge(taken_out.begin(), taken_out.begin() + std::ptrdiff_t(before),
                     taken_out.end());
}

uint32_t TableFate::stored_recno(uint32_t live) const {
  // The k-th record taken out (from 0) stood after taken_out[k] - k - 1 records still in the
  // copy: the copy's record `live` comes after every one of them for which that is below `live`.
  size_t low = 0, high = taken_out.size();
  // The search works because the removed numbers ascend without repeats, so the number less its
  // index never falls. With 2 and 5 taken out these are 2 and 4: the copy's record 3 comes after
  // one removal and is the file's 4, its record 4 comes after both and is the file's 6.
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (taken_out[mid] - mid <= live)
      low = mid + 1;
    else
      high = mid;
  }
  return live + static_cast<uint32_t>(low);
}

void EntryCells::add(EntryCells&& next) {
  if (next.empty()) return;
  if (width_ == 0) width_ = next.width_;
  // A cell is found by multiplying the entry's place by the width, so one list can hold entries of
  // a single width only.
  if (next.width_ != width_) throw std::logic_error("entries of two widths in one list");
  for (Block& block : next.blocks_) {
    // Blocks are renumbered by the count from before the join, which is why the size grows only
    // after the loop. After 5 entries here, blocks starting at 0 and 3 start at 5 and 8.
    block.first += size_;
    blocks_.push_back(std::move(block));
  }
  size_ += next.size_;
  // The source is reset so that it does not go on counting entries whose blocks have moved here.
  next = EntryCells();
}

// Entry `i` must be below size(). The first block starts at 0, so there is then a block before the
// one the search returns. With blocks starting at 0, 5 and 8 and a width of 3, entry 6 is in the
// second, its first cell at (6 - 5) * 3 = 3.
std::pair<const EntryCells::Block*, size_t> EntryCells::entry_at(size_t i) const {
  // The last block whose first entry is not past `i`.
  const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), i,
                                      [](size_t e, const Block& b) { return e < b.first; });
  const Block& block = *std::prev(after);
  return {&block, (i - block.first) * width_};
}

void EntryCells::added(size_t n) {
  if (width_ == 0) width_ = n;
  // An entry without cells is refused even as the first, since a width of 0 marks a list whose
  // width is not yet set.
  if (n == 0 || n != width_) throw std::logic_error("entries of two widths in one list");
  ++size_;
}

uint32_t ProblemList::entries() const {
  uint32_t n = 0;
  for (const ProblemGroup& g : groups) n += g.count;
  return n;
}

ProblemGroup& ProblemList::add_group(std::string_view heading,
                                     std::span<const std::string_view> columns) {
  // Heading and columns are kept as views, so what they point to must outlive the list.
  ProblemGroup& g = groups.emplace_back();
  g.heading = heading;
  g.columns = columns;
  return g;
}

int32_t envelope_number(std::string_view text) {
  const int32_t v = value_of(text);
  // Everything out of range becomes 0, so that two texts without a usable number compare as equal
  // where envelope changes are looked for.
  return in_envelope_range(v) ? v : 0;
}

EnvelopeText envelope_text(std::string_view text) { return fixed<4>(text); }

// For "   -12.34" the sign is set aside, the point is found third from the end, and the digits
// build up 1234, returned as -1234. ".34" is refused for want of a digit before the point,
// "1,234.56" for its comma.
std::optional<int64_t> parse_cents(std::string_view text) {
  text = trim(text);
  const bool minus = !text.empty() && text.front() == '-';
  if (minus) text.remove_prefix(1);
  // At least one digit, the point and two digits; digits everywhere else.
  if (text.size() < 4 || text[text.size() - 3] != '.') return std::nullopt;
  const size_t point = text.size() - 3;
  int64_t cents = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == point) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    cents = cents * 10 + (text[i] - '0');
  }
  return minus ? -cents : cents;
}

// A value whose text parse_cents() refuses counts as 0 cents.
int64_t cents_of(double value) {
  // Fifteen columns hold every amount twelve stored characters can: 999999999999.00.
  return parse_cents(number_text(value, 15, 2)).value_or(0);
}

void ReportFacts::read(const TableDef& def, std::string_view file, uint32_t records,
                       uint32_t uncounted, bool memo_missing) {
  const std::optional<Input> input = input_of(def);
  if (!input) return;
  TableFate& fate = table(*input);
  // The file name marks a table as already read: a later read of the same input leaves the first
  // figures as they are.
  if (!fate.file.empty()) return;
  fate.file = std::string(file);
  fate.read = records;
  fate.uncounted = uncounted;
  fate.memo_missing = memo_missing;
}

// The pointers lead into this object's own tables and hold only while it stays in place.
std::vector<const TableFate*> ReportFacts::uncounted() const {
  std::vector<const TableFate*> out;
  for (const TableFate& t : tables_)
    if (!t.file.empty() && t.uncounted > 0) out.push_back(&t);
  return out;
}

void ReportFacts::wrote(std::string_view file, size_t lines, size_t length) {
  import_files.push_back({file, static_cast<uint32_t>(lines), static_cast<uint32_t>(length)});
}

ProblemList& ReportFacts::problem_list(std::string_view file,
                                       std::span<const std::string_view> notes) {
  problem_lists.push_back({file, notes, {}});
  return problem_lists.back();
}

namespace {

// The stored bytes of an account's number and name, as money is looked up by; false when they are
// wider than the contribution table's fields.
bool money_key(std::string_view number, std::string_view name, MoneyTally::Key& key) {
  // The limits are the room in the key: the number in bytes 0 and 1, its size in byte 2, the
  // name's size in byte 3, the name in bytes 4 to 23.
  if (number.size() > 2 || name.size() > 20) return false;
  if constexpr (std::endian::native == std::endian::little) {
    if (number.size() == 2 && name.size() == 20) {
      // The contribution table's own widths, as nearly every account comes: the words read off
      // the stored bytes, not put together byte by byte in memory and read again, which the
      // processor does slowly.
      uint16_t digits;
      uint32_t head;
      std::memcpy(&digits, number.data(), sizeof digits);
      std::memcpy(&head, name.data(), sizeof head);
      // This must give the same layout as the general way below, because number() and name() read
      // the bytes back: on a little-endian processor bits 16 and 24 begin bytes 2 and 3, and the
      // name's first four characters fill the upper half. The other sixteen fill the next two
      // words.
      key[0] = digits | uint64_t(2) << 16 | uint64_t(20) << 24 | uint64_t(head) << 32;
      std::memcpy(&key[1], name.data() + 4, sizeof key[1]);
      std::memcpy(&key[2], name.data() + 12, sizeof key[2]);
      return true;
    }
  }
  std::array<char, sizeof(MoneyTally::Key)> bytes{};
  // An empty view may hold no pointer at all, which memcpy must not be given.
  if (!number.empty()) std::memcpy(bytes.data(), number.data(), number.size());
  bytes[2] = static_cast<char>(number.size());
  bytes[3] = static_cast<char>(name.size());
  if (!name.empty()) std::memcpy(bytes.data() + 4, name.data(), name.size());
  std::memcpy(key.data(), bytes.data(), bytes.size());
  return true;
}

}  // namespace

// Each word of the key mixed in by a multiplication, the high bits folded down: a slot is chosen
// by the low bits.
uint64_t MoneyTally::Account::hash() const {
  uint64_t h = (key[0] ^ static_cast<uint32_t>(year)) * 0x9E3779B97F4A7C15u;
  // The low bits of a product depend only on the low bits of its factors. Without folding the
  // upper half down, names that differ only in the later characters of a word would all start at
  // the same slot.
  h = (h ^ (h >> 32) ^ key[1]) * 0xC2B2AE3D27D4EB4Fu;
  h = (h ^ (h >> 32) ^ key[2]) * 0x165667B19E3779F9u;
  return h ^ (h >> 32);
}

std::string_view MoneyTally::Account::number() const {
  // The view points into this account's own key, so it is good only while the account stays where
  // it is.
  const char* bytes = reinterpret_cast<const char*>(key.data());
  return {bytes, static_cast<unsigned char>(bytes[2])};
}

std::string_view MoneyTally::Account::name() const {
  const char* bytes = reinterpret_cast<const char*>(key.data());
  return {bytes + 4, static_cast<unsigned char>(bytes[3])};
}

Money& MoneyTally::at(std::string_view number, std::string_view name, int year) {
  Account account;
  // Cutting a wider text could count its money under another account, so it is refused instead.
  if (!money_key(number, name, account.key))
    throw std::logic_error("an account wider than its fields");
  account.year = year;
  // The reference holds only until a new key is added, as the entries lie in a vector that may
  // move when it grows.
  return money_.at(account);
}

void MoneyTally::add_to(ReportFacts& facts) const {
  // Entries that differ only in the letter case of the name meet here: "Building" and "BUILDING"
  // of one number and year are two entries of the tally but add up in one Money of the facts.
  for (const auto& [account, money] : money_.entries())
    facts.money(account.number(), account.name(), account.year) += money;
}

Money& GivingTally::at(std::string_view envelope, int year) {
  uint32_t bytes;
  if (envelope.size() == 4) {
    std::memcpy(&bytes, envelope.data(), sizeof bytes);  // the envelope fields' own width
  } else {
    // A text of another width is padded or cut first, so that it shares its key with the same text
    // as the field stores it.
    const EnvelopeText text = envelope_text(envelope);
    std::memcpy(&bytes, text.data(), sizeof bytes);
  }
  // The text fills the low half of the word and the year the high half; add_to() takes them apart
  // the same way, so the two must change together.
  return money_.at({bytes | uint64_t(static_cast<uint32_t>(year)) << 32});
}

void GivingTally::add_to(ReportFacts& facts) const {
  // In the facts' order, so that each giver and year is placed where the one before it ended.
  struct Of {
    EnvelopeText envelope;
    int year;
    const Money* money;
  };
  std::vector<Of> all;
  all.reserve(money_.entries().size());
  for (const auto& [giving, money] : money_.entries()) {
    Of of{{}, static_cast<int>(static_cast<uint32_t>(giving.bits >> 32)), &money};
    std::memcpy(of.envelope.data(), &giving.bits, of.envelope.size());
    all.push_back(of);
  }
  // The order must be that of the facts' maps, envelope text and then year, for the places handed
  // to them below to be the right ones.
  std::sort(all.begin(), all.end(), [](const Of& a, const Of& b) {
    return a.envelope != b.envelope ? a.envelope < b.envelope : a.year < b.year;
  });
  // `next` is only a hint of where the coming envelope belongs. Where the facts already hold that
  // envelope, try_emplace() returns the one there and its money is added to.
  auto next = facts.giving.begin(), giver = next;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i == 0 || all[i].envelope != all[i - 1].envelope) {
      giver = facts.giving.try_emplace(next, all[i].envelope);
      next = std::next(giver);
    }
    // Years come ascending within a giver, so a new one belongs at the end; a year already there
    // is found and added to, not replaced.
    giver->second.try_emplace(giver->second.end(), all[i].year)->second += *all[i].money;
  }
}

// Tallies are joined through this operator, so a field of Money missing here would lose its count
// when the parts of a loop are put together.
Money& Money::operator+=(const Money& m) {
  read += m.read, set_aside += m.set_aside, written += m.written, unwritten += m.unwritten;
  contributions_read += m.contributions_read;
  contributions_set_aside += m.contributions_set_aside;
  contributions_written += m.contributions_written;
  return *this;
}

Money& ReportFacts::money(std::string_view number, std::string_view name, int year) {
  AccountMoney& account = accounts[fixed<2>(number)];
  const std::string_view spelled = trim(name);
  // The first spelling met is the one kept, so the order in which tallies are added decides what
  // the report shows.
  if (std::none_of(account.names.begin(), account.names.end(),
                   [&](const std::string& n) { return same_but_case(n, spelled); }))
    account.names.emplace_back(spelled);
  return account.years[year];
}

// The ends run on from table to table: with ends 100, 130 and 150, record 100 is of the first
// table, 101 of the second and 131 of the third. A table without records has the same end as the
// one before it and is passed over.
Input ReportFacts::person_source(uint32_t recno) const {
  if (recno <= person_ends[0]) return Input::kMembers;
  if (recno <= person_ends[1]) return Input::kPMem;
  return Input::kProsM;
}

void ReportFacts::person_written(uint32_t recno, std::string_view last, std::string_view first,
                                 std::string_view written) {
  if (recno == 0 || recno > person_envelopes.size()) return;
  const EnvelopeText& before = person_envelopes[recno - 1];
  const std::string_view read(before.data(), before.size());
  // Numbers are compared, not texts, so two texts that read as the same number, or both as none,
  // are no change.
  if (envelope_number(read) == envelope_number(written)) return;
  envelope_changes.push_back({std::string(trim(last)), std::string(trim(first)),
                              person_source(recno), before, envelope_text(written)});
}

namespace {

// What every person a problem list names is, in the possible duplicates.
constexpr std::string_view kListedBecomes = "not converted: no envelope number";

// The key of a person by his trimmed names, kept in `texts`.
std::string_view person_key(KeptTexts& texts, std::string_view last, std::string_view first) {
  // The '\0' between the names keeps "AB" with "C" apart from "A" with "BC". Upper case makes
  // persons typed in different letter case meet under one key.
  char* key = texts.room(last.size() + 1 + first.size());
  char* to = key;
  for (const char c : last) *to++ = static_cast<char>(upper_cp437(static_cast<unsigned char>(c)));
  *to++ = '\0';
  for (const char c : first) *to++ = static_cast<char>(upper_cp437(static_cast<unsigned char>(c)));
  return std::string_view(key, static_cast<size_t>(to - key));
}

}  // namespace

std::string_view KeptTexts::keep(std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  char* const text = room(size);
  char* to = text;
  for (const std::string_view part : parts) {
    if (!part.empty()) std::memcpy(to, part.data(), part.size());
    to += part.size();
  }
  return std::string_view(text, size);
}

// With blocks of 65,536 characters, a text of 20,000 gets its own block. One of 10,000 that no
// longer fits starts a new shared block with 55,536 left, and the rest of the old one stays
// unused. Room for 0 characters may be a null pointer in a store that has no shared block yet.
char* KeptTexts::room(size_t size) {
  constexpr size_t kBlock = size_t(1) << 16;
  if (size <= left_) {
    char* const text = free_;
    free_ += size;
    left_ -= size;
    return text;
  }
  // A text of more than a quarter block has a block of its own, and the room left in the last
  // stays for the next.
  const bool own = size > kBlock / 4;
  std::unique_ptr<char[]> block(new char[own ? size : kBlock]);
  char* const text = block.get();
  blocks_.push_back(std::move(block));
  if (!own) free_ = text + size, left_ = kBlock - size;
  return text;
}

void KeptTexts::take(KeptTexts&& other) {
  // Only the owners of the blocks move, not the characters. This store's own free room is
  // untouched, so it goes on filling its earlier block even though that is no longer the last in
  // the list.
  for (std::unique_ptr<char[]>& block : other.blocks_) blocks_.push_back(std::move(block));
  other.blocks_.clear();
  // Without this the other store would hand out room in a block that now belongs here.
  other.free_ = nullptr;
  other.left_ = 0;
}

void ReportFacts::person_named(uint32_t recno, std::string_view last, std::string_view first,
                               std::string_view family, std::string_view written) {
  const Input table = person_source(recno);
  // This counts on the three member tables following one another in Input. With ends 100, 130 and
  // 150, record 105 is record 5 of the second table's copy, which stored_recno() then turns into
  // its number in the file.
  const size_t i = static_cast<size_t>(table) - static_cast<size_t>(Input::kMembers);
  const uint32_t start = i == 0 ? 0 : person_ends[i - 1];
  const int32_t envelope = envelope_number(written);
  const std::string_view l = trim(last), f = trim(first);
  persons_named.push_back(
      {person_key(named_texts, l, f), named_texts.keep({l}), named_texts.keep({f}), table,
       this->table(table).stored_recno(recno - start), kPersonSdf,
       named_texts.keep({"family ", trim(family), ", envelope ",
                         envelope == 0 ? std::string("none") : std::to_string(envelope)})});
}

bool ReportFacts::names_listed(Input table) {
  return table == Input::kMembers || table == Input::kPMem || table == Input::kProsM;
}

NamedRecord ReportFacts::person_listed(Input table, uint32_t recno, std::string_view last,
                                       std::string_view first, std::string_view list,
                                       KeptTexts& texts) {
  // Here `recno` is kept as given, already the file's number, where person_named() has to work it
  // out.
  const std::string_view l = trim(last), f = trim(first);
  return NamedRecord{person_key(texts, l, f), texts.keep({l}), texts.keep({f}), table, recno, list,
                     kListedBecomes};
}

void ReportFacts::giver_named(uint32_t giver, uint32_t recno, std::string_view family,
                              std::span<const std::string_view> address) {
  if (giver == 0 || giver > givers.size()) return;
  Giver& g = givers[giver - 1];
  g.family = std::string(family);
  std::string key = upper(g.last) + '\0' + upper(g.first);
  for (std::string_view part : address) key += '\0' + upper(trim(part));
  // The list runs parallel to `givers`, so a giver not yet named has an empty entry in his place
  // and the same number finds him in both.
  givers_named.resize(givers.size());
  givers_named[giver - 1] = {named_texts.keep({key}),
                             named_texts.keep({g.last}),
                             named_texts.keep({g.first}),
                             Input::kPeople,
                             table(Input::kPeople).stored_recno(recno),
                             kGablesSdf,
                             named_texts.keep({"family ", trim(family)})};
}

uint32_t ReportFacts::add_giver(std::string_view last, std::string_view first,
                                std::string_view envelope) {
  givers.push_back({std::string(trim(last)), std::string(trim(first)), envelope_text(envelope)});
  return static_cast<uint32_t>(givers.size());
}

void ReportFacts::giver_family(Giver& giver, std::string_view label_name,
                               std::string_view misc_code) {
  // The families the matching makes for givers carry no origin letter and the giver's own name.
  if (family_source(misc_code) == Input::kPeople || giver.last.empty()) return;
  const std::string name(trim(label_name));
  // The name may stand anywhere in the label, in any letter case: for the giver Smith, "John &
  // Mary SMITH" records nothing, while "The Jones Family" is kept as another family's name.
  if (upper(name).find(upper(giver.last)) == std::string::npos) giver.family_name = name;
}

void ReportFacts::contribution_written(uint32_t recno, std::string_view written) {
  if (recno == 0 || recno > giver_of.size() || giver_of[recno - 1] == 0) return;
  Giver& g = givers[giver_of[recno - 1] - 1];
  if (g.written) return;  // all its contributions carry the number settled for it
  g.written = true;
  // Gables.SDF of prx2sdf carries no envelope: its giver is known by his family alone.
  if (const int32_t envelope = envelope_number(written);
      envelope != 0 && giver_of[recno - 1] <= givers_named.size()) {
    // The envelope is added to the words giver_named() stored, so that must have run before:
    // "family A01" becomes "family A01, envelope 12". Naming the giver again afterwards would drop
    // the envelope.
    std::string_view& becomes = givers_named[giver_of[recno - 1] - 1].becomes;
    becomes = named_texts.keep({becomes, ", envelope ", std::to_string(envelope)});
  }
  g.written_as = envelope_text(written);
  const std::string_view read(g.envelope.data(), g.envelope.size());
  if (envelope_number(read) == envelope_number(written)) return;
  envelope_changes.push_back({g.last, g.first, Input::kPeople, g.envelope, envelope_text(written)});
}

}  // namespace prx
