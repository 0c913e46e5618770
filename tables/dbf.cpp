#include "tables/dbf.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "base/value.h"
#include "tables/little_endian.h"

namespace prx::dbf {

namespace {

[[noreturn]] void damaged(const std::string& file, const std::string& problem) {
  throw Error::fatal(Code::kDamaged, file, problem);
}

// What the first byte of a table file says it is, when it is a table of another program: what the
// office sees in that program's "save as" list.
const char* kind_of(unsigned char version) {
  switch (version) {
    case 0x02:
    case 0xFB:
      return "a FoxBASE table";
    case 0xF5:
      return "a FoxPro table";
    case 0x30:
    case 0x31:
    case 0x32:
      return "a Visual FoxPro table";
    case 0x04:
    case 0x43:
    case 0x63:
    case 0x7B:
    case 0x8B:
    case 0xCB:
      return "a dBASE IV table";
    case 0x05:
      return "a dBASE 5 table";
    default:
      return nullptr;
  }
}

}  // namespace

bool Header::has_memo_field() const {
  return std::any_of(fields.begin(), fields.end(),
                     [](const FileField& f) { return f.type == FieldType::kMemo; });
}

std::string field_key(std::string_view name) { return upper(name); }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && field_key(a) == field_key(b);
}

Sizes sizes(std::string_view start) {
  return {get_le32(start, 4), get_le16(start, 8), get_le16(start, 10)};
}

uint64_t records_counted(std::string_view start, uint64_t file_bytes) {
  if (start.size() < kSizesBytes) return 0;
  const Sizes s = sizes(start);
  if (s.record_len == 0 || file_bytes < s.header_len) return 0;
  return std::min<uint64_t>(s.count, (file_bytes - s.header_len) / s.record_len);
}

