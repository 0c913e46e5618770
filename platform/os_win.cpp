// The Windows side of the operating-system seam (platform/os.h): file services, the folder's lock
// and the console control events.
#if defined(_WIN32)

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "platform/dosfs.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/os_console.h"

namespace prx {

namespace fs = std::filesystem;

fs::path native(std::string_view name) {
  if (name.empty()) return fs::path();
  const int size = static_cast<int>(name.size());
  std::wstring wide(
      static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, name.data(), size, nullptr, 0)), L'\0');
  if (!wide.empty())
    MultiByteToWideChar(CP_UTF8, 0, name.data(), size, wide.data(), static_cast<int>(wide.size()));
  return fs::path(std::move(wide));
}

std::string file_name(const fs::path& entry) {
  const fs::path leaf = entry.filename();
  const std::wstring& wide = leaf.native();
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  std::string name(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr,
                                                           0, nullptr, nullptr)),
                   '\0');
  if (!name.empty())
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, name.data(), static_cast<int>(name.size()),
                        nullptr, nullptr);
  return name;
}

namespace os {

namespace {

// Another program holds the file: opened without sharing it, or a part of it locked.
bool held_by_another(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
}

// Virus scanners, indexers and sync clients open a file they have just seen for a moment: a call
// refused for that is made again, ten times over about a second, before the refusal stands.
template <class Call>
DWORD with_retries(Call call) {
  constexpr int kTries = 10;
  constexpr DWORD kPauseMs = 100;
  DWORD err = 0;
  for (int i = 0; i < kTries; ++i) {
    if (i > 0) Sleep(kPauseMs);
    err = call();
    if (!held_by_another(err)) break;
  }
  return err;
}

namespace win {

std::FILE* open(const fs::path& p, bool write) {
  HANDLE h = INVALID_HANDLE_VALUE;
  const DWORD err = with_retries([&]() -> DWORD {
    h = CreateFileW(p.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  });
  if (h == INVALID_HANDLE_VALUE) {
    errno = err == ERROR_ACCESS_DENIED                                   ? EACCES
            : err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? ENOENT
            : held_by_another(err)                                       ? EBUSY
                                                                         : EIO;
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h),
                           write ? _O_WRONLY | _O_BINARY : _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, write ? "wb" : "rb");
  if (!f) _close(fd);
  return f;
}

Status status(const fs::path& p, bool follow_links) {
  std::error_code ec;
  const fs::file_status st = follow_links ? fs::status(p, ec) : fs::symlink_status(p, ec);
  if (st.type() == fs::file_type::not_found) return {Kind::kNone, 0};
  if (ec) return {Kind::kNone, EIO};
  switch (st.type()) {
    case fs::file_type::regular:
      return {Kind::kFile, 0};
    case fs::file_type::directory:
      return {Kind::kFolder, 0};
    default:
      return {Kind::kOther, 0};
  }
}

std::optional<uintmax_t> size(const fs::path& p) {
  std::error_code ec;
  const uintmax_t bytes = fs::file_size(p, ec);
  if (ec) return std::nullopt;
  return bytes;
}

std::optional<std::time_t> modified(const fs::path& p) {
  std::error_code ec;
  const auto written = fs::last_write_time(p, ec);
  if (ec) return std::nullopt;
  return std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written)));
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

int list(const fs::path& folder, std::vector<std::string>& names) {
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(L".") : folder, ec), end;
       !ec && it != end; it.increment(ec))
    names.push_back(file_name(it->path()));
  return ec ? EIO : 0;
}

int64_t length(std::FILE* f) { return _filelengthi64(_fileno(f)); }

// The C library's buffered writes, as on every system.
bool write(std::FILE* f, const char* data, size_t bytes) {
  return std::fwrite(data, 1, bytes, f) == bytes;
}
bool flush(std::FILE* f) { return std::fflush(f) == 0; }
bool close(std::FILE* f) { return std::fclose(f) == 0; }

bool sync(std::FILE* f) { return _commit(_fileno(f)) == 0; }

bool rename(const fs::path& from, const fs::path& to, std::error_code& ec) {
  const DWORD err = with_retries([&]() -> DWORD {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : GetLastError();
  });
  ec =
      err == 0 ? std::error_code() : std::error_code(static_cast<int>(err), std::system_category());
  return err == 0;
}

bool remove(const fs::path& p, std::error_code& ec) { return fs::remove(p, ec); }

int64_t read_at(std::FILE* f, uint64_t offset, char* into, size_t bytes) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes, DWORD(1) << 30));
  if (!ReadFile(h, into, want, &got, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
  }
  return got;
}

// Windows writes a file's data out in the background by itself.
void start_writeback(std::FILE*, uint64_t, uint64_t) {}

