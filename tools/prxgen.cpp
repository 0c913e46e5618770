// prxgen: writes a sample data folder for prx2sdf (--kind prx) or gablev14 (--kind gable).
//
//   prxgen --kind prx --out DIR [--seed N] [--families N] [--persons N] [--givers N]
//          [--contributions N] [--labels N] [--accounts N] [--orphans N] [--quiet]
//
// The folder must be new or hold no tables, so that nothing of a user's is replaced.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/dosfs.h"
#include "tools/generator.h"

namespace {

constexpr const char* kUsage =
    "usage: prxgen --kind prx|gable --out DIR [--seed N] [--families N] [--persons N]\n"
    "              [--givers N] [--contributions N] [--labels N] [--accounts N] [--orphans N]\n"
    "              [--quiet]\n"
    "Sizes not given follow the families: persons 2.6, givers 0.6, labels 0.1 per family,\n"
    "contributions 33 per giver, 8 accounts.\n";

// Gives 2, which main() returns as the exit code for a bad command line; a folder that cannot be
// made or written gives 1.
int usage(const std::string& problem) {
  std::fprintf(stderr, "prxgen: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// from_chars skips no blanks and takes no plus sign, and a number too large for 64 bits sets ec.
// The check on end refuses trailing text, so "12x" fails although its 12 parses. A negative number
// parses but is refused by the last test.
bool parse_count(std::string_view text, int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  prx::gen::Options o;
  std::string out;
  bool quiet = false;
  // Here -1 means the option was not given. parse_count() lets no negative number through, so a
  // given 0 stays 0 and does not fall back to the default.
  int64_t families = -1, persons = -1, givers = -1, contributions = -1, labels = -1, accounts = -1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--quiet") {
      quiet = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // From here on an option needs a value. An unknown name is noticed only after its value has
    // parsed as a number, so a lone unknown option at the end is reported as missing its value.
    if (i + 1 >= argc) return usage("missing value after " + std::string(arg));
    std::string_view value = argv[++i];
    if (arg == "--kind") {
      if (value == "prx")
        o.kind = prx::gen::Kind::kPrx;
      else if (value == "gable")
        o.kind = prx::gen::Kind::kGable;
      else
        return usage("--kind is prx or gable, not " + std::string(value));
      continue;
    }
    if (arg == "--out") {
      out = std::string(value);
      continue;
    }
    int64_t n = 0;
    if (!parse_count(value, n))
      return usage(std::string(arg) + " needs a whole number, not " + std::string(value));
    if (arg == "--seed")
      o.seed = uint64_t(n);
    else if (arg == "--families")
      families = n;
    else if (arg == "--persons")
      persons = n;
    else if (arg == "--givers")
      givers = n;
    else if (arg == "--contributions")
      contributions = n;
    else if (arg == "--labels")
      labels = n;
    else if (arg == "--accounts")
      accounts = n;
    else if (arg == "--orphans")
      o.orphans = int(std::min<int64_t>(n, 1 << 30));
    else
      return usage("unknown option " + std::string(arg));
  }
  if (out.empty()) return usage("--out DIR is required");
  // The int fields are cut to this before the cast, since 1 << 30 fits an int and a larger 64-bit
  // value might not. The contribution count is passed on uncut.
  constexpr int64_t kMax = 1 << 30;
  auto size = [](int64_t given, int64_t fallback) { return given >= 0 ? given : fallback; };
  // With no sizes given this makes 300 families, 300 * 6 / 10 = 180 givers, 300 * 26 / 10 = 780
  // persons, 30 labels, 8 accounts and 180 * 33 = 5940 contributions. Multiplying before dividing
  // keeps the fractions in whole-number arithmetic.
  const int64_t f = size(families, 300);
  const int64_t g = size(givers, f * 6 / 10);
  o.families = int(std::min(f, kMax));
  o.persons = int(std::min(size(persons, f * 26 / 10), kMax));
  o.givers = int(std::min(g, kMax));
  o.labels = int(std::min(size(labels, f / 10), kMax));
  o.accounts = int(std::min(size(accounts, 8), kMax));
  o.contributions = size(contributions, g * 33);

  std::error_code ec;
  if (fs::exists(out, ec)) {
    for (const auto& entry : fs::directory_iterator(out, ec)) {
      // Compared in lower case because table names come in both forms, such as PEOPLE.DBF and
      // Pros_F.dbf. Other files are allowed, and subfolders are not entered.
      std::string ext = entry.path().extension().string();
      for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (ext == ".dbf" || ext == ".dbt")
        return usage(out + " already holds tables; give a new or empty folder");
    }
  } else if (!fs::create_directories(out, ec)) {
    std::fprintf(stderr, "prxgen: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  try {
    prx::gen::Summary s = prx::gen::generate(prx::Dir(out), o);
    if (!quiet) std::fputs(prx::gen::describe(o, s).c_str(), stdout);
  } catch (const std::runtime_error& e) {  // refused (gen::Refused), or a file not written
    // Printed without a "prxgen: " in front, because the text of a refusal already starts with it.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
