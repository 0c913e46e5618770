#pragma once

#include <string>
#include <string_view>

namespace prx {

// A family's label name rearranged into last-name-first form: exactly 30 characters, no leading
// blanks, blank-padded on the right ("John Smith" gives "Smith, John").
std::string rearrange_label_name(std::string_view name);

// A label name as Labels.SDF carries it: rearranged, then proper-cased (30 characters).
std::string label_name_column(std::string_view name);

}  // namespace prx
