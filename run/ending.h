// How a run ended, and every problem that stops a run as it was found: what drives the exit code,
// the console's last lines, a check's summary and the head of the report. A run names the first
// problem it meets; a check carries on past every one it can and names them all. The words of
// each kind are in the catalogue of stops (run/problems.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace prx {

// The four stored characters of an envelope number, blank-padded.
using EnvelopeText = std::array<char, 4>;

// The contributions of one envelope text that no giver has, as one entry: what the office needs to
// find them in the old product, and the giver they most likely belong to. Texts are code page 437,
// trimmed.
struct Orphan {
  EnvelopeText envelope;   // as stored
  uint32_t recno = 0;      // the first, in the contribution table, as the old product numbers it
  uint32_t last = 0;       // the last such record
  uint32_t count = 0;      // contributions
  int64_t cents = 0;       // their amounts added up, as read
  std::string first_date;  // the earliest and the latest, MM/DD/YYYY; empty when none has one
  std::string last_date;
  std::string account;  // the account of the first, its number and name
  // The giver of the people table with the same envelope number: none, one marked deleted (to be
  // recalled), or a live one whose number is stored otherwise (" 601" for "601 ").
  enum class Giver : uint8_t { kNone, kDeleted, kStoredOtherwise } kind = Giver::kNone;
  std::string giver;          // "Smith, John"; empty for none
  EnvelopeText giver_stored;  // his envelope as stored
};

// A contribution whose amount is not a number or whose date is not a date as stored: converted,
// it would reach the import file changed ("1,234.56" as 1.00, "20260230" as no date).
struct UnreadableContribution {
  uint32_t recno = 0;     // in the contribution table, as the old product numbers its records
  EnvelopeText envelope;  // as stored
  std::string giver;      // the live giver of that envelope text, "Smith, John"; empty for none
  std::string account;    // its number and name, trimmed
  std::string amount;     // the field as stored, its whole width
  std::string date;       // the field as stored
  bool bad_amount = false, bad_date = false;
};

// A table or file the run cannot read: the first stops a run; a check names them all.
struct FileProblem {
  std::string line;                 // "<file as spelt on the disk>: <what is wrong> (error N)"
  std::vector<std::string> advice;  // what to do
};

// How the run ended, and the problems that stop a run. A run names the first it meets; a check
// carries on past every one it can and names them all.
struct Ending {
  int exit = 0;                    // the process's exit code
  bool check = false;              // "/C": nothing was converted
  bool finished = false;           // every phase ran: each record's way is known
  std::vector<std::string> lines;  // what the console said about the ending, its cause first
  // A run that stopped: its problem lists left in the folder (a stop on the data keeps those it
  // completed), as the run spells them. No import file of a stopped run is ever left.
  std::vector<std::string> kept;
  std::vector<Orphan> orphans;  // contributions without a giver, one entry an envelope text
  std::string orphans_file;     // the contribution table as spelt on the disk
  std::string givers_file;      // the people table as spelt on the disk
  uint32_t families = 0;        // the families the folder holds, when more than one run takes
  std::vector<FileProblem> unreadable;  // tables and files that cannot be read
  // Contributions whose amount or date cannot be read (in orphans_file).
  std::vector<UnreadableContribution> unreadable_contributions;
  // What keeps a run from starting, as a check found it: every pair of names of one table, every
  // copy file that differs from its table, the tables missing, each group with what to do.
  std::vector<std::string> not_started;
  // What a check could not judge for want of a table it could read, one line each: what, and the
  // tables it needs ("  whether every contribution has a giver (PEOPLE.DBF)").
  std::vector<std::string> unjudged;
  // The exit code of the first problem a run would meet, in a run's order (start-up, the room on
  // the disk, the phases): the one a check ends with. 0 while none is met.
  int first_stop = 0;
  // The contributions of all the orphans' entries.
  uint32_t orphan_contributions() const {
    uint32_t n = 0;
    for (const Orphan& o : orphans) n += o.count;
    return n;
  }
};

}  // namespace prx
