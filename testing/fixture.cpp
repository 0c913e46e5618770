#include "testing/fixture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>

#include "tables/table.h"

namespace prx::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> serial{0};
  std::random_device rd;
  for (;;) {
    path_ = fs::temp_directory_path() /
            ("prx-test-" + std::to_string(rd()) + "-" + std::to_string(serial++));
    std::error_code ec;
    if (fs::create_directory(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void make_table(const Dir& dir, std::string_view file, const Layout& layout,
                const std::vector<Row>& rows) {
  Table::create(dir, file, layout);
  auto t = Table::open(dir, file, layout);
  for (const auto& row : rows) {
    t->append_blank();
    for (const auto& [name, value] : row) {
      if (name == "*") {
        t->mark_deleted();
        continue;
      }
      Field f = t->field(name);
      switch (f.type) {
        case FieldType::kChar:
          t->set_text(f, value);
          break;
        case FieldType::kNumeric:
          t->set_number(f, std::strtod(value.c_str(), nullptr));
          break;
        case FieldType::kDate:
          t->set_date(f, Date::parse(value));
          break;
        case FieldType::kLogical:
          t->set_logical(f, value == "T" || value == "t");
          break;
        case FieldType::kMemo:
          t->set_memo(f, value);
          break;
      }
    }
  }
  t->flush();
}

std::string dump_table(const Dir& dir, std::string_view file, const Layout& layout) {
  auto t = Table::open(dir, file, layout);
  std::vector<Field> fields;
  for (const auto& def : layout.fields) fields.push_back(t->field(def.name));
  std::string out;
  for (t->first(); !t->eof(); t->skip()) {
    out += t->deleted() ? '*' : ' ';
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out += '|';
      const Field& f = fields[i];
      switch (f.type) {
        case FieldType::kChar:
          out += t->text(f);
          break;
        case FieldType::kNumeric:
          out += t->raw(f);
          break;
        case FieldType::kDate:
          out += t->date(f).yyyymmdd();
          break;
        case FieldType::kLogical:
          out += t->logical(f) ? 'T' : 'F';
          break;
        case FieldType::kMemo:
          out += t->memo(f);
          break;
      }
    }
    out += '\n';
  }
  return out;
}

DateSource fixed_date(Date d) {
  return [d] { return d; };
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, std::string_view data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::vector<std::string> list_dir(const fs::path& p) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(p)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] =
        e.is_regular_file() ? read_file(e.path()) : std::string("(not a file)");
  return files;
}

CapturedConsole::CapturedConsole(std::string input, bool terminal)
    : in(std::move(input)), console(make_console(out, in, terminal)) {}

std::string CapturedConsole::text() {
  console->flush();
  return out.str();
}

}  // namespace prx::testing
