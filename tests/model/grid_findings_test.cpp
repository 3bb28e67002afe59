#include "model/grid_findings.hpp"

#include <gtest/gtest.h>

#include "model/physics_cases.hpp"

namespace {

physics::Site site(Conduction mode, double gdz, int step) {
    physics::Site s;
    s.mode = mode;
    s.gdz = gdz;
    s.step = step;
    s.year = 0;
    s.A = 3.4;
    s.H = 4.2;
    s.nst = 3.0;
    s.kf = 1e-3;
    s.j = 2e-3;
    s.qb = 5e-4;
    return s;
}

}  // namespace

TEST(grid_findings, layers_that_move_the_water_table_or_the_filter_are_found_with_both_values) {
    const struct {
        Conduction mode;
        double gdz;
        bool moved;
        double water_table, filter;
    } cases[] = {
        // 0.9 m layers: 4 unsaturated nodes put the water table half a layer below the fourth,
        // and 5 filter layers make 4.5 m.
        {Conduction::specified, 0.9, true, 4.05, 4.5},
        // 0.1 m layers: 34 and 42 layers; the water table 5 cm off, the filter as in the input.
        {Conduction::specified, 0.1, false, 3.45, 4.2},
        // The consistent form gives every zone its input thickness.
        {Conduction::consistent, 0.9, false, 3.4, 4.2},
    };
    for (const auto& c : cases) {
        const auto gw = physics::build(site(c.mode, c.gdz, 2), true);
        ASSERT_NE(gw, nullptr);
        const GridFindings f = grid_findings(*gw, *gw, 100.0);
        EXPECT_EQ(f.water_table_moved, c.moved) << c.gdz;
        EXPECT_EQ(f.filter_changed, c.moved) << c.gdz;
        EXPECT_NEAR(f.model_water_table, c.water_table, 1e-9) << c.gdz;
        EXPECT_NEAR(f.model_filter, c.filter, 1e-9) << c.gdz;
        EXPECT_EQ(f.input_water_table, 3.4);
        EXPECT_EQ(f.input_filter, 4.2);
    }
}

TEST(grid_findings, a_column_long_against_the_extent_names_the_step_that_resolves_it) {
    const auto gw = physics::build(site(Conduction::specified, 1.0, 2), true);
    ASSERT_NE(gw, nullptr);
    // Two steps a month make regional columns of 1e-3·2e-3·1314000/0.2 = 13.1 m, and longer ones
    // near the well.
    const GridFindings coarse = grid_findings(*gw, *gw, 60.0);
    EXPECT_TRUE(coarse.column_too_long);
    EXPECT_GT(coarse.longest_column, 13.0);
    ASSERT_GT(coarse.step_needed, 2);
    // The step it names does make the columns short enough.
    const auto fine = physics::build(site(Conduction::specified, 1.0, coarse.step_needed), true);
    ASSERT_NE(fine, nullptr);
    EXPECT_FALSE(grid_findings(*fine, *fine, 60.0).column_too_long);
    EXPECT_TRUE(grid_findings(*fine, *fine, 60.0).longest_column <= 6.0);
    // A long extent needs no finer step; no extent, no finding.
    EXPECT_FALSE(grid_findings(*gw, *gw, 2000.0).column_too_long);
    EXPECT_FALSE(grid_findings(*gw, *gw, -1.0).column_too_long);
}

TEST(grid_findings, the_step_cap_is_reported) {
    const auto capped = physics::build(site(Conduction::specified, 1.0, 50), true);
    ASSERT_NE(capped, nullptr);
    EXPECT_TRUE(grid_findings(*capped, *capped, 100.0).step_at_cap);
    const auto free = physics::build(site(Conduction::specified, 1.0, 49), true);
    ASSERT_NE(free, nullptr);
    EXPECT_FALSE(grid_findings(*free, *free, 100.0).step_at_cap);
}
