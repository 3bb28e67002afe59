// The design search on extents given as functions of the factor: no runs of varn.
#include <gtest/gtest.h>

#include <cmath>

#include "study/design.hpp"

namespace {

// A trial whose extent is extent(f) against the target.
study::DesignAnswer search(double target, double (*extent)(double)) {
    return study::design_search([&](double f) {
        study::Trial t;
        t.ran = true;
        t.extent = extent(f);
        t.meets = t.extent <= target;
        return t;
    });
}

}  // namespace

TEST(design_search, finds_the_largest_factor_within_one_percent_upward_and_downward) {
    // Extent 40 m·f: a target of 100 m allows f = 2.5; 30 m allows f = 0.75.
    for (const double target : {100.0, 30.0}) {
        const auto a = search(target, [](double f) { return 40.0 * f; });
        ASSERT_TRUE(a.factor) << a.problem;
        const double exact = target / 40.0;
        EXPECT_LE(*a.factor, exact);
        EXPECT_GT(*a.factor * 1.01, exact);
        EXPECT_TRUE(a.violations.empty());
    }
}

TEST(design_search, reports_an_extent_that_falls_as_the_factor_grows) {
    // A dip between 1.2 and 1.6: the run at 1.5 is shorter than the one at 1.25.
    const auto a = search(100.0, [](double f) { return f > 1.2 && f < 1.6 ? 40.0 : 60.0 * f; });
    ASSERT_TRUE(a.factor);
    ASSERT_FALSE(a.violations.empty());
    EXPECT_NE(a.violations[0].find("larger factor"), std::string::npos) << a.violations[0];
}

TEST(design_search, stops_with_a_reason_when_no_factor_meets_or_every_factor_meets) {
    const auto never = search(1.0, [](double) { return 50.0; });
    EXPECT_FALSE(never.factor);
    EXPECT_NE(never.problem.find("above the target"), std::string::npos);
    const auto always = search(1e9, [](double f) { return f; });
    EXPECT_FALSE(always.factor);
    EXPECT_NE(always.problem.find("up to factor 1024"), std::string::npos);
}

TEST(design_search, a_run_that_cannot_be_used_ends_the_search_with_its_reason) {
    const auto a = study::design_search([](double f) {
        study::Trial t;
        t.ran = f >= 1.0;
        t.extent = 200.0 * f;
        t.why = "result 1: CANNOT OPEN INPUT FILE";
        return t;
    });
    EXPECT_FALSE(a.factor);
    EXPECT_NE(a.problem.find("factor 0.5 cannot be used: result 1"), std::string::npos) << a.problem;
}
