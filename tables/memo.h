// A dBASE III memo file (.dbt) held in memory: 512-byte blocks, block 0 holding the next free
// block number (little-endian at offset 0), each text ended by 0x1A 0x1A. Texts are only ever
// added at the end, so block numbers already stored in records stay valid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace prx {

class MemoFile {
 public:
  static constexpr size_t kBlock = 512;

  // A new memo file `name` with its header block only.
  explicit MemoFile(std::string name = {});
  // The memo file `name` read whole from `data`.
  MemoFile(std::string name, std::string data);

  const std::string& name() const { return name_; }

  // The text a record's 10-character memo field refers to; empty for a blank field (no memo).
  // Fatal kMemo for a field that is not a block number; a block past the end of the file gives
  // an empty text. A text without its 0x1A 0x1A end runs to a single 0x1A or to the end of the
  // file.
  std::string read(std::string_view stored) const;
  // Adds `text` whole in new blocks at the end and returns the 10-character field value.
  std::string add(std::string_view text);

  // The file image with the header brought up to date.
  std::string image() const;

 private:
  std::string name_;
  std::string data_;
  uint32_t next_free_ = 1;
};

}  // namespace prx
