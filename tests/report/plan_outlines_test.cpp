// The plan-view outlines at any threshold and the capture zone's edge, checked against the rows
// the run itself writes.
#include <gtest/gtest.h>

#include <cmath>

#include "fields/fields_read.hpp"
#include "report/log_echo.hpp"
#include "report/parameter_table.hpp"
#include "permit/plan_outlines.hpp"
#include "support/files.hpp"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;

struct BundledRun {
    permit::ResultFile result;
    permit::LogFigures log;
    fields_read::FieldsFile fields;
    report::LogEcho echo;
};

// The bundled example with its fields file.
BundledRun bundled_example(const ScratchDir& dir) {
    BundledRun run;
    testsupport::write_file(dir / "varn_input.txt", read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt"));
    EXPECT_EQ(testsupport::run_in(dir.path(), VARN_EXE, "--netcdf").exit_status, 0);
    permit::ReadError err;
    EXPECT_TRUE(permit::read_result_file((dir / "varn_output.txt").string(), run.result, err))
        << permit::error_text(err);
    EXPECT_TRUE(permit::read_log_file((dir / "log.txt").string(), run.log, err)) << permit::error_text(err);
    EXPECT_TRUE(fields_read::read_fields_file((dir / "varn_fields.nc").string(), run.fields, err))
        << permit::error_text(err);
    run.echo = report::parse_log_echo(read_file(dir / "log.txt"));
    return run;
}

}  // namespace

TEST(ellipse_half_widths, draws_a_half_ellipse_over_each_stretch_beyond_the_threshold) {
    // Grid -5 .. 15 m; warm above 10 + 1 K at 0 and 5 m: a stretch from 0 to 15 m (one spacing
    // after the first point back below), 15 m long, aspect 0.2: half-width 1.5 m in its middle.
    const std::vector<double> profile{10.0, 12.0, 11.5, 10.5, 10.0};
    const auto w = report::ellipse_half_widths(profile, -5.0, 5.0, 10.0, 1.0, true, 0.2);
    ASSERT_EQ(w.size(), 5u);
    // Point j (from 1) takes the ellipse at u = x_first + j Gdx - start, as the run draws it:
    // 0 at the stretch's start, 5 and 10 m inside it, 15 m at its end.
    const double inner = 0.5 * 3.0 * std::sqrt(1.0 - std::pow(2.5 / 7.5, 2));
    EXPECT_DOUBLE_EQ(w[0], 0.0);
    EXPECT_DOUBLE_EQ(w[1], inner);
    EXPECT_DOUBLE_EQ(w[2], inner);
    EXPECT_DOUBLE_EQ(w[3], 0.0);
    // Nothing is colder than 9 K, and a 0.0 beyond the model never starts a cold stretch.
    const auto cold = report::ellipse_half_widths({10.0, 0.0, 0.0}, -5.0, 5.0, 10.0, 1.0, false, 0.2);
    for (const double v : cold) EXPECT_EQ(v, 0.0);
}

TEST(threshold_rows, at_1_K_give_the_rows_of_the_result_file) {
    ScratchDir dir;
    const BundledRun run = bundled_example(dir);
    ASSERT_FALSE(run.fields.undisturbed.empty());
    const report::FilterDepths d = report::filter_depths(run.echo, run.log.Gdz);
    const auto rows = report::threshold_rows(run.result, run.fields, d.first_row, d.last_row, run.log.LX, run.log.LY);
    ASSERT_EQ(rows.size(), run.fields.threshold.size());
    bool seen = false;
    for (const auto& t : rows) {
        if (t.threshold != 1.0) continue;
        seen = true;
        for (std::size_t m = 0; m < t.warm.size(); ++m)
            for (std::size_t i = 0; i < t.warm[m].size(); ++i) {
                // The file prints one decimal.
                EXPECT_NEAR(t.warm[m][i], run.result.warm_halfwidth[m][i], 0.0500001) << m << " " << i;
                EXPECT_NEAR(t.cold[m][i], run.result.cold_halfwidth[m][i], 0.0500001) << m << " " << i;
            }
    }
    EXPECT_TRUE(seen);
    // A higher threshold never reaches wider than a lower one.
    for (std::size_t k = 1; k < rows.size(); ++k)
        for (std::size_t m = 0; m < rows[k].cold.size(); ++m)
            for (std::size_t i = 0; i < rows[k].cold[m].size(); ++i)
                EXPECT_LE(rows[k].cold[m][i], rows[k - 1].cold[m][i] + 1e-9);
}

TEST(capture_edge, closes_at_the_stagnation_point_and_meets_the_runs_capture_row) {
    ScratchDir dir;
    const permit::ResultFile r = bundled_example(dir).result;
    const std::vector<permit::PlanPoint> whole = report::capture_edge(r.Bmax, 1000.0);
    ASSERT_GE(whole.size(), 2u);
    EXPECT_NEAR(whole.front().x, -r.Bmax / 6.2831853071796, 1e-9);
    EXPECT_EQ(whole.front().y, 0.0);
    for (std::size_t i = 1; i < whole.size(); ++i) EXPECT_GT(whole[i].x, whole[i - 1].x);
    EXPECT_LT(whole.back().y, 0.5 * r.Bmax);
    // At each grid point the edge's width is the run's capture half-width (printed to 0.1 m).
    double x = r.x_first;
    for (int i = 0; i < r.x_count; ++i, x = x + r.Gdx) {
        const auto edge = report::capture_edge(r.Bmax, x);
        ASSERT_FALSE(edge.empty()) << x;
        EXPECT_NEAR(edge.back().y, r.capture_halfwidth[static_cast<std::size_t>(i)], 0.051) << x;
    }
    EXPECT_TRUE(report::capture_edge(r.Bmax, -r.Bmax).empty());
    EXPECT_TRUE(report::capture_edge(0.0, 10.0).empty());
}
