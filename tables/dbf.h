// The dBASE III file header: reading it from a file image with every value checked against the
// file's size before it is used, and making the header of a new table from a declared layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "tables/layouts.h"

namespace prx::dbf {

constexpr unsigned char kVersion = 0x03;
constexpr unsigned char kVersionMemo = 0x83;
constexpr unsigned char kVersionDbase7 = 0x8C;  // dBASE 7 with a memo file: refused, by name
constexpr char kTerminator = 0x0D;
constexpr char kOtherTerminator = 0x0A;  // how a few writers end the field descriptors
constexpr char kEndMark = 0x1A;
constexpr size_t kDescriptorSize = 32;

// One field as the file describes it.
struct FileField {
  std::string name;  // as stored, up to the first NUL
  FieldType type;    // the byte as stored: one of the engine's types, or any other
  uint8_t width;
  uint8_t decimals;
  uint16_t offset;  // within the record, after the deletion flag
};

struct Header {
  uint32_t count = 0;  // records held (never more than the file holds)
  // Whole records after the counted ones, up to an end mark where a record would begin or the end
  // of the file: added by a program that did not count them (a crashed append). Not read.
  uint32_t uncounted = 0;
  uint32_t header_len = 0;  // bytes before the first record
  uint32_t record_len = 0;  // including the deletion flag, and any padding after the fields
  std::vector<FileField> fields;
  bool has_memo_field() const;
};

// The sizes the first bytes of a header give (kSizesBytes of them), as parse() reads them, before
// anything else of the header is checked.
struct Sizes {
  uint32_t count = 0;       // records, as the header counts them
  uint32_t header_len = 0;  // bytes before the first record
  uint32_t record_len = 0;  // bytes of each record
};
constexpr size_t kSizesBytes = 12;
Sizes sizes(std::string_view start);  // start holds at least kSizesBytes

// The whole records a table of `file_bytes` bytes whose header begins with `start` counts, as many
// as the file holds at the most: what a read of the table will find, from its first bytes alone.
// 0 for a start too short to hold the sizes, or sizes the file cannot have.
uint64_t records_counted(std::string_view start, uint64_t file_bytes);

// Reads and checks the header of the image of `file`: fatal kNotDbase for a version byte other
// than 0x03 or 0x83, kDamaged for a header that disagrees with itself or with the file's size.
// Fields of any type are read as the file describes them (only a memo field must be 10 wide); a
// field of a type the engine does not know is one to carry along unread.
// A record count smaller than the records present is taken as it is (only those are read), and
// the whole records after them are counted in `uncounted`; a partial one there is none. A record
// length larger than the fields need is padding, and the records are stepped through by it.
Header parse(std::string_view image, const std::string& file);

// The header bytes (through the 0x0D terminator) of a new empty table with `fields` in order,
// last updated `today`.
std::string make_header(std::span<const FieldDef> fields, Date today);

// Sets the record count and `today` as the last update in a header image.
void stamp(std::string& image, uint32_t count, Date today);
// The last-update date a header carries (years since 1900, month, day, as stamp() writes them).
Date last_update(std::string_view header);

// A field name in the one letter case fields are matched in: upper case by the shared code page
// 437 mapping, so that binding by name and the refusal of two fields of one name agree.
std::string field_key(std::string_view name);
// Field names compared without regard to letter case (their field_key()s are equal).
bool same_name(std::string_view a, std::string_view b);

}  // namespace prx::dbf
