// floor: the least input and output a conversion of a folder can do, to time it beside the
// programs. It reads every file of FOLDER once, each with one read() of its whole size into a
// buffer of its own (all kept until the end, as a conversion keeps its tables in memory), then
// creates one file in OUT for each SIZE given and writes that many bytes into it with one writev()
// straight from the buffers read. The sizes are those of the import files and problem lists a run
// of the program left on the same folder, so the floor writes what the run must write and reads
// what it must read, and nothing else. Once every file is written, each is synced (fsync()), as a
// run puts its files on the disk before they take their names: the floor of a durable run.
//
//   floor FOLDER OUT SIZE...
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

std::vector<char> read_whole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) fail(path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(path);
  std::vector<char> bytes(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {  // one read() unless the kernel returns less
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(path);
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return bytes;
}

// Writes SIZE bytes taken from PIECES (from the first on, round again if SIZE is the larger):
// one writev() unless the kernel takes less or the pieces outnumber IOV_MAX. Returns the file,
// still open for its sync.
int write_file(const std::string& path, const std::vector<iovec>& pieces, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(path);
  size_t piece = 0, offset = 0;  // where the next byte comes from
  for (size_t left = size; left > 0;) {
    std::vector<iovec> batch;
    size_t k = piece, at = offset;
    for (size_t want = left; want > 0 && batch.size() < IOV_MAX; k = (k + 1) % pieces.size()) {
      size_t n = std::min(want, pieces[k].iov_len - at);
      batch.push_back({static_cast<char*>(pieces[k].iov_base) + at, n});
      want -= n;
      at = 0;
    }
    ssize_t n = ::writev(fd, batch.data(), static_cast<int>(batch.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(path);
    left -= static_cast<size_t>(n);
    for (size_t got = static_cast<size_t>(n); got > 0;) {  // move past what was written
      size_t take = std::min(got, pieces[piece].iov_len - offset);
      offset += take;
      got -= take;
      if (offset == pieces[piece].iov_len) piece = (piece + 1) % pieces.size(), offset = 0;
    }
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: floor FOLDER OUT SIZE...\n", stderr);
    return 2;
  }
  std::vector<std::vector<char>> tables;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (entry.is_regular_file()) tables.push_back(read_whole(entry.path().string()));
  }
  std::vector<iovec> pieces;  // the tables' bytes in turn, for every output file
  for (const auto& table : tables) {
    if (!table.empty()) pieces.push_back({const_cast<char*>(table.data()), table.size()});
  }
  static char blank = ' ';
  if (pieces.empty()) pieces.push_back({&blank, 1});
  std::vector<std::pair<std::string, int>> written;
  for (int i = 3; i < argc; ++i) {
    const std::string path = std::string(argv[2]) + "/floor" + std::to_string(i - 3) + ".out";
    written.emplace_back(path, write_file(path, pieces, std::strtoull(argv[i], nullptr, 10)));
  }
  for (const auto& [path, fd] : written)
    if (::fsync(fd) != 0 || ::close(fd) != 0) fail(path);
  return 0;
}
