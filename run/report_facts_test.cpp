#include "run/report_facts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Digits count up to the first other character, so "12AB" is 12; a negative number is out of range
// and gives 0.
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
  // Records 1 and 2 are members, 3 is p_mem and 4 is pros_m, which decides the tables expected
  // below.
  f.person_ends = {2, 3, 4};
  for (const char* e : {"0040", "  12", "  13", "  14"})
    f.person_envelopes.push_back(envelope_text(e));
  f.person_written(1, "Brown", "Alice", "  40");
  f.person_written(2, "Smith ", "John  ", " 501");
  f.person_written(3, "Jones", "Bob", "  13");
  // Losing a number is a change too: 14 was read and none is written.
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
  // The same giver again: this must not add a second entry for Newman.
  f.contribution_written(2, "    ");
  // Doe keeps 50, so the list grows by one in all, from 2 to 3.
  f.contribution_written(3, "  50");
  ASSERT_EQ(f.envelope_changes.size(), 3u);
  EXPECT_EQ(f.envelope_changes[2].last, "Newman");
  EXPECT_EQ(f.envelope_changes[2].table, Input::kPeople);
}

// The money of every field a tally counts, to compare two tallies' results.
std::vector<int64_t> figures(const Money& m) {
  return {m.read,
          m.set_aside,
          m.written,
          m.unwritten,
          m.contributions_read,
          m.contributions_set_aside,
          m.contributions_written};
}

// Entries added in parts and joined are the entries added one after another: the cells as given,
// empty ones and blanks kept, in order.
TEST(EntryCells, PartsJoinedInOrderAreTheEntriesAddedInOne) {
  const std::vector<std::vector<std::string>> entries = {{"  12", "Gone", "Gus"},
                                                         {"   0", "", ""},
                                                         {"", "O'Hara ", " Ann"},
                                                         {"  -3", "\x82t\x82", "X"}};
  const auto cells_of = [](const EntryCells& e) {
    std::vector<std::vector<std::string>> all;
    for (size_t i = 0; i < e.size(); ++i) {
      std::vector<std::string>& cells = all.emplace_back();
      for (const std::string_view cell : e.entry(i)) cells.emplace_back(cell);
    }
    return all;
  };
  EntryCells one;
  EXPECT_TRUE(one.empty());
  EXPECT_EQ(one.size(), 0u);
  for (const auto& e : entries) one.add(e);
  EXPECT_EQ(cells_of(one), entries);
  EXPECT_EQ(one.width(), 3u);
  EXPECT_EQ(one.cell(2, 1), "O'Hara ");
  // Cut anywhere and joined, with one more entry added after them.
  const std::vector<std::string> late = {"  99", "Late", "Lee"};
  std::vector<std::vector<std::string>> with_late = entries;
  with_late.push_back(late);
  for (size_t cut = 0; cut <= entries.size(); ++cut) {
    EntryCells joined, rest;
    for (size_t i = 0; i < entries.size(); ++i) (i < cut ? joined : rest).add(entries[i]);
    joined.add(EntryCells());
    joined.add(std::move(rest));
    joined.add(late);
    EXPECT_EQ(cells_of(joined), with_late) << cut;
  }
  // One entry each, joined.
  EntryCells each;
  for (const auto& e : entries) {
    EntryCells single;
    single.add(e);
    each.add(std::move(single));
  }
  EXPECT_EQ(cells_of(each), entries);
  EXPECT_EQ(each.cell(3, 2), "X");
  EXPECT_THROW(one.add({"too", "few"}), std::logic_error);
  EntryCells wider;
  wider.add({"a", "b", "c", "d"});
  EXPECT_THROW(one.add(std::move(wider)), std::logic_error);
}

// Every text kept stays as it was, where it was, as more are kept (small ones over many blocks,
// big ones with blocks of their own) and once its store has been taken by another.
TEST(KeptTexts, ViewsStayValidAsMoreAreKeptAndTheStoreIsTaken) {
  KeptTexts store;
  std::vector<std::pair<std::string_view, std::string>> kept;
  {
    KeptTexts part;
    for (int i = 0; i < 20000; ++i) {
      const std::string text =
          i % 997 == 0 ? std::string(30000 + i, char('a' + i % 26)) : "name " + std::to_string(i);
      KeptTexts& into = i % 2 ? part : store;
      kept.emplace_back(i % 3 ? into.keep({text}) : into.keep({text.substr(0, 5), text.substr(5)}),
                        text);
    }
    kept.emplace_back(part.keep({}), "");
    store.take(std::move(part));
  }
  kept.emplace_back(store.keep({"after ", "", "the take"}), "after the take");
  for (size_t i = 0; i < kept.size(); ++i)
    ASSERT_TRUE(kept[i].first == kept[i].second) << "text " << i;
}

TEST(MoneyTally, PartsJoinedInOrderAsOneLoopWouldCount) {
  // Two parts of a loop: the second meets another spelling of account 1, the first one as wide
  // as the contribution table's fields, and a new account.
  MoneyTally first, second;
  first.at("1", "General Fund", 1992).read += 100;
  second.at("1", "Gen. Fund", 1992).read += 20;
  second.at("1 ", "General Fund        ", 1993).read += 3;  // as the table's fields hold it
  second.at("2", "Building", 0).read += 4;
  first.add(second);
  ReportFacts facts;
  first.add_to(facts);
  const AccountNumber kGeneral = {'1', ' '}, kBuilding = {'2', ' '};
  const AccountMoney& general = facts.accounts[kGeneral];
  EXPECT_EQ(general.names, (std::vector<std::string>{"General Fund", "Gen. Fund"}));
  EXPECT_EQ(general.years.at(1992).read, 120);
  EXPECT_EQ(general.years.at(1993).read, 3);
  EXPECT_EQ(facts.accounts[kBuilding].years.at(0).read, 4);
}

TEST(GivingTally, CountsAsTheFactsByEnvelopeTextAndYear) {
  // Enough givers and years for the tally to grow, texts that are one number in several
  // spellings, and givers the facts hold already.
  ReportFacts by_tally, by_facts;
  by_tally.giving_of("  12", 1991).written = 7;
  by_facts.giving_of("  12", 1991).written = 7;
  GivingTally parts[2];
  for (int n = 0; n < 600; ++n) {
    const std::string texts[] = {std::to_string(n % 300), "0" + std::to_string(n % 7), "  12", "",
                                 "12  "};
    const std::string& text = texts[n % 5];
    const int year = n % 3 == 0 ? 0 : 1990 + n % 4;
    Money& m = parts[n % 2].at(text, year);
    m.read += n, ++m.contributions_read;
    Money& f = by_facts.giving_of(text, year);
    f.read += n, ++f.contributions_read;
  }
  parts[0].add(parts[1]);
  parts[0].add_to(by_tally);
  ASSERT_EQ(by_tally.giving.size(), by_facts.giving.size());
  for (const auto& [envelope, years] : by_facts.giving) {
    const std::string text(envelope.begin(), envelope.end());
    ASSERT_EQ(by_tally.giving.count(envelope), 1u) << text;
    const std::map<int, Money>& counted = by_tally.giving.at(envelope);
    ASSERT_EQ(counted.size(), years.size()) << text;
    for (const auto& [year, money] : years)
      EXPECT_EQ(figures(counted.at(year)), figures(money)) << text << " " << year;
  }
}

}  // namespace
}  // namespace prx
