// Quantiles with their bootstrap intervals, and the exceedance map's contours.
#include <gtest/gtest.h>

#include <cmath>

#include "study/quantiles.hpp"
#include "study/share_interval.hpp"
#include "study/sample_page.hpp"

namespace {

study::CaseRow complete_row(const std::string& lmax, std::vector<double> x = {}, std::vector<double> w = {}) {
    study::CaseRow r;
    r.outcome.state = study::CaseState::complete;
    r.outcome.figures.Lmax = lmax;
    r.outcome.outline.x = std::move(x);
    r.outcome.outline.half_width = std::move(w);
    return r;
}

}  // namespace

TEST(quantile, interpolates_between_order_statistics_and_p50_is_the_median) {
    const std::vector<double> four{1.0, 2.0, 3.0, 10.0};
    const struct { double p, q; } table[] = {{0.0, 1.0}, {0.05, 1.15}, {0.5, 2.5}, {0.9, 7.9}, {1.0, 10.0}};
    for (const auto& t : table) EXPECT_NEAR(*study::quantile_of_sorted(four, t.p), t.q, 1e-12) << t.p;
    // The mean of the two middle values to the last bit, as a median is computed.
    const double a = 0.1 + 0.2, b = 0.7000000000000001;
    EXPECT_EQ(*study::quantile_of_sorted({a, b}, 0.5), (a + b) / 2);
    EXPECT_EQ(*study::quantile_of_sorted({5.0, 6.0, 7.0}, 0.5), 6.0);
    EXPECT_FALSE(study::quantile_of_sorted({}, 0.5));
}

TEST(quantile, bootstrap_interval_holds_the_quantile_and_skips_cases_without_a_value) {
    std::vector<study::CaseRow> rows;
    for (int i = 1; i <= 30; ++i) rows.push_back(complete_row(std::to_string(10 * i)));
    rows.push_back(complete_row("-1"));  // varn could not determine the extent
    rows.push_back(complete_row(""));
    rows.back().outcome.state = study::CaseState::failed;
    const auto figures = study::sample_figures(rows);
    ASSERT_EQ(figures[0].name, "Lmax");
    EXPECT_EQ(figures[0].values.size(), 30u);
    EXPECT_EQ(figures[0].without, 2u);
    const auto q = study::sample_quantiles(figures, 7);
    ASSERT_EQ(q[2].label, "P50");
    EXPECT_EQ(*q[2].value, 155.0);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_LE(*q[k].low, *q[k].value) << q[k].label;
        EXPECT_GE(*q[k].high, *q[k].value) << q[k].label;
        EXPECT_LT(*q[k].low, *q[k].high) << q[k].label;
    }
    // The same seed gives the same intervals.
    const auto again = study::sample_quantiles(figures, 7);
    EXPECT_EQ(*again[2].low, *q[2].low);
    EXPECT_EQ(*again[2].high, *q[2].high);
    // Figures no case gives stay empty.
    EXPECT_FALSE(q[5].value);
    EXPECT_TRUE(
        study::quantiles_csv(q).starts_with("figure,quantile,value,ci90_low,ci90_high,cases,cases_without_value\n"));
}

TEST(exceedance, the_contour_bounds_exactly_the_points_that_enough_cases_cover) {
    // Four cases on the grid 0, 10, 20: half-widths 0/4/2, 0/3/1, 0/2/0, 0/1/0 (case 1 has a coarser grid).
    std::vector<study::CaseRow> rows{complete_row("1", {0, 10, 20}, {0, 4, 2}),
                                     complete_row("1", {0, 10, 20}, {0, 3, 1}), complete_row("1", {0, 20}, {0, 0}),
                                     complete_row("1", {0, 10, 20}, {0, 1, 0})};
    rows[2].outcome.outline = {{0, 10, 20}, {0, 2, 0}};
    const auto m = study::exceedance_map(rows);
    ASSERT_EQ(m.x, (std::vector<double>{0, 10, 20}));
    EXPECT_EQ(study::contour_half_width(m, 0.10), (std::vector<double>{0, 4, 2}));
    EXPECT_EQ(study::contour_half_width(m, 0.50), (std::vector<double>{0, 3, 1}));
    EXPECT_EQ(study::contour_half_width(m, 0.90), (std::vector<double>{0, 1, 0}));
    // Inside the 50 % contour at least half the cases cover the point, just outside fewer do.
    EXPECT_GE(study::covering_share(m, 1, 3.0), 0.5);
    EXPECT_GE(study::covering_share(m, 1, -3.0), 0.5);
    EXPECT_LT(study::covering_share(m, 1, 3.01), 0.5);
    EXPECT_EQ(study::covering_share(m, 0, 0.0), 0.0);  // a half-width of 0 covers nothing
    EXPECT_EQ(study::covering_share(m, 2, 1.0), 0.5);
}

// Wilson's bounds are the two shares p at which the observed share lies exactly z standard
// errors of p away: (k/n - p)^2 = z^2 p (1 - p) / n. Checked on that defining equation, and at
// the ends, where the interval must touch 0 or 1 instead of collapsing to a point.
TEST(share_interval, bounds_solve_the_score_equation_and_stay_inside_zero_to_one) {
    const double z = 1.6448536269514722;
    const struct { std::size_t k, n; } table[] = {{2, 4}, {8, 12}, {1, 30}, {29, 30}, {500, 1000}};
    for (const auto& t : table) {
        const auto ci = study::wilson_interval_90(t.k, t.n);
        ASSERT_TRUE(ci);
        const double share = static_cast<double>(t.k) / static_cast<double>(t.n);
        EXPECT_LT(ci->low, share);
        EXPECT_GT(ci->high, share);
        for (const double p : {ci->low, ci->high}) {
            const double se = z * std::sqrt(p * (1 - p) / static_cast<double>(t.n));
            EXPECT_NEAR(std::fabs(share - p), se, 1e-12) << t.k << " of " << t.n;
        }
    }
    const auto none = study::wilson_interval_90(0, 5);
    EXPECT_EQ(none->low, 0.0);
    EXPECT_NEAR(none->high, z * z / (5 + z * z), 1e-12);
    EXPECT_EQ(study::wilson_interval_90(5, 5)->high, 1.0);
    EXPECT_FALSE(study::wilson_interval_90(0, 0));
    EXPECT_FALSE(study::wilson_interval_90(3, 2));
}
