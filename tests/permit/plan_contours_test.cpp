// The plan field as numbers: bilinear values, and outlines traced by marching squares checked
// against fields whose outlines are known in closed form.
#include "permit/plan_contours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// values[j * xs.size() + i] = fn(xs[i], ys[j]).
template <class Fn>
std::vector<double> sample(const std::vector<double>& xs, const std::vector<double>& ys, Fn fn) {
    std::vector<double> v;
    for (const double y : ys)
        for (const double x : xs) v.push_back(fn(x, y));
    return v;
}

std::vector<double> axis(double from, double step, int n) {
    std::vector<double> a;
    for (int k = 0; k < n; ++k) a.push_back(from + step * k);
    return a;
}

}  // namespace

TEST(plan_value, is_exact_for_a_bilinear_field_and_unknown_outside_or_next_to_a_gap) {
    const std::vector<double> xs{0.0, 10.0, 25.0}, ys{-4.0, 0.0, 6.0};
    const auto fn = [](double x, double y) { return 1.0 + 0.2 * x - 0.5 * y + 0.01 * x * y; };
    std::vector<double> v = sample(xs, ys, fn);
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{0.0, -4.0}, {3.0, -1.0}, {17.5, 5.0}, {25.0, 6.0}})
        EXPECT_NEAR(permit::plan_value(xs, ys, v, x, y), fn(x, y), 1e-12) << x << ", " << y;
    EXPECT_TRUE(std::isnan(permit::plan_value(xs, ys, v, -0.1, 0.0)));
    EXPECT_TRUE(std::isnan(permit::plan_value(xs, ys, v, 5.0, 6.5)));
    v[2 * 3 + 2] = std::nan("");  // the far corner unknown: its cell has no value, the others do
    EXPECT_TRUE(std::isnan(permit::plan_value(xs, ys, v, 20.0, 3.0)));
    EXPECT_NEAR(permit::plan_value(xs, ys, v, 5.0, 3.0), fn(5.0, 3.0), 1e-12);
}

// A field falling linearly along the flow: the outline at t is the straight line x = 10 (2 - t),
// closed along the grid's upstream end and its two sides.
TEST(trace_outline, a_linear_field_gives_its_straight_outline_closed_along_the_grid_edge) {
    const std::vector<double> xs = axis(-10.0, 5.0, 9), ys = axis(-10.0, 5.0, 5);
    const auto v = sample(xs, ys, [](double x, double) { return 2.0 - 0.1 * x; });
    const auto rings = permit::trace_outline(xs, ys, v, 1.2, true);
    ASSERT_EQ(rings.size(), 1u);
    double x_max = -1e9;
    for (const auto& p : rings[0]) {
        EXPECT_GE(p.x, -10.0);
        EXPECT_LE(std::fabs(p.y), 10.0);
        x_max = std::max(x_max, p.x);
    }
    EXPECT_NEAR(x_max, 8.0, 1e-12);
    // Outer ring counter-clockwise, of the area 18 m × 20 m.
    EXPECT_NEAR(permit::twice_ring_area(rings[0]), 2.0 * 18.0 * 20.0, 1e-9);
    EXPECT_TRUE(permit::trace_outline(xs, ys, v, 3.5, true).empty());  // never reached: no outline
}

TEST(trace_outline, warm_and_cold_mirror_exactly) {
    const std::vector<double> xs = axis(-10.0, 2.5, 17), ys = axis(-6.0, 1.5, 9);
    const auto warm =
        sample(xs, ys, [](double x, double y) { return 3.0 * std::exp(-((x - 4) * (x - 4) / 60 + y * y / 8)); });
    std::vector<double> cold = warm;
    for (double& c : cold) c = -c;
    const auto a = permit::trace_outline(xs, ys, warm, 1.0, true), b = permit::trace_outline(xs, ys, cold, 1.0, false);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t k = 0; k < a.size(); ++k) {
        ASSERT_EQ(a[k].size(), b[k].size());
        for (std::size_t i = 0; i < a[k].size(); ++i) {
            EXPECT_EQ(a[k][i].x, b[k][i].x);
            EXPECT_EQ(a[k][i].y, b[k][i].y);
        }
    }
    EXPECT_TRUE(permit::trace_outline(xs, ys, cold, 1.0, true).empty());
}

