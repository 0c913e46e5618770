// The report's inputs: every table and memo file the run read, as the folder spells it, with its
// size, last-write time, records and the CRC-32 of its bytes as read, one row a file. A later run
// reads the rows of the newest earlier report in the folder (Report.htm, a check's
// Report-check*.htm) and says which inputs changed since: whether the tables converted last are
// the ones in the folder now.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs.h"
#include "run/report_facts.h"

namespace prx {

// The inputs of an earlier report, as its rows hold them.
struct EarlierInputs {
  std::string report;  // as spelt on the disk
  std::optional<std::time_t> modified;
  struct Row {
    std::string file;  // UTF-8, as its row names it
    uint64_t bytes = 0;
    uint32_t crc = 0;
  };
  std::vector<Row> rows;
};

// The rows of the inputs table of a report's markup; none when it has no such table.
std::optional<std::vector<EarlierInputs::Row>> parse_inputs(std::string_view markup);

// The newest report of these programs in the folder that lists its inputs (read before this
// run's report takes its name); none when there is none.
std::optional<EarlierInputs> earlier_inputs(const Dir& dir);

// What changed since the earlier report, one entry a file: a table read now that is not the one
// it names (other bytes, or none of that name), and one it names that was not read now.
struct InputChange {
  std::string file;
  enum class Kind : uint8_t { kChanged, kNew, kNotRead } kind;
};
std::vector<InputChange> changed_since(const ReportFacts& f, const EarlierInputs& earlier);

// The console's one line about it: "No table changed since the report Report.htm." or
// "Changed since the report Report.htm: PEOPLE.DBF, ACCOUNT1.DBF.", and the tables only one of
// the two runs read.
std::string since_line(const EarlierInputs& earlier, const std::vector<InputChange>& changes);

// The section's markup (UTF-8 HTML).
std::string inputs_section(const ReportFacts& f, const std::optional<EarlierInputs>& earlier);

}  // namespace prx