Header parse(std::string_view image, const std::string& file) {
  if (image.empty()) damaged(file, "is empty, not a dBASE III table");
  unsigned char version = static_cast<unsigned char>(image[0]);
  if (version != kVersion && version != kVersionMemo) {
    const char* kind = kind_of(version);
    std::string problem = kind ? "is " + std::string(kind) + ", not a dBASE III table"
                               : "is not a table at all (not a dBASE III table)";
    // dBASE 7 saves a table of its own as a dBASE III table when asked to: the line says so.
    if (version == kVersionDbase7)
      problem = "is a dBASE 7 table: save it as dBASE III in its program";
    throw Error::fatal(Code::kNotDbase, file, problem);
  }
  if (image.size() < 32) damaged(file, "has a table header shorter than 32 bytes");

  Header h;
  const Sizes given = sizes(image);
  const uint32_t count = given.count;
  h.header_len = given.header_len;
  h.record_len = given.record_len;
  if (h.header_len > image.size())
    damaged(file, "has a header length of " + std::to_string(h.header_len) +
                      " bytes, longer than the file");

  // The header ends right after the terminator; some writers add one 0x00 after it.
  const auto header_ends_after = [&](size_t at) {
    return h.header_len == at + 1 || (h.header_len == at + 2 && image[at + 1] == '\0');
  };
  // Field descriptors follow the first 32 bytes, up to the 0x0D terminator; a few writers end them
  // with 0x0A instead, which is the end when the header's length ends right after it.
  size_t at = 32;
  while (at < h.header_len && image[at] != kTerminator &&
         !(image[at] == kOtherTerminator && header_ends_after(at))) {
    if (at + kDescriptorSize > h.header_len)
      damaged(file, "has field descriptors that run past the header length");
    std::string_view d = image.substr(at, kDescriptorSize);
    size_t name_len = std::find(d.begin(), d.begin() + 11, '\0') - d.begin();
    FileField f;
    f.name = std::string(d.substr(0, name_len));
    char type = d[11];
    f.width = static_cast<uint8_t>(d[16]);
    f.decimals = static_cast<uint8_t>(d[17]);
    // A field of any other type (F, I, Y, B, ...) is one that no layout declares: it is carried
    // as it is stored, and a layout that declares its name refuses it for its type.
    if (f.width == 0) damaged(file, "field " + f.name + " has the width 0");
    // A memo field holds a 10-digit block number; a narrower one cannot hold the numbers a copy
    // of the table gives its texts.
    if (type == 'M' && f.width != 10)
      damaged(file,
              "memo field " + f.name + " has the width " + std::to_string(f.width) + ", not 10");
    f.type = static_cast<FieldType>(type);
    h.fields.push_back(std::move(f));
    at += kDescriptorSize;
  }
  if (at >= h.header_len) damaged(file, "has no end to its field descriptors");
  if (h.fields.empty()) damaged(file, "has no fields");
  // Fields are bound by name, letter case ignored: two of one name would make the binding a guess.
  {
    std::vector<std::string> names;
    for (const auto& f : h.fields) names.push_back(field_key(f.name));
    std::sort(names.begin(), names.end());
    auto twin = std::adjacent_find(names.begin(), names.end());
    if (twin != names.end()) damaged(file, "has two fields named " + *twin);
  }
  if (!header_ends_after(at))
    damaged(file, "has a header length of " + std::to_string(h.header_len) +
                      " bytes that disagrees with its " + std::to_string(h.fields.size()) +
                      " field descriptors");

  uint32_t sum = 1;
  for (auto& f : h.fields) {
    f.offset = static_cast<uint16_t>(sum - 1);
    sum += f.width;
  }
  // Some programs pad every record beyond its fields: the records are stepped through by the
  // header's length, and only fields that do not fit in it make the file unreadable.
  if (sum > h.record_len)
    damaged(file, "has a record length of " + std::to_string(h.record_len) +
                      " bytes, too short for its fields (" + std::to_string(sum) + ")");

  const uint64_t data = image.size() - h.header_len;
  const uint64_t held = data / h.record_len;
  if (count > held) {
    // A record length that the records do not have: they lie one after another at the length
    // of their fields.
    if (h.record_len > sum) {
      const uint64_t tight = h.header_len + uint64_t(count) * sum;
      if (image.size() == tight || (image.size() == tight + 1 && image.back() == kEndMark))
        damaged(file, "has a record length of " + std::to_string(h.record_len) +
                          " bytes that disagrees with its records (" + std::to_string(sum) +
                          " bytes each)");
    }
    // Bytes after the last whole record, other than an end mark: the file was cut off inside
    // the record that follows.
    const std::string_view rest = image.substr(h.header_len + held * h.record_len);
    const std::string whole =
        std::to_string(held) + (held == 1 ? " whole record" : " whole records");
    if (!rest.empty() && rest != std::string_view(&kEndMark, 1))
      damaged(file, "is cut off inside record " + std::to_string(held + 1) + ": it holds " + whole +
                        ", its header counts " + std::to_string(count));
    damaged(file, "holds " + whole + " but its header counts " + std::to_string(count));
  }
  h.count = count;
  for (uint64_t at = h.header_len + uint64_t(count) * h.record_len;
       at + h.record_len <= image.size() && image[at] != kEndMark; at += h.record_len)
    ++h.uncounted;
  return h;
}

std::string make_header(std::span<const FieldDef> fields, Date today) {
  const size_t header_len = 32 + kDescriptorSize * fields.size() + 1;
  std::string h(header_len, '\0');
  bool memo = std::any_of(fields.begin(), fields.end(),
                          [](const FieldDef& f) { return f.type == FieldType::kMemo; });
  h[0] = static_cast<char>(memo ? kVersionMemo : kVersion);
  uint32_t record_len = 1;
  for (const auto& f : fields) record_len += f.width;
  put_le16(&h[8], static_cast<uint32_t>(header_len));
  put_le16(&h[10], record_len);
  size_t at = 32;
  uint32_t offset = 1;
  for (const auto& f : fields) {
    char* d = &h[at];
    // Names are stored upper case, as dBASE writes them.
    const std::string key = field_key(f.name.substr(0, 10));
    std::memcpy(d, key.data(), key.size());
    d[11] = static_cast<char>(f.type);
    put_le32(d + 12, offset);
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    offset += f.width;
    at += kDescriptorSize;
  }
  h[at] = kTerminator;
  stamp(h, 0, today);
  return h;
}

void stamp(std::string& image, uint32_t count, Date today) {
  image[1] = static_cast<char>((today.year - 1900) & 0xFF);  // years since 1900
  image[2] = static_cast<char>(today.month);
  image[3] = static_cast<char>(today.day);
  put_le32(&image[4], count);
}

Date last_update(std::string_view header) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(header[i]); };
  return Date{static_cast<int16_t>(1900 + byte(1)), static_cast<int8_t>(byte(2)),
              static_cast<int8_t>(byte(3))};
}

}  // namespace prx::dbf
