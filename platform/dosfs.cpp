#include "platform/dosfs.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "base/crc32.h"
#include "base/error.h"
#include "platform/big_buffer.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/parallel.h"

namespace prx {

namespace fs = std::filesystem;

namespace {

// The system's text for the error number `err`, taken where the call failed.
std::string errno_text(int err) { return std::strerror(err); }

os::Kind kind_of(const fs::path& p, bool follow_links = true) {
  return os::calls().status(p, follow_links).kind;
}

// The root of a whole path (POSIX "/", Windows "C:\" or "\\server\share\"), its drive letter in
// upper case as Windows shows it.
fs::path root_of(const fs::path& whole) {
  std::u8string root = whole.root_path().u8string();
  if (root.size() >= 2 && root[1] == u8':' && root[0] >= u8'a' && root[0] <= u8'z')
    root[0] = static_cast<char8_t>(root[0] - u8'a' + u8'A');
  return fs::path(root);
}

// Reads `bytes` bytes at `offset` whole; false after an error or a file that ended early.
bool read_whole(std::FILE* f, uint64_t offset, char* into, size_t bytes) {
  while (bytes > 0) {
    const int64_t got = os::read_at(f, offset, into, bytes);
    if (got <= 0) return false;
    offset += static_cast<uint64_t>(got);
    into += got;
    bytes -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

Dir::Dir(fs::path root) : root_(std::move(root)) {}

Dir Dir::current() { return Dir(os::calls().current_folder()); }

std::string Folder::text() const {
  const std::u8string name = path_.u8string();
  return std::string(name.begin(), name.end());
}

std::optional<Dir> Dir::named(std::string_view typed) {
  const fs::path asked = native(typed);
  if (typed.empty() || kind_of(asked) != os::Kind::kFolder) return std::nullopt;
  std::error_code ec;
  fs::path whole = fs::absolute(asked, ec);
  if (ec) return Dir(asked);
  // "a/../b" is "b" unless "a" leads elsewhere (a symbolic link): then it stays as typed.
  if (const fs::path normal = whole.lexically_normal(); kind_of(normal) == os::Kind::kFolder)
    whole = normal;
  if (!whole.has_filename() && whole.has_relative_path()) whole = whole.parent_path();
  fs::path spelt = root_of(whole);
  for (const fs::path& part : whole.relative_path()) {
    const std::string name = file_name(part);
    std::vector<std::string> entries;
    std::string on_disk = name;
    if (os::calls().list(spelt, entries) == 0 &&
        std::find(entries.begin(), entries.end(), name) == entries.end()) {
      for (const std::string& entry : entries)
        if (same_dos_name(entry, name) && (on_disk == name || entry < on_disk)) on_disk = entry;
      // Letters beyond A-Z ("église" of "Église") are folded by the system alone: the entry
      // that is the same folder.
      for (const std::string& entry : entries)
        if (on_disk == name && entry.size() == name.size() &&
            os::calls().same_file(spelt / native(entry), spelt / native(name)))
          on_disk = entry;
    }
    spelt /= native(on_disk);
  }
  return Dir(spelt);
}

bool Dir::holds_bytes(std::string_view name) const {
  return kind_of(root_ / name) == os::Kind::kFile;
}

bool Dir::same_contents(std::string_view a_name, std::string_view b_name) const {
  const fs::path a = root_ / a_name, b = root_ / b_name;
  const os::Calls& sys = os::calls();
  if (sys.same_file(a, b)) return true;
  const std::optional<uintmax_t> size = sys.size(a);
  if (!size || sys.size(b) != size) return false;
  std::FILE* x = sys.open(a, false);
  if (!x) return false;
  std::FILE* y = sys.open(b, false);
  bool same = y != nullptr;
  std::vector<char> p(1 << 16), q(1 << 16);
  for (uintmax_t at = 0; same && at < *size; at += p.size()) {
    const size_t n = static_cast<size_t>(std::min<uintmax_t>(p.size(), *size - at));
    same = read_whole(x, at, p.data(), n) && read_whole(y, at, q.data(), n) &&
           std::equal(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n), q.begin());
  }
  if (y) sys.close(y);
  sys.close(x);
  return same;
}

std::optional<uintmax_t> Dir::size(std::string_view name) const {
  return os::calls().size(root_ / name);
}

std::optional<std::time_t> Dir::modified(std::string_view name) const {
  return os::calls().modified(root_ / name);
}

std::string Dir::read_start(std::string_view name, size_t bytes) const {
  std::string data(bytes, '\0');
  const fs::path p = path(name);
  if (kind_of(p) != os::Kind::kFile) return {};
  std::FILE* f = os::open_file(p, false);
  if (!f) return {};
  size_t got = 0;
  while (got < bytes) {
    const int64_t n = os::read_at(f, got, data.data() + got, bytes - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  os::calls().close(f);
  data.resize(got);
  return data;
}

std::optional<os::FreeSpace> Dir::free_space() const {
  std::optional<os::FreeSpace> room = os::free_space(root_);
  if (const char* pretend = std::getenv("PRX_PRETEND_FREE_BYTES"); pretend && *pretend)
    return os::FreeSpace{std::strtoull(pretend, nullptr, 10), room ? room->unit : 1};
  return room;
}

std::vector<std::string> Dir::entries_for(std::string_view asked) const {
  std::vector<std::string> entries;
  if (const int err = os::calls().list(root_.path(), entries))
    throw Error::fatal(Code::kOpen, std::string(asked),
                       "cannot be looked for, the folder cannot be read: " + errno_text(err));
  return entries;
}

std::optional<std::string> Dir::find(std::string_view name) const {
  // The exact spelling first: one look instead of a folder scan in the common case.
  if (kind_of(root_ / name) != os::Kind::kNone) return std::string(name);
  std::optional<std::string> hit;
  for (std::string& entry : entries_for(name)) {
    if (same_dos_name(entry, name)) {
      if (!hit || entry < *hit) hit = std::move(entry);
    }
  }
  return hit;
}

fs::path Dir::path(std::string_view name) const {
  auto hit = find(name);
  return root_ / (hit ? std::string_view(*hit) : name);
}

std::vector<std::string> Dir::scan(std::string_view pattern) const {
  // Only "*.ext" patterns and "*" are used by the programs.
  std::string_view ext = pattern.substr(
      pattern.find('.') == std::string_view::npos ? pattern.size() : pattern.find('.'));
  std::vector<std::string> out;
  for (std::string& entry : entries_for(pattern)) {
    if (entry.size() > ext.size() &&
        same_dos_name(std::string_view(entry).substr(entry.size() - ext.size()), ext))
      out.push_back(std::move(entry));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The least a thread reads of a big file: below it, handing a part to another thread costs more
// than it saves.
constexpr size_t kReadPart = size_t(1) << 20;

std::string Dir::read(std::string_view name, unsigned spare_percent, uint32_t* crc) const {
  fs::path p = path(name);
  const os::Calls& sys = os::calls();
  const os::Kind kind = kind_of(p);
  if (kind == os::Kind::kFolder)
    throw Error::fatal(Code::kOpen, std::string(name), "is a folder, not a file");
  // A named pipe or a device would block the read or never end.
  if (kind == os::Kind::kOther)
    throw Error::fatal(Code::kOpen, std::string(name), "is not a regular file");
  std::FILE* f = sys.open(p, false);
  if (!f && errno == EBUSY)
    throw Error::fatal(Code::kInUse, std::string(name) +
                                         " is in use by another program: close that program, "
                                         "then run again");
  if (!f)
    throw Error::fatal(Code::kOpen, std::string(name), "cannot be opened: " + errno_text(errno));
  std::string data;
  const int64_t size = sys.length(f);
  if (size < 0) {
    const int err = errno;
    sys.close(f);
    throw Error::fatal(Code::kOpen, std::string(name), "cannot be read: " + errno_text(err));
  }
  if (size > 0) {
    const size_t bytes = static_cast<size_t>(size);
    reserve_big(data, bytes + bytes / 100 * spare_percent + (spare_percent > 0 ? 4096 : 0));
    // A big file's pages are provided and filled by several threads at once, each a part: the
    // system's zeroing of new memory and its copying from the file cache are most of a read.
    provide(data.data(), bytes);
    data.resize(bytes);
  }
  // Each part says whether it was read whole: not after an error, or a file that ended early;
  // and, when asked, its CRC-32.
  struct Part {
    bool whole = false;
    uint32_t crc = 0;
    size_t size = 0;
  };
  const std::vector<Part> parts =
      spread_results<Part>(data.size(), kReadPart, [&](size_t from, size_t to) -> Part {
        Part part{read_whole(f, from, data.data() + from, to - from), 0, to - from};
        if (crc && part.whole) part.crc = crc32(std::string_view(data.data() + from, to - from));
        return part;
      });
  sys.close(f);
  if (std::any_of(parts.begin(), parts.end(), [](const Part& p) { return !p.whole; }))
    throw Error::fatal(Code::kOpen, std::string(name), "cannot be read");
  if (crc) {
    *crc = 0;
    for (const Part& part : parts) *crc = crc32_join(*crc, part.crc, part.size);
  }
  return data;
}

void Dir::write(std::string_view name, std::string_view data) const {
  // Written beside the old file and renamed over it in one step: the old file is never changed in
  // place, and a process killed in the middle leaves either the old or the new file, never half of
  // one. (A conversion writes no table at all; this serves the tables "/T" makes and the tools.)
  fs::path p = path(name);
  fs::path partial = root_ / part_name(file_name(p));
  const os::Calls& sys = os::calls();
  std::FILE* f = sys.open(partial, true);
  if (!f)
    throw Error::fatal(Code::kCreate, std::string(name), "cannot be created: " + errno_text(errno));
  // The first failure is the one that says why.
  int err = 0;
  if (!data.empty() && !sys.write(f, data.data(), data.size())) err = errno;
  if (!sys.flush(f) && err == 0) err = errno;
  if (err == 0 && !sys.sync(f)) err = errno;
  if (!sys.close(f) && err == 0) err = errno;
  std::error_code ec;
  if (err == 0) {
    if (!sys.rename(partial, p, ec)) {
      std::error_code gone;
      sys.remove(partial, gone);
      throw Error::fatal(Code::kWrite, std::string(name), "cannot be replaced: " + ec.message());
    }
    return;
  }
  sys.remove(partial, ec);
  throw Error::fatal(Code::kWrite, std::string(name), "cannot be written: " + errno_text(err));
}

bool Dir::remove(std::string_view name) const {
  auto hit = find(name);
  if (!hit) return true;
  std::error_code ec;
  fs::path p = root_ / *hit;
  if (kind_of(p, false) == os::Kind::kFolder) return false;
  return os::calls().remove(p, ec) && !ec;
}

bool Dir::rename(std::string_view from, std::string_view to) const {
  auto src = find(from);
  if (!src) return false;
  const os::Calls& sys = os::calls();
  std::error_code ec;
  fs::path from_path = root_ / *src;
  fs::path dst = path(to);
  // Two names of one file (a copy name an older run linked to its table): renaming one over the
  // other changes nothing on POSIX, so the extra name is removed instead.
  if (kind_of(dst) != os::Kind::kNone && sys.same_file(from_path, dst) && from_path != dst)
    return sys.remove(from_path, ec) && !ec;
  // A target spelled in another case is the same DOS name: replace it.
  return sys.rename(from_path, dst, ec);
}

TextFile::TextFile(const Dir& dir, std::string_view name) : name_(name) { create(dir); }

void TextFile::create(const Dir& dir) {
  // The new file is written beside the old one under "<name>.part" until it is complete, and the
  // old one stays as it is until the run's files take their names together: a stop or a killed
  // run never leaves a file under the import file's name that holds less than the whole, nor a
  // file of its own beside an earlier run's.
  path_ = dir.path(name_);
  const os::Calls& sys = os::calls();
  if (kind_of(path_) == os::Kind::kFolder)
    throw Error::fatal(Code::kCreate, name_, "cannot be created: a folder has that name");
  // An old file the user may not write (read-only) is not replaced behind his back.
  if (kind_of(path_, false) != os::Kind::kNone)
    if (const int err = sys.write_denied(path_))
      throw Error::fatal(Code::kCreate, name_, "cannot be replaced: " + errno_text(err));
  part_ = dir.root() / part_name(file_name(path_));
  // Named before it is made, so that an interruption at any moment takes the half-written file
  // away; forgotten once it is gone or complete under its own name.
  interrupt::remember(part_);
  file_ = sys.open(part_, true);
  if (!file_) {
    const int err = errno;
    interrupt::forget(part_);
    throw Error::fatal(Code::kCreate, name_, "cannot be created: " + errno_text(err));
  }
  buf_.reserve(1 << 16);
}

TextFile::TextFile(const Dir& dir, std::string_view name, WrittenFiles& written) : name_(name) {
  named_later_ = &written;
  if (!written.writes_nothing()) create(dir);
}

TextFile::~TextFile() {
  if (file_) {
    const os::Calls& sys = os::calls();
    sys.close(file_);
    std::error_code ec;
    sys.remove(part_, ec);
  }
  if (!part_.empty()) interrupt::forget(part_);
}

void TextFile::fail(int err) {
  const os::Calls& sys = os::calls();
  if (file_) sys.close(file_);
  file_ = nullptr;
  std::error_code ec;
  sys.remove(part_, ec);
  throw Error::fatal(Code::kWrite, name_, "cannot be written: " + errno_text(err));
}

void TextFile::flush() {
  if (buf_.empty()) return;
  put(buf_);
  buf_.clear();
}

void TextFile::put(std::string_view s) {
  const os::Calls& sys = os::calls();
  if (!sys.write(file_, s.data(), s.size())) fail(errno);
  written_ += s.size();
  sum_.add(s);
  // A big file goes to the disk while it is being written, not all at its sync.
  constexpr uint64_t kWriteback = uint64_t(1) << 20;
  if (written_ - started_ >= kWriteback) {
    if (!sys.flush(file_)) fail(errno);
    sys.start_writeback(file_, started_, written_);
    started_ = written_;
  }
}

void TextFile::write(std::string_view s) {
  if (!file_) return;  // a check's file, which writes nothing
  if (buf_.size() + s.size() > (1 << 16)) flush();
  if (s.size() >= (1 << 16)) {
    put(s);  // a big piece goes as it is, not through the buffer
    return;
  }
  buf_.append(s);
}

void TextFile::close() {
  if (!file_) return;
  flush();
  if (!os::calls().flush(file_)) fail(errno);
  // A file of the run waits to be named with the others'; one of its own is named now, the same
  // way: on the disk before it takes its name, so that the name always stands for the whole file.
  WrittenFiles own;
  WrittenFiles& into = named_later_ ? *named_later_ : own;
  // The rest goes to the disk now, while the run works on.
  os::start_writeback(file_, started_, written_);
  into.waiting_.push_back({name_, path_, part_, file_, sum_});
  file_ = nullptr;
  part_.clear();  // still remembered for an interruption: the waiting list's now
  if (!named_later_) own.name_all();
}

WrittenFiles::~WrittenFiles() { drop_all(); }

void WrittenFiles::drop(bool import_files_only) {
  const os::Calls& sys = os::calls();
  std::vector<Waiting> kept;
  for (Waiting& w : waiting_) {
    if (import_files_only && prx::kind_of(std::string_view(w.name)) != FileKind::kImportFile) {
      kept.push_back(std::move(w));
      continue;
    }
    sys.close(w.file);
    std::error_code ec;
    sys.remove(w.part, ec);
    interrupt::forget(w.part);
  }
  waiting_.swap(kept);
}

namespace {

// How far one file went while the run's files took their names.
struct Named {
  fs::path earlier;        // where the earlier run's file waits; empty when there was none
  bool set_aside = false;  // it waits there
  bool named = false;      // the new file has its name
};

// Undoes the names taken so far, the last first: each earlier file back under its name (over the
// new one), each new file away. A new file whose earlier one cannot come back leaves the name, as
// "<name>.part" where it can: either tells the next run's first look that the set is not whole, so
// that it puts the earlier one back.
void put_earlier_back(const std::vector<WrittenFiles::Waiting>& files,
                      const std::vector<Named>& done) {
  const os::Calls& sys = os::calls();
  for (size_t i = done.size(); i-- > 0;) {
    const auto& w = files[i];
    const Named& d = done[i];
    std::error_code ec;
    if (d.set_aside && sys.rename(d.earlier, w.path, ec)) {
      if (!d.named) sys.remove(w.part, ec);
      continue;
    }
    if (d.named) {
      if (d.set_aside) {
        if (!sys.rename(w.path, w.part, ec)) sys.remove(w.path, ec);
      } else if (!sys.remove(w.path, ec) && sys.rename(w.path, w.part, ec)) {
        sys.remove(w.part, ec);
      }
    } else if (!d.set_aside) {
      sys.remove(w.part, ec);
    }
  }
}

}  // namespace

// The files take their names in three steps, none of which can be cut short by an interruption:
// every earlier file set aside, every new file named, the earlier ones removed. Until the second
// step ends, everything can be put back as it was.
std::optional<Error> WrittenFiles::take_names(const std::vector<Waiting>& files,
                                              std::vector<std::string>& replaced) {
  const os::Calls& sys = os::calls();
  interrupt::Deferred held;
  std::vector<Named> done(files.size());
  std::optional<Error> failed;
  for (size_t i = 0; i < files.size() && !failed; ++i) {
    const Waiting& w = files[i];
    const os::Status there = sys.status(w.path, false);
    std::error_code ec;
    if (there.error != 0) {
      failed = Error::fatal(Code::kWrite, w.name, "cannot be replaced: " + errno_text(there.error));
    } else if (there.kind == os::Kind::kFolder) {
      failed =
          Error::fatal(Code::kWrite, w.name, "cannot be given its name: a folder has that name");
    } else if (there.kind != os::Kind::kNone) {
      done[i].earlier = w.path;
      done[i].earlier += std::string(kEarlierSuffix);
      if (sys.rename(w.path, done[i].earlier, ec))
        done[i].set_aside = true;
      else
        failed = Error::fatal(Code::kWrite, w.name, "cannot be replaced: " + ec.message());
    }
  }
  for (size_t i = 0; i < files.size() && !failed; ++i) {
    std::error_code ec;
    if (sys.rename(files[i].part, files[i].path, ec))
      done[i].named = true;
    else
      failed =
          Error::fatal(Code::kWrite, files[i].name, "cannot be given its name: " + ec.message());
  }
  if (failed) {
    put_earlier_back(files, done);
    return failed;
  }
  // One the disk will not let go of is harmless beside the whole set: the next run removes it.
  for (size_t i = 0; i < files.size(); ++i) {
    if (!done[i].set_aside) continue;
    std::error_code ec;
    sys.remove(done[i].earlier, ec);
    replaced.push_back(file_name(files[i].path));
  }
  return std::nullopt;
}

std::vector<std::string> WrittenFiles::waiting() const {
  std::vector<std::string> names;
  for (const Waiting& w : waiting_) names.push_back(w.name);
  return names;
}

void ByteSum::add(std::string_view s) {
  // Eight bytes at a time, a word as the machine loads it: a running sum of the words and a sum
  // of those sums (which weighs each word by its place). A word begun by the last piece is
  // completed byte by byte, in the order the load would place them.
  const char* p = s.data();
  const size_t n = s.size();
  size_t i = 0;
  auto byte = [&](unsigned char c) {
    const unsigned k = static_cast<unsigned>(bytes % 8);
    pending |= uint64_t(c) << (std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k);
    if (++bytes % 8 == 0) {
      plain += pending;
      weighted += plain;
      pending = 0;
    }
  };
  while (i < n && bytes % 8 != 0) byte(static_cast<unsigned char>(p[i++]));
  uint64_t a = plain, b = weighted;
  const size_t words_from = i;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    a += w;
    b += a;
  }
  plain = a;
  weighted = b;
  bytes += i - words_from;
  while (i < n) byte(static_cast<unsigned char>(p[i++]));
}

void ByteSum::join(const ByteSum& next) {
  // Each word of `next` is weighed by the words before it too: by every word of these bytes once
  // more.
  weighted += next.weighted + (next.bytes / 8) * plain;
  plain += next.plain;
  bytes += next.bytes;
  pending = next.pending;
}

namespace {

// A read-back piece: a quarter of a megabyte or so of whole lines, in a buffer each part reuses,
// small enough to stay in the core's own cache while its sums, line ends and money are taken.
constexpr size_t kReadBackPiece = size_t(1) << 18;

// Reads one waiting file back and hands it to `check`; true when it holds what was written.
bool reads_back(const WrittenFiles::Waiting& w, const WrittenFiles::LinesCheck& check) {
  if (check.line == 0) return false;
  const os::Calls& sys = os::calls();
  std::FILE* f = sys.open(w.part, false);
  if (!f) return false;
  const int64_t length = sys.length(f);
  if (length < 0 || uint64_t(length) != w.sum.bytes || w.sum.bytes % check.line != 0) {
    sys.close(f);
    return false;
  }
  const size_t size = static_cast<size_t>(length);
  // The parts are cut between units of eight lines: each begins at a whole word, where the sums
  // of the parts join, and with a whole line.
  const size_t unit = 8 * check.line;
  const size_t units = (size + unit - 1) / unit;
  const size_t piece_units = std::max<size_t>(1, kReadBackPiece / unit);
  const size_t grain = std::max<size_t>(1, kReadPart / unit);
  struct Part {
    bool as_written = false;
    ByteSum sum;
  };
  std::vector<Part> parts(parts_of(units, grain).count);
  check.start(parts.size());
  spread(units, grain, [&](size_t part, size_t begin, size_t end) {
    const size_t from = begin * unit, to = std::min(end * unit, size);
    std::string buffer(std::min(piece_units * unit, to - from), '\0');
    Part& p = parts[part];
    for (size_t at = from; at < to;) {
      const size_t n = std::min(buffer.size(), to - at);
      if (!read_whole(f, at, buffer.data(), n)) return;
      const std::string_view lines(buffer.data(), n);
      p.sum.add(lines);
      if (!check.piece(part, lines)) return;
      at += n;
    }
    p.as_written = true;
  });
  sys.close(f);
  ByteSum sum;
  for (const Part& p : parts) {
    if (!p.as_written) return false;
    sum.join(p.sum);
  }
  return sum == w.sum && check.end();
}

}  // namespace

std::optional<std::string> WrittenFiles::read_back(
    const std::function<LinesCheck(std::string_view name)>& check_of) const {
  for (const Waiting& w : waiting_) {
    if (prx::kind_of(std::string_view(w.name)) != FileKind::kImportFile) continue;
    if (!reads_back(w, check_of(w.name))) return w.name;
  }
  return std::nullopt;
}

void WrittenFiles::name_all() {
  std::vector<Waiting> files;
  files.swap(waiting_);
  const os::Calls& sys = os::calls();
  // Each file's data reached the disk before any takes its name.
  std::optional<Error> failed;
  for (const Waiting& w : files) {
    int err = sys.sync(w.file) ? 0 : errno;
    if (!sys.close(w.file) && err == 0) err = errno;
    if (err != 0 && !failed)
      failed = Error::fatal(Code::kWrite, w.name, "cannot be written: " + errno_text(err));
  }
  if (failed) {
    for (const Waiting& w : files) {
      std::error_code ec;
      sys.remove(w.part, ec);
    }
  } else {
    failed = take_names(files, replaced_);
  }
  for (const Waiting& w : files) interrupt::forget(w.part);
  if (failed) throw *failed;
}

}  // namespace prx
