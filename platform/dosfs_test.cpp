#include "platform/dosfs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"

namespace prx {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A fresh folder for one test, removed with its contents afterwards. Kept here rather than taken
// from the shared test fixtures so that the platform layer is tested without the table engine.
class TempDir {
 public:
  TempDir() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("prx-dosfs-" + std::to_string(::getpid()) + "-" + test->name());
    fs::remove_all(path_);
    fs::create_directory(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  Dir dir() const { return Dir(path_); }

 private:
  fs::path path_;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, std::string_view data) {
  std::ofstream(p, std::ios::binary) << data;
}

Names list_dir(const fs::path& p) {
  Names names;
  for (const auto& e : fs::directory_iterator(p)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every byte value, repeated up to `size` bytes.
std::string bytes(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

// A file whose every write fails as on a full disk.
void make_full_disk_file(const TempDir& t, const std::string& name) {
  fs::create_symlink("/dev/full", t.path() / name);
}

Code code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.code();
  }
  return Code::kNone;
}

TEST(Dir, FindsNamesWithoutRegardToCase) {
  TempDir t;
  write_file(t.path() / "Members.DBF", "m");
  Dir d = t.dir();
  EXPECT_EQ(d.find("MEMBERS.dbf"), "Members.DBF");
  EXPECT_EQ(d.find("members.dbf"), "Members.DBF");
  EXPECT_EQ(d.find("Members.DBF"), "Members.DBF");
  EXPECT_TRUE(d.exists("mEmBeRs.DbF"));
  EXPECT_FALSE(d.exists("Members.DBT"));
  EXPECT_FALSE(d.exists("Members"));
  EXPECT_EQ(d.find("Family.DBF"), std::nullopt);
}

TEST(Dir, PrefersTheExactSpelling) {
  TempDir t;
  write_file(t.path() / "people.dbf", "lower");
  write_file(t.path() / "PEOPLE.DBF", "upper");
  Dir d = t.dir();
  EXPECT_EQ(d.find("people.dbf"), "people.dbf");
  EXPECT_EQ(d.find("PEOPLE.DBF"), "PEOPLE.DBF");
  // Neither spelled so: the first in byte order, the same on every run.
  EXPECT_EQ(d.find("People.dbf"), "PEOPLE.DBF");
  EXPECT_EQ(d.read("people.dbf"), "lower");
}

TEST(Dir, ScansByExtensionInNameOrder) {
  TempDir t;
  for (const char* name : {"b.DBF", "a.Dbf", "c.dbf", "d.dbfx", "e.dbt", "dbf", "fdbf"})
    write_file(t.path() / name, "x");
  fs::create_directory(t.path() / "sub.dbf");
  Dir d = t.dir();
  EXPECT_EQ(d.scan("*.dbf"), (Names{"a.Dbf", "b.DBF", "c.dbf", "sub.dbf"}));
  EXPECT_EQ(d.scan("*.DBT"), (Names{"e.dbt"}));
  EXPECT_EQ(d.scan("*.fdx"), Names{});
}

TEST(Dir, WritingANameThatExistsInAnotherCaseReplacesThatFile) {
  TempDir t;
  write_file(t.path() / "members.dbf", "old contents");
  Dir d = t.dir();
  EXPECT_EQ(d.path("MEMBERS.DBF"), t.path() / "members.dbf");
  EXPECT_EQ(d.path("Family.DBF"), t.path() / "Family.DBF");
  d.write("MEMBERS.DBF", "new");
  EXPECT_EQ(list_dir(t.path()), Names{"members.dbf"});
  EXPECT_EQ(read_file(t.path() / "members.dbf"), "new");
}

TEST(Dir, ReadsAndWritesWholeFiles) {
  TempDir t;
  Dir d = t.dir();
  std::string data = bytes(100000);
  d.write("Comb_M.DBF", data);
  EXPECT_EQ(read_file(t.path() / "Comb_M.DBF"), data);
  EXPECT_EQ(d.read("comb_m.dbf"), data);
  d.write("Empty.DBF", "");
  EXPECT_EQ(d.read("EMPTY.DBF"), "");
}

TEST(Dir, ReadAndWriteFailuresAreFatalErrors) {
  TempDir t;
  fs::create_directory(t.path() / "Folder.DBF");
  // A table is written beside itself first; here that new file lands on a full disk.
  write_file(t.path() / "Full.DBF", "the old table");
  make_full_disk_file(t, "Full.DBF.part");
  Dir d = t.dir();
  EXPECT_EQ(code_of([&] { d.read("Missing.DBF"); }), Code::kOpen);
  EXPECT_EQ(code_of([&] { d.read("folder.dbf"); }), Code::kOpen);
  EXPECT_EQ(code_of([&] { d.write("Folder.DBF", "x"); }), Code::kWrite);
  EXPECT_EQ(code_of([&] { d.write("Full.DBF", "x"); }), Code::kWrite);
  // The failed write leaves the old table as it was and nothing half-written beside it.
  EXPECT_EQ(read_file(t.path() / "Full.DBF"), "the old table");
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.path() / "Full.DBF.part")));
}

