// The design page's numbers: the heat of the monthly series, the answer rounded down to what the
// grid resolves, and the page in German with the answer in l/s, kW and MWh per year.
#include "study/design_page.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

study::Trial ran(double factor, double extent, bool meets) {
    study::Trial t;
    t.factor = factor;
    t.ran = true;
    t.extent = extent;
    t.meets = meets;
    return t;
}

}  // namespace

// 10 l/s returned 5 K warmer for a quarter of the year, 20 l/s 4 K colder for another quarter:
// P = cvw Q dT = 4.18e6 * 0.01 * 5 = 209 kW and 4.18e6 * 0.02 * (-4) = -334.4 kW, each over
// 365/4 days = 2190 h: 457.71 MWh put in and 732.336 MWh taken out.
TEST(design_heat, power_and_energy_of_each_period_and_the_year) {
    const study::DesignHeat h = study::design_heat({0.01, 0.0, 0.02, 0.0}, {5.0, 3.0, -4.0, 0.0}, 4.18e6);
    ASSERT_EQ(h.periods.size(), 4u);
    EXPECT_NEAR(h.periods[0].power_kW, 209.0, 1e-9);
    EXPECT_NEAR(h.periods[0].rate_ls, 10.0, 1e-12);
    EXPECT_NEAR(h.periods[2].power_kW, -334.4, 1e-9);
    EXPECT_EQ(h.periods[1].power_kW, 0.0);  // no water, no heat, whatever the change
    EXPECT_NEAR(h.periods[0].energy_MWh, 209.0 * 2190.0 / 1000.0, 1e-9);
    EXPECT_NEAR(h.peak_kW, 334.4, 1e-9);
    EXPECT_NEAR(h.injected_MWh, 457.71, 1e-9);
    EXPECT_NEAR(h.extracted_MWh, 732.336, 1e-9);
}

TEST(round_down_to_resolution, takes_the_largest_step_of_one_two_or_five_within_the_resolution) {
    const struct {
        double answer;
        std::optional<double> grid;
        double step, value;
    } cases[] = {
        {0.4132, 0.05447, 0.05, 0.40},  // the grid resolves about 0.05 l/s
        {0.4132, 0.0199, 0.01, 0.41},
        {12.87, 2.3, 2.0, 12.0},
        {12.87, 0.7, 0.5, 12.5},
        {0.4132, std::nullopt, 0.002, 0.412},  // the ladder's 0.54 % of 0.4132 is 0.00224
        {0.4132, 1e-6, 0.002, 0.412},          // a grid finer than the ladder: the ladder's step
        {8.0, 2.0, 2.0, 8.0},                  // a whole number of steps keeps its value
    };
    for (const auto& c : cases) {
        const study::RoundedAnswer r = study::round_down_to_resolution(c.answer, c.grid);
        EXPECT_NEAR(r.step, c.step, 1e-12 * c.step) << c.answer;
        EXPECT_NEAR(r.value, c.value, 1e-9) << c.answer;
        EXPECT_LE(r.value, c.answer) << c.answer;
    }
}

// Extents on a line of slope 30 m per unit factor: 2 m of grid spacing is a factor step of 1/15.
// Runs far from the answer, beyond the model section or without an anomaly do not bend the line.
TEST(factor_per_grid_step, fits_the_runs_near_the_answer_only) {
    std::vector<study::Trial> trials{ran(1.0, 130.0, false), ran(0.5, 115.0, true),     ran(0.75, 122.5, false),
                                     ran(0.6, 118.0, true),  ran(8.0, INFINITY, false), ran(0.2, 0.0, true),
                                     ran(0.05, 3.0, true)};
    const auto df = study::factor_per_grid_step(trials, 0.6, 2.0);
    ASSERT_TRUE(df.has_value());
    EXPECT_NEAR(*df, 2.0 / 30.0, 1e-12);
    // One factor only, or an extent that does not grow: no grid resolution.
    EXPECT_FALSE(study::factor_per_grid_step({ran(0.6, 118.0, true)}, 0.6, 2.0).has_value());
    EXPECT_FALSE(study::factor_per_grid_step({ran(0.6, 118.0, true), ran(0.7, 118.0, false)}, 0.6, 2.0).has_value());
    EXPECT_FALSE(study::factor_per_grid_step(trials, 0.6, 0.0).has_value());
}

