// The input distributions of a sampled study: the portable functions against the standard
// library and known values, truncation, Latin hypercube strata, and the draw's stability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/parameter_layout.hpp"
#include "study/distribution.hpp"
#include "study/parameter_file.hpp"
#include "study/random_stream.hpp"
#include "study/sample_plan.hpp"

namespace {

using study::Distribution;

Distribution dist(const std::string& arg) {
    Distribution d;
    std::string error;
    EXPECT_TRUE(study::parse_distribution(arg, d, error)) << arg << ": " << error;
    return d;
}

double at(const Distribution& d, double u) { return std::strtod(d.value_at(u).c_str(), nullptr); }

// The values of one distribution over an n-case draw, sorted.
std::vector<double> drawn(const std::string& arg, std::size_t n,
                          study::SampleMethod method = study::SampleMethod::lhs) {
    const study::CasePlan plan = study::draw_cases({dist(arg)}, n, 11, method);
    std::vector<double> v;
    for (const study::Case& c : plan.cases) v.push_back(std::strtod(c.values[0].c_str(), nullptr));
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(portable_functions, log_and_exp_agree_with_the_library_to_a_few_units_in_the_last_place) {
    for (const double x : {1e-300, 1e-9, 0.00082, 0.5, 0.7071, 1.0, 1.0000001, 2.0, 3.14159, 1e5, 1e300}) {
        EXPECT_NEAR(study::portable_log(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x)))) << x;
    }
    for (const double x : {-700.0, -20.0, -1.0, -1e-12, 0.0, 0.3, 1.0, 2.302585, 50.0, 700.0})
        EXPECT_NEAR(study::portable_exp(x), std::exp(x), 4e-16 * std::exp(x) + 1e-300) << x;
}

TEST(portable_functions, normal_distribution_function_and_its_inverse_match_tabulated_values) {
    // Phi(-1), Phi(1.959963984540054) = 0.975 and Phi(-3) from the closed form 0.5 erfc(-x / sqrt 2).
    const struct {
        double x, phi;
    } table[] = {{0.0, 0.5},
                 {-1.0, 0.15865525393145707},
                 {1.959963984540054, 0.975},
                 {-3.0, 0.0013498980316301},
                 {5.0, 0.9999997133484281}};
    for (const auto& t : table) {
        EXPECT_NEAR(study::normal_cdf(t.x), t.phi, 2e-15) << t.x;
        EXPECT_NEAR(study::normal_cdf(t.x), 0.5 * std::erfc(-t.x / std::sqrt(2.0)), 2e-15) << t.x;
        if (t.x > -3.0) {
            // The upper tail is 1 - Phi: its absolute error of 1e-16 moves x by 1e-16 / phi(x).
            EXPECT_NEAR(study::normal_quantile(t.phi), t.x, 1e-10) << t.phi;
        }
    }
}

