// The conversion phases, one function each, in the order the programs call them. Each takes the
// run and nothing else, opens what it needs and closes it before it returns, except the two
// hand-overs: screen_contributors leaves people1 (kGiversByLastName) and comb_m
// (kCombinedPersonsByLastName) open for match_family_ids, and build_contribution_records leaves
// account1, comb_m (kCombinedPersonsByFamily) and comb_f (kCombinedFamiliesById) open for
// dedupe_envelopes. A phase asks for the order it reads in, so a hand-over only saves a sort.
#pragma once

#include "run/run.h"

namespace prx {

// --- PRX2SDF, member side ---
void screen_zero_envelopes(Run& r);  // EnvZero.BAD
void convert_family_ids(Run& r);     // new identifiers for families and their persons
void combine_households(Run& r);     // comb_m, comb_f with origin letters
void dedupe_envelopes(Run& r);       // DupEnv.DBF, unique envelope numbers
void convert_labels(Run& r);         // Labels.BAD, label families in comb_f

// --- contribution side (shared with Gablev14 where noted) ---
// Marks the givers of the people table without a contribution, saying nothing: prx2sdf does it
// before the contributions are sorted ahead, which the look at them would wait for, and
// screen_contributors takes the marked out.
void mark_non_contributors(Run& r);
// The contributions put in envelope order on a thread of their own, while the phases up to
// build_contribution_records, which need nothing of them but a look, go on with the persons and
// families.
void sort_contributions_ahead(Run& r);
void screen_contributors(Run& r);         // removes the marked non-contributors, builds people1
void match_family_ids(Run& r);            // methods 1-3 and new families
void build_contribution_records(Run& r);  // Account1.DBF

// --- Gablev14 ---
void screen_gable_zero_envelopes(Run& r);  // People.BAD: people and accounts, no note lines
void remove_non_contributors(Run& r);      // steps 1-5 of the contributor screening: marks, removes
// The givers mark_non_contributors marked, taken out of the people table (the console says so).
void take_out_non_contributors(Run& r);
void give_givers_family_ids(Run& r);   // People1.DBF, one new identifier per giver
void tie_gable_contributions(Run& r);  // Account1.DBF straight from accounts

}  // namespace prx
