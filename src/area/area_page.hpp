#pragma once
// The area's page (area.html): the combined field's outlines and every system's wells on one
// map (SVG, north up), the interference matrix as a table, the worst-affected wells, and how the
// feedback loop ended.
#include <string>
#include <vector>

#include "area/area_table.hpp"
#include "area/area_verdicts.hpp"
#include "area/combine.hpp"
#include "area/interference.hpp"

namespace area {

struct PageFacts {
    int rounds = 1;
    bool feedback = false;             // some system's return follows its intake
    bool settled = true;               // the intakes settled (always, without feedback)
    double moved = 0.0;                // the last round's largest move of an intake, K
    std::vector<std::string> without;  // the systems left out of this combination
};

// The value of the largest magnitude over the months of `to`'s total change at its intake (its
// return well where it has no extraction well), signed.
double worst_total(const Interference& in, std::size_t to, bool& at_extraction);

// With `verdicts`, also the limits file's verdicts per system.
std::string area_page(const std::vector<System>& systems, double azimuth, const Raster& r, const Interference& in,
                      const PageFacts& facts, const std::vector<SystemVerdict>* verdicts = nullptr);

}  // namespace area
