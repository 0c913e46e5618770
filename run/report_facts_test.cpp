#include "run/report_facts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace prx {
namespace {

TEST(ReportFacts, AmountsInCentsAsStoredAndAsWritten) {
  // The stored form's rounding: the third decimal decides the second, half up.
  const struct {
    double value;
    int64_t cents;
  } stored[] = {{0, 0},
                {234.5, 23450},
                {-12.34, -1234},
                {1.005, 101},
                {99999.995, 10000000},
                {0.125, 13},
                {-0.005, -1},
                {1234567890.5, 123456789050},
                {999999999999.0, 99999999999900}};
  for (const auto& s : stored) EXPECT_EQ(cents_of(s.value), s.cents) << s.value;

  const struct {
    const char* text;
    std::optional<int64_t> cents;
  } written[] = {{"      234.50", 23450},
                 {"       -0.50", -50},
                 {"        0.00", 0},
                 {"************", std::nullopt},
                 {"        1.5 ", std::nullopt},
                 {"            ", std::nullopt},
                 {"       .50", std::nullopt},
                 {"     -1.50", -150},
                 {"     1.2.50", std::nullopt},
                 {"    1,234.56", std::nullopt},
                 {"      12.5-0", std::nullopt}};
  for (const auto& w : written) EXPECT_EQ(parse_cents(w.text), w.cents) << w.text;
}

TEST(ReportFacts, EnvelopeNumbersAndOrigins) {
  EXPECT_EQ(envelope_number("  12"), 12);
  EXPECT_EQ(envelope_number("0012"), 12);
  EXPECT_EQ(envelope_number("12AB"), 12);
  EXPECT_EQ(envelope_number("    "), 0);
  EXPECT_EQ(envelope_number("-12 "), 0);
  EXPECT_EQ(envelope_number("N/A "), 0);
  EXPECT_EQ(envelope_number("9999"), 9999);
  EXPECT_EQ(family_source("XYZM"), Input::kFamily);
  EXPECT_EQ(family_source("   F"), Input::kPFam);
  EXPECT_EQ(family_source("   P"), Input::kProsF);
  EXPECT_EQ(family_source("   L"), Input::kLabels);
  EXPECT_EQ(family_source("    "), Input::kPeople);  // the families made for givers
}

// A person's number is compared by value: a new form of the same number is no change.
TEST(ReportFacts, OnlyChangedNumbersAreKept) {
  ReportFacts f;
  f.person_ends = {2, 3, 4};
  for (const char* e : {"0040", "  12", "  13", "  14"})
    f.person_envelopes.push_back(envelope_text(e));
  f.person_written(1, "Brown", "Alice", "  40");
  f.person_written(2, "Smith ", "John  ", " 501");
  f.person_written(3, "Jones", "Bob", "  13");
  f.person_written(4, "Green", "Gary", "    ");
  ASSERT_EQ(f.envelope_changes.size(), 2u);
  EXPECT_EQ(f.envelope_changes[0].last, "Smith");
  EXPECT_EQ(f.envelope_changes[0].first, "John");
  EXPECT_EQ(f.envelope_changes[0].table, Input::kMembers);
  EXPECT_EQ(f.envelope_changes[1].table, Input::kProsM);

  // A giver is judged once, by his first contribution written.
  f.giver_of = {1, 1, 2};
  f.add_giver("Newman", "Ned", "  60");
  f.add_giver("Doe", "Jane", "  50");
  f.contribution_written(1, "    ");
  f.contribution_written(2, "    ");
  f.contribution_written(3, "  50");
  ASSERT_EQ(f.envelope_changes.size(), 3u);
  EXPECT_EQ(f.envelope_changes[2].last, "Newman");
  EXPECT_EQ(f.envelope_changes[2].table, Input::kPeople);
}

}  // namespace
}  // namespace prx
