/*
 * Checks how the temperature limits for the section's field are derived and how a value beyond
 * them is reported. The range spanned by ground, surface and returned water is widened by a
 * margin, and the field is then searched for the value farthest outside. The cases share one small
 * section, rebuilt for each so that edits do not carry over. Comparisons are exact, so a limit off
 * by one rounding step fails.
 */
#include "model/field_range.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/constants.hpp"
#include "core/grid_array.hpp"
#include "support/section_record.hpp"

namespace {

// A section of 3 columns and 2 layers (rows 0..3), two months of one step each. The
// undisturbed ground spans 8..12 °C, the surface 2..18 °C, the returned water 6..14 °C; the
// field starts at 10 °C everywhere.
Gw small_section() {
    Gw gw = testsupport::section_record({.ncol = 3, .nz = 2, .steps = 2, .field = 10.0, .ground = 10.0});
    // Months 1 and 2 hold 2 and 18; entry 0 repeats month 2.
    gw.T_BC = {18, 2, 18};
    gw.TEB = {14, 6, 14};
    // Both ground extremes lie inside the surface's 2..18, so the ground moves a limit only where
    // a case edits it.
    gw.temp_ground(1, 3) = 8.0;
    gw.temp_ground(2, 1) = 12.0;
    return gw;
}

}  // namespace

TEST(physical_range, spans_ground_surface_and_returned_water) {
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing.
        void (*edit)(Gw&);
        double low, high;
    };
    const Case cases[] = {
        {"surface spans the others", [](Gw&) {}, 2, 18},
        {"cold returned water", [](Gw& gw) { gw.TEB[2] = -3; }, -3, 18},
        {"warm returned water", [](Gw& gw) { gw.TEB[1] = 30; }, 2, 30},
        {"deep ground warmer than all", [](Gw& gw) { gw.temp_ground(2, 3) = 25; }, 2, 25},
        {"ground at the step before the year", [](Gw& gw) { gw.temp_ground(0, 2) = -1; }, -1, 18},
        // Entry 0 of the series is a copy of the last month and does not widen the range.
        {"entry 0 of the series", [](Gw& gw) { gw.T_BC[0] = 40; }, 2, 18},
    };
    for (const Case& c : cases) {
        Gw gw = small_section();
        c.edit(gw);
        const TemperatureRange r = physical_range(gw, gw);
        EXPECT_EQ(r.low, c.low) << c.name;
        EXPECT_EQ(r.high, c.high) << c.name;
    }
}

TEST(tolerated_range, adds_a_fixed_margin_and_a_share_of_the_width) {
    const TemperatureRange r = tolerated_range({2, 18});
    const double margin = varn::kFieldMargin + varn::kFieldMarginShare * 16;
    EXPECT_EQ(r.low, 2 - margin);
    EXPECT_EQ(r.high, 18 + margin);
    // With zero width the proportional share vanishes and only the fixed margin remains.
    const TemperatureRange point = tolerated_range({10, 10});
    EXPECT_EQ(point.low, 10 - varn::kFieldMargin);
    EXPECT_EQ(point.high, 10 + varn::kFieldMargin);
}

TEST(field_excursion, finds_the_temperature_farthest_outside_the_tolerated_range) {
    const TemperatureRange tol = tolerated_range({2, 18});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Cell {
        int c, k;
        double t;
    };
    struct Case {
        const char* name;
        std::vector<Cell> cells;
        bool outside;
        double value;
    };
    // The limits themselves still count as inside; nextafter gives the closest double beyond them.
    // Among 40, -2e7 and 2e6 the winner is -2e7, about 2e7 below the range against about 2e6 above
    // it, so distance decides, not sign or scan order.
    const std::vector<Case> cases = {
        {"field at the undisturbed temperature", {}, false, 0},
        {"on the edges of the tolerated range", {{1, 0, tol.low}, {3, 3, tol.high}}, false, 0},
        {"just above", {{2, 1, std::nextafter(tol.high, 1e9)}}, true, std::nextafter(tol.high, 1e9)},
        {"just below", {{3, 2, std::nextafter(tol.low, -1e9)}}, true, std::nextafter(tol.low, -1e9)},
        {"surface row counts", {{1, 0, 40}}, true, 40},
        {"bottom row counts", {{2, 3, -30}}, true, -30},
        {"the farthest of several", {{1, 1, 40}, {2, 2, -2e7}, {3, 1, 2e6}}, true, -2e7},
        // Undefined values are the finiteness check's to report.
        {"undefined value", {{2, 2, nan}}, false, 0},
        // The border columns 0 and ncol + 1 are not part of the section.
        {"border columns", {{0, 1, 1e9}, {4, 1, -1e9}}, false, 0},
    };
    for (const Case& c : cases) {
        Gw gw = small_section();
        for (const Cell& cell : c.cells) gw.temp_xz(cell.c, cell.k) = cell.t;
        const FieldExcursion e = field_excursion(gw, gw, gw);
        EXPECT_EQ(e.outside, c.outside) << c.name;
        // The 0 listed for cases without an excursion is not an expected result.
        if (c.outside) {
            EXPECT_EQ(e.value, c.value) << c.name;
        }
        // The physical range ignores the field, so even a cell at -2e7 leaves it at 2..18.
        EXPECT_EQ(e.physical.low, 2) << c.name;
        EXPECT_EQ(e.physical.high, 18) << c.name;
    }
}
