// The DOS file services the programs use, on one working folder. Every name is matched without
// regard to letter case, as DOS does, on case-sensitive file systems too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file_names.h"
#include "platform/os.h"

namespace prx {

// A file name inside the programs is a std::string: on Windows in UTF-8, elsewhere the bytes the
// system gives. native() is the system's path for such a name, file_name() the name of a folder's
// entry as the programs hold it; on POSIX both keep the bytes as they are. On Windows they convert
// between UTF-8 and the system's own wide names, never through the ANSI code page, so that a
// folder or table named in any language ("Kirche ü", "Brüder.dbf") is found, copied and written
// as itself, and the DOS name matching sees the names as the system gives them.
std::filesystem::path native(std::string_view name);
std::string file_name(const std::filesystem::path& entry);

// The system path of a folder. Joined with a name of the programs (`root / "MEMBERS.DBF"`), it
// gives that entry's system path through native(); it is a std::filesystem::path wherever one is
// wanted.
class Folder {
 public:
  explicit Folder(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / native(name); }
  // The path in the programs' spelling (UTF-8 on Windows), as a message shows it.
  std::string text() const;

 private:
  std::filesystem::path path_;
};

class Dir {
 public:
  explicit Dir(std::filesystem::path root);
  // The process's current folder: where the programs convert when no folder is named.
  static Dir current();
  // The folder a word of the command line names (relative to the current folder, or whole), when
  // it names an existing one: its path made whole, "." and ".." taken out, each part spelt as the
  // folder above it holds it (the letter case on the disk where the system ignores it). Parts
  // that cannot be looked up keep their spelling as typed.
  static std::optional<Dir> named(std::string_view typed);

  const Folder& root() const { return root_; }

  // The name as it is spelled on disk of the entry matching `name` without regard to case; none
  // when there is no such entry. Exact spelling wins when several entries differ only in case.
  // Throws the fatal error kOpen, naming `name`, when the folder cannot be read to look for it.
  [[nodiscard]] std::optional<std::string> find(std::string_view name) const;
  [[nodiscard]] bool exists(std::string_view name) const { return find(name).has_value(); }
  // The path to use for `name`: the existing entry's spelling, else `name` itself. So creating a
  // name that exists in another case replaces that file instead of adding a second one.
  std::filesystem::path path(std::string_view name) const;

  // The entry is a regular file or a symbolic link to one: a file whose bytes can be read.
  // Folders, pipes, devices and links to nothing are not.
  [[nodiscard]] bool holds_bytes(std::string_view name) const;
  // The two entries are one file under two names, or two files of the same bytes.
  [[nodiscard]] bool same_contents(std::string_view a, std::string_view b) const;
  // The entry's size in bytes and its last-write time; none when the system cannot say.
  [[nodiscard]] std::optional<uintmax_t> size(std::string_view name) const;
  [[nodiscard]] std::optional<std::time_t> modified(std::string_view name) const;

  // The first `bytes` bytes of the file (fewer when it is shorter; none when it cannot be read):
  // a table's header, without reading the table.
  [[nodiscard]] std::string read_start(std::string_view name, size_t bytes) const;
  // The bytes the run may still write on the folder's disk and the disk's allocation unit; none
  // when the system cannot say. The environment variable PRX_PRETEND_FREE_BYTES, when set, is
  // taken for the bytes instead: for the tests of a disk that fills while a run works, as when
  // another program writes.
  [[nodiscard]] std::optional<os::FreeSpace> free_space() const;

  // Every entry whose name matches a "*.ext" pattern (extension compared without regard to
  // case; "*" alone matches every entry), whatever its kind, in name order. Throws kOpen when the
  // folder cannot be read.
  std::vector<std::string> scan(std::string_view pattern) const;

  // Whole-file read, its parts read at once by several threads; throws the fatal error kOpen when
  // it cannot. The string has room for `spare_percent` more bytes than the file holds (room never
  // used takes no memory). With `crc`, the CRC-32 of the bytes is summed as each part is read
  // (base/crc32.h), while they are still in the cache: the report names a table by it.
  std::string read(std::string_view name, unsigned spare_percent = 0,
                   uint32_t* crc = nullptr) const;
  // Writes `data` as the whole file `name`: into "<name>.part" first, then renamed over the old
  // file, which is never changed in place. Throws kCreate/kWrite, leaving the old file as it was.
  void write(std::string_view name, std::string_view data) const;
  // False when the entry cannot be removed; true also when there was no such entry.
  [[nodiscard]] bool remove(std::string_view name) const;
  // Renames within the folder, replacing `to`; false when it fails.
  [[nodiscard]] bool rename(std::string_view from, std::string_view to) const;

 private:
  // The folder's entries, in the system's order, for a look for `asked` (a name or a pattern);
  // throws kOpen naming `asked` when the folder cannot be read.
  std::vector<std::string> entries_for(std::string_view asked) const;
  Folder root_;
};

class TextFile;

// The sum of a file's bytes, taken a word at a time, and a sum weighted by the words' places: any
// one byte changed, lost or added changes it. Taken as the file is written and again as it is read
// back, to learn whether the disk kept what it was given.
struct ByteSum {
  uint64_t bytes = 0, plain = 0, weighted = 0;
  uint64_t pending = 0;  // the bytes of a word not yet complete
  void add(std::string_view s);
  // The sum of these bytes followed by those of `next`, summed on their own: these must be whole
  // words (a multiple of eight bytes), as the parts of a file read at once are.
  void join(const ByteSum& next);
  bool operator==(const ByteSum&) const = default;
};

// The files a run has written whole, waiting to take their names together: each is sent to the
// disk as it is closed, and at the end of the run all are synced and put in place as one set, so
// that the run waits for the disk once, for what is still on its way, instead of once per file
// while it could be working. Until then a file is "<name>.part", which an interruption takes away,
// and the file of an earlier run under its name is not touched: a folder holds either every file
// of the run, whole, or none of them beside the earlier run's files as they were.
class WrittenFiles {
 public:
  WrittenFiles() = default;
  ~WrittenFiles();  // files never named are removed
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;