std::optional<FreeSpace> free_space(const fs::path& folder) {
  const wchar_t* where = folder.empty() ? L"." : folder.c_str();
  ULARGE_INTEGER caller{}, total{}, all{};
  if (!GetDiskFreeSpaceExW(where, &caller, &total, &all)) return std::nullopt;
  FreeSpace room{static_cast<uint64_t>(caller.QuadPart), 1};
  // The cluster is the volume's: GetDiskFreeSpaceW wants the volume's root (a drive's, or a
  // share's), which GetVolumePathNameW finds for any folder on it.
  wchar_t root[MAX_PATH + 1] = L"";
  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  if (GetVolumePathNameW(where, root, MAX_PATH + 1) &&
      GetDiskFreeSpaceW(root, &sectors, &bytes, &free_clusters, &clusters) && sectors != 0 &&
      bytes != 0)
    room.unit = static_cast<uint64_t>(sectors) * bytes;
  return room;
}

int write_denied(const fs::path& p) {
  std::FILE* f = _wfopen(p.c_str(), L"ab");
  if (!f) return errno;
  std::fclose(f);
  return 0;
}

Locked lock(const fs::path& file) {
  // Opened without sharing: a second run cannot open it while this one lives, and the system
  // deletes it when the last handle goes, however the process ends.
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    // A lock file about to be deleted by a run that is ending refuses access the same way.
    if (held_by_another(err)) return {Locked::kHeld, kNoHandle, {}};
    if (err == ERROR_ACCESS_DENIED && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
      return {Locked::kHeld, kNoHandle, {}};
    return {Locked::kFailed, kNoHandle, "system error " + std::to_string(err)};
  }
  return {Locked::kTaken, reinterpret_cast<Handle>(h), {}};
}

// The file goes with its last handle (FILE_FLAG_DELETE_ON_CLOSE).
bool unlock(const fs::path&, Handle handle) {
  return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

fs::path current_folder() { return fs::current_path(); }

}  // namespace win
}  // namespace

const Calls& system_calls() {
  static const Calls table{
      .current_folder = win::current_folder,
      .status = win::status,
      .size = win::size,
      .modified = win::modified,
      .same_file = win::same_file,
      .list = win::list,
      .open = win::open,
      .read_at = win::read_at,
      .length = win::length,
      .write = win::write,
      .flush = win::flush,
      .sync = win::sync,
      .start_writeback = win::start_writeback,
      .close = win::close,
      .rename = win::rename,
      .remove = win::remove,
      .free_space = win::free_space,
      .write_denied = win::write_denied,
      .lock = win::lock,
      .unlock = win::unlock,
  };
  return table;
}

// Windows provides a new buffer's pages as it is filled; there is no request to do it ahead.
void make_present(void*, size_t) {}

// Windows gives large pages to programs with a right of their own, and takes back memory itself.
void ask_large_pages(void*, size_t) {}
void discard_pages(void*, size_t) {}

}  // namespace os

namespace interrupt {

namespace {

constexpr char kStopped[] = "\r\nStopped at your request. Your data files were not changed.";

// The code Windows gives a console program ended by Ctrl-C.
constexpr UINT kControlCExit = 0xC000013A;
CRITICAL_SECTION g_lock;
bool g_installed = false;
std::atomic<bool> g_stopping{false};

void show(const char* text, DWORD size) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  if (out != INVALID_HANDLE_VALUE) WriteFile(out, text, size, &written, nullptr);
}

// Runs on a thread of its own while the main thread goes on. The lock is never given back: the
// main thread registers every file before it makes it, so from here on it makes none, and the
// files it registered go (twice, for one being made at this very moment); nor does it show
// anything more: the console gathers and writes with the lock held.
BOOL WINAPI on_event(DWORD event) {
  // A second Ctrl-C while the first one's stop waits for a key closes the window at once.
  if (g_stopping.exchange(true)) TerminateProcess(GetCurrentProcess(), kControlCExit);
  EnterCriticalSection(&g_lock);
  // The run was over, the program only waiting for a key: the ending stands.
  if (const std::optional<int> code = ended_with())
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(*code));
  for (int pass = 0; pass < 2; ++pass)
    for (const fs::path& f : registered_files()) DeleteFileW(f.c_str());
  write_screen();  // what the run put on the screen, before the stop's line
  show(kStopped, sizeof kStopped - 1);
  // A window of the program's own would close with it before the line could be read. Not when
  // the window itself is closing, or the user logs off: Windows ends the process within seconds.
  if (waits_before_closing() && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) {
    // The lock goes now, its file with it (FILE_FLAG_DELETE_ON_CLOSE): the folder is free while
    // the window waits. A file the run was writing goes once its handle does, with the process,
    // where the file system keeps the name of a removed file that is still open.
    if (const std::intptr_t lock = held_lock(); lock != -1)
      CloseHandle(reinterpret_cast<HANDLE>(lock));
    show("\r\n\r\n", 4);
    show(kWindowWait, sizeof kWindowWait - 1);
    (void)os::read_key();
  }
  // Nothing of the process's own clean-up may run: the main thread may be anywhere.
  TerminateProcess(GetCurrentProcess(), kControlCExit);
  return TRUE;
}

}  // namespace

