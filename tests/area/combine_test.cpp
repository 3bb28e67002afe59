// The combined raster: placement of a plan field on the map, bilinear sampling and the sum.
#include <gtest/gtest.h>

#include <cmath>

#include "area/combine.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A plan field whose every month is a plane in (x, y): bilinear interpolation reproduces a
// plane exactly, so any cell inside the grid must carry the plane's value at its centre.
plan_field::PlanField plane_field(double a, double bx, double cy, std::size_t months) {
    plan_field::PlanField f;
    for (int i = -10; i <= 40; ++i) f.x.push_back(2.0 * i);
    for (int j = -15; j <= 15; ++j) f.y.push_back(2.0 * j);
    f.months = months;
    for (std::size_t m = 0; m < months; ++m)
        for (const double y : f.y)
            for (const double x : f.x) f.change.push_back((m + 1.0) * (a + bx * x + cy * y));
    return f;
}

TEST(combine, map_to_plan_inverts_the_placement_of_the_plan_frame) {
    for (const double az : {0.0, 37.0, 90.0, 200.0, 315.0}) {
        const area::Placement p{1000.0, 2000.0, az};
        const double s = std::sin(az * kPi / 180.0), c = std::cos(az * kPi / 180.0);
        const double x = 12.5, y = -7.25;
        // The placement: E = E_well + x sin(az) - y cos(az), N = N_well + x cos(az) + y sin(az).
        double bx = 0.0, by = 0.0;
        area::map_to_plan(p, 1000.0 + x * s - y * c, 2000.0 + x * c + y * s, bx, by);
        EXPECT_NEAR(bx, x, 1e-9) << az;
        EXPECT_NEAR(by, y, 1e-9) << az;
    }
    // Flow to the east: downstream is east, the left (positive y) is north.
    double x = 0.0, y = 0.0;
    area::map_to_plan({0.0, 0.0, 90.0}, 10.0, 3.0, x, y);
    EXPECT_NEAR(x, 10.0, 1e-12);
    EXPECT_NEAR(y, 3.0, 1e-12);
}

TEST(combine, each_cell_in_a_fields_grid_carries_its_value_and_fields_add_up) {
    const plan_field::PlanField f = plane_field(1.0, 0.05, -0.02, 2);
    const plan_field::PlanField g = plane_field(-0.5, 0.01, 0.03, 2);
    const area::Placement pf{500.0, 800.0, 30.0}, pg{540.0, 790.0, 30.0};
    area::Box box;
    box.add(f, pf);
    box.add(g, pg);
    EXPECT_EQ(box.finest, 2.0);
    area::Raster r = area::make_raster(box, 2, pf.east, pf.north);
    EXPECT_EQ(r.cell, 2.0);
    // The anchor well is a cell centre.
    const double k = (pf.east - r.west) / r.cell - 0.5;
    EXPECT_NEAR(k, std::round(k), 1e-9);
    area::add_field(r, f, pf);
    area::add_field(r, g, pg);
    const auto inside = [](const plan_field::PlanField& h, double x, double y) {
        return x >= h.x.front() && x <= h.x.back() && y >= h.y.front() && y <= h.y.back();
    };
    int both = 0, one = 0, none = 0;
    for (int row = 0; row < r.rows; ++row)
        for (int col = 0; col < r.columns; ++col) {
            double xf = 0, yf = 0, xg = 0, yg = 0;
            area::map_to_plan(pf, r.easting(col), r.northing(row), xf, yf);
            area::map_to_plan(pg, r.easting(col), r.northing(row), xg, yg);
            for (std::size_t m = 0; m < 2; ++m) {
                double want = 0.0;
                if (inside(f, xf, yf)) want += (m + 1.0) * (1.0 + 0.05 * xf - 0.02 * yf);
                if (inside(g, xg, yg)) want += (m + 1.0) * (-0.5 + 0.01 * xg + 0.03 * yg);
                EXPECT_NEAR(r.dT[r.at(m, row, col)], want, 1e-9);
            }
            const int n = inside(f, xf, yf) + inside(g, xg, yg);
            (n == 2 ? both : n == 1 ? one : none)++;
        }
    // The fixture covers overlap, single cover and the corners of the box outside both grids.
    EXPECT_GT(both, 0);
    EXPECT_GT(one, 0);
    EXPECT_GT(none, 0);
}

TEST(combine, field_at_is_bilinear_inside_and_zero_outside) {
    const plan_field::PlanField f = plane_field(2.0, -0.01, 0.04, 3);
    const auto months = area::field_months(f);
    const area::Placement p{0.0, 0.0, 180.0};  // flow to the south: downstream x is -N
    EXPECT_NEAR(area::field_at(f, months, p, 2, 1.0, -33.3), 3.0 * (2.0 - 0.01 * 33.3 + 0.04 * 1.0), 1e-9);
    EXPECT_EQ(area::field_at(f, months, p, 0, 0.0, -81.0), 0.0);  // beyond the grid's downstream end
    EXPECT_EQ(area::field_at(f, months, p, 5, 0.0, -10.0), 0.0);  // a month the field does not have
}

TEST(combine, a_raster_too_large_for_its_budget_gets_coarser_cells) {
    area::Box box;
    box.west = 0;
    box.east = 100000;
    box.south = 0;
    box.north = 100000;
    box.finest = 1.0;
    box.empty = false;
    const area::Raster r = area::make_raster(box, 12, 0.0, 0.0);
    EXPECT_LE(static_cast<double>(r.columns) * r.rows * 12, area::kMostRasterValues * 1.01);
    EXPECT_GT(r.cell, 1.0);
    EXPECT_LE(r.west, 0.0);
    EXPECT_GE(r.west + r.columns * r.cell, 100000.0);
}

TEST(combine, the_largest_change_keeps_its_sign) {
    area::Raster r;
    r.columns = 2;
    r.rows = 1;
    r.months = 3;
    r.dT = {1.0, -0.5, -2.0, 0.25, 1.5, 0.0};
    EXPECT_EQ(area::raster_largest(r), (std::vector<double>{-2.0, -0.5}));
    EXPECT_EQ(area::raster_month(r, 1), (std::vector<double>{-2.0, 0.25}));
}

}  // namespace
