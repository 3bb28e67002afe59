// The design search on extents given as functions of the factor: no runs of varn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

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

TEST(design_search, every_number_of_jobs_finds_the_same_rung_and_the_order_runs_finish_in_does_not_matter) {
    // A batch runner that finishes its runs in reverse order, as parallel runs may.
    const auto search_with = [](int jobs, bool reversed, std::vector<double>& order) {
        return study::design_search(
            [&](const std::vector<double>& factors) {
                std::vector<study::Trial> trials(factors.size());
                for (std::size_t n = 0; n < factors.size(); ++n) {
                    const std::size_t i = reversed ? factors.size() - 1 - n : n;
                    order.push_back(factors[i]);
                    trials[i].ran = true;
                    trials[i].extent = 37.0 * std::pow(factors[i], 0.7);
                    trials[i].meets = trials[i].extent <= 80.0;
                }
                return trials;
            },
            jobs);
    };
    std::vector<double> order;
    const auto one = search_with(1, false, order);
    ASSERT_TRUE(one.factor);
    // The answer is the top rung within 80 m: the next rung up exceeds it.
    EXPECT_LE(37.0 * std::pow(*one.factor, 0.7), 80.0);
    EXPECT_GT(37.0 * std::pow(*one.factor * std::pow(2.0, 1.0 / 128), 0.7), 80.0);
    for (const int jobs : {2, 3, 8}) {
        std::vector<double> forward, backward;
        const auto a = search_with(jobs, false, forward), b = search_with(jobs, true, backward);
        ASSERT_TRUE(a.factor) << jobs;
        EXPECT_EQ(*a.factor, *one.factor) << jobs;
        // Fewer rounds than one job at a time needs, and the same trials in the same order either way.
        EXPECT_LT(a.trials.size() / static_cast<std::size_t>(jobs), one.trials.size()) << jobs;
        ASSERT_EQ(a.trials.size(), b.trials.size());
        for (std::size_t i = 0; i < a.trials.size(); ++i) EXPECT_EQ(a.trials[i].factor, b.trials[i].factor);
    }
}

TEST(design_search, the_ladder_is_exact_at_the_powers_of_two_and_a_width_limit_counts_like_the_extent) {
    EXPECT_EQ(study::rung_factor(0), 1.0);
    EXPECT_EQ(study::rung_factor(128), 2.0);
    EXPECT_EQ(study::rung_factor(-1280), 0.000976562);
    EXPECT_EQ(study::rung_factor(64), 1.41421);
    // A width that falls while the extent grows is reported as well.
    const auto a = study::design_search([](double f) {
        study::Trial t;
        t.ran = true;
        t.extent = 10.0 * f;
        t.width = f > 3.0 ? 1.0 : 5.0 * f;
        t.meets = t.extent <= 50.0;
        return t;
    });
    ASSERT_TRUE(a.factor);
    ASSERT_FALSE(a.violations.empty());
    EXPECT_NE(a.violations[0].find("a width of"), std::string::npos) << a.violations[0];
}

TEST(design_judgement, a_figure_at_its_target_meets_and_one_above_or_beyond_the_section_exceeds) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<double> length, width;
        double extent, width_found;
        bool meets;
        const char* status;
    } cases[] = {
        {100.0, std::nullopt, 100.0, 0.0, true, "meets"},
        {100.0, std::nullopt, 100.000001, 0.0, false, "exceeds"},
        // A width not limited does not count, however wide.
        {100.0, std::nullopt, 50.0, 1e9, true, "meets"},
        {std::nullopt, 40.0, 1e9, 40.0, true, "meets"},
        {std::nullopt, 40.0, 0.0, 40.5, false, "exceeds"},
        {100.0, 40.0, 50.0, 41.0, false, "exceeds"},
        {100.0, 40.0, 101.0, 10.0, false, "exceeds"},
        {100.0, std::nullopt, kInf, 0.0, false, "beyond the model section: exceeds"},
        // No anomaly at all: extent 0 meets any target.
        {100.0, 40.0, 0.0, 0.0, true, "meets"},
    };
    for (const auto& c : cases) {
        study::Trial t;
        t.ran = true;
        t.extent = c.extent;
        t.width = c.width_found;
        EXPECT_EQ(study::judge_trial(t, study::DesignTargets{c.length, c.width}), c.status) << c.extent;
        EXPECT_EQ(t.meets, c.meets) << c.extent << " " << c.width_found;
    }
    study::Trial stopped;
    stopped.factor = 8.0;
    EXPECT_EQ(study::judge_too_long(stopped), "longer than 10 km: exceeds");
    EXPECT_TRUE(stopped.ran);
    EXPECT_FALSE(stopped.meets);
    EXPECT_TRUE(std::isinf(stopped.extent) && std::isinf(stopped.width));
    EXPECT_EQ(stopped.factor, 8.0);
}
