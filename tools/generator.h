// Sample data folders for trying and measuring the two converters: the input tables of a PRX
// version 3 office (members, prior members, prospects, their families, free-form labels and the
// contribution module) or of a Gable 1.4 office (givers, contributions, account names), with
// realistic content and, at a low rate, the awkward records real folders hold.
//
// A folder is a function of its options alone: the same options give the same records (the last
// update date in each table header is the day it was written). Every folder it writes converts
// from end to end unless `orphans` asks for contributions without a giver: each contribution's
// envelope text belongs to a giver who survives the zero-envelope screening, the family
// identifiers a run draws stay below the limit of one run, and the envelope numbers in use plus
// those the renumbering hands out fit in 1 to 9999.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/dosfs.h"

namespace prx::gen {

enum class Kind { kPrx, kGable };

struct Options {
  Kind kind = Kind::kPrx;
  uint64_t seed = 1;
  int families = 300;  // records of the three family tables together
  int persons = 780;   // records of the three person tables together
  int givers = 180;    // records of the contribution module's people table
  int64_t contributions = 6000;
  int labels = 30;
  int accounts = 8;  // account names (acc_num records), at most 99
  int orphans = 0;   // contributions whose envelope number belongs to no giver
};

// What was written and what a conversion of it will need.
struct Summary {
  int families = 0, persons = 0, givers = 0, labels = 0, accounts = 0;
  int64_t contributions = 0;
  // Family identifiers a run draws at most: every family record, every converted label and every
  // giver that may end without a family (for Gablev14: every giver that reaches People1).
  int identifiers = 0;
  // Envelope numbers counted as used by persons or contributions, plus those the renumbering may
  // hand out (PRX folders only).
  int envelopes = 0;
  // Persons left without an envelope number because 1 to 9999 cannot number them all; they are
  // listed in EnvZero.BAD by the conversion.
  int persons_without_envelope = 0;
};

inline constexpr int kIdentifierLimit = 28739;
inline constexpr int kLastEnvelope = 9999;

// Options that cannot give a folder that converts, refused before anything is written: its
// message begins with "prxgen: " and says why.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the folder's tables into `dir` (file names spelled as DOS users have them, e.g.
// MEMBERS.DBF), replacing tables of the same names. Throws Refused for options that cannot give
// a folder that converts: negative sizes, more than 99 accounts, or more family identifiers or
// envelope numbers than one run has; and the engine's errors (prx::Error) when a file cannot be
// written.
Summary generate(const Dir& dir, const Options& options);

// One line per figure of the summary, for the command line.
std::string describe(const Options& options, const Summary& summary);

}  // namespace prx::gen