TEST(Dir, RenamesWithinTheFolder) {
  TempDir t;
  write_file(t.path() / "members.sav", "saved");
  write_file(t.path() / "MEMBERS.DBF", "changed");
  write_file(t.path() / "Temp.DBF", "temp");
  Dir d = t.dir();
  ASSERT_TRUE(d.rename("Temp.dbf", "Work.DBF"));
  EXPECT_EQ(read_file(t.path() / "Work.DBF"), "temp");
  // Onto an existing name in another case: that file is replaced, no second one appears.
  ASSERT_TRUE(d.rename("Members.SAV", "members.dbf"));
  EXPECT_EQ(list_dir(t.path()), (Names{"MEMBERS.DBF", "Work.DBF"}));
  EXPECT_EQ(read_file(t.path() / "MEMBERS.DBF"), "saved");
  EXPECT_FALSE(d.rename("Missing.DBF", "Other.DBF"));
  EXPECT_EQ(list_dir(t.path()), (Names{"MEMBERS.DBF", "Work.DBF"}));
}

TEST(Dir, RemovesFilesButNotFolders) {
  TempDir t;
  write_file(t.path() / "Comb_F.DBT", "memo");
  fs::create_directory(t.path() / "Comb_F.DBF");
  Dir d = t.dir();
  EXPECT_TRUE(d.remove("COMB_F.dbt"));
  EXPECT_TRUE(d.remove("Comb_F.DBT")) << "no such entry any more";
  EXPECT_FALSE(d.remove("comb_f.dbf"));
  EXPECT_EQ(list_dir(t.path()), Names{"Comb_F.DBF"});
}

TEST(TextFile, WritesExactlyTheTextGiven) {
  TempDir t;
  Dir d = t.dir();
  std::string big(200000, 'x');  // more than one buffer's worth
  {
    TextFile f(d, "EnvZero.BAD");
    f.write("\r\nFirst line");
    f.write("");
    f.write("\r\n");
    f.write(big);
    f.write("\r\nLast\x81\xFF");
    f.close();
  }
  EXPECT_EQ(read_file(t.path() / "EnvZero.BAD"), "\r\nFirst line\r\n" + big + "\r\nLast\x81\xFF");
}

TEST(TextFile, ReplacesAFileSpelledInAnotherCase) {
  TempDir t;
  write_file(t.path() / "labels.sdf", "from an earlier run, longer than now");
  Dir d = t.dir();
  TextFile f(d, "Labels.SDF");
  f.write("new\r\n");
  f.close();
  EXPECT_EQ(list_dir(t.path()), Names{"labels.sdf"});
  EXPECT_EQ(read_file(t.path() / "labels.sdf"), "new\r\n");
}

TEST(TextFile, UnclosedFileIsRemoved) {
  TempDir t;
  Dir d = t.dir();
  {
    TextFile f(d, "Person.SDF");
    f.write("half a file");
    // Until it is complete the file is written beside its name.
    EXPECT_TRUE(fs::exists(t.path() / "Person.SDF.part"));
    EXPECT_FALSE(fs::exists(t.path() / "Person.SDF"));
  }
  EXPECT_EQ(list_dir(t.path()), Names{});
}

