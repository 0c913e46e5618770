/*
 * Puts into words what stopped a run or what a check gathered, and ties each kind of stop to its
 * exit code, texts and tests in one constant table. The builders near the top turn an Ending, or
 * one entry of it, into lines of text; the table refers to them by name or through small lambdas.
 * The lookups below pick an entry by its kind or from a caught Error, and stops() runs the table's
 * own tests over an Ending. The last functions turn file errors into lines with advice, and say
 * which input tables a judgement rests on. Apart from the table nothing is shared: the builders
 * work from their arguments alone and return fresh vectors.
 */
#include "run/problems.h"

#include <stdexcept>

#include "base/value.h"
#include "names/family_id.h"
#include "names/text.h"

namespace prx {

namespace {

// Takes the text by data and size, so blanks that belong to the envelope number stay visible
// between the quotes.
std::string quoted(const EnvelopeText& e) {
  std::string q(1, '"');
  q.append(e.data(), e.size()).push_back('"');
  return q;
}

// A field as stored, in quotes: its blanks kept, a control byte (a NUL) shown as a blank.
std::string stored(std::string_view field) {
  std::string q(1, '"');
  // The cast matters where char is signed: a code page 437 letter such as 0x81 would compare as
  // -127, fall below 0x20 and be shown as a blank. With it, only the bytes 0x00 to 0x1F are
  // blanked.
  for (const char c : field) q.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
  q.push_back('"');
  return q;
}

// Closes the advice of a run that stopped; the callers leave it out in a check, which is already
// giving that list.
std::string check_lists_all(const Product& p) {
  return std::string(p.program) + " /C lists every such contribution at once.";
}

}  // namespace

// Describes one entry, which may stand for many contributions of the same envelope number: two
// lines from the count, then one on the giver from the switch. The account is named only for a
// single contribution.
std::vector<std::string> orphan_lines(const Ending& e, const Orphan& o) {
  std::vector<std::string> lines;
  if (o.count == 1) {
    lines.push_back(e.orphans_file + ", record " + std::to_string(o.recno) +
                    ": a contribution with the envelope number " + quoted(o.envelope));
    // An empty date or account is a valid state here and is put into words, so that the line has
    // no gap.
    lines.push_back("  " + grouped_cents(o.cents) + ", " +
                    (o.first_date.empty() ? std::string("no date") : "dated " + o.first_date) +
                    ", account " + (o.account.empty() ? std::string("(none)") : o.account));
  } else {
    // The count is printed beside the two record numbers and not worked out from them: records 10
    // to 90 may go with a count of 3.
    lines.push_back(e.orphans_file + ", records " + std::to_string(o.recno) + " to " +
                    std::to_string(o.last) + ": " + grouped(o.count) +
                    " contributions of envelope " + quoted(o.envelope));
    std::string when = "no date";
    // Only the first date is tested for being empty, so an entry that has a first date must have
    // its last date filled too. Equal dates give "all dated", different ones a range.
    if (!o.first_date.empty())
      when = o.first_date == o.last_date ? "all dated " + o.first_date
                                         : "dated " + o.first_date + " to " + o.last_date;
    lines.push_back("  " + grouped_cents(o.cents) + " in all, " + when);
  }
  switch (o.kind) {
    case Orphan::Giver::kNone:
      lines.push_back("  " + e.givers_file + " has no giver of this number");
      break;
    case Orphan::Giver::kDeleted:
      lines.push_back("  the giver: " + o.giver + " in " + e.givers_file + ", marked deleted");
      break;
    case Orphan::Giver::kStoredOtherwise:
      // Both spellings of the number are quoted, the giver's and the contribution's, because they
      // may differ in nothing more than a blank.
      lines.push_back("  " + e.givers_file + " has " + o.giver + " under " +
                      quoted(o.giver_stored) + ", not " + quoted(o.envelope));
      break;
  }
  return lines;
}

// Words one piece of advice for all the entries together, so the text depends on which kinds of
// giver occur among them. An empty span would get the wording for a missing giver; the check's
// listing returns before it comes to that.
std::vector<std::string> orphan_advice(const Product& p, std::span<const Orphan> orphans,
                                       bool check) {
  bool deleted = false, missing = false;
  uint32_t contributions = 0;
  // The conditional picks which of the two flags is set. Anything but kDeleted counts as missing,
  // so a giver stored under another spelling gets the advice to correct the envelope number.
  for (const Orphan& o : orphans) {
    (o.kind == Orphan::Giver::kDeleted ? deleted : missing) = true;
    // Adds up contributions, not entries, to choose the singular or plural: one entry with a count
    // of 3 already reads "contributions".
    contributions += o.count;
  }
  const std::string them = contributions == 1 ? "contribution" : "contributions";
  const std::string gable(p.gable);
  std::vector<std::string> lines;
  if (deleted && missing) {
    lines = {"A run cannot go on: every contribution must belong to a giver. Where the giver",
             "is marked deleted, recall him in " + gable + "; where no giver has the",
             "number, give the " + them + " the envelope number of the right giver, or enter",
             "the giver. Then run again."};
  } else if (deleted) {
    lines = {"A run cannot go on: every contribution must belong to a giver, and the giver of",
             "this envelope number is marked deleted. Recall him in " + gable + ",",
             "then run again."};
  } else {
    lines = {"A run cannot go on: every contribution must belong to a giver, and no giver has",
             "this envelope number. In " + gable + ", give the " + them + " the envelope",
             "number of the right giver, or enter the giver, then run again."};
  }
  if (!check) lines.push_back(check_lists_all(p));
  return lines;
}

// Gives two lines to place the contribution and one for each value that is bad, so a record with
// both a bad amount and a bad date takes four.
std::vector<std::string> unreadable_contribution_lines(const Ending& e,
                                                       const UnreadableContribution& u) {
  std::vector<std::string> lines;
  lines.push_back(e.orphans_file + ", record " + std::to_string(u.recno) +
                  ": a contribution with the envelope number " + quoted(u.envelope));
  std::string of = "  ";
  // An unknown giver is left out altogether, while an empty account is shown as "(none)".
  if (!u.giver.empty()) of += "giver " + u.giver + "; ";
  lines.push_back(of + "account " + (u.account.empty() ? std::string("(none)") : u.account));
  if (u.bad_amount) lines.push_back("  amount stored as " + stored(u.amount) + ": not a number");
  if (u.bad_date) lines.push_back("  date stored as " + stored(u.date) + ": not a date");
  return lines;
}

// The commas separate the lines and the plus signs join pieces of one line: the second line is put
// together from the two product names.
std::vector<std::string> unreadable_contribution_advice(const Product& p, bool check) {
  std::vector<std::string> lines{
      "A run cannot go on: a contribution's amount must be a number and its date a",
      "date, or it would reach " + std::string(p.target) + " changed. In " + std::string(p.gable) +
          ", enter the",
      "amount (digits and one decimal point) or the date again, then run again.",
  };
  if (!check) lines.push_back(check_lists_all(p));
  return lines;
}

// Serves both as the advice of a stopped run and as the check's listing, so it must read well in
// either place. It does not compare the count with the limit; the callers decide when it applies.
std::vector<std::string> families_lines(uint32_t families) {
  return {"This folder holds " + grouped(families) + " families; one run can convert " +
              grouped(kFamilyIdLimit) + ".",
          "Every family, giver without a family and converted label is one of them.",
          "Delete in the old product the families, prospects or labels you no longer",
          "need, then run again."};
}

std::vector<std::string> envelopes_advice(const Product& p) {
  // This is the middle line of a sentence that starts in the line before it and ends in the one
  // after, so the three must be changed together.
  std::string type = "to give. Type a lower number as the last one used in ";
  type.append(p.target).append(" at /N, or give fewer");
  return {"Every person and giver needs an envelope number from 1 to 9999, and none is left", type,
          "persons an envelope number of their own in the old product, then run again."};
}

namespace {

// What a check lists of the contributions without a giver: how many, each envelope's entry, what
// to do, and that the check set them aside.
std::vector<std::string> orphans_listed(const Product& p, const Ending& e) {
  // Nothing found gives no lines at all, not even the heading, so the listing can be asked for
  // without testing first.
  if (e.orphans.empty()) return {};
  // The heading counts contributions while the loop below goes by envelope number: two entries
  // with counts of 3 and 1 are announced as 4.
  const uint32_t n = e.orphan_contributions();
  std::vector<std::string> lines{grouped(n) +
                                 (n == 1 ? " contribution has" : " contributions have") +
                                 " an envelope number that belongs to no giver:"};
  // The lines can be moved out because the vector they come from is a temporary that lives until
  // its inner loop ends.
  for (const Orphan& o : e.orphans)
    for (std::string& l : orphan_lines(e, o)) lines.push_back(std::move(l));
  // Passing true drops the line that points to /C, since this text is itself the check's list.
  for (std::string& l : orphan_advice(p, e.orphans, true)) lines.push_back(std::move(l));
  lines.emplace_back("The check set these contributions aside to carry on.");
  return lines;
}

std::vector<std::string> unreadable_contributions_listed(const Product& p, const Ending& e) {
  // Here one entry is one contribution, so the size of the list is the number to announce.
  const size_t n = e.unreadable_contributions.size();
  if (n == 0) return {};
  std::vector<std::string> lines{std::to_string(n) +
                                 (n == 1 ? " contribution has" : " contributions have") +
                                 " an amount or date that cannot be read:"};
  for (const UnreadableContribution& u : e.unreadable_contributions)
    for (std::string& l : unreadable_contribution_lines(e, u)) lines.push_back(std::move(l));
  for (std::string& l : unreadable_contribution_advice(p, true)) lines.push_back(std::move(l));
  return lines;
}

// The entries must stand in the order of StopKind's values, because stop_entry() uses the kind as
// an index. Members not named keep their defaults, and the code that reads an entry must allow for
// that: kNoFreeEnvelope, for one, has neither a listing nor a test. Entries whose stop is kNone
// cannot be found by their stop and are reached through the exit code instead.
const StopEntry kStopKinds[] = {
    {
        .kind = StopKind::kNotStarted,
        .stop = Stop::kNone,
        .exit = Exit::kNotStarted,
        .listed = [](const Product&, const Ending& e) { return e.not_started; },
        .found = [](const Ending& e) { return !e.not_started.empty(); },
        .report_heading = "What keeps a run from starting",
    },
    {
        .kind = StopKind::kUnreadable,
        .stop = Stop::kNone,
        .exit = Exit::kFatal,
        .listed = [](const Product&, const Ending& e) { return file_problem_lines(e.unreadable); },
        .found = [](const Ending& e) { return !e.unreadable.empty(); },
        .report_heading = "Tables and files that cannot be read",
    },
    {
        .kind = StopKind::kFamilies,
        .stop = Stop::kIdentifierLimit,
        .exit = Exit::kData,
        .clears_screen = true,
        .advice = [](const Product&, const Ending& e, bool) { return families_lines(e.families); },
        .listed =
            [](const Product&, const Ending& e) {
              // A count above zero is itself the sign of too many families; zero must give an
              // empty list, or the text would speak of a folder with 0 families.
              return e.families > 0 ? families_lines(e.families) : std::vector<std::string>{};
            },
        .found = [](const Ending& e) { return e.families > 0; },
        .found_at_end = true,
        .report_heading = "Too many families",
        .report_id = "families",
    },
    {
        .kind = StopKind::kGiverMissing,
        .stop = Stop::kGiverMissing,
        .exit = Exit::kData,
        .waits_for_key = true,
        .offer = 'C',
        .cause = "A contribution has an envelope number that belongs to no giver.",
        .advice = [](const Product& p, const Ending& e,
                     bool check) { return orphan_advice(p, e.orphans, check); },
        .listed = orphans_listed,
        .found = [](const Ending& e) { return !e.orphans.empty(); },
        .report_heading = "Contributions whose envelope number belongs to no giver",
        .report_check = "The check set these contributions aside to carry on; a run stops at "
                        "the first.",
        .report_advice =
            "One row an envelope number, with its giver where the people table tells. Where the "
            "giver is marked deleted, recall him in the old product; where no giver has the "
            "number, give the contributions the envelope number of the right giver, or enter the "
            "giver. Then run again.",
    },
    {
        .kind = StopKind::kValueUnreadable,
        .stop = Stop::kValueUnreadable,
        .exit = Exit::kData,
        .waits_for_key = true,
        .offer = 'C',
        .cause = "A contribution has an amount or date that cannot be read.",
        .advice = [](const Product& p, const Ending&,
                     bool check) { return unreadable_contribution_advice(p, check); },
        .listed = unreadable_contributions_listed,
        .found = [](const Ending& e) { return !e.unreadable_contributions.empty(); },
        .report_heading = "Contributions whose amount or date cannot be read",
        .report_check = "The check carried on past these contributions; a run stops at the "
                        "first.",
        .report_advice =
            "An amount must be a number (digits and one decimal point) and a date a date, or the "
            "contribution would be converted with another amount or date than the one stored. "
            "Enter each again in the old product, then run again.",
    },
    {
        .kind = StopKind::kNoFreeEnvelope,
        .stop = Stop::kEnvelopesExhausted,
        .exit = Exit::kData,
        .offer = 'N',  // "Type a lower number ... at /N"
        .advice = [](const Product& p, const Ending&, bool) { return envelopes_advice(p); },
    },
};

}  // namespace

// The table lives as long as the program, so the span may be kept.
std::span<const StopEntry> stop_kinds() { return kStopKinds; }

// The kind must be one that has an entry, as it is used as an index before anything is tested. The
// comparison then catches a table whose order has come apart from the enum, instead of handing out
// another stop's texts.
const StopEntry& stop_entry(StopKind kind) {
  const StopEntry& k = kStopKinds[static_cast<size_t>(kind)];
  if (k.kind != kind) throw std::logic_error("the catalogue of stops is out of order");
  return k;
}

// The specific stop is looked at first and decides alone when there is one; the exit code is asked
// only for errors without it. A data error that names no stop throws, since several entries share
// Exit::kData and none could be chosen.
const StopEntry& stop_entry(const Error& e) {
  if (e.stop() != Stop::kNone) {
    for (const StopEntry& k : kStopKinds)
      if (k.stop == e.stop()) return k;
    throw std::logic_error("a stop without an entry in the catalogue");
  }
  if (e.exit() == Exit::kFatal) return stop_entry(StopKind::kUnreadable);
  if (e.exit() == Exit::kNotStarted) return stop_entry(StopKind::kNotStarted);
  throw std::logic_error("a stop on the data without its kind");
}

// True as soon as one entry recognises its problem in the Ending. The test for an unset `found`
// comes first because an entry may lack one; such a stop, like kNoFreeEnvelope, does not show up
// here.
bool stops(const Ending& e) {
  for (const StopEntry& k : kStopKinds)
    if (k.found && k.found(e)) return true;
  return false;
}

// True for the codes that mean an input table could not be opened or understood. kTextTooLong is
// not among them although it shares its advice with kDamaged, and neither are the codes for
// creating, writing, deleting or locking.
bool unreadable_table(Code c) {
  return c == Code::kOpen || c == Code::kInUse || c == Code::kNotDbase || c == Code::kNoField ||
         c == Code::kFieldWidth || c == Code::kDamaged || c == Code::kMemo;
}

// Keeps the error's own line together with the advice for its code, so that the problem can be
// listed after the error is gone.
FileProblem file_problem(const Error& e) { return {e.line(), file_advice(e.code())}; }

std::vector<std::string> file_problem_lines(std::span<const FileProblem> all) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < all.size(); ++i) {
    lines.push_back(all[i].line);
    // Advice is left out when it equals that of the problem just before, so neighbours share one
    // copy. Only neighbours are compared: problems with advice A, A, B, A print it after the
    // first, third and fourth. The test for zero must come first, as there is no entry before the
    // first.
    if (i == 0 || all[i].advice != all[i - 1].advice)
      lines.insert(lines.end(), all[i].advice.begin(), all[i].advice.end());
  }
  return lines;
}

