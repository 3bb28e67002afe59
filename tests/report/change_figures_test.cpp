// The figures drawn from the fields file, and every figure on values at the edge of a double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "report/figures.hpp"
#include "report/report_page.hpp"
#include "support/files.hpp"

namespace {

using testsupport::count_of;
using testsupport::ScratchDir;

const std::string kCases = std::string(VARN_TEST_CASES) + "/report/";
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct RunFixture {
    permit::ResultFile result;
    permit::LogFigures log;
    fields_read::FieldsFile fields;
};

RunFixture fixture_run(bool with_fields = true) {
    RunFixture run;
    permit::ReadError err;
    EXPECT_TRUE(permit::read_result_file(kCases + "varn_output.txt", run.result, err)) << permit::error_text(err);
    EXPECT_TRUE(permit::read_log_file(kCases + "log.txt", run.log, err)) << permit::error_text(err);
    if (!with_fields) return run;
    ScratchDir dir;
    const auto r = testsupport::run_in(dir.path(), "ncgen", "-o f.nc '" + kCases + "fields/varn_fields.cdl'");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(fields_read::read_fields_file((dir / "f.nc").string(), run.fields, err)) << permit::error_text(err);
    return run;
}

bool have_ncgen() { return std::system("command -v ncgen >/dev/null 2>&1") == 0; }

}  // namespace

TEST(isotherm, crosses_each_cell_where_the_level_lies_between_its_corners) {
    // v = x on x = 0, 1, 2 and two depths: the 1.5 isotherm is the vertical line x = 1.5.
    const std::vector<double> xs{0.0, 1.0, 2.0}, zs{0.0, 3.0};
    const std::vector<std::vector<double>> v{{0.0, 1.0, 2.0}, {0.0, 1.0, 2.0}};
    const auto warm = report::isotherm(xs, zs, v, 1.5, true);
    ASSERT_EQ(warm.size(), 1u);
    EXPECT_DOUBLE_EQ(warm[0].x0, 1.5);
    EXPECT_DOUBLE_EQ(warm[0].x1, 1.5);
    EXPECT_DOUBLE_EQ(std::fabs(warm[0].z1 - warm[0].z0), 3.0);
    // The cold isotherm of -0.5 on the negated field.
    const std::vector<std::vector<double>> neg{{0.0, -1.0, -2.0}, {0.0, -1.0, -2.0}};
    const auto cold = report::isotherm(xs, zs, neg, 0.5, false);
    ASSERT_EQ(cold.size(), 1u);
    EXPECT_DOUBLE_EQ(cold[0].x0, 0.5);
    // A cell with a value that is not a number is left out; a level nowhere reached gives nothing.
    EXPECT_TRUE(report::isotherm(xs, zs, {{0.0, kNaN, 2.0}, {0.0, 1.0, 2.0}}, 1.5, true).empty());
    EXPECT_TRUE(report::isotherm(xs, zs, v, 5.0, true).empty());
}

TEST(change_section_figure, labels_the_isotherm_of_every_threshold_reached_and_marks_the_filter) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    const RunFixture run = fixture_run();
    const double limit = report::change_limit(run.fields);
    EXPECT_EQ(limit, 4.0);  // the largest change, above the largest threshold (2 K)
    const std::string m1 = report::change_section_figure(run.fields, run.log, 1, 15.0, limit);
    const std::string m2 = report::change_section_figure(run.fields, run.log, 2, 15.0, limit);
    // Month 1 is warm up to 4.0 K, month 2 cold down to -3.6 K: every threshold on one side.
    for (const char* t : {"0.5", "1", "2"}) {
        EXPECT_EQ(count_of(m1, std::string("data-threshold=\"") + t + "\" data-side=\"warm\""), 1) << t;
        EXPECT_EQ(count_of(m1, std::string("data-threshold=\"") + t + "\" data-side=\"cold\""), 0) << t;
        EXPECT_EQ(count_of(m2, std::string("data-threshold=\"") + t + "\" data-side=\"cold\""), 1) << t;
    }
    EXPECT_EQ(count_of(m1, "class=\"isotherm-label\""), 3);
    EXPECT_NE(m1.find(">+1 K</text>"), std::string::npos);
    EXPECT_NE(m2.find(">&#8722;1 K</text>"), std::string::npos);
    // nzA = 1, nzH = 2: the filter rows 2 and 3 reach from halfway between 1.5 and 3 m to the bottom.
    EXPECT_NE(m1.find("class=\"filter\" data-top=\"2.25\" data-bottom=\"4.5\""), std::string::npos);
    // Zero change is white; the fill value beyond the model is grey, and only month 2 has it.
    EXPECT_NE(m1.find("fill=\"#f7f7f7\""), std::string::npos);
    EXPECT_EQ(m1.find(">no model<"), std::string::npos);
    EXPECT_NE(m2.find(">no model<"), std::string::npos);
    // The colour bar has a tick at 0, at each isotherm on both sides and at its two ends.
    for (const char* v : {"0", "0.5", "-0.5", "1", "-1", "2", "-2", "4", "-4"})
        EXPECT_EQ(count_of(m1, std::string("class=\"legend-tick\" data-value=\"") + v + "\""), 1) << v;
    EXPECT_EQ(count_of(m1, "class=\"legend-tick\""), 9);
    for (const std::string* svg : {&m1, &m2}) {
        EXPECT_EQ(svg->find("nan"), std::string::npos);
        EXPECT_EQ(svg->find("inf"), std::string::npos);
    }
}

