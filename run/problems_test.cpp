#include "run/problems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prx {
namespace {

EnvelopeText text(const char (&four)[5]) { return {four[0], four[1], four[2], four[3]}; }

// The widest entry of each kind a folder can hold (names of 15 and 15 characters, six-digit record
// numbers, the largest amounts, both products' words), and the advice for every mix of givers:
// every line fits 80 columns.
TEST(OrphanLines, TheWidestEntryOfEveryKindFitsTheScreen) {
  Ending e;
  e.orphans_file = "ACCOUNTS.DBF";
  e.givers_file = "PEOPLE.DBF";
  std::vector<Orphan> all;
  for (const uint32_t count : {1u, 99999u}) {
    for (const auto kind :
         {Orphan::Giver::kNone, Orphan::Giver::kDeleted, Orphan::Giver::kStoredOtherwise}) {
      Orphan o;
      o.envelope = text("9999");
      o.recno = 999999;
      o.last = 999999;
      o.count = count;
      o.cents = -99999999999999;
      o.first_date = "12/31/1999";
      o.last_date = "01/01/2000";
      o.account = "99 " + std::string(20, 'W');
      o.kind = kind;
      if (kind != Orphan::Giver::kNone)
        o.giver = std::string(15, 'W') + ", " + std::string(15, 'W');
      o.giver_stored = text(" 999");
      all.push_back(o);
      for (const std::string& l : orphan_lines(e, o)) EXPECT_LE(l.size(), 80u) << l;
    }
  }
  for (const std::string_view gable : {"the Gable module", "Gable ver 1.4"}) {
    Product p;
    p.program = "GABLEV14";
    p.gable = gable;
    p.target = "Gable ver 2";
    for (const std::vector<Orphan>& mix :
         {std::vector<Orphan>{all[0]}, std::vector<Orphan>{all[1]}, all}) {
      for (const bool check : {false, true})
        for (const std::string& l : orphan_advice(p, mix, check)) EXPECT_LE(l.size(), 80u) << l;
    }
  }
  EXPECT_EQ(orphan_lines(e, all[4]),
            (std::vector<std::string>{
                "ACCOUNTS.DBF, records 999999 to 999999: 99,999 contributions of envelope \"9999\"",
                "  -999,999,999,999.99 in all, dated 12/31/1999 to 01/01/2000",
                "  the giver: WWWWWWWWWWWWWWW, WWWWWWWWWWWWWWW in PEOPLE.DBF, marked deleted"}));
}

// The catalogue holds every kind once, in its order, and every stop a phase throws has its entry.
// Each kind a check can find is listed by the check and named in the report; each stop whose
// record the phase shows has the report's one-line cause.
TEST(StopKinds, EveryKindHasItsEntryAndWhatShowsIt) {
  size_t i = 0;
  for (const StopEntry& k : stop_kinds()) {
    EXPECT_EQ(static_cast<size_t>(k.kind), i++);
    EXPECT_EQ(&stop_entry(k.kind), &k);
    EXPECT_NE(k.exit, Exit::kComplete);
    if (k.found) {
      EXPECT_TRUE(k.listed);
      EXPECT_FALSE(k.report_heading.empty());
    }
    EXPECT_TRUE(!k.waits_for_key || !k.cause.empty());
    EXPECT_TRUE(k.cause.empty() || k.advice);
    EXPECT_TRUE(k.report_id.empty() || (k.found && k.advice));
  }
  for (const Stop s : {Stop::kIdentifierLimit, Stop::kGiverMissing, Stop::kEnvelopesExhausted,
                       Stop::kValueUnreadable}) {
    const StopEntry& k = stop_entry(Error::data_stop(s));
    EXPECT_EQ(k.stop, s);
    EXPECT_EQ(k.exit, Exit::kData);
  }
  EXPECT_EQ(stop_entry(Error::fatal(Code::kOpen, "X.DBF", "cannot be read")).kind,
            StopKind::kUnreadable);
  EXPECT_EQ(stop_entry(Error::not_started({"Another run."})).kind, StopKind::kNotStarted);
}

// An ending that holds one problem of a kind is found to stop a run, and the check's group of it
// fits the screen; an ending that holds none stops nothing and lists nothing.
TEST(StopKinds, AFoundProblemIsListedWithinTheScreen) {
  Product p;
  p.program = "PRX2SDF";
  p.gable = "the Gable module";
  p.target = "VNT";
  const Ending none;
  EXPECT_FALSE(stops(none));
  for (const StopEntry& k : stop_kinds()) EXPECT_TRUE(!k.listed || k.listed(p, none).empty());
  Ending e;
  e.orphans_file = "ACCOUNTS.DBF";
  e.givers_file = "PEOPLE.DBF";
  e.not_started = {"MEMBERS.DBF is missing."};
  e.unreadable = {{"FAMILY.DBF: not a dBASE III table (error 2)", file_advice(Code::kNotDbase)}};
  e.families = 30000;
  Orphan o;
  o.envelope = text(" 601");
  o.recno = 12;
  o.last = 12;
  o.count = 1;
  e.orphans = {o};
  UnreadableContribution u;
  u.recno = 7;
  u.envelope = text(" 601");
  u.amount = "1,234.56";
  u.bad_amount = true;
  e.unreadable_contributions = {u};
  EXPECT_TRUE(stops(e));
  for (const StopEntry& k : stop_kinds()) {
    if (!k.found) continue;
    EXPECT_TRUE(k.found(e)) << k.report_heading;
    const std::vector<std::string> lines = k.listed(p, e);
    EXPECT_FALSE(lines.empty()) << k.report_heading;
    for (const std::string& l : lines) EXPECT_LE(l.size(), 80u) << l;
  }
}

}  // namespace
}  // namespace prx