void install(ScreenWriter screen) {
  set_screen_writer(screen);
  (void)registered_files();  // made now, not by the handler's first look at it
  InitializeCriticalSection(&g_lock);
  g_installed = true;
  SetConsoleCtrlHandler(on_event, TRUE);
}

Deferred::Deferred() noexcept {
  if (g_installed) EnterCriticalSection(&g_lock);
}
Deferred::~Deferred() {
  if (g_installed) LeaveCriticalSection(&g_lock);
}

}  // namespace interrupt

}  // namespace prx

// ---- The console (platform/os_console.h) -------------------------------------------------------

#include <conio.h>

#include "platform/os_console.h"
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace prx::os {

void keep_line_ends() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

Screen open_screen() {
  if (!_isatty(_fileno(stdout))) return Screen::kNone;
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return Screen::kNone;  // NUL, say
  return SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) ? Screen::kTerminal
                                                                      : Screen::kWindow;
}

// The width of the screen buffer, where the console wraps a line.
int screen_width() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)
             ? static_cast<int>(info.dwSize.X)
             : 0;
}

bool console_window_is_own() {
  // The processes attached to the console: a command prompt that started the program is one of
  // them. The count is given even when it is more than the list holds; 0 means no console.
  DWORD ids[2];
  return GetConsoleProcessList(ids, 2) == 1;
}

int read_key() {
  if (!_isatty(_fileno(stdin))) return -1;
  // An arrow or function key comes as two codes, the first 0 or 0xE0: both are taken.
  const int key = _getch();
  if (key == 0 || key == 0xE0) {
    _getch();
    return 0;
  }
  return key;
}

// Output to a console window goes through WriteConsoleW (WriteConsoleA): those are the calls for
// which every Windows console, wine's included, interprets the control sequences; bytes written to
// the console handle as to a file can reach the screen uninterpreted. The programs' text is UTF-8
// (the messages are ASCII, a file name may be in any language), so it goes to the screen as wide
// characters, whatever the console's code page; bytes that are not UTF-8 go as they always did,
// in the console's code page.
void write_screen(const char* text, size_t size) noexcept {
  if (size == 0) return;
  const int saved = errno;
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  const int n = static_cast<int>(size);
  std::wstring wide(size, L'\0');  // never more UTF-16 units than UTF-8 bytes
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, n, wide.data(), n);
  for (int at = 0, left = units > 0 ? units : n; left > 0;) {
    DWORD done = 0;
    const DWORD count = static_cast<DWORD>(left);
    const BOOL ok = units > 0 ? WriteConsoleW(h, wide.data() + at, count, &done, nullptr)
                              : WriteConsoleA(h, text + at, count, &done, nullptr);
    if (!ok || done == 0) break;
    at += static_cast<int>(done);
    left -= static_cast<int>(done);
  }
  errno = saved;
}

// cmd.exe starts its prompt on a new line by itself.
bool prompt_follows_cursor() { return false; }

std::string readme_line() {
  wchar_t program[MAX_PATH + 1] = L"";
  const DWORD size = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
  const bool beside =
      size > 0 && size <= MAX_PATH &&
      GetFileAttributesW((fs::path(program).parent_path() / L"README.TXT").c_str()) !=
          INVALID_FILE_ATTRIBUTES;
  return beside ? "More in README.TXT, beside the program.\r\n"
                : "More in README.TXT, in the zip file the program came in.\r\n";
}

std::string_view interrupted_code() { return "0xC000013A interrupted by Ctrl-C"; }

}  // namespace prx::os

// ---- The clock (platform/os.h) ---------------------------------------------------------------

namespace prx::os {

std::vector<std::string> arguments(int, char**) {
  // The C library's argv is in the ANSI code page, where a letter it lacks becomes "?"; the wide
  // command line, split by the same rules, has every letter.
  std::vector<std::string> words;
  const auto add = [&](const std::wstring& w) {
    const std::u8string word = fs::path(w).u8string();
    words.emplace_back(word.begin(), word.end());
  };
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return words;
  for (int i = 1; i < count; ++i) {
    const std::wstring word = wide[i];
    // A folder typed in quotes with its closing backslash, "C:\Church data\" /N, comes as
    // C:\Church data" /N: the backslash makes the quote a letter and the words after it part of
    // this one. No name on Windows holds a quote: when the part before it is a folder, that is
    // the folder, and the rest are words of their own.
    const size_t quote = word.find(L'"');
    if (quote != std::wstring::npos) {
      const std::wstring folder = word.substr(0, quote) + L'\\';
      const DWORD attributes = GetFileAttributesW(folder.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        add(folder);
        std::wstring rest = word.substr(quote + 1);
        for (size_t at = 0; at < rest.size();) {
          const size_t end = std::min(rest.find_first_of(L" \t", at), rest.size());
          if (end > at) add(rest.substr(at, end - at));
          at = end + 1;
        }
        continue;
      }
    }
    add(word);
  }
  LocalFree(wide);
  return words;
}

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

}  // namespace prx::os

#endif
