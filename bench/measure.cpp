// measure: runs one command and writes what it cost to RESULT, one line:
//
//   wall_seconds peak_rss_kb wchar write_bytes exit_code
//
//   measure [-C DIR] RESULT COMMAND [ARG...]
//
// The command inherits this program's standard input, output and error, so the caller decides
// whether it writes to a file or to a terminal; -C DIR runs it in DIR. The wall time runs from just
// before the fork to the moment the command has exited. wchar and write_bytes are the command's
// /proc/PID/io counters (its own and those of every child it waited for): wchar counts every byte
// passed to write() and its kin, console output included; write_bytes the bytes it sent towards
// the disk (page-granular, and a page dirtied twice before write-back counts once). They are read
// while the exited command is still a zombie: waitid with WNOWAIT leaves it unreaped, and wait4
// then reaps it and gives its peak resident set size. The exit code is 128 + n after signal n.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct IoCounters {
  long long wchar = -1;
  long long write_bytes = -1;
};

IoCounters read_io(pid_t pid) {
  IoCounters io;
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value) {
    if (key == "wchar:") io.wchar = value;
    if (key == "write_bytes:") io.write_bytes = value;
  }
  return io;
}

int usage() {
  std::fputs("usage: measure [-C DIR] RESULT COMMAND [ARG...]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* dir = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "-C") == 0) {
    dir = argv[2];
    first = 3;
  }
  if (argc - first < 2) return usage();
  const char* result = argv[first];
  char** command = argv + first + 1;

  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("measure: fork");
    return 1;
  }
  if (pid == 0) {
    if (dir != nullptr && chdir(dir) != 0) {
      std::fprintf(stderr, "measure: %s: %s\n", dir, std::strerror(errno));
      _exit(126);
    }
    execvp(command[0], command);
    std::fprintf(stderr, "measure: %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }

  siginfo_t info{};
  while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) {
      std::perror("measure: waitid");
      return 1;
    }
  }
  auto end = std::chrono::steady_clock::now();
  IoCounters io = read_io(pid);

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("measure: wait4");
      return 1;
    }
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  std::FILE* out = std::fopen(result, "w");
  if (out == nullptr) {
    std::fprintf(stderr, "measure: %s: %s\n", result, std::strerror(errno));
    return 1;
  }
  std::fprintf(out, "%.4f %ld %lld %lld %d\n", std::chrono::duration<double>(end - start).count(),
               usage.ru_maxrss, io.wchar, io.write_bytes, code);
  return std::fclose(out) == 0 ? 0 : 1;
}
