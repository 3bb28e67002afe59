// The warm and the cold extent apart, read off the sections of the temperature change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "report/side_extents.hpp"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(profile_extent, interpolates_where_the_deviation_falls_below_the_threshold_last) {
    const std::vector<double> xs{-5, 0, 5, 10, 15};
    const struct {
        std::vector<double> dev;
        double x;
        bool to_end;
    } cases[] = {
        {{0.2, 3.0, 2.0, 0.5, 0.1}, 5.0 + 5.0 * (2.0 - 1.0) / (2.0 - 0.5), false},
        // A second stretch further downstream counts.
        {{0.2, 3.0, 0.5, 1.5, 0.5}, 10.0 + 5.0 * 0.5, false},
        // Still above at the last point with a value: beyond what the run computed.
        {{0.2, 3.0, 2.0, 1.5, kNaN}, 10.0, true},
        {{0.2, 0.9, 0.5, 0.0, 0.0}, kNaN, false},
    };
    for (const auto& c : cases) {
        const report::Extent e = report::profile_extent(xs, c.dev, 1.0);
        if (std::isnan(c.x)) {
            EXPECT_TRUE(std::isnan(e.x));
        } else {
            EXPECT_DOUBLE_EQ(e.x, c.x);
        }
        EXPECT_EQ(e.to_end, c.to_end);
    }
}

TEST(side_extents, keeps_warm_and_cold_apart_and_names_the_month) {
    fields_read::FieldsFile f;
    f.x = {0, 10, 20, 30};
    f.z = {0, 1, 2};
    f.threshold = {1.0, 2.0};
    // Row 1 is the only filter layer. Month 1 warm to 15 m; month 2 cold to 25 m (3 K at 20 m).
    f.change = {{{0, 0, 0, 0}, {3.0, 1.0, 0.0, 0.0}, {9, 9, 9, 9}},
                {{0, 0, 0, 0}, {-1.5, -2.0, -3.0, 0.0}, {9, 9, 9, 9}}};
    const report::SideExtents s = report::side_extents(f, 1, 1);
    EXPECT_DOUBLE_EQ(s.warm_any[0].x, 10.0);
    EXPECT_EQ(s.warm_any[0].month, 1);
    EXPECT_DOUBLE_EQ(s.cold_any[0].x, 20.0 + 10.0 * 2.0 / 3.0);
    EXPECT_EQ(s.cold_any[0].month, 2);
    EXPECT_DOUBLE_EQ(s.warm_any[1].x, 0.0 + 10.0 * 1.0 / 2.0);
    EXPECT_DOUBLE_EQ(s.cold_any[1].x, 20.0 + 10.0 * 1.0 / 3.0);
    // The bottom row (9 K) is no filter layer and is not seen.
    EXPECT_DOUBLE_EQ(s.warm_mean[0].x, s.warm_any[0].x);
}