// Lists the inputs a judgement rests on: if one of them cannot be read, there is no ground for the
// answer. The envelope judgement needs the persons and givers but not the family tables or labels,
// and for the other program it needs nothing.
std::vector<Input> needed_for(Program p, Judged j) {
  using enum Input;
  const bool prx = p == Program::kPrx2sdf;
  switch (j) {
    case Judged::kGivers:
      return {kPeople, kAccounts};
    case Judged::kFamilies:
      // PRX2SDF: the families, the labels, and the givers with contributions, who join a family
      // of the persons' or make one.
      if (prx)
        return {kMembers, kPMem, kProsM, kFamily, kPFam, kProsF, kLabels, kPeople, kAccounts};
      return {kPeople, kAccounts};
    case Judged::kEnvelopes:
      if (prx) return {kMembers, kPMem, kProsM, kPeople, kAccounts};
      return {};  // no envelope number is given
  }
  // Reached only with a value outside the cases above. The switch has no default, so a compiler
  // can warn when a new judgement is added without its inputs.
  return {};
}

// Each text starts with "whether" and has no full stop, so it fits inside a longer sentence. The
// views point at literals and stay valid.
std::string_view judged_text(Judged j) {
  switch (j) {
    case Judged::kGivers:
      return "whether every contribution has a giver";
    case Judged::kFamilies:
      return "whether the families fit in one run";
    case Judged::kEnvelopes:
      return "whether a free envelope number is left for all who need one";
  }
  return {};
}