TEST(TextFile, FailedWriteIsAFatalErrorAndLeavesNoFile) {
  TempDir t;
  // An import file is written beside its name first; here that lands on a full disk.
  write_file(t.path() / "Gables.SDF", "the file of an earlier run");
  make_full_disk_file(t, "Gables.SDF.part");
  make_full_disk_file(t, "GableAcc.SDF.part");
  fs::create_directory(t.path() / "Folder.SDF");
  Dir d = t.dir();
  // Found full when the buffer is written out at close, and when a long text fills the buffer.
  EXPECT_EQ(code_of([&] {
              TextFile f(d, "gables.sdf");
              f.write("a line\r\n");
              f.close();
            }),
            Code::kWrite);
  EXPECT_EQ(code_of([&] {
              TextFile f(d, "GableAcc.SDF");
              f.write(std::string(200000, 'x'));
              ADD_FAILURE() << "the write should have failed";
            }),
            Code::kWrite);
  EXPECT_EQ(code_of([&] { TextFile f(d, "folder.sdf"); }), Code::kCreate);
  // The earlier run's file is as it was.
  EXPECT_EQ(list_dir(t.path()), (Names{"Folder.SDF", "Gables.SDF"}));
  EXPECT_EQ(read_file(t.path() / "Gables.SDF"), "the file of an earlier run");
}

// A run's files wait beside their names until they take them all together, replacing an earlier
// run's; when one cannot take its name, none does: the new ones are removed, the earlier ones are
// as they were, and the failure names the file. Files never named are removed with the list, and
// a stop on the data drops the import files but names the problem lists.
TEST(TextFile, WrittenFilesTakeTheirNamesTogether) {
  TempDir t;
  Dir d = t.dir();
  write_file(t.path() / "Labels.SDF", "of an earlier run");
  {
    WrittenFiles written;
    for (const char* name : {"Labels.SDF", "Gables.SDF"}) {
      TextFile f(d, name, written);
      f.write(std::string("of ") + name + "\r\n");
      f.close();
    }
    EXPECT_EQ(list_dir(t.path()), (Names{"Gables.SDF.part", "Labels.SDF", "Labels.SDF.part"}));
    EXPECT_EQ(read_file(t.path() / "Labels.SDF"), "of an earlier run");
    written.name_all();
    EXPECT_EQ(list_dir(t.path()), (Names{"Gables.SDF", "Labels.SDF"}));
    EXPECT_EQ(read_file(t.path() / "Labels.SDF"), "of Labels.SDF\r\n");
    written.name_all();  // nothing waits any more
    TextFile f(d, "Person.SDF", written);
    f.write("never named");
    f.close();
  }
  EXPECT_EQ(list_dir(t.path()), (Names{"Gables.SDF", "Labels.SDF"}));

  WrittenFiles written;
  for (const char* name : {"Labels.SDF", "Gables.SDF", "EnvZero.BAD"}) {
    TextFile f(d, name, written);
    f.write("x");
    f.close();
  }
  fs::create_directory(t.path() / "EnvZero.BAD");
  try {
    written.name_all();
    ADD_FAILURE() << "naming should have failed";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), Code::kWrite);
    EXPECT_EQ(e.line(), "EnvZero.BAD: cannot be given its name: a folder has that name (error 11)");
  }
  EXPECT_EQ(list_dir(t.path()), (Names{"EnvZero.BAD", "Gables.SDF", "Labels.SDF"}));
  EXPECT_EQ(read_file(t.path() / "Labels.SDF"), "of Labels.SDF\r\n");
  EXPECT_EQ(read_file(t.path() / "Gables.SDF"), "of Gables.SDF\r\n");
  EXPECT_TRUE(fs::is_directory(t.path() / "EnvZero.BAD"));
  fs::remove(t.path() / "EnvZero.BAD");

  for (const char* name : {"Labels.SDF", "Labels.BAD"}) {
    TextFile f(d, name, written);
    f.write("of a stopped run");
    f.close();
  }
  written.drop_import_files();
  written.name_all();
  EXPECT_EQ(list_dir(t.path()), (Names{"Gables.SDF", "Labels.BAD", "Labels.SDF"}));
  EXPECT_EQ(read_file(t.path() / "Labels.SDF"), "of Labels.SDF\r\n");
  EXPECT_EQ(read_file(t.path() / "Labels.BAD"), "of a stopped run");
}