TEST(along_flow_end, ends_a_margin_after_the_largest_extent_within_the_grid) {
    permit::ResultFile r;
    permit::ReadError err;
    ASSERT_TRUE(permit::read_result_file(kCases + "long_grid/varn_output.txt", r, err)) << permit::error_text(err);
    fields_read::FieldsFile f;
    f.extent = {210.0, 150.0};
    f.extent_mean = {kNaN, 120.0};
    // 210 m + the larger of 20 % of the 220 m from x_first and three spacings (60 m).
    EXPECT_DOUBLE_EQ(report::along_flow_end(r, f), 270.0);
    f.extent = {1985.0, kNaN};
    EXPECT_DOUBLE_EQ(report::along_flow_end(r, f), r.x_last);
    f.extent = {kNaN, kNaN};
    f.extent_mean = {kNaN, kNaN};
    EXPECT_DOUBLE_EQ(report::along_flow_end(r, f), r.x_last);
}

TEST(build_report, with_the_fields_file_lists_the_extents_and_without_it_says_how_to_get_them) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    const RunFixture run = fixture_run();
    auto page = [](const std::vector<report::ReportFile>& files) { return files.back().content; };
    const std::string with = page(report::build_report(run.result, run.log, "/runs/a", &run.fields));
    EXPECT_NE(with.find("<tr><td>0.5 K</td><td>12.50 m</td><td>11.00 m</td>"), std::string::npos);
    EXPECT_NE(with.find("<tr><td>2 K</td><td>5.80 m</td><td>not reached</td>"), std::string::npos);
    EXPECT_EQ(count_of(with, "class=\"section change\""), 2);
    EXPECT_EQ(with.find("varn --netcdf"), std::string::npos);
    const std::string without = page(report::build_report(run.result, run.log, "/runs/a"));
    EXPECT_NE(without.find("Run <code>varn --netcdf</code>"), std::string::npos);
    EXPECT_EQ(without.find("class=\"extents\""), std::string::npos);
    EXPECT_EQ(count_of(without, "class=\"section\""), 4);  // two figures, each also in its <figure>
}

TEST(figures, survive_values_at_the_edge_of_a_double_and_ranges_of_no_width) {
    const RunFixture run = fixture_run(false);
    struct Case {
        const char* name;
        double a, b;  // written into every section, mean and width row, alternating
    };
    const Case cases[] = {{"+-1.7e308", 1.7e308, -1.7e308},
                          {"NaN", kNaN, kNaN},
                          {"infinite", HUGE_VAL, -HUGE_VAL},
                          {"constant", 10.0, 10.0}};
    for (const Case& c : cases) {
        permit::ResultFile r = run.result;
        auto fill = [&](std::vector<double>& row) {
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = i % 2 ? c.b : c.a;
        };
        for (auto& month : r.section)
            for (auto& row : month) fill(row);
        for (auto* rows : {&r.monthly_mean, &r.warm_halfwidth, &r.cold_halfwidth})
            for (auto& row : *rows) fill(row);
        fill(r.capture_halfwidth);
        permit::MapOrientation map{500000.0, 5400000.0, 30.0};
        const auto files = report::build_report(r, run.log, "/runs/a", nullptr, &map);
        for (const auto& f : files) {
            EXPECT_EQ(f.content.find("nan"), std::string::npos) << c.name << " " << f.name;
            EXPECT_EQ(f.content.find("inf"), std::string::npos) << c.name << " " << f.name;
            if (f.name.ends_with(".svg")) {
                EXPECT_TRUE(f.content.ends_with("</svg>\n")) << c.name << " " << f.name;
            }
        }
    }
}

TEST(change_limit, rounds_the_largest_change_up_to_a_whole_kelvin_or_a_tenth) {
    const struct {
        double change, threshold, limit;
    } cases[] = {{6.16209, 6.0, 7.0}, {-6.16209, 1.0, 7.0}, {3.0, 1.0, 3.0}, {0.43, 0.2, 0.5}, {0.0, 0.0, 1.0}};
    for (const auto& c : cases) {
        fields_read::FieldsFile f;
        f.threshold = {c.threshold};
        f.change = {{{c.change, kNaN}}};
        EXPECT_DOUBLE_EQ(report::change_limit(f), c.limit) << c.change;
    }
}
