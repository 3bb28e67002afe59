// The heat budget of the bundled example as a user sees it on standard error: its terms do not
// move with the calculation step, and its well term is the heat the well returns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "support/files.hpp"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;

struct YearBudget {
    bool found = false;
    double well = 0, stored = 0, surface = 0, bottom = 0, ends = 0, sideways = 0, layout = 0;
    double layout_percent = -1;  // from the layout warning; -1 when none was printed
};

// The example with `step` calculation steps a month, in the consistent form, over `years`
// simulated years.
YearBudget run_example(int step, int years = 10) {
    YearBudget b;
    ScratchDir dir;
    std::string input = read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt");
    const std::string line = "0           step ";
    const std::size_t at = input.find(line);
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos) return b;
    input.replace(at, line.size(), std::to_string(step) + "          step ");
    const std::size_t y = input.find("10          year ");
    EXPECT_NE(y, std::string::npos);
    char year_text[8];
    std::snprintf(year_text, sizeof year_text, "%-2d", years);
    if (y != std::string::npos) input.replace(y, 2, year_text);
    testsupport::write_file(dir / "varn_input.txt", input);
    const auto run = testsupport::run_in(dir.path(), VARN_EXE, "--conduction=consistent");
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::size_t budget = run.err.find("varn: heat budget of the final year");
    if (budget == std::string::npos) return b;
    b.found = std::sscanf(run.err.c_str() + budget,
                          "varn: heat budget of the final year in MJ per metre of section width: well %lf, stored %lf, "
                          "surface %lf, bottom %lf, ends %lf, sideways %lf, layout changes %lf",
                          &b.well, &b.stored, &b.surface, &b.bottom, &b.ends, &b.sideways, &b.layout) == 7;
    const std::size_t warning = run.err.find("varn: grid: changes of the column layout");
    if (warning != std::string::npos) {
        const std::size_t comma = run.err.find(", ", warning);
        std::sscanf(run.err.c_str() + comma, ", %lf", &b.layout_percent);
    }
    return b;
}

}  // namespace

TEST(heat_budget_of_the_example, no_term_moves_by_one_percent_of_the_returned_heat_from_step_30_to_50_over_four_years) {
    const YearBudget runs[] = {run_example(30, 4), run_example(40, 4), run_example(50, 4)};
    for (const YearBudget& r : runs) ASSERT_TRUE(r.found);
    const double scale = std::fabs(runs[2].well);
    for (const YearBudget& r : {runs[0], runs[1]}) {
        const struct {
            const char* name;
            double a, b;
        } terms[] = {{"well", r.well, runs[2].well},          {"stored", r.stored, runs[2].stored},
                     {"surface", r.surface, runs[2].surface}, {"bottom", r.bottom, runs[2].bottom},
                     {"ends", r.ends, runs[2].ends},          {"sideways", r.sideways, runs[2].sideways},
                     {"layout", r.layout, runs[2].layout}};
        for (const auto& t : terms) EXPECT_LT(std::fabs(t.a - t.b), 0.01 * scale) << t.name;
    }
}

TEST(heat_budget_of_the_example, well_term_is_cw_q_dt_t_over_the_mean_band_and_the_layout_share_is_of_it) {
    // By hand from the example: sum over the months of Q·ΔT (m³·K/s) times a month's seconds and
    // Cw, over the band the mean flow fills, Bmean = Qmean / (kf·H·j) with the fixed site values.
    const double q_dt =
        3 * 0.0009 * -4 + 2 * 0.0007 * -3.5 + 2 * 0.0005 * -3 + 0.0003 * -2 + 0.0001 * -1 + 0.0002 * -1.5;
    const double q_mean = (3 * 0.0009 + 2 * 0.0007 + 2 * 0.0005 + 0.0003 + 0.0001 + 0.0002) / 12;
    const double b_mean = q_mean / (0.00082 * 4.2 * 0.0037);
    const double by_hand_MJ = 4.18e6 * q_dt * (31536000.0 / 12) / b_mean * 1e-6;
    const YearBudget r = run_example(10);
    ASSERT_TRUE(r.found);
    // The undisturbed aquifer swings with the seasons, so the water's change against it differs
    // a little from the input's change against the yearly mean.
    EXPECT_NEAR(r.well / by_hand_MJ, 1.0, 0.02) << r.well << " MJ/m against " << by_hand_MJ;
    ASSERT_GT(r.layout_percent, 0.0);
    EXPECT_NEAR(r.layout_percent, 100 * std::fabs(r.layout) / std::fabs(r.well), 0.1);
}

TEST(well_column_warning, a_default_run_of_the_example_says_what_its_held_well_columns_add) {
    // The example's first columns are metres wide near the well: the established form's held
    // columns add far more than 2 % of the returned heat; the consistent form holds none.
    for (const char* form : {"", "--conduction=consistent"}) {
        ScratchDir dir;
        testsupport::write_file(dir / "varn_input.txt", read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt"));
        const auto run = testsupport::run_in(dir.path(), VARN_EXE, form);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const std::size_t at =
            run.err.find("varn: grid: the two well columns, held whole at the return temperature, add ");
        if (*form != '\0') {
            EXPECT_EQ(at, std::string::npos) << run.err;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << run.err;
        double percent = 0.0;
        ASSERT_EQ(
            std::sscanf(run.err.c_str() + at,
                        "varn: grid: the two well columns, held whole at the return temperature, add %lf", &percent),
            1);
        EXPECT_GT(percent, 2.0);
        // Standard output and the files stay as they are: no such line in the log.
        EXPECT_EQ(read_file(dir / "log.txt").find("well columns"), std::string::npos);
    }
}
