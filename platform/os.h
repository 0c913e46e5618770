// The operating system behind the DOS file services, the folder's lock, the handling of an
// interruption and the clock, one file per platform (os_posix.cpp, os_win.cpp): every system call
// of those services is made there (the console's own are declared in os_console.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace prx::os {

// Every system call the run makes on its files, its folder and the lock goes through one table of
// calls, filled by the platform's file; a test puts another in its place (ReplaceCalls) to make any
// one call fail. The functions below the table are those calls as the services name them.

// What a path names, as the system says (following a symbolic link, or not).
enum class Kind : uint8_t { kNone, kFile, kFolder, kOther };
struct Status {
  Kind kind = Kind::kNone;
  int error = 0;  // the system's error number when it could not say; kNone then
};

// A file the system holds open for the program outside the C library's streams: a descriptor
// (POSIX) or a HANDLE (Windows), kept in one type for both; kNoHandle is none.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// The outcome of asking for a folder's lock: taken (and the system's handle of it), held by
// another run, or not to be had, with the system's words for why.
struct Locked {
  enum Outcome : uint8_t { kTaken, kHeld, kFailed } outcome = kFailed;
  Handle handle = kNoHandle;
  std::string why;
};

// The room on a disk: the bytes this user may still write there, and the disk's allocation unit
// (its cluster), the least room any file that holds a byte takes: a file takes its size rounded
// up to a whole number of units.
struct FreeSpace {
  uint64_t bytes = 0;
  uint64_t unit = 1;
};

// A file is the C library's std::FILE, opened by `open`. A call that fails sets errno (or `ec`) as
// the system's own call does.
struct Calls {
  // The process's current folder.
  std::filesystem::path (*current_folder)();
  Status (*status)(const std::filesystem::path& p, bool follow_links);
  // A regular file's size and last-write time; none when the system cannot say.
  std::optional<uintmax_t> (*size)(const std::filesystem::path& p);
  std::optional<std::time_t> (*modified)(const std::filesystem::path& p);
  // Both paths name one file (two names of it, or one name twice); false when either cannot be
  // looked at.
  bool (*same_file)(const std::filesystem::path& a, const std::filesystem::path& b);
  // The names of a folder's entries as the programs hold them (file_name()), in the system's
  // order; 0, or the error number when the folder cannot be read.
  int (*list)(const std::filesystem::path& folder, std::vector<std::string>& names);

  // open_file(), read_at() below.
  std::FILE* (*open)(const std::filesystem::path& p, bool write);
  int64_t (*read_at)(std::FILE* f, uint64_t offset, char* into, size_t bytes);
  // The size of an open file, or -1 with errno set.
  int64_t (*length)(std::FILE* f);
  // Writes all `bytes` (through the file's buffer); false with errno set when not all were taken.
  bool (*write)(std::FILE* f, const char* data, size_t bytes);
  // Hands what the file's buffer holds to the system; false with errno set.
  bool (*flush)(std::FILE* f);
  // sync_file(), start_writeback() below.
  bool (*sync)(std::FILE* f);
  void (*start_writeback)(std::FILE* f, uint64_t from, uint64_t to);
  // Closes the file, whatever else happens; false with errno set when what it still held could
  // not be written.
  bool (*close)(std::FILE* f);

  // rename_file() below.
  bool (*rename)(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& ec);
  // Removes the file `p`: true when it was removed; false with `ec` clear when there was none,
  // with `ec` set when it cannot be removed.
  bool (*remove)(const std::filesystem::path& p, std::error_code& ec);

  // free_space(), write_denied() below.
  std::optional<FreeSpace> (*free_space)(const std::filesystem::path& folder);
  int (*write_denied)(const std::filesystem::path& p);

  // Takes the lock whose file is `file`, making the file where there is none; the system lets it
  // go when the process ends in any way, so a lock file left by a killed run is simply taken over.
  Locked (*lock)(const std::filesystem::path& file);
  // Removes the lock file and lets the lock go; false when the file could not be removed.
  bool (*unlock)(const std::filesystem::path& file, Handle handle);
};

// The platform's calls (os_posix.cpp, os_win.cpp).
const Calls& system_calls();

// The calls in use: the platform's, unless a ReplaceCalls holds others. One indirect call per
// system call.
const Calls& calls();

