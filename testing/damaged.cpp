/*
 * Supplies tests with small dBASE III tables of known content and with a list of ways to alter
 * them on disk, paired with the outcome expected from the reader. sound_tables() holds the rows to
 * write; damages() builds entries through refused(), which expects an error code, or sound(),
 * which expects rows back. The alterations are closures that run only when an entry's `apply` is
 * called on a folder already holding the sound files. Most load a file into a string, change it
 * there and write it back, finding fields and records through the image's own header. Each entry
 * therefore needs a fresh copy of the files.
 */
#include "testing/damaged.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/value.h"
#include "tables/table.h"
#include "testing/bytes.h"

namespace prx::testing {

namespace fs = std::filesystem;

namespace {

// Numbered sentences are added until there are at least n bytes, then the surplus is cut. The
// first ten lines take 20 bytes and the later ones 21, so memo_text(700) builds 704 bytes and ends
// in "Visit 33 went wel". The numbering makes a misplaced or repeated stretch show up in a
// comparison.
std::string memo_text(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += "Visit " + std::to_string(i) + " went well.\r\n";
  s.resize(n);
  return s;
}

}  // namespace

// The damage list depends on these rows: accounts.dbf must keep five records and family.dbf three,
// and the values at the record numbers it edits must stay. The first family row must also end with
// note_pad, because memo_cut_at() takes its last entry as the memo text. Only the 700-byte memo is
// longer than one 512-byte block. The literal with \x81 is split because the "be" after it would
// be read as more hex digits.
std::vector<SoundTable> sound_tables() {
  return {
      {"members.dbf",
       &kMembersLayout,
       {{{"env_num", "   1"},
         {"familyid", "A1"},
         {"lname", "Smith"},
         {"fname", "John"},
         {"sequence", "1"},
         {"sex", "M"},
         {"adult", "T"},
         {"ch_member", "T"},
         {"birthday", "19500102"},
         {"joined_ch", "19800601"}},
        {{"env_num", "   1"},
         {"familyid", "A1"},
         {"lname", "Smith"},
         {"fname", "Ann"},
         {"sequence", "2"},
         {"sex", "F"},
         {"adult", "T"},
         {"birthday", "19520310"}},
        {{"env_num", "   2"},
         {"familyid", "A2"},
         {"lname", "Jones"},
         {"fname", "Mary"},
         {"sequence", "1"},
         {"sex", "F"},
         {"adult", "T"},
         {"job_can_do", "Choir, flowers"}},
        {{"env_num", "   3"},
         {"familyid", "A3"},
         {"lname", "Brown"},
         {"fname", "Tim"},
         {"sequence", "1"},
         {"sex", "M"}}}},
      {"family.dbf",
       &kFamilyLayout,
       {{{"familyid", "A1"},
         {"salutation", "Mr. and Mrs. Smith"},
         {"labelname", "John and Ann Smith"},
         {"address", "12 Main St"},
         {"city", "Springfield"},
         {"state", "IL"},
         {"zip", "62701"},
         {"homephone", "217-555-0101"},
         {"pas_visit", "19920405"},
         {"note_pad", "Likes hymns."}},
        {{"familyid", "A2"},
         {"salutation", "Mrs. Jones"},
         {"labelname", "Mary Jones"},
         {"address", "4 Oak Ave"},
         {"city", "Springfield"},
         {"state", "IL"},
         {"zip", "62702"},
         {"note_pad", memo_text(700)}},
        {{"familyid", "A3"},
         {"salutation", "Mr. Brown"},
         {"labelname", "Tim Brown"},
         {"address", "9 Elm Rd"},
         {"city", "Chatham"},
         {"state", "IL"},
         {"zip", "62629"},
         {"note_pad",
          "Moved in \x81"
          "ber 1991."}}}},
      {"p_mem.dbf",
       &kMembersLayout,
       {{{"env_num", "  10"},
         {"familyid", "B1"},
         {"lname", "Green"},
         {"fname", "Ruth"},
         {"sequence", "1"},
         {"sex", "F"}}}},
      {"p_fam.dbf",
       &kFamilyLayout,
       {{{"familyid", "B1"},
         {"labelname", "Ruth Green"},
         {"address", "1 Pine Ct"},
         {"city", "Auburn"},
         {"state", "IL"},
         {"zip", "62615"}}}},
      {"pros_m.dbf", &kMembersLayout, {}},
      {"pros_f.dbf", &kFamilyLayout, {}},
      {"labels.dbf",
       &kLabelsLayout,
       {{{"line1", "Pastor Dave White"},
         {"line2", "77 Church St"},
         {"line3", "Springfield, IL 62703"},
         {"mail1", "T"},
         {"zip", "62703"}}}},
      {"people.dbf",
       &kPeopleLayout,
       {{{"lname", "Smith"},
         {"fname", "John"},
         {"env_num", "   1"},
         {"member", "Y"},
         {"address", "12 Main St"},
         {"city", "Springfield"},
         {"state", "IL"},
         {"zip", "62701"}},
        {{"lname", "Jones"},
         {"fname", "Mary"},
         {"env_num", "   2"},
         {"member", "Y"},
         {"address", "4 Oak Ave"},
         {"city", "Springfield"},
         {"state", "IL"},
         {"zip", "62702"}}}},
      {"accounts.dbf",
       &kAccountsLayout,
       {{{"accountnum", "01"},
         {"accountnam", "General Fund"},
         {"env_num", "   1"},
         {"amount", "25.00"},
         {"date", "19930103"}},
        {{"accountnum", "01"},
         {"accountnam", "General Fund"},
         {"env_num", "   2"},
         {"amount", "10.50"},
         {"date", "19930103"}},
        {{"accountnum", "02"},
         {"accountnam", "Building Fund"},
         {"env_num", "   1"},
         {"amount", "100.00"},
         {"date", "19930110"}},
        {{"accountnum", "01"},
         {"accountnam", "General Fund"},
         {"env_num", "   2"},
         {"amount", "7.25"},
         {"date", "19930117"}},
        {{"accountnum", "01"},
         {"accountnam", "General Fund"},
         {"env_num", "   1"},
         {"amount", "25.00"},
         {"date", "19930117"}}}},
      {"acc_num.dbf",
       &kAccNumLayout,
       {{{"acc_num", "General Fund"}}, {{"acc_num", "Building Fund"}}}},
  };
}

const SoundTable& sound_table(const std::string& file) {
  // The list is built on the first call and kept for the life of the program, so returned
  // references stay valid. The file name must match exactly, letter case included.
  static const std::vector<SoundTable> tables = sound_tables();
  for (const SoundTable& t : tables)
    if (t.file == file) return t;
  // An unknown name is a mistake in the test itself, so it throws rather than returning an empty
  // table that would seem to pass.
  throw std::invalid_argument("no sound table " + file);
}

// --- the damage ---------------------------------------------------------------------------------

namespace {

// Binds the one-argument call used by edit() to read_file(), giving the whole file as bytes.
std::string load(const fs::path& p) { return read_file(p); }

// Changes one file of the folder in place.
using Edit = std::function<void(std::string&)>;
// The file name and the edit are captured by value, since the returned function outlives this
// call. The edit may change the length of the string, as the whole file is written back. The file
// must exist under exactly this name in the folder.
std::function<void(const fs::path&)> edit(std::string file, Edit e) {
  return [file, e](const fs::path& dir) {
    std::string s = load(dir / file);
    e(s);
    write_file(dir / file, s);
  };
}

// Places in a sound table image (written by our engine: header right after the descriptors).
size_t header_len(const std::string& s) { return get_le16(s, 8); }
// The length counts the deletion flag byte in front of the fields, so fields of 2, 20, 4, 12 and 8
// bytes give 47.
size_t record_len(const std::string& s) { return get_le16(s, 10); }
// A header is 32 fixed bytes, 32 per descriptor and one terminator, so a length of 193 gives (193
// - 33) / 32 = 5. The division drops a remainder, so up to 31 extra header bytes leave the count
// unchanged, which several edits below rely on. The length must be at least 33, or the unsigned
// subtraction wraps.
size_t descriptor_count(const std::string& s) { return (header_len(s) - 33) / 32; }
// Worked out from the header length, not searched for, so it still finds the place after the
// terminator byte itself has been replaced. With five descriptors it is 32 + 160 = 192.
size_t terminator_at(const std::string& s) { return 32 + 32 * descriptor_count(s); }

// Gives the index of the descriptor, not its byte position; callers turn it into 32 + 32 * index.
// The comparison is exact, so names are passed as the table stores them, in upper case.
size_t descriptor(const std::string& s, std::string_view name) {
  for (size_t i = 0; i < descriptor_count(s); ++i) {
    const char* d = s.data() + 32 + 32 * i;
    // A name of 11 characters has no closing NUL, so the length is capped at 11 to keep from
    // running on into the type byte.
    if (std::string_view(d, strnlen(d, 11)) == name) return i;
  }
  // Throwing here stops a misspelled field name from silently editing some other place in the
  // file.
  throw std::invalid_argument("no field " + std::string(name));
}

// Where field `name` of record n (from 1) starts.
size_t cell(const std::string& s, uint32_t n, std::string_view name) {
  // Starts at 1 to step over the deletion flag.
  size_t offset = 1;
  size_t want = descriptor(s, name);
  // Byte 16 of a descriptor is the field's width. The cast matters where char is signed, as a
  // width above 127 would otherwise be subtracted. After fields of 2 and 20 bytes the next one
  // starts at 1 + 2 + 20 = 23.
  for (size_t i = 0; i < want; ++i) offset += static_cast<unsigned char>(s[32 + 32 * i + 16]);
  return header_len(s) + (n - 1) * record_len(s) + offset;
}
// Points at the record's deletion flag. Because n counts from 1, record_at(s, 3) is also the
// length of a file cut right after its second record.
size_t record_at(const std::string& s, uint32_t n) {
  return header_len(s) + (n - 1) * record_len(s);
}

// Replaces as many bytes as it is given, so the file keeps its length and later records stay put.
// A shorter text leaves the rest of the field as it was; a longer one would run into the next
// field, since the width is not checked. The position is looked up when the edit runs, on the
// image as it then stands.
Edit set_cell(uint32_t n, std::string name, std::string bytes) {
  return [=](std::string& s) { s.replace(cell(s, n, name), bytes.size(), bytes); };
}
// `at` counts from the start of the file and must lie inside it; the index is not checked.
Edit set_byte(size_t at, char c) {
  return [=](std::string& s) { s[at] = c; };
}
// Used on the header length at 8 and the record length at 10 of a table, and on the block size at
// 20 of a memo file.
Edit set_le16(size_t at, uint32_t v) {
  return [=](std::string& s) { put_le16(s, at, v); };
}
// Used on the record count at 4 of a table and on the next free block at 0 of a memo file.
Edit set_le32(size_t at, uint32_t v) {
  return [=](std::string& s) { put_le32(s, at, v); };
}
// The sum is taken as int so that a negative `d` works: 193 with -1 becomes 192. It changes a
// length relative to the sound one, without the caller knowing that value.
Edit add_to_le16(size_t at, int d) {
  return [=](std::string& s) {
    put_le16(s, at, static_cast<uint32_t>(static_cast<int>(get_le16(s, at)) + d));
  };
}

// A field the layout does not declare, put before the field `before` (after the others when
// empty); every record holds `fill` in it.
Edit insert_field(std::string before, std::string name11, char type, uint8_t width,
                  std::string fill) {
  // Rebuilds the image with one more descriptor and one more stretch of bytes in each record, then
  // raises both lengths to match. The result is consistent with itself, so a test sees only the
  // effect of the extra field.
  return [=](std::string& s) {
    // The count and both lengths are read before anything is changed, because the loop below cuts
    // records out of the old image.
    const size_t count = get_le32(s, 4), old_len = record_len(s), old_header = header_len(s);
    const size_t place = before.empty() ? descriptor_count(s) : descriptor(s, before);
    size_t offset = 1;  // where its bytes go in a record
    for (size_t i = 0; i < place; ++i) offset += static_cast<unsigned char>(s[32 + 32 * i + 16]);
    // Puts together one 32-byte descriptor: 11 for the name, 1 for the type, 4 for the data
    // address, 1 for the width and 15 more. A name of 11 characters fills its space and leaves no
    // NUL.
    std::string d = name11.substr(0, 11);
    d.resize(11, '\0');
    d += type;
    d += std::string(4, '\0');
    d += static_cast<char>(width);
    d += std::string(15, '\0');
    // The new descriptor goes in at its place; the piece after it carries the remaining
    // descriptors and the terminator, up to the old header length.
    std::string out =
        s.substr(0, 32 + 32 * place) + d + s.substr(32 + 32 * place, old_header - 32 - 32 * place);
    // One more descriptor adds 32 bytes, so a header of 193 becomes 225.
    put_le16(out, 8, static_cast<uint32_t>(old_header + 32));
    put_le16(out, 10, static_cast<uint32_t>(old_len + width));
    // A short fill is padded with blanks and a long one cut, so each record grows by exactly
    // `width` bytes, as the new record length says.
    std::string f = fill;
    f.resize(width, ' ');
    for (size_t r = 0; r < count; ++r) {
      const std::string record = s.substr(old_header + r * old_len, old_len);
      out += record.substr(0, offset) + f + record.substr(offset);
    }
    // Whatever follows the counted records, such as the end mark, is kept unchanged.
    out += s.substr(old_header + count * old_len);
    s = out;
  };
}
// The empty first argument places the field behind the existing ones.
Edit add_field(std::string name11, char type, uint8_t width, std::string fill) {
  return insert_field("", std::move(name11), type, width, std::move(fill));
}

// Every text field of every record with its trailing blanks stored as NULs, as several writers
// pad texts.
Edit nul_padded_texts() {
  // Works in place and changes no lengths, so descriptors and record positions hold throughout.
  return [](std::string& s) {
    const size_t count = get_le32(s, 4);
    size_t offset = 1;
    for (size_t i = 0; i < descriptor_count(s); ++i) {
      const size_t width = static_cast<unsigned char>(s[32 + 32 * i + 16]);
      // Byte 11 of a descriptor is the field's type; numbers, dates, logicals and memo numbers are
      // left alone.
      if (s[32 + 32 * i + 11] == 'C')
        for (size_t r = 0; r < count; ++r) {
          char* cell = s.data() + header_len(s) + r * record_len(s) + offset;
          // Runs from the last byte backwards and stops at the first one that is not a blank, so
          // blanks in front or inside are kept: "   1" stays as it is, while an empty text turns
          // into NULs throughout.
          for (size_t k = width; k > 0 && cell[k - 1] == ' '; --k) cell[k - 1] = '\0';
        }
      offset += width;
    }
  };
}

// Every record padded with `extra` bytes of `fill` after its fields, as some programs write
// them, and the header's record length saying so.
Edit pad_records(size_t extra, char fill) {
  // The descriptors are left alone, so the record length exceeds the sum of the field widths by
  // `extra`, with the data really spaced that way. Compare the entries that change only the length
  // in the header, which are refused.
  return [=](std::string& s) {
    const size_t count = get_le32(s, 4), len = record_len(s), header = header_len(s);
    std::string out = s.substr(0, header);
    put_le16(out, 10, static_cast<uint32_t>(len + extra));
    for (size_t r = 0; r < count; ++r)
      out += s.substr(header + r * len, len) + std::string(extra, fill);
    // The end mark and anything behind it follow the last padded record directly.
    out += s.substr(header + count * len);
    s = out;
  };
}

// Every family's memo text as it reads from a memo file that holds only its first `size` bytes.
std::function<void(std::vector<Row>&)> memo_cut_at(size_t size) {
  // Block 0 takes the first 512 bytes, so a file of 512 bytes or fewer holds no text. With 520
  // bytes, 520 - 512 = 8 bytes of the first memo remain and it reads "Likes hy"; the other rows
  // read as empty.
  return [=](std::vector<Row>& rows) {
    for (Row& row : rows)
      for (auto& [field, value] : row)
        if (field == "note_pad") value.clear();
    // The first text starts in block 1; the rest lie after it.
    if (size > 512 && !rows.empty()) {
      // The loop above has already cleared the value, so the text is taken again from the sound
      // table. That table's first row must have note_pad as its last entry.
      for (auto& [field, value] : rows[0])
        if (field == "note_pad")
          value = sound_table("family.dbf").rows[0].back().second.substr(0, size - 512);
    }
  };
}

// The memo block number stored in record n.
uint32_t memo_block(const std::string& dbf, uint32_t n) {
  // std::stoul skips the blanks in front of a right-aligned number. It throws on a field of
  // blanks, so record n must have a memo.
  return static_cast<uint32_t>(std::stoul(dbf.substr(cell(dbf, n, "NOTE_PAD"), 10)));
}

// Readers of one sound value changed.
std::function<void(std::vector<Row>&)> reads(size_t record, std::string field, std::string value) {
  // `record` counts from 1 like the records of a file, while rows count from 0. A record outside
  // the rows throws from at() instead of being passed over.
  return [=](std::vector<Row>& rows) {
    Row& row = rows.at(record - 1);
    auto it = std::find_if(row.begin(), row.end(), [&](const auto& p) { return p.first == field; });
    // A sound row lists only the fields that were set, so a field it leaves out is added rather
    // than changed.
    if (it == row.end())
      row.emplace_back(field, value);
    else
      it->second = value;
  };
}
// `n` must not exceed the number of rows, as resize() would otherwise add empty ones.
std::function<void(std::vector<Row>&)> reads_first(size_t n) {
  return [=](std::vector<Row>& rows) { rows.resize(n); };
}

// Fills in an entry the reader must turn down with `code`. `names` is the file at fault, which for
// memo trouble can be family.dbt although `table` remains family.dbf. `words` are pieces of text
// to look for in the message and may be left empty.
Damage refused(std::string kind, std::string table, std::function<void(const fs::path&)> apply,
               Code code, std::string names, std::vector<std::string> words = {}) {
  Damage d;
  d.kind = std::move(kind);
  d.table = std::move(table);
  d.apply = std::move(apply);
  d.fatal = code;
  d.names = std::move(names);
  d.words = std::move(words);
  return d;
}

// Fills in an entry that must still be readable. `reads_as` turns the sound rows into the expected
// ones and is left out where the damage should not alter a value. Special expectations, such as
// uncounted records or a stopped run, are set on v.back() right after the push.
Damage sound(std::string kind, std::string table, std::function<void(const fs::path&)> apply,
             std::function<void(std::vector<Row>&)> reads_as = {}) {
  Damage d;
  d.kind = std::move(kind);
  d.table = std::move(table);
  d.apply = std::move(apply);
  d.reads_as = std::move(reads_as);
  return d;
}

// These strings are made while this file's static data is set up, so damages() belongs in code
// that runs after that, not in the initializer of a static object elsewhere.
const std::string kAcc = "accounts.dbf";
const std::string kFam = "family.dbf";
const std::string kFamMemo = "family.dbt";
const std::string kMem = "members.dbf";
const std::string kPeople = "people.dbf";

}  // namespace

// The number that opens each kind is its group, matching the headings below. Lines that change
// v.back() belong to the push just above, so a new entry must not be put between the two.
std::vector<Damage> damages() {
  std::vector<Damage> v;
  const Code bad = Code::kDamaged;

  // 1: cut short.
  v.push_back(refused("1 zero-byte file", kAcc, edit(kAcc, [](std::string& s) { s.clear(); }), bad,
                      kAcc, {"empty"}));
  v.push_back(refused("1 shorter than its 32-byte header", kAcc,
                      edit(kAcc, [](std::string& s) { s.resize(20); }), bad, kAcc, {"32"}));
  // Keeps the fixed header, two whole descriptors and 7 bytes of the third, 103 bytes in all,
  // while the header still gives its full length.
  v.push_back(refused("1 cut inside the field descriptors", kAcc,
                      edit(kAcc, [](std::string& s) { s.resize(32 + 32 * 2 + 7); }), bad, kAcc));
  // 64 bytes is 32 + 32, so the cut falls on a descriptor boundary and no half descriptor gives it
  // away.
  v.push_back(refused("1 cut right after the first descriptor", kFam,
                      edit(kFam, [](std::string& s) { s.resize(64); }), bad, kFam));
  v.push_back(refused("1 descriptors ended by 0x0A, the header length a byte longer", kAcc,
                      edit(kAcc,
                           [](std::string& s) {
                             // The byte after 0x0A is an 'x' here. The same layout with 0x00 in
                             // that place is expected to read soundly, in group 9.
                             s[terminator_at(s)] = '\x0A';
                             s.insert(terminator_at(s) + 1, 1, 'x');
                             put_le16(s, 8, static_cast<uint32_t>(header_len(s) + 1));
                           }),
                      bad, kAcc, {"run past the header length"}));
  v.push_back(refused("1 no 0x0D terminator", kAcc,
                      edit(kAcc, [](std::string& s) { s[terminator_at(s)] = ' '; }), bad, kAcc));
  v.push_back(refused("1 no terminator, the header running into the records", kAcc,
                      edit(kAcc,
                           [](std::string& s) {
                             // With 31 bytes more, a header of 193 becomes 224 = 32 + 6 * 32. The
                             // 'X' then looks like the start of a sixth descriptor made of record
                             // bytes, with no room left for a terminator.
                             s[terminator_at(s)] = 'X';
                             put_le16(s, 8, static_cast<uint32_t>(header_len(s) + 31));
                           }),
                      bad, kAcc));

  // 2: other versions of the format.
  for (unsigned char version : {0x8B, 0x30, 0xF5, 0x04, 0x02, 0x00}) {
    // The version goes into the kind as hex so that the entries of this loop can be told apart.
    // "0x8B" and its NUL need 5 of the 8 bytes.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", version);
    v.push_back(refused(std::string("2 version byte ") + hex, kAcc,
                        edit(kAcc, set_byte(0, static_cast<char>(version))), Code::kNotDbase, kAcc,
                        {"not a dBASE III table"}));
  }
  // Version 0x8C has a message of its own that tells the user what to do; it is tried on a table
  // with a memo file and on one without.
  for (const std::string& table : {kAcc, kFam})
    v.push_back(refused("2 dBASE 7 table 0x8C", table, edit(table, set_byte(0, '\x8C')),
                        Code::kNotDbase, table,
                        {"is a dBASE 7 table: save it as dBASE III in its program"}));
  v.push_back(refused("2 dBASE IV memo table 0x8B", kFam, edit(kFam, set_byte(0, '\x8B')),
                      Code::kNotDbase, kFam, {"not a dBASE III table"}));

  // 3: a header that disagrees with itself.
  v.push_back(refused("3 header length one byte long, no padding", kAcc,
                      edit(kAcc, add_to_le16(8, 1)), bad, kAcc));
  v.push_back(
      refused("3 header length one byte short", kAcc, edit(kAcc, add_to_le16(8, -1)), bad, kAcc));
  v.push_back(refused("3 header length a descriptor too long", kAcc, edit(kAcc, add_to_le16(8, 32)),
                      bad, kAcc));
  // A length of 40 ends 8 bytes into the first descriptor.
  v.push_back(refused("3 header length short of the first descriptor", kAcc,
                      edit(kAcc, set_le16(8, 40)), bad, kAcc));
  // The records themselves are not padded, so the length fits neither the field widths nor the
  // data.
  v.push_back(refused("3 record length one byte long", kAcc, edit(kAcc, add_to_le16(10, 1)), bad,
                      kAcc, {"record length"}));
  v.push_back(refused("3 record length one byte short", kAcc, edit(kAcc, add_to_le16(10, -1)), bad,
                      kAcc, {"record length"}));
  v.push_back(
      sound("3 records padded beyond their fields", kPeople, edit(kPeople, pad_records(5, '\0'))));
  v.push_back(
      sound("3 memo table's records padded with NULs", kFam, edit(kFam, pad_records(3, '\0'))));
  v.push_back(
      sound("3 records padded by one byte, no end mark", kAcc, edit(kAcc, [](std::string& s) {
              // The edit made by pad_records() is called directly on the string. Removing the end
              // mark afterwards leaves the last record's padding byte as the last byte of the
              // file.
              pad_records(1, 'x')(s);
              s.pop_back();
            })));
  // "AMOUNT" takes bytes 0 to 5 of its name, so byte 6 is the closing NUL. Overwriting it gives
  // "AMOUNTX", a field of the right type and width under a name the layout does not have.
  v.push_back(
      refused("3 declared field missing", kAcc,
              edit(kAcc, [](std::string& s) { s[32 + 32 * descriptor(s, "AMOUNT") + 6] = 'X'; }),
              Code::kNoField, kAcc, {"has no field amount (N(12,2))"}));
  v.push_back(refused("3 declared field of another width", kAcc,
                      edit(kAcc,
                           [](std::string& s) {
                             // One width goes from 2 to 1 and the other from 20 to 21. Their sum
                             // stays 22, so the record length still agrees and the width itself
                             // has to be what is reported.
                             s[32 + 32 * descriptor(s, "ACCOUNTNUM") + 16] = 1;
                             s[32 + 32 * descriptor(s, "ACCOUNTNAM") + 16] = 21;
                           }),
                      Code::kFieldWidth, kAcc, {"field accountnum is C(1), not C(2)"}));
  v.push_back(
      refused("3 declared field of another type", kAcc,
              edit(kAcc, [](std::string& s) { s[32 + 32 * descriptor(s, "DATE") + 11] = 'C'; }),
              Code::kFieldWidth, kAcc, {"field date is C(8), not D(8)"}));
  v.push_back(refused("3 record length 0", kAcc, edit(kAcc, set_le16(10, 0)), bad, kAcc));
  // The widths now also add up to 12 less than the record length; the expected words make sure the
  // message names the field and its zero width.
  v.push_back(
      refused("3 field of width 0", kAcc,
              edit(kAcc, [](std::string& s) { s[32 + 32 * descriptor(s, "AMOUNT") + 16] = 0; }),
              bad, kAcc, {"AMOUNT", "width 0"}));
  // A declared field of a type the layout does not give it: refused, naming the field, the type
  // it has and the one it needs.
  for (const auto& [type, as] :
       std::vector<std::pair<char, std::string>>{{'F', "F(20,0)"},
                                                 {'B', "B(20)"},
                                                 {'\0', "of the type byte 0, 20 wide"},
                                                 {'c', "c(20)"}}) {
    // std::to_string turns the character into its number, so 'F' appears as 70 and the NUL type as
    // 0, which keeps an unprintable byte out of the kind.
    v.push_back(refused(
        "3 declared field of the type byte " + std::to_string(type), kAcc,
        edit(kAcc,
             [type](std::string& s) { s[32 + 32 * descriptor(s, "ACCOUNTNAM") + 11] = type; }),
        Code::kFieldWidth, kAcc, {"field accountnam is " + as + ", not C(20)"}));
  }
  v.push_back(
      refused("3 declared number stored as a float field", kAcc,
              edit(kAcc, [](std::string& s) { s[32 + 32 * descriptor(s, "AMOUNT") + 11] = 'F'; }),
              Code::kFieldWidth, kAcc, {"field amount is F(12,2), not N(12,2)"}));
  // Fields no layout declares, of the types other programs give them, among the declared ones or
  // after them: carried along unread, whatever bytes they hold.
  struct Undeclared {
    // Together with the type this tells the entries apart in their kinds.
    const char* what;
    // `before` names an existing field in that table, or is empty to put the new one last.
    std::string table, before, name;
    char type;
    uint8_t width;
    // Shorter than `width` is fine, as insert_field() pads it with blanks: "1.5E+02" has 7 of its
    // 20 bytes.
    std::string fill;
  };
  // Binary fills give their length explicitly, because a string made from a plain literal would
  // end at its first NUL.
  const Undeclared undeclared[] = {
      {"float F", kAcc, "AMOUNT", "WEIGHT", 'F', 10, "    12.500"},
      {"float F after the others", kMem, "", "WEIGHT", 'F', 20, "1.5E+02"},
      {"integer I", kMem, "LNAME", "ID", 'I', 4, std::string("\x01\0\0\0", 4)},
      {"currency Y", kAcc, "", "FEE", 'Y', 8, std::string("\x10\x27\0\0\0\0\0\0", 8)},
      {"double B", kPeople, "CITY", "RATE", 'B', 8, std::string("\0\0\0\0\0\0\xF0\x3F", 8)},
      {"double O", kFam, "NOTE_PAD", "RATE", 'O', 8, std::string(8, '\xFF')},
      {"timestamp @", kAcc, "DATE", "STAMP", '@', 8, std::string("\0\x25\x3D\x42\0\0\0\0", 8)},
      {"autoincrement +", kMem, "", "SEQNO", '+', 4, std::string("\0\0\0\x07", 4)},
      {"null flags 0", kPeople, "", "_NullFlags", '0', 1, std::string(1, '\0')},
      {"date and time T", kAcc, "ENV_NUM", "WHEN", 'T', 8, std::string(8, '\0')},
      {"picture G", kFam, "", "PICTURE", 'G', 10, "         1"},
      {"type byte 0", kAcc, "", "ODD", '\0', 3, "abc"},
      {"type byte 255", kPeople, "LNAME", "ODD", '\xFF', 2, "\xFF\xFF"},
      {"lower-case c", kPeople, "", "remark", 'c', 6, "hello"},
  };
  // The array is local to this function, but insert_field() keeps copies of the values, so the
  // edits can run after it has returned.
  for (const Undeclared& u : undeclared)
    v.push_back(sound(std::string("3 an undeclared field of type ") + u.what, u.table,
                      edit(u.table, insert_field(u.before, u.name, u.type, u.width, u.fill))));
  v.push_back(refused("3 an undeclared float field past the record length", kAcc,
                      edit(kAcc,
                           [](std::string& s) {
                             // Inserting first raises the record length by 10. Taking 3 off that
                             // new length leaves the last 3 bytes of the field outside the record.
                             insert_field("", "WEIGHT", 'F', 10, "1")(s);
                             put_le16(s, 10, static_cast<uint32_t>(record_len(s) - 3));
                           }),
                      bad, kAcc, {"record length"}));
  v.push_back(refused("3 undeclared memo field of width 1", kFam,
                      edit(kFam, add_field("REMARK", 'M', 1, " ")), bad, kFam,
                      {"memo field REMARK has the width 1"}));
  v.push_back(refused("3 duplicate field name", kAcc,
                      edit(kAcc, add_field("ENV_NUM", 'C', 4, "9999")), bad, kAcc,
                      {"two fields named ENV_NUM"}));
  // Names are compared without regard to letter case, and the message gives the name in upper case
  // although the second descriptor stores it in lower case.
  v.push_back(refused("3 duplicate field name in another letter case", kAcc,
                      edit(kAcc, add_field("amount", 'N', 12, "       99.00")), bad, kAcc,
                      {"two fields named AMOUNT"}));
  v.push_back(
      sound("3 field names with garbage after the NUL", kAcc, edit(kAcc, [](std::string& s) {
              // The name ends at byte 6, so the four bytes from 7 fill the rest of its 11.
              size_t d = 32 + 32 * descriptor(s, "AMOUNT");
              std::memcpy(&s[d + 7], "Zq\x7F!", 4);
              d = 32 + 32 * descriptor(s, "DATE");
              // The six bytes from 5 to 10 follow the NUL after "DATE". They include 0x0D and
              // 0x1A, which must not be taken for the terminator or the end mark in the middle of
              // a descriptor.
              std::memcpy(&s[d + 5], "\xFF\x01xy\x0D\x1A", 6);
            })));
  v.push_back(
      sound("3 field descriptors with stale data addresses", kAcc, edit(kAcc, [](std::string& s) {
              // Bytes 12 to 15 of a descriptor must be ignored. Subtracting i gives each field a
              // different value.
              for (size_t i = 0; i < descriptor_count(s); ++i)
                put_le32(s, 32 + 32 * i + 12, 0xDEADBEEF - static_cast<uint32_t>(i));
            })));
  v.push_back(sound("3 an undeclared date field of width 5", kAcc,
                    edit(kAcc, add_field("SHORTDATE", 'D', 5, "19931"))));

  // 4: counts and the end mark.
  v.push_back(
      refused("4 count past the data", kAcc, edit(kAcc, set_le32(4, 6)), bad, kAcc, {"6", "5"}));
  // Record 5 keeps 20 of its bytes, so four whole records remain against a count of five.
  v.push_back(
      refused("4 truncated inside the last record", kAcc,
              edit(kAcc, [](std::string& s) { s.resize(record_at(s, 5) + 20); }), bad, kAcc,
              {"is cut off inside record 5: it holds 4 whole records, its header counts 5"}));
  // The file ends exactly where record 3 would start, so there is no broken record and the message
  // only compares the two counts.
  v.push_back(refused("4 truncated after the second record", kAcc,
                      edit(kAcc, [](std::string& s) { s.resize(record_at(s, 3)); }), bad, kAcc,
                      {"holds 2 whole records but its header counts 5"}));
  // Only the deletion flag of record 3 is left.
  v.push_back(
      refused("4 memo table truncated inside its records", kFam,
              edit(kFam, [](std::string& s) { s.resize(record_at(s, 3) + 1); }), bad, kFam,
              {"is cut off inside record 3: it holds 2 whole records, its header counts 3"}));
  v.push_back(refused("4 truncated inside the first record", kAcc,
                      edit(kAcc, [](std::string& s) { s.resize(record_at(s, 1) + 3); }), bad, kAcc,
                      {"cut off inside record 1: it holds 0 whole records"}));
  v.push_back(sound("4 count smaller than the data (a crashed append)", kAcc,
                    edit(kAcc, set_le32(4, 3)), reads_first(3)));
  // Five records lie in the file and three are counted. The other two are not read but must be
  // reported as uncounted.
  v.back().uncounted = 2;
  v.push_back(sound("4 count 0 with records after the header", kAcc, edit(kAcc, set_le32(4, 0)),
                    reads_first(0)));
  // None of the five records is counted, so the rows are empty and all five are reported.
  v.back().uncounted = 5;
  v.push_back(sound("4 no end mark", kAcc, edit(kAcc, [](std::string& s) { s.pop_back(); })));
  // The 8 bytes cover "General " and turn its blank into 0x1A, while "Fund" stays from the sound
  // record. The expected text is written in two pieces because F is a hex digit and would join the
  // escape.
  v.push_back(sound("4 a stray end mark inside a record", kAcc,
                    edit(kAcc, set_cell(2, "ACCOUNTNAM", "General\x1A")),
                    reads(2, "accountnam",
                          "General\x1A"
                          "Fund")));
  v.push_back(sound("4 the end mark after the third record, no end mark at the end", kAcc,
                    edit(kAcc, [](std::string& s) {
                      s.pop_back();
                      // The inserted mark pushes record 4 back by one byte and the erase removes
                      // that record's old flag, so the mark ends up in the flag's place and all
                      // five records keep their positions. The count decides how many there are,
                      // not the first 0x1A.
                      s.insert(record_at(s, 4), 1, '\x1A');
                      s.erase(record_at(s, 4) + 1, 1);  // the fourth record's blank flag
                    })));
  v.push_back(sound("4 two end marks", kAcc, edit(kAcc, [](std::string& s) { s += '\x1A'; })));
  v.push_back(sound("4 bytes after the end mark, shorter than a record", kAcc,
                    edit(kAcc, [](std::string& s) { s += "\r\n\0abc"; })));
  v.push_back(sound("4 no end mark, bytes shorter than a record after the last", kAcc,
                    edit(kAcc, [](std::string& s) {
                      s.pop_back();
                      s += std::string(46, '\0');
                    })));

  // 5: values.
  for (char flag : {'x', '#', '\x1A', '\xFF', 'D'}) {
    // Each of these bytes leaves the record live with its values unchanged; only '*', tried in
    // group 9, makes it deleted. Where char is signed, the number shown for '\xFF' is -1.
    v.push_back(sound(std::string("5 deletion flag byte ") + std::to_string(flag), kAcc,
                      edit(kAcc, [flag](std::string& s) { s[record_at(s, 2)] = flag; })));
  }
  // Blanks and NULs are the empty number and the empty date; the rest stops a run.
  struct Value {
    std::string text;
    // True where the field holds something that is neither a value nor empty. Either way the field
    // reads as empty.
    bool stops;
  };
  for (Value n : std::vector<Value>{{"garbage!!!!!", true},
                                    {"************", true},
                                    {"            ", false},
                                    {std::string(12, '\0'), false},
                                    {"   -.-.-.-  ", true},
                                    {"ABC123456.78", true}}) {
    // Holds the text at 12 bytes, the width of AMOUNT, so the edit covers the whole field and
    // nothing beyond it.
    n.text.resize(12, '\0');
    v.push_back(sound("5 numeric field holding \"" + n.text + "\"", kAcc,
                      edit(kAcc, set_cell(3, "AMOUNT", n.text)), reads(3, "amount", "")));
    // `n` is a copy made for this pass, so resizing its text does not touch the list.
    v.back().stops_run = n.stops;
  }
  // Eight zeros pass as an empty date as well. Among the others are month 13, 30 February and a
  // year left blank; each has eight characters, yet none is a date. The literal with \x1A is split
  // so that "01" does not join the escape.
  for (const Value& d : std::vector<Value>{{"00000000", false},
                                           {"19931301", true},
                                           {"1993 301", true},
                                           {"19930230", true},
                                           {"ABCDEFGH", true},
                                           {"19930\x1A"
                                            "01",
                                            true},
                                           {"-1930101", true},
                                           {"    0101", true}}) {
    v.push_back(sound("5 date field holding \"" + d.text + "\"", kAcc,
                      edit(kAcc, set_cell(4, "DATE", d.text)), reads(4, "date", "")));
    v.back().stops_run = d.stops;
  }

  // 6: memo files. Memo texts are only ever copied whole: a text that is not there reads as none.
  v.push_back(sound(
      "6 memo file missing", kFam, [](const fs::path& dir) { fs::remove(dir / kFamMemo); },
      memo_cut_at(0)));
  // Set here only. An empty memo file gives the same rows, but the file is there.
  v.back().memo_missing = true;
  v.push_back(sound("6 memo file empty", kFam, edit(kFamMemo, [](std::string& s) { s.clear(); }),
                    memo_cut_at(0)));
  // 100 bytes do not even complete block 0, so no text can be read.
  v.push_back(sound("6 memo file shorter than block 0", kFam,
                    edit(kFamMemo, [](std::string& s) { s.resize(100); }), memo_cut_at(100)));
  v.push_back(sound("6 memo file cut inside the first text's block", kFam,
                    edit(kFamMemo, [](std::string& s) { s.resize(520); }), memo_cut_at(520)));
  v.push_back(sound("6 memo block number past the end", kFam,
                    edit(kFam, set_cell(2, "NOTE_PAD", "        99")), reads(2, "note_pad", "")));
  // The number is larger than 4294967295, the highest that fits in 32 bits. Cut to 32 bits it
  // would become 1410065407, so it must be recognised as past the end without wrapping.
  v.push_back(sound("6 memo block number far past the end", kFam,
                    edit(kFam, set_cell(1, "NOTE_PAD", "9999999999")), reads(1, "note_pad", "")));
  // The highest 32-bit number. Multiplied by the block size of 512 it needs more than 32 bits, so
  // the place in the file has to be worked out in a wider type.
  v.push_back(sound("6 memo block number 2^32 - 1", kFam,
                    edit(kFam, set_cell(1, "NOTE_PAD", "4294967295")), reads(1, "note_pad", "")));
  // A well-formed number past the end merely reads as no memo, but text that is no number is
  // refused. The error names the memo file although the bytes changed lie in family.dbf. In the
  // last value the digit 1 is written \x31, because "\01" would be a single octal escape.
  for (std::string f :
       std::vector<std::string>{"      12ab", "     1 2  ", "        -1", "0x00000001",
                                "1.0       ", std::string("\0\0\0\0\0\0\0\0\0\x31", 10)}) {
    v.push_back(refused("6 memo block number holding \"" + f + "\"", kFam,
                        edit(kFam, set_cell(1, "NOTE_PAD", f)), Code::kMemo, kFamMemo));
  }
  // rfind() finds the last pair of end bytes, and the file is cut just in front of it. The text
  // itself is whole, so it must read as before with the end of the file closing it.
  v.push_back(sound("6 last memo text without its end, the file ending there", kFam,
                    edit(kFamMemo, [](std::string& s) { s.resize(s.rfind("\x1A\x1A")); })));
  v.push_back(refused("6 memo file with 64-byte blocks in its header", kFam,
                      edit(kFamMemo,
                           [](std::string& s) {
                             // A version byte other than 3 is what makes the block size at byte 20
                             // count; compare the entry below that fills a version 3 header with
                             // leftovers.
                             s[16] = 0;
                             put_le16(s, 20, 64);
                           }),
                      Code::kMemo, kFamMemo, {"64"}));
  v.push_back(refused("6 memo file with 1024-byte blocks in its header", kFam,
                      edit(kFamMemo, set_le16(20, 1024)), Code::kMemo, kFamMemo, {"1024"}));
  v.push_back(
      sound("6 memo header naming 512-byte blocks", kFam, edit(kFamMemo, set_le16(20, 512))));
  v.push_back(sound("6 dBASE III memo header: version 3, the rest left over", kFam,
                    edit(kFamMemo, [](std::string& s) {
                      // Starts at 4 to leave the next free block alone. Bytes 20 and 21 become 140
                      // and 147, a block size of 37772 if it were believed, which it must not be
                      // in a version 3 header.
                      for (size_t i = 4; i < 512; ++i) s[i] = static_cast<char>(i * 7);
                      // Has to come after the loop, which leaves 16 * 7 = 112 in this byte.
                      s[16] = 0x03;
                    })));
  // The reader must go by the real length of the file, not by this number.
  v.push_back(sound("6 memo header claiming 2^32 - 1 as the next free block", kFam,
                    edit(kFamMemo, set_le32(0, 0xFFFFFFFF))));

  // 5 (more): values as other programs store them.
  v.push_back(sound("5 number left-aligned, padded with NULs", kAcc,
                    edit(kAcc, set_cell(1, "AMOUNT", std::string("25.00\0\0\0\0\0\0\0", 12)))));
  v.push_back(sound("5 number left-aligned, padded with blanks", kAcc,
                    edit(kAcc, set_cell(3, "AMOUNT", "100.00      "))));
  v.push_back(sound("5 number right-aligned, padded with NULs", kAcc,
                    edit(kAcc, set_cell(2, "AMOUNT", std::string(7, '\0') + "10.50"))));
  v.push_back(sound("5 date field blank", kAcc, edit(kAcc, set_cell(2, "DATE", "        ")),
                    reads(2, "date", "")));
  v.push_back(sound("5 date field of NULs", kAcc,
                    edit(kAcc, set_cell(2, "DATE", std::string(8, '\0'))), reads(2, "date", "")));
  v.push_back(sound("5 logical field in lower case", kMem, edit(kMem, set_cell(1, "ADULT", "t"))));
  // The sound row 4 sets no adult and row 2 no ch_member, so f here and ? in the next entry leave
  // the expected rows as they are.
  v.push_back(sound("5 logical field holding f", kMem, edit(kMem, set_cell(4, "ADULT", "f"))));
  v.push_back(sound("5 logical field holding ?", kMem, edit(kMem, set_cell(2, "CH_MEMBER", "?"))));
  v.push_back(sound("5 logical field blank", kMem, edit(kMem, set_cell(3, "ADULT", " ")),
                    reads(3, "adult", "")));
  // The three blanks at the end belong to the field's padding and are not part of the text read
  // back. The bytes above 0x7F must come through unchanged, also where char is signed.
  v.push_back(sound("5 text with bytes of the upper half of the code page", kPeople,
                    edit(kPeople, set_cell(2, "CITY", "Spr\x81ngf\xE9\xFFld   ")),
                    reads(2, "city", "Spr\x81ngf\xE9\xFFld")));

  // Texts padded with NULs read as padded with blanks; a NUL inside a text reads as a blank.
  for (const std::string& table :
       {kAcc, kMem, kFam, kPeople, std::string("labels.dbf"), std::string("acc_num.dbf"),
        std::string("p_mem.dbf"), std::string("p_fam.dbf")})
    v.push_back(sound("5 every text padded with NULs", table, edit(table, nul_padded_texts())));
  v.push_back(sound("5 a NUL inside a text", kPeople,
                    edit(kPeople, set_cell(2, "CITY", std::string("Spring\0field", 12))),
                    reads(2, "city", "Spring field")));
  // Only padding at the end is dropped, so the two NULs in front remain as two blanks.
  v.push_back(sound("5 NULs before a text", kMem,
                    edit(kMem, set_cell(1, "FNAME", std::string("\0\0John", 6))),
                    reads(1, "fname", "  John")));
  v.push_back(sound("5 a text of NULs only", kFam,
                    edit(kFam, set_cell(2, "SALUTATION", std::string(25, '\0'))),
                    reads(2, "salutation", "")));

  // 7: claims the file cannot hold.
  v.push_back(refused("7 count of 2^32 - 1 records", kAcc, edit(kAcc, set_le32(4, 0xFFFFFFFF)), bad,
                      kAcc, {"4294967295", "5"}));
  v.push_back(refused("7 count of 2^31 records", kAcc, edit(kAcc, set_le32(4, 0x80000000)), bad,
                      kAcc, {"2147483648"}));
  v.push_back(refused("7 count of 2^31 records of 64 KiB", kAcc,
                      edit(kAcc,
                           [](std::string& s) {
                             // Count and record length together claim 2147483648 * 65535 bytes,
                             // about 128 TiB. The product does not fit in 32 bits, and the claim
                             // has to be refused by comparing it with the file's size, before any
                             // memory is set aside for it.
                             put_le32(s, 4, 0x80000000);
                             put_le16(s, 10, 0xFFFF);
                           }),
                      bad, kAcc));
  v.push_back(refused("7 header of 64 KiB", kAcc, edit(kAcc, set_le16(8, 0xFFFF)), bad, kAcc));
  v.push_back(
      refused("7 memo table header of 64 KiB", kFam, edit(kFam, set_le16(8, 0xFFFF)), bad, kFam));

  // 8: not a readable file.
  v.push_back(refused("8 a text file saved under the table's name", kAcc,
                      edit(kAcc, [](std::string& s) { s = "Name,Amount\r\nSmith,25.00\r\n"; }),
                      Code::kNotDbase, kAcc, {"is not a table at all"}));
  v.push_back(refused("8 a spreadsheet saved under the table's name", kPeople,
                      edit(kPeople,
                           [](std::string& s) {
                             // The padding makes 8 + 504 = 512 bytes, long enough for a full
                             // header, so it is the content and not the size that gives the file
                             // away. The length 8 is given for the leading bytes.
                             s = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                 std::string(504, '\0');
                           }),
                      Code::kNotDbase, kPeople, {"is not a table at all"}));
  v.push_back(refused("8 table name that is a folder", kAcc,
                      [](const fs::path& dir) {
                        // The file has to go first, since a folder cannot be made under a name
                        // already taken.
                        fs::remove(dir / kAcc);
                        fs::create_directory(dir / kAcc);
                      },
                      Code::kOpen, kAcc, {"folder"}));
  v.push_back(refused("8 memo file name that is a folder", kFam,
                      [](const fs::path& dir) {
                        fs::remove(dir / kFamMemo);
                        fs::create_directory(dir / kFamMemo);
                      },
                      Code::kOpen, kFamMemo, {"folder"}));
  v.push_back(refused(
      "8 table name that is a link to nowhere", kAcc,
      [](const fs::path& dir) {
        // create_symlink() does not require its target to exist, so the name shows up in the
        // folder but opening it fails.
        fs::remove(dir / kAcc);
        fs::create_symlink(dir / "gone.dbf", dir / kAcc);
      },
      Code::kOpen, kAcc));
  v.push_back(refused(
      "8 table name that is a named pipe", kAcc,
      [](const fs::path& dir) {
        // Opening a pipe to read normally waits until someone opens it to write. The reader has to
        // notice the kind of file beforehand, or the test would hang here.
        fs::remove(dir / kAcc);
        ::mkfifo((dir / kAcc).c_str(), 0644);
      },
      Code::kOpen, kAcc));
  {
    Damage d = refused(
        "8 table that cannot be read", kAcc,
        [](const fs::path& dir) { fs::permissions(dir / kAcc, fs::perms::none); }, Code::kOpen,
        kAcc);
    // The superuser can read a file whatever its permission bits say, so under that account this
    // entry would show nothing.
    d.needs_ordinary_user = true;
    v.push_back(d);
  }

  // 9: what other software leaves in sound files.
  v.push_back(sound("9 header one byte long: 0x0D then 0x00", kAcc, edit(kAcc, [](std::string& s) {
                      // The inserted byte moves the records back by one and the header length
                      // follows. The second line can still use header_len(), as the insert lies
                      // behind bytes 8 and 9.
                      s.insert(terminator_at(s) + 1, 1, '\0');
                      put_le16(s, 8, static_cast<uint32_t>(header_len(s) + 1));
                    })));
  v.push_back(sound("9 memo table header one byte long: 0x0D then 0x00", kFam,
                    edit(kFam, [](std::string& s) {
                      s.insert(terminator_at(s) + 1, 1, '\0');
                      put_le16(s, 8, static_cast<uint32_t>(header_len(s) + 1));
                    })));
  // The descriptors ended by 0x0A, as a few writers end them.
  for (const std::string& table : {kAcc, kFam})
    v.push_back(sound("9 descriptors ended by 0x0A", table,
                      edit(table, [](std::string& s) { s[terminator_at(s)] = '\x0A'; })));
  v.push_back(sound("9 descriptors ended by 0x0A then 0x00", kAcc, edit(kAcc, [](std::string& s) {
                      // The position is kept for both changes: the terminator is replaced in place
                      // and the NUL goes in right behind it.
                      const size_t at = terminator_at(s);
                      s[at] = '\x0A';
                      s.insert(at + 1, 1, '\0');
                      put_le16(s, 8, static_cast<uint32_t>(header_len(s) + 1));
                    })));
  v.push_back(sound("9 deletion flag 0x00: a live record", kAcc,
                    edit(kAcc, [](std::string& s) { s[record_at(s, 1)] = '\0'; })));
  // Record 4 is still expected among the rows, marked by an added entry named "*" with an empty
  // value, so a deleted record is flagged and not left out.
  v.push_back(sound("9 a deleted record", kAcc,
                    edit(kAcc, [](std::string& s) { s[record_at(s, 4)] = '*'; }),
                    [](std::vector<Row>& rows) { rows.at(3).emplace_back("*", ""); }));
  // The old end mark stays in front of the 70 bytes, so they do not count as uncounted records as
  // in group 4, and `uncounted` is left alone.
  v.push_back(sound("9 file longer than its header says", kAcc,
                    edit(kAcc, [](std::string& s) { s += std::string(70, 'J') + "\x1A"; })));
  v.push_back(sound("9 end mark overwritten by another byte", kAcc,
                    edit(kAcc, [](std::string& s) { s.back() = '\0'; })));
  // A blank is also the flag of a live record, so this last byte could pass for the start of a
  // sixth one.
  v.push_back(sound("9 end mark overwritten by a blank", kAcc,
                    edit(kAcc, [](std::string& s) { s.back() = ' '; })));
  // Bytes 1 to 3 hold year, month and day of the last update. This entry and the three others on
  // that date show that it has no say in whether the table is read.
  v.push_back(sound("9 last-update date zero", kAcc,
                    edit(kAcc, [](std::string& s) { s.replace(1, 3, std::string(3, '\0')); })));
  // Byte 29 names the code page; the rows must be the same whatever it says.
  for (unsigned char cp : {0x01, 0x02, 0x03, 0x57, 0x64, 0xC8})
    v.push_back(sound("9 code-page byte " + std::to_string(cp), kAcc,
                      edit(kAcc, set_byte(29, static_cast<char>(cp)))));
  v.push_back(sound("9 last-update date with month 0", kAcc,
                    edit(kAcc, [](std::string& s) { s[2] = '\0'; })));
  v.push_back(sound("9 last-update date with day 0", kAcc,
                    edit(kAcc, [](std::string& s) { s[3] = '\0'; })));
  // Gives month 13 and day 32.
  v.push_back(sound("9 last-update date impossible", kAcc,
                    edit(kAcc, [](std::string& s) { s.replace(1, 3, "\xFF\x0D\x20"); })));
  // The name fills its 11 bytes, so the type byte follows without a NUL between them.
  v.push_back(sound("9 an 11-character field name with no NUL", kAcc,
                    edit(kAcc, add_field("REMARKSLONG", 'C', 5, "ok"))));
  v.push_back(sound("9 memo block number left-justified", kFam, edit(kFam, [](std::string& s) {
                      // The number is read from the image because it depends on how the memo file
                      // was laid out. Only its alignment changes, so it still leads to the same
                      // text.
                      std::string n = std::to_string(memo_block(s, 2));
                      n.resize(10, ' ');
                      s.replace(cell(s, 2, "NOTE_PAD"), 10, n);
                    })));
  v.push_back(sound("9 memo block number zero-padded", kFam, edit(kFam, [](std::string& s) {
                      std::string n = std::to_string(memo_block(s, 3));
                      // Block 7, for instance, would become "0000000007". Leading zeros must be
                      // read as decimal, not as octal.
                      s.replace(cell(s, 3, "NOTE_PAD"), 10, std::string(10 - n.size(), '0') + n);
                    })));
  // Blanks, and 0 in the next entry, are valid ways to say there is no memo, unlike the malformed
  // numbers refused in group 6.
  v.push_back(sound("9 memo block number blank: no memo", kFam,
                    edit(kFam, set_cell(1, "NOTE_PAD", "          ")), reads(1, "note_pad", "")));
  v.push_back(sound("9 memo block number 0: no memo", kFam,
                    edit(kFam, set_cell(1, "NOTE_PAD", "         0")), reads(1, "note_pad", "")));
  // Only the second byte of the first pair changes, so one 0x1A must be enough to end the text and
  // the NUL behind it must not be read.
  v.push_back(sound("9 first memo ended by a single 0x1A", kFam,
                    edit(kFamMemo, [](std::string& s) { s[s.find("\x1A\x1A") + 1] = '\0'; })));
  v.push_back(sound("9 every memo ended by a single 0x1A", kFam, edit(kFamMemo, [](std::string& s) {
                      // Each search starts again at the pair just changed. That pair no longer
                      // matches, so the loop moves on and comes to an end.
                      for (size_t at = s.find("\x1A\x1A"); at != std::string::npos;
                           at = s.find("\x1A\x1A", at))
                        s[at + 1] = 'J';
                    })));
  v.push_back(sound("9 field names in lower case", kAcc, edit(kAcc, [](std::string& s) {
                      // Steps through the descriptors up to the terminator. The inner loop stops
                      // at the NUL or after 11 bytes, so types and widths are not touched. Adding
                      // 32 turns an ASCII capital into its small letter.
                      for (size_t i = 32; i < terminator_at(s); i += 32)
                        for (size_t j = 0; j < 11 && s[i + j]; ++j)
                          if (s[i + j] >= 'A' && s[i + j] <= 'Z') s[i + j] += 32;
                    })));
  // The entry still asks for family.dbf, so both files have to be found without regard to letter
  // case, also on a file system that tells the cases apart.
  v.push_back(sound("9 file names in upper case", kFam, [](const fs::path& dir) {
    fs::rename(dir / kFam, dir / "FAMILY.DBF");
    fs::rename(dir / kFamMemo, dir / "FAMILY.DBT");
  }));
  v.push_back(sound("9 file names in mixed case, table and memo spelled apart", kFam,
                    [](const fs::path& dir) {
                      // The memo file's spelling cannot be derived from the table's here; it has
                      // to be looked up in the folder by itself.
                      fs::rename(dir / kFam, dir / "Family.Dbf");
                      fs::rename(dir / kFamMemo, dir / "fAMILY.dbT");
                    }));
  return v;
}

}  // namespace prx::testing