// Groups the codes by what the user has to do, not by where they arise. An empty result is a valid
// answer, and file_problem_lines() then prints the error's line alone.
std::vector<std::string> file_advice(Code code) {
  switch (code) {
    case Code::kOpen:
      return {"Close any program that has it open, and check that you may read it, then run",
              "again."};
    case Code::kNotDbase:
    case Code::kNoField:
    case Code::kFieldWidth:
      return {"This is not the table the old product keeps under this name. Put its own",
              "table back (from a backup), or save this one as a dBASE III table in the old",
              "product, then run again."};
    case Code::kDamaged:
    case Code::kMemo:
    case Code::kTextTooLong:
      return {"The table is damaged. Repair it in the old product (or put back a backup),",
              "then run again."};
    case Code::kCreate:
    case Code::kWrite:
    case Code::kDelete:
    case Code::kLock:
      return {"Make room on the disk, or ask for the right to write in this folder, then",
              "run again."};
    case Code::kInUse:
      return {};  // its line says what to do
    case Code::kNotKept:
      return {"The disk did not keep what was written: none of this run's import files was",
              "kept. Run again on another disk, or copy the folder to this computer's own",
              "disk (a local folder) and run there."};
    case Code::kNoRoom:
      return {"Nothing was written. Make room on the disk (or copy the folder to a disk with",
              "more room), then run again."};
    case Code::kNone:
      break;
  }
  return {};
}

}  // namespace prx