// While it lives, `with` serves every call instead (a test's, which fails a call on purpose). Made
// and ended only while no run is working; `with` must outlive it.
class ReplaceCalls {
 public:
  explicit ReplaceCalls(const Calls& with);
  ~ReplaceCalls();
  ReplaceCalls(const ReplaceCalls&) = delete;
  ReplaceCalls& operator=(const ReplaceCalls&) = delete;

 private:
  const Calls* before_;
};

// Opens `p` to read, or to write (created new, replacing a file of that name). Files the run
// reads or half-writes stay deletable while they are open: a table it reads is never in the way of
// the office's own programs, and on Windows an interruption deletes the run's half-written files
// from a thread of its own, which Windows refuses for a file open without FILE_SHARE_DELETE. Null
// with errno set when it cannot: EBUSY when another program holds the file (Windows: a sharing or
// lock violation, tried again over about a second first, since virus scanners and sync clients
// hold a file they have just seen for a moment).
std::FILE* open_file(const std::filesystem::path& p, bool write);

// Renames `from` to `to` in one step, replacing `to`; on Windows a rename refused because another
// program holds either file is tried again over about a second. False, with `ec` set, when it
// cannot.
bool rename_file(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& ec);

// Flushes a written file's data to the disk, so that a file renamed to its name after it survives
// a power cut whole; false (errno set) when the system cannot.
bool sync_file(std::FILE* f);

// Asks the system to start writing bytes [from, to) of a file being written to the disk, without
// waiting: the sync at the file's end then finds most of it written while the run went on. Nothing
// where the system has no such request.
void start_writeback(std::FILE* f, uint64_t from, uint64_t to);

// Reads up to `bytes` bytes at `offset` of a file open to read, without using or moving its
// position, so that several threads can read parts of one file at once: the bytes read (0 at the
// end of the file), or -1 with errno set.
int64_t read_at(std::FILE* f, uint64_t offset, char* into, size_t bytes);

// Memory hints for big buffers, both only requests that change no byte the program reads: large
// pages for the whole pages at `begin` (page-aligned, `bytes` a multiple of the page), so that
// filling them takes fewer page faults; and the pages at `begin` handed back to the system, their
// contents no longer wanted (they must not be read again). Nothing where the system has neither.
void ask_large_pages(void* begin, size_t bytes);
void discard_pages(void* begin, size_t bytes);
// The pages of [begin, begin + bytes) made present now, on the calling thread, as if written, their
// contents unchanged: threads that each ask this for a part of a new buffer share the system's
// work of providing (zeroing) its pages, which filling it would otherwise leave to one thread.
// Nothing where the system has no such request.
void make_present(void* begin, size_t bytes);

// The room this user may still write on the disk that holds the folder `folder`, and that disk's
// allocation unit (statvfs's f_frsize, else f_bsize; GetDiskFreeSpaceExW, and GetDiskFreeSpaceW's
// sectors per cluster times bytes per sector on the folder's volume); none when the system cannot
// say. A unit the system does not give is 1.
std::optional<FreeSpace> free_space(const std::filesystem::path& folder);

// 0 when the user may write the existing file `p` (it is opened for appending and closed again,
// nothing written), else the error number that says why not.
int write_denied(const std::filesystem::path& p);

}  // namespace prx::os

namespace prx::interrupt {

// The files an interruption takes away, in the system's own spelling (interrupt.cpp). The
// platform's handler only reads the list, and never while it changes: every change is made in a
// Deferred scope (POSIX blocks the signals, Windows holds the lock).
std::vector<std::filesystem::path>& registered_files();
// The exit code of the run that is over (ended()), none while one works; and whether the window
// waits before it closes (wait_before_closing()). Both safe in the platform's handler.
std::optional<int> ended_with() noexcept;
bool waits_before_closing() noexcept;
// The folder's lock the run holds (hold_lock()), -1 when none.
std::intptr_t held_lock() noexcept;

}  // namespace prx::interrupt

namespace prx::os {

// The program's arguments after its name, each one as the system passed it (quotes taken away), in
// the programs' spelling of names: UTF-8 on Windows, made from the system's wide command line, so
// that a folder named in any language, or dropped onto the program in File Explorer, arrives as
// itself; elsewhere the bytes of `argv`.
std::vector<std::string> arguments(int argc, char** argv);

// `t` broken down in the office's local time (the system's time zone).
std::tm local_time(std::time_t t);

}  // namespace prx::os
