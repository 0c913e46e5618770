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

}  // namespace
}  // namespace prx
