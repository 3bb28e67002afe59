#pragma once
// The part of the report along the flow path when the output grid has fewer than two points:
// an empty grid (maxx_out upstream of the first grid point) or a single grid point. Nothing can
// be drawn along x; the page says so, and gives the single point's values as tables.
#include <optional>
#include <string>

#include "permit/run_files.hpp"
#include "texts/language.hpp"

namespace report {

using namespace permit;  // the run read back and its permit checks

// The HTML of that part; the run's own grid only (x_count 0 or 1). `maxx_out` is the end of the
// output window as the log echoes it, when it does. In the page's language.
std::string short_grid_section(const ResultFile& result, std::optional<double> maxx_out = std::nullopt,
                               texts::Language lang = texts::Language::en);

}  // namespace report