  // Syncs every waiting file to the disk, then puts them all in place, interruptions held
  // meanwhile: the earlier run's file under each name is set aside ("<name>.earlier"), every new
  // file takes its name, and the earlier ones go. When a file cannot be synced, closed, set aside
  // or named, none of the new ones is left under its name and the earlier ones are put back as they
  // were (one that cannot be put back stays set aside, with its new file beside it, for the next
  // run's first look to put back); the first failure is thrown (kWrite, naming its file). Nothing
  // waits afterwards.
  void name_all();
  // The waiting files go without taking their names: every one of them, or only the import files
  // (a stop on the data leaves the problem lists it completed, never an import file).
  void drop_all() { drop(false); }
  void drop_import_files() { drop(true); }

  // A check of the folder writes none of the run's files: from now on a TextFile made for this
  // list creates nothing and replaces nothing, and what is written to it only counts its bytes.
  void write_nothing() { dry_ = true; }
  bool writes_nothing() const { return dry_; }

  // The files waiting to take their names, as the run spells them, in the order written.
  std::vector<std::string> waiting() const;
  // How one import file is looked at as it is read back: in pieces of whole lines, each part of
  // the file on a thread of its own, the pieces of a part in the file's order.
  struct LinesCheck {
    size_t line = 0;  // bytes of one line, its CR LF included; 0: the file holds no known lines
    // Before the first piece: the file is looked at in `parts` parts, numbered from 0.
    std::function<void(size_t parts)> start = [](size_t) {};
    // Whole lines of part `part`; false when they are not the ones written.
    std::function<bool(size_t part, std::string_view lines)> piece = [](size_t, std::string_view) {
      return true;
    };
    // After the last piece: false when the parts together do not hold what was written.
    std::function<bool()> end = [] { return true; };
  };
  // Reads each waiting import file back from the disk in pieces of whole lines, one buffer of a
  // quarter of a megabyte or so a thread, reused piece after piece (the file is still in the
  // system's cache: fresh memory for all of it would cost more than the reading), and hands them
  // to the look check_of() gives for the file. The first file that cannot be read, does not hold
  // the bytes written or that its look finds wrong is named; none when every one read back as
  // written.
  std::optional<std::string> read_back(
      const std::function<LinesCheck(std::string_view name)>& check_of) const;
  // The files of an earlier run that the names taken so far replaced, as the disk spelt them, in
  // the order written.
  const std::vector<std::string>& replaced() const { return replaced_; }

  // A file written whole: its name as the run spells it, the path it takes, where it waits.
  struct Waiting {
    std::string name;
    std::filesystem::path path, part;
    std::FILE* file;
    ByteSum sum;  // of what was written
  };

 private:
  friend class TextFile;
  void drop(bool import_files_only);
  // Puts the synced files in place (name_all()); the failure that stopped it, everything put
  // back, or none.
  static std::optional<Error> take_names(const std::vector<Waiting>& files,
                                         std::vector<std::string>& replaced);
  std::vector<Waiting> waiting_;
  std::vector<std::string> replaced_;
  bool dry_ = false;
};

// A buffered text file written for the user: each string is written unchanged (line ends are
// explicit CR LF in the text), no end-of-file character. Created new, replacing a file of the same
// name; it carries that name only once close() has written all of it, and the file it replaces
// stays as it was until then. A file that fails to write or is never closed is removed (a failure
// throws kWrite), so no half-written file is left looking complete.
//
// Made for a run's `written`, close() hands the whole file over instead: it takes its name with the
// run's other files, at WrittenFiles::name_all(). When that list writes nothing (a check), neither
// does the file: no old file is touched and nothing is made.
class TextFile {
 public:
  TextFile(const Dir& dir, std::string_view name);
  TextFile(const Dir& dir, std::string_view name, WrittenFiles& written);
  ~TextFile();  // an unclosed file (a stop in the middle) is removed
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void write(std::string_view s);
  void close();

 private:
  // Opens "<name>.part", once the old file of the name may be replaced.
  void create(const Dir& dir);
  void flush();
  // Hands `s` to the file, after what the buffer held (flush() first).
  void put(std::string_view s);
  // Removes the half-written file and throws kWrite with the system's text for `err`.
  [[noreturn]] void fail(int err);
  std::string name_;
  std::filesystem::path path_;  // the file's name once it is complete
  std::filesystem::path part_;  // where it is written until then
  std::FILE* file_ = nullptr;
  std::string buf_;
  uint64_t written_ = 0;  // bytes handed to the file
  ByteSum sum_;           // of those bytes
  uint64_t started_ = 0;  // of those, the ones the disk was asked to take
  WrittenFiles* named_later_ = nullptr;
};

}  // namespace prx
