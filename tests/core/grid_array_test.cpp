/*
 * Checks the size and the row-by-row storage of a grid that has a border of one entry around its
 * interior.
 */
#include "core/grid_array.hpp"

#include <gtest/gtest.h>

TEST(alloc_grid, holds_the_interior_and_a_one_entry_border) {
    GridArray g = alloc_grid(3, 2);
    // A 3 by 2 interior with its border takes (3+2)*(2+2) = 20 entries; g(4, 3) is entry 3*5+4 =
    // 19.
    ASSERT_EQ(g.data.size(), 20u);
    g(4, 3) = 19;
    g(1, 1) = 6;
    EXPECT_EQ(g.data[19], 19);
    EXPECT_EQ(g.data[6], 6);
}

TEST(alloc_grid, row_start_gives_the_same_elements) {
    GridArray g = alloc_grid(3, 2);
    g(2, 1) = 7.5;
    EXPECT_EQ(g.row(1)[2], 7.5);
    EXPECT_EQ(&g.row(2)[0], &g(0, 2));
}

TEST(alloc_grid, zero_height_has_only_the_two_border_rows) {
    const GridArray g = alloc_grid(4, 0);
    EXPECT_EQ(g.data.size(), 12u);
    EXPECT_EQ(g.stride(), 6);
}
