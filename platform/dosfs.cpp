#include "platform/dosfs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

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

}  // namespace

Dir::Dir(fs::path root, DateSource today) : root_(std::move(root)), today_(std::move(today)) {}

Dir Dir::current() { return Dir(fs::current_path()); }

bool Dir::holds_bytes(std::string_view name) const {
  std::error_code ec;
  return fs::is_regular_file(root_ / name, ec);
}

bool Dir::same_contents(std::string_view a_name, std::string_view b_name) const {
  const fs::path a = root_ / a_name, b = root_ / b_name;
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  uintmax_t size = fs::file_size(a, ec);
  if (ec || fs::file_size(b, ec) != size || ec) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::vector<char> p(1 << 16), q(1 << 16);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
      return false;
  }
  return x.eof() && y.eof();
}

std::optional<uintmax_t> Dir::size(std::string_view name) const {
  std::error_code ec;
  const uintmax_t bytes = fs::file_size(root_ / name, ec);
  if (ec) return std::nullopt;
  return bytes;
}

std::optional<std::time_t> Dir::modified(std::string_view name) const {
  std::error_code ec;
  const auto written = fs::last_write_time(root_ / name, ec);
  if (ec) return std::nullopt;
  return std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written)));
}

std::string Dir::read_start(std::string_view name, size_t bytes) const {
  std::string data(bytes, '\0');
  std::error_code ec;
  const fs::path p = path(name);
  if (!fs::is_regular_file(p, ec)) return {};
  std::FILE* f = os::open_file(p, false);
  if (!f) return {};
  size_t got = 0;
  while (got < bytes) {
    const int64_t n = os::read_at(f, got, data.data() + got, bytes - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  std::fclose(f);
  data.resize(got);
  return data;
}

std::optional<uint64_t> Dir::free_space() const {
  if (const char* pretend = std::getenv("PRX_PRETEND_FREE_BYTES"); pretend && *pretend)
    return std::strtoull(pretend, nullptr, 10);
  return os::free_bytes(root_);
}

std::optional<std::string> Dir::find(std::string_view name) const {
  std::error_code ec;
  // The exact spelling first: one stat instead of a folder scan in the common case.
  if (fs::exists(root_ / name, ec)) return std::string(name);
  std::optional<std::string> hit;
  for (fs::directory_iterator it(root_.path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = file_name(it->path());
    if (same_dos_name(entry, name)) {
      if (!hit || entry < *hit) hit = entry;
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
  std::error_code ec;
  for (fs::directory_iterator it(root_.path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = file_name(it->path());
    if (entry.size() > ext.size() &&
        same_dos_name(std::string_view(entry).substr(entry.size() - ext.size()), ext))
      out.push_back(entry);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The least a thread reads of a big file: below it, handing a part to another thread costs more
// than it saves.
constexpr size_t kReadPart = size_t(4) << 20;

std::string Dir::read(std::string_view name, unsigned spare_percent) const {
  fs::path p = path(name);
  std::error_code ec;
  if (fs::is_directory(p, ec))
    throw Error::fatal(Code::kOpen, std::string(name), "is a folder, not a file");
  // A named pipe or a device would block the read or never end.
  if (fs::exists(p, ec) && !fs::is_regular_file(p, ec))
    throw Error::fatal(Code::kOpen, std::string(name), "is not a regular file");
  std::FILE* f = os::open_file(p, false);
  if (!f && errno == EBUSY)
    throw Error::fatal(Code::kInUse, std::string(name) +
                                         " is in use by another program: close that program, "
                                         "then run again");
  if (!f)
    throw Error::fatal(Code::kOpen, std::string(name), "cannot be opened: " + errno_text(errno));
  std::string data;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size > 0) {
      const size_t bytes = static_cast<size_t>(size);
      reserve_big(data, bytes + bytes / 100 * spare_percent + (spare_percent > 0 ? 4096 : 0));
      // A big file's pages are provided and filled by several threads at once, each a part: the
      // system's zeroing of new memory and its copying from the file cache are most of a read.
      spread(bytes, kReadPart, [&](size_t, size_t from, size_t to) {
        os::make_present(data.data() + from, to - from);
      });
      data.resize(bytes);
    }
  }
  // Each part says whether it was read whole: not after an error, or a file that ended early.
  const std::vector<char> whole =
      spread_results<char>(data.size(), kReadPart, [&](size_t from, size_t to) -> char {
        while (from < to) {
          const int64_t got = os::read_at(f, from, data.data() + from, to - from);
          if (got <= 0) return 0;
          from += static_cast<size_t>(got);
        }
        return 1;
      });
  std::fclose(f);
  if (std::find(whole.begin(), whole.end(), 0) != whole.end())
    throw Error::fatal(Code::kOpen, std::string(name), "cannot be read");
  return data;
}

void Dir::write(std::string_view name, std::string_view data) const {
  // Written beside the old file and renamed over it in one step: the old file is never changed in
  // place, and a process killed in the middle leaves either the old or the new file, never half of
  // one. (A conversion writes no table at all; this serves the tables "/T" makes and the tools.)
  fs::path p = path(name);
  fs::path partial = root_ / part_name(file_name(p));
  std::FILE* f = os::open_file(partial, true);
  if (!f)
    throw Error::fatal(Code::kCreate, std::string(name), "cannot be created: " + errno_text(errno));
  // The first failure is the one that says why.
  int err = 0;
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f) != data.size()) err = errno;
  if (std::fflush(f) != 0 && err == 0) err = errno;
  if (err == 0 && !os::sync_file(f)) err = errno;
  if (std::fclose(f) != 0 && err == 0) err = errno;
  std::error_code ec;
  if (err == 0) {
    if (!os::rename_file(partial, p, ec)) {
      fs::remove(partial, ec);
      throw Error::fatal(Code::kWrite, std::string(name), "cannot be replaced: " + ec.message());
    }
    return;
  }
  fs::remove(partial, ec);
  throw Error::fatal(Code::kWrite, std::string(name), "cannot be written: " + errno_text(err));
}

bool Dir::copy(std::string_view from, std::string_view to) const {
  fs::path src = path(from), dst = path(to);
  std::error_code ec;
  if (fs::is_directory(src, ec) || fs::is_directory(dst, ec)) return false;
  if (!fs::is_regular_file(src, ec)) return false;  // a pipe or device would block or never end
  // Opening the destination would empty the source when both name the same file.
  if (fs::equivalent(src, dst, ec)) return false;
  std::FILE* in = os::open_file(src, false);
  if (!in) return false;
  std::FILE* out = os::open_file(dst, true);
  if (!out) {
    std::fclose(in);
    return false;
  }
  char block[8192];
  bool ok = true;
  for (;;) {
    size_t n = std::fread(block, 1, sizeof block, in);
    if (n > 0 && std::fwrite(block, 1, n, out) != n) {
      ok = false;
      break;
    }
    if (n < sizeof block) {
      if (std::ferror(in)) ok = false;
      break;
    }
  }
  if (ok && std::fflush(out) != 0) ok = false;
  if (ok && !os::sync_file(out)) ok = false;
  if (std::fclose(out) != 0) ok = false;
  std::fclose(in);
  if (ok) fs::last_write_time(dst, fs::last_write_time(src, ec), ec);
  if (!ok) fs::remove(dst, ec);
  return ok;
}

bool Dir::remove(std::string_view name) const {
  auto hit = find(name);
  if (!hit) return true;
  std::error_code ec;
  fs::path p = root_ / *hit;
  if (fs::is_directory(fs::symlink_status(p, ec))) return false;
  return fs::remove(p, ec) && !ec;
}

bool Dir::rename(std::string_view from, std::string_view to) const {
  auto src = find(from);
  if (!src) return false;
  std::error_code ec;
  fs::path from_path = root_ / *src;
  fs::path dst = path(to);
  // Two names of one file (a copy name an older run linked to its table): renaming one over the
  // other changes nothing on POSIX, so the extra name is removed instead.
  if (fs::exists(dst, ec) && fs::equivalent(from_path, dst, ec) && from_path != dst)
    return fs::remove(from_path, ec) && !ec;
  // A target spelled in another case is the same DOS name: replace it.
  return os::rename_file(from_path, dst, ec);
}

TextFile::TextFile(const Dir& dir, std::string_view name) : name_(name) { create(dir); }

void TextFile::create(const Dir& dir) {
  // The old file of that name goes at once (the file is made new on every run), and the new one
  // is written beside it under "<name>.part" until it is complete: a stop or a killed run never
  // leaves a file under the import file's name that holds less than the whole.
  path_ = dir.path(name_);
  std::error_code ec;
  if (fs::is_directory(path_, ec))
    throw Error::fatal(Code::kCreate, name_, "cannot be created: a folder has that name");
  if (fs::exists(fs::symlink_status(path_, ec))) {
    // An old file the user may not write (read-only) is not replaced behind his back.
    if (const int err = os::write_denied(path_))
      throw Error::fatal(Code::kCreate, name_, "cannot be replaced: " + errno_text(err));
    if (!fs::remove(path_, ec))
      throw Error::fatal(Code::kCreate, name_, "cannot be replaced: " + ec.message());
  }
  part_ = dir.root() / part_name(file_name(path_));
  // Named before it is made, so that an interruption at any moment takes the half-written file
  // away; forgotten once it is gone or complete under its own name.
  interrupt::remember(part_);
  file_ = os::open_file(part_, true);
  if (!file_) {
    interrupt::forget(part_);
    throw Error::fatal(Code::kCreate, name_, "cannot be created: " + errno_text(errno));
  }
  buf_.reserve(1 << 16);
}

TextFile::TextFile(const Dir& dir, std::string_view name, WrittenFiles& written) : name_(name) {
  named_later_ = &written;
  if (!written.writes_nothing()) create(dir);
}

TextFile::~TextFile() {
  if (file_) {
    std::fclose(file_);
    std::error_code ec;
    fs::remove(part_, ec);
  }
  if (!part_.empty()) interrupt::forget(part_);
}

void TextFile::fail(int err) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::error_code ec;
  fs::remove(part_, ec);
  throw Error::fatal(Code::kWrite, name_, "cannot be written: " + errno_text(err));
}

void TextFile::flush() {
  if (buf_.empty()) return;
  put(buf_);
  buf_.clear();
}

void TextFile::put(std::string_view s) {
  if (std::fwrite(s.data(), 1, s.size(), file_) != s.size()) fail(errno);
  written_ += s.size();
  // A big file goes to the disk while it is being written, not all at its sync.
  constexpr uint64_t kWriteback = uint64_t(1) << 20;
  if (written_ - started_ >= kWriteback) {
    if (std::fflush(file_) != 0) fail(errno);
    os::start_writeback(file_, started_, written_);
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
  if (std::fflush(file_) != 0) fail(errno);
  // A file of the run waits to be named with the others'; one of its own is named now, the same
  // way: on the disk before it takes its name, so that the name always stands for the whole file.
  WrittenFiles own;
  WrittenFiles& into = named_later_ ? *named_later_ : own;
  // The rest goes to the disk now, while the run works on.
  os::start_writeback(file_, started_, written_);
  into.waiting_.push_back({name_, path_, part_, file_});
  file_ = nullptr;
  part_.clear();  // still remembered for an interruption: the waiting list's now
  if (!named_later_) own.name_all();
}

WrittenFiles::~WrittenFiles() {
  for (const Waiting& w : waiting_) {
    std::fclose(w.file);
    std::error_code ec;
    fs::remove(w.part, ec);
    interrupt::forget(w.part);
  }
}

void WrittenFiles::name_all() {
  std::vector<Waiting> files;
  files.swap(waiting_);
  std::optional<Error> failed;
  // Each file's data reached the disk before any takes its name.
  std::vector<int> err(files.size(), 0);
  for (size_t i = 0; i < files.size(); ++i) {
    if (!os::sync_file(files[i].file)) err[i] = errno;
    if (std::fclose(files[i].file) != 0 && err[i] == 0) err[i] = errno;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const Waiting& w = files[i];
    std::error_code ec;
    if (err[i] == 0) os::rename_file(w.part, w.path, ec);
    if (err[i] != 0 || ec) {
      std::error_code gone;
      fs::remove(w.part, gone);
      if (!failed)
        failed = Error::fatal(Code::kWrite, w.name,
                              err[i] != 0 ? "cannot be written: " + errno_text(err[i])
                                          : std::string("cannot be given its name"));
    }
    interrupt::forget(w.part);
  }
  if (failed) throw *failed;
}

}  // namespace prx