TEST(random_stream, splitmix64_starts_with_its_reference_value_and_below_stays_in_range) {
    std::uint64_t state = 0;
    EXPECT_EQ(study::splitmix64(state), 0xE220A8397B1DCDAFull);
    study::RandomStream rng(5);
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 7000; ++i) ++seen[rng.below(7)];
    for (const int s : seen) EXPECT_GT(s, 850);
    for (int i = 0; i < 1000; ++i) {
        const double u = rng.uniform();
        EXPECT_GT(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

TEST(distribution, each_kind_gives_its_analytic_quantiles_inside_the_valid_range) {
    const struct {
        const char* arg;
        double u, expected;
    } table[] = {
        {"kf=lognormal:0.001,3", 0.5, 0.001},
        {"kf=lognormal:0.001,3", 0.8413447460685429, 0.003},  // one geometric SD above the median
        {"lamb_H=normal:2.5,0.5", 0.5, 2.5},
        {"lamb_H=normal:2.5,0.5", 0.975, 2.5 + 0.5 * 1.959963984540054},
        {"j=uniform:0.002,0.006", 0.25, 0.003},
        {"ne=triangular:0.1,0.2,0.4", 1.0 / 6.0, 0.1 + std::sqrt(1.0 / 6.0 * 0.3 * 0.1)},
        {"ne=triangular:0.1,0.2,0.4", 0.9, 0.4 - std::sqrt(0.1 * 0.3 * 0.2)},
    };
    for (const auto& t : table) EXPECT_NEAR(at(dist(t.arg), t.u), t.expected, 2e-6 * std::fabs(t.expected)) << t.arg;
}

TEST(distribution, truncation_follows_the_distribution_within_the_range_and_piles_nothing_on_a_bound) {
    // normal:0,1 on kf (> 0) is the half-normal: its median is Phi^-1(0.75) = 0.6744897501960817.
    // Clamping would put half the cases on 0, resampling keeps the shape but breaks the strata.
    const std::vector<double> v = drawn("kf=normal:0,1", 401);
    EXPECT_GT(v.front(), 0.0);
    EXPECT_NEAR(v[200], 0.6744897501960817, 0.005);
    // The angle stays strictly below 90 degrees even where six digits would round onto it.
    const Distribution alfa = dist("alfa=uniform:89.9999999,95");
    EXPECT_LT(at(alfa, 0.999999), 90.0);
    EXPECT_GT(at(alfa, 0.000001), 89.9999998);
}

TEST(distribution, a_latin_hypercube_puts_one_case_in_each_of_n_equal_slices) {
    const std::size_t n = 50;
    const std::vector<double> v = drawn("j=uniform:0,1", n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_GE(v[i], static_cast<double>(i) / n - 1e-6) << i;
        EXPECT_LE(v[i], static_cast<double>(i + 1) / n + 1e-6) << i;
    }
    // A choice of three over 30 cases: each value exactly ten times.
    const std::vector<double> c = drawn("year=choice:1,2,5", 30);
    EXPECT_EQ(std::count(c.begin(), c.end(), 1.0), 10);
    EXPECT_EQ(std::count(c.begin(), c.end(), 2.0), 10);
    EXPECT_EQ(std::count(c.begin(), c.end(), 5.0), 10);
}

TEST(distribution, the_same_seed_gives_the_same_cases_and_another_seed_other_cases) {
    const std::vector<Distribution> d{dist("kf=lognormal:0.00082,2"), dist("j=normal:0.0037,0.0008")};
    for (const auto method : {study::SampleMethod::lhs, study::SampleMethod::mc}) {
        const auto a = study::draw_cases(d, 20, 42, method), b = study::draw_cases(d, 20, 42, method);
        const auto other = study::draw_cases(d, 20, 43, method);
        ASSERT_EQ(a.cases.size(), 20u);
        for (std::size_t i = 0; i < a.cases.size(); ++i) EXPECT_EQ(a.cases[i].values, b.cases[i].values);
        EXPECT_NE(a.cases[0].values, other.cases[0].values);
        EXPECT_EQ(a.cases[19].name, "case_0020");
    }
    // Pinned: these texts must come out on every machine and with every compiler for seed 42;
    // a change here breaks the promise that a seed names its cases.
    const auto pinned = study::draw_cases(d, 3, 42, study::SampleMethod::lhs);
    std::string all;
    for (const auto& c : pinned.cases) all += c.values[0] + " " + c.values[1] + "\n";
    EXPECT_EQ(all, "0.000910482 0.0039374\n0.00318637 0.00482653\n0.000605183 0.00301071\n");
}

TEST(distribution, bad_specifications_are_refused_with_the_reason) {
    const struct {
        const char* arg;
        const char* says;
    } table[] = {
        {"kf", "NAME=KIND:PARAMETERS"},
        {"porosity=normal:1,2", "unknown name"},
        {"kf=gamma:1,2", "unknown distribution"},
        {"kf=normal:1", "needs MEAN,SD"},
        {"kf=normal:1,0", "SD must be above 0"},
        {"kf=lognormal:0.001,1", "FACTOR"},
        {"kf=uniform:2,1", "LOW must be below HIGH"},
        {"ne=triangular:0.1,0.5,0.3", "LOW <= MODE <= HIGH"},
        {"kf=uniform:-2,-1", "no probability"},
        {"ne=choice:0.2,1.5", "outside the valid range"},
        {"year=normal:5,1", "choice"},
        {"year=choice:2,2.5", "not a whole number"},
        {"kf=normal:1,x", "not a number"},
    };
    for (const auto& t : table) {
        Distribution d;
        std::string error;
        EXPECT_FALSE(study::parse_distribution(t.arg, d, error)) << t.arg;
        EXPECT_NE(error.find(t.says), std::string::npos) << t.arg << ": " << error;
    }
}

// The valid range of every name a study can vary is the bounds of its row in the parameter table:
// a choice just outside a bound is refused, one inside taken. A row added to the table is held to
// this without an edit here.
TEST(distribution, every_varied_parameter_takes_the_bounds_of_its_row) {
    int bounded = 0;
    for (const parameter_layout::Row& r : parameter_layout::kRows) {
        if (!study::find_varied_name(r.name)) continue;
        const study::ValidRange range = study::valid_range(r.name);
        EXPECT_EQ(range.low, r.bounds.low) << r.name;
        EXPECT_EQ(range.high, r.bounds.high) << r.name;
        EXPECT_EQ(range.low_open, r.bounds.low_open) << r.name;
        EXPECT_EQ(range.high_open, r.bounds.high_open) << r.name;
        if (r.bounds.low <= -1e300 || r.kind != parameter_layout::Kind::real) continue;
        ++bounded;
        const double below = r.bounds.low_open ? r.bounds.low : r.bounds.low - 1.0;
        const double inside = r.bounds.bounded_above() ? (r.bounds.low + r.bounds.high) / 2 : r.bounds.low + 1.0;
        Distribution d;
        std::string error;
        EXPECT_FALSE(study::parse_distribution(std::string(r.name) + "=choice:" + std::to_string(below), d, error))
            << r.name;
        EXPECT_NE(error.find("outside the valid range"), std::string::npos) << r.name << ": " << error;
        EXPECT_TRUE(study::parse_distribution(std::string(r.name) + "=choice:" + std::to_string(inside), d, error))
            << r.name << ": " << error;
    }
    EXPECT_GT(bounded, 0);
}