// A ring-shaped warm zone (the change peaks at radius 6 m): one polygon with a hole, the outer
// edge near r = 6 + 2 and the inner near r = 6 - 2, both on the circle within the grid's error.
TEST(trace_outline, a_ring_shaped_zone_is_one_polygon_with_its_hole) {
    const std::vector<double> xs = axis(-12.0, 0.5, 49), ys = axis(-12.0, 0.5, 49);
    const auto v = sample(xs, ys, [](double x, double y) { return 2.0 - std::fabs(std::hypot(x, y) - 6.0) * 0.5; });
    const auto rings = permit::trace_outline(xs, ys, v, 1.0, true);
    const auto polygons = permit::group_polygons(rings);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polygons[0].size(), 2u);
    EXPECT_GT(permit::twice_ring_area(polygons[0][0]), 0.0);
    EXPECT_LT(permit::twice_ring_area(polygons[0][1]), 0.0);
    for (const auto& p : polygons[0][0]) EXPECT_NEAR(std::hypot(p.x, p.y), 8.0, 0.05);
    for (const auto& p : polygons[0][1]) EXPECT_NEAR(std::hypot(p.x, p.y), 4.0, 0.05);
    // A receptor at the centre lies 4 m from the zone, one on the ring inside it 2 m from either edge.
    EXPECT_NEAR(permit::distance_to_rings(rings, 0.0, 0.0), 4.0, 0.05);
    EXPECT_NEAR(permit::distance_to_rings(rings, 6.0, 0.0), 2.0, 0.05);
}

// One cell whose diagonal corners lie above the threshold: the centre value decides whether
// they form one zone or two.
TEST(trace_outline, a_saddle_cell_joins_or_parts_by_its_centre) {
    const std::vector<double> xs{0.0, 1.0}, ys{0.0, 1.0};
    struct Case {
        std::vector<double> v;
        std::size_t rings;
    };
    const Case cases[] = {
        {{3.0, 0.0, 0.0, 3.0}, 2},  // centre 1.5 below 2: two corners apart
        {{3.0, 1.5, 1.5, 3.0}, 1},  // centre 2.25 above 2: one band along the diagonal
    };
    for (const Case& c : cases) {
        const auto rings = permit::trace_outline(xs, ys, c.v, 2.0, true);
        EXPECT_EQ(rings.size(), c.rings);
        for (const auto& r : rings) EXPECT_GT(permit::twice_ring_area(r), 0.0);
    }
}

TEST(plan_envelope, takes_the_strongest_change_of_each_kind_and_the_largest_signed) {
    plan_field::PlanField f;
    f.x = {0.0, 1.0};
    f.y = {0.0, 1.0};
    f.months = 3;
    const double gap = std::nan("");
    f.change = {1.0,  -2.0, gap, 0.0,  //
                3.0,  -1.0, gap, 0.5,  //
                -4.0, 0.5,  gap, -0.2};
    const auto warm = permit::plan_envelope(f, true), cold = permit::plan_envelope(f, false);
    const auto largest = permit::plan_largest_change(f);
    EXPECT_EQ(warm[0], 3.0);
    EXPECT_EQ(cold[0], -4.0);
    EXPECT_EQ(largest[0], -4.0);
    EXPECT_EQ(warm[1], 0.5);
    EXPECT_EQ(largest[1], -2.0);
    EXPECT_TRUE(std::isnan(warm[2]) && std::isnan(largest[2]));
    EXPECT_EQ(largest[3], 0.5);
    const auto second = permit::plan_month(f, 1);
    EXPECT_EQ(second[0], 3.0);
    EXPECT_EQ(second[3], 0.5);
}