// An import file is read back in pieces of whole lines, its parts on several threads: the pieces
// of the parts, in order, are the file's bytes; a byte the disk changed, a line lost or a line of
// another length names the file.
TEST(TextFile, WrittenFilesReadBackInPiecesOfWholeLines) {
  TempDir t;
  Dir d = t.dir();
  constexpr size_t kLine = 43;  // 41 characters and CR LF
  std::string lines;
  for (uint32_t n = 0; lines.size() < (size_t(20) << 20); ++n) {
    std::string l = std::to_string(n);
    l.resize(kLine - 2, '.');
    lines += l + "\r\n";
  }
  WrittenFiles written;
  {
    TextFile f(d, "Gables.SDF", written);
    f.write(lines);
    f.close();
  }
  std::vector<std::string> parts;
  // The parts are read on several threads at once: each writes only its own string, and this flag
  // is the one thing they share.
  std::atomic<bool> whole_lines = true;
  auto check = [&](std::string_view) {
    WrittenFiles::LinesCheck c;
    c.line = kLine;
    c.start = [&](size_t n) { parts.assign(n, {}); };
    c.piece = [&](size_t part, std::string_view piece) {
      if (piece.size() % kLine != 0 || !piece.ends_with("\r\n")) whole_lines = false;
      parts[part] += piece;
      return true;
    };
    return c;
  };
  EXPECT_EQ(written.read_back(check), std::nullopt);
  EXPECT_GT(parts.size(), 1u);
  EXPECT_TRUE(whole_lines);
  std::string read;
  for (const std::string& p : parts) read += p;
  EXPECT_TRUE(read == lines);

  const fs::path part = t.path() / "Gables.SDF.part";
  std::string changed = lines;
  changed[lines.size() / 2] ^= 0x01;
  write_file(part, changed);
  EXPECT_EQ(written.read_back(check), "Gables.SDF");
  write_file(part, lines.substr(kLine));
  EXPECT_EQ(written.read_back(check), "Gables.SDF");
  write_file(part, lines);
  EXPECT_EQ(written.read_back([&](std::string_view name) {
    WrittenFiles::LinesCheck c = check(name);
    c.line = kLine + 1;
    return c;
  }),
            "Gables.SDF");
  EXPECT_EQ(written.read_back(check), std::nullopt);
}

}  // namespace
}  // namespace prx

namespace prx {
namespace {

// The sum a file's bytes make does not depend on the pieces they were written in, and any one
// byte changed, at any place, gives another.
TEST(ByteSum, SamePiecesOrNotTheSameBytesSumTheSameAndAnyByteChangedDiffers) {
  std::string bytes;
  for (int i = 0; i < 61; ++i) bytes.push_back(static_cast<char>('A' + (i * 7) % 26));
  ByteSum whole;
  whole.add(bytes);
  for (size_t piece : {1u, 3u, 7u, 8u, 9u, 60u}) {
    ByteSum pieces;
    for (size_t at = 0; at < bytes.size(); at += piece)
      pieces.add(std::string_view(bytes).substr(at, piece));
    EXPECT_EQ(pieces, whole) << piece;
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] ^= 0x01;
    ByteSum other;
    other.add(changed);
    EXPECT_FALSE(other == whole) << at;
  }
  ByteSum shorter;
  shorter.add(std::string_view(bytes).substr(1));
  EXPECT_FALSE(shorter == whole);
}

// Parts of whole words summed on their own, as the parts of a file read back at once are, join
// into the sum of the whole.
TEST(ByteSum, PartsOfWholeWordsJoinIntoTheSumOfTheWhole) {
  std::string bytes;
  for (int i = 0; i < 61; ++i) bytes.push_back(static_cast<char>('A' + (i * 11) % 26));
  ByteSum whole;
  whole.add(bytes);
  for (size_t part : {8u, 16u, 24u, 56u}) {
    ByteSum joined;
    for (size_t at = 0; at < bytes.size(); at += part) {
      ByteSum one;
      one.add(std::string_view(bytes).substr(at, part));
      joined.join(one);
    }
    EXPECT_EQ(joined, whole) << part;
  }
}

}  // namespace
}  // namespace prx
