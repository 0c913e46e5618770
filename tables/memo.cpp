#include "tables/memo.h"

#include "base/error.h"
#include "tables/little_endian.h"

namespace prx {

MemoFile::MemoFile(std::string name) : name_(std::move(name)), data_(kBlock, '\0') {}

MemoFile::MemoFile(std::string name, std::string data)
    : name_(std::move(name)), data_(std::move(data)) {
  // New texts go after everything the file holds, whatever its header says: no text already
  // stored is ever overwritten, and a damaged header cannot make us allocate beyond the file.
  uint64_t held = (data_.size() + kBlock - 1) / kBlock;
  next_free_ = static_cast<uint32_t>(held < 1 ? 1 : held);
  // dBASE III writes its version (3) at offset 16 and leaves the rest of block 0 as it was; a
  // later format writes 0 there and its block size at offset 20. Read with 512-byte blocks, such
  // a file would give other texts than those stored.
  if (data_.size() >= 22 && data_[16] != 0x03) {
    uint32_t size = get_le16(data_, 20);
    if (size != 0 && size != kBlock)
      throw Error::fatal(Code::kMemo, name_,
                         "is not a dBASE III memo file: its header gives blocks of " +
                             std::to_string(size) + " bytes, not 512");
  }
}

std::string MemoFile::read(std::string_view stored) const {
  size_t b = stored.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::string();
  size_t e = stored.find_last_not_of(' ');
  std::string_view digits = stored.substr(b, e - b + 1);
  uint64_t block = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      throw Error::fatal(Code::kMemo, name_,
                         "memo field holds \"" + std::string(stored) + "\", not a block number");
    block = block * 10 + static_cast<uint64_t>(c - '0');
  }
  if (block == 0) return std::string();  // block 0 is the header: no text
  // A block past the end of the file holds no text: the memo file was cut short, or replaced by
  // an older one, and the text is gone. Memo texts are never converted, only copied whole.
  if (block >= (data_.size() + kBlock - 1) / kBlock) return std::string();
  size_t start = static_cast<size_t>(block * kBlock);
  // The text ends at its first 0x1A (the double end mark, or the single one other writers leave):
  // never in a later text.
  size_t end = data_.find('\x1A', start);
  if (end == std::string::npos) end = data_.size();
  return data_.substr(start, end - start);
}

std::string MemoFile::add(std::string_view text) {
  if (text.empty()) return std::string(10, ' ');
  uint32_t block = next_free_;
  data_.resize(static_cast<size_t>(block) * kBlock, '\0');
  data_.append(text);
  data_.append("\x1A\x1A");
  size_t blocks = (text.size() + 2 + kBlock - 1) / kBlock;
  data_.resize((static_cast<size_t>(block) + blocks) * kBlock, '\0');
  next_free_ = static_cast<uint32_t>(block + blocks);
  std::string s = std::to_string(block);
  return std::string(10 - s.size(), ' ') + s;
}

std::string MemoFile::image() const {
  std::string image = data_;
  if (image.size() < kBlock) image.resize(kBlock, '\0');
  put_le32(image.data(), next_free_);
  return image;
}

}  // namespace prx
