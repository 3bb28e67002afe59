#pragma once
// A system whose return temperature follows its intake: its parameter file with the
// temperature change of the returned water (TEB) moved month by month.
#include <string>
#include <vector>

namespace area {

// The parameter file's text with each month's TEB moved by shift[m] (K): a heat pump that cools
// or warms its water by a fixed step returns it changed by as much as its intake is. Only the
// numbers change; their comments, the header and the line ends stay. A text that is no
// parameter file, or an empty shift, comes back as it is.
std::string shifted_input(const std::string& base_text, const std::vector<double>& shift);

}  // namespace area