TEST(grid_spacing, is_the_median_step_of_the_points) {
    EXPECT_EQ(study::grid_spacing({-20.0, -18.0, -16.0, -14.0, -10.0}), 2.0);
    EXPECT_FALSE(study::grid_spacing({5.0}).has_value());
}

// The page of a found answer in German: the rounded rate, the heat in kW and MWh per year, how it
// was rounded, the months by name, the checks, and the runs of the search.
TEST(design_page, the_answer_in_german_with_litres_kilowatts_and_megawatt_hours) {
    study::DesignPageData d;
    d.lang = texts::Language::de;
    d.folder = "bemessung";
    d.project = "K\u00fchlbrunnen M\u00fcllerstra\u00dfe";
    d.criterion_html = "Lmax h&#246;chstens 120 m";
    d.QB = std::vector<double>(12, 0.0);
    d.TEB = std::vector<double>(12, 0.0);
    d.QB[6] = 0.008;  // July: 8 l/s, 5 K warmer
    d.TEB[6] = 5.0;
    d.cvw = 4.18e6;
    d.answer.factor = 0.516512;
    d.answer.trials = {ran(1.0, 133.9, false), ran(0.5, 119.2, true), ran(0.516512, 119.98, true),
                       ran(0.519317, 120.1, false)};
    d.run_names = {"run_001", "run_002", "run_003", "run_004"};
    d.measure = "Lmax";
    d.spacing = 2.0;
    d.checks_html = "<p>checks of run_003</p>\n";
    const std::string page = study::design_page(d);
    // 0.516512 * 8 l/s = 4.132 l/s; the extent grows about 29 m per unit factor near it, so a
    // grid spacing of 2 m is 0.54 l/s: rounded down to steps of 0.5 l/s.
    EXPECT_NE(page.find("<html lang=\"de\">"), std::string::npos);
    EXPECT_NE(page.find("<title>varn-Bemessung: bemessung</title>"), std::string::npos);
    EXPECT_NE(page.find("K&#252;hlbrunnen M&#252;llerstra&#223;e"), std::string::npos);
    EXPECT_NE(page.find("Gr&#246;&#223;te Spitzenf&#246;rderrate</th><td class=\"text\"><b>4.0 l/s</b>"),
              std::string::npos);
    // 4.18e6 * 0.004 * 5 = 83.6 kW over a twelfth of 8760 h: 61.028 MWh.
    EXPECT_NE(page.find(">83.6 kW<"), std::string::npos);
    EXPECT_NE(page.find(">61.0 MWh/a<"), std::string::npos);
    EXPECT_NE(page.find("Schritte von 0.5 l/s abgerundet"), std::string::npos);
    EXPECT_NE(page.find("Faktor 0.516512 (4.132 l/s)"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"text\">Juli</td><td>4.00</td><td>5.00</td><td>83.6</td><td>61.0</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<p>checks of run_003</p>"), std::string::npos);
    EXPECT_NE(page.find("<tr class=\"meets answer\"><td class=\"text\">run_003</td>"), std::string::npos);
    EXPECT_NE(page.find("bei den 4 L&#228;ufen trifft das zu"), std::string::npos);
    for (const char* english : {"Largest", "per year", "Month", "rounded"})
        EXPECT_EQ(page.find(english), std::string::npos) << english;
    // Pure ASCII, every other sign a character reference.
    for (const char c : page) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
}

TEST(design_page, without_an_answer_says_why_and_keeps_the_runs) {
    study::DesignPageData d;
    d.folder = "design of the well";
    d.criterion_html = "Lmax at most 20 m, a target too small";
    d.answer.problem = "even factor 0.000976562 gives an extent above the target";
    d.answer.trials = {ran(1.0, 500.0, false)};
    d.run_names = {"run_001"};
    const std::string page = study::design_page(d);
    EXPECT_NE(page.find("<p class=\"no-answer\">No answer: even factor 0.000976562 gives an extent above the "
                        "target</p>"),
              std::string::npos);
    EXPECT_EQ(page.find("l/s"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"text\">run_001</td>"), std::string::npos);
}
