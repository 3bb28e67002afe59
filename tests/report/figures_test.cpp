#include "report/figures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "report/report_page.hpp"

namespace {

const std::string kCases = std::string(VARN_TEST_CASES) + "/report/";

struct RunFiles {
    report::ResultFile result;
    report::LogFigures log;
};

RunFiles fixture_run() {
    RunFiles run;
    report::ReadError err;
    EXPECT_TRUE(report::read_result_file(kCases + "varn_output.txt", run.result, err)) << report::error_text(err);
    EXPECT_TRUE(report::read_log_file(kCases + "log.txt", run.log, err)) << report::error_text(err);
    return run;
}

// Every start tag in the text that carries class="cls".
std::vector<std::string> tags_of_class(const std::string& text, const std::string& cls) {
    std::vector<std::string> tags;
    const std::string key = "class=\"" + cls + "\"";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const std::size_t open = text.rfind('<', at);
        tags.push_back(text.substr(open, text.find('>', at) - open + 1));
    }
    return tags;
}

double number_attr(const std::string& tag, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    EXPECT_NE(at, std::string::npos) << name << " in " << tag;
    return at == std::string::npos ? 0.0 : std::strtod(tag.c_str() + at + key.size(), nullptr);
}

// Text content of the element that begins with the given start tag.
std::string text_of(const std::string& text, const std::string& tag) {
    const std::size_t start = text.find(tag) + tag.size();
    return text.substr(start, text.find('<', start) - start);
}

std::map<std::string, std::string> by_name(const std::vector<report::ReportFile>& files) {
    std::map<std::string, std::string> m;
    for (const auto& f : files) m[f.name] = f.content;
    return m;
}

}  // namespace

TEST(modelled_points, drops_only_the_trailing_run_that_is_zero_at_every_depth) {
    EXPECT_EQ(report::modelled_points({{1.0, 0.0, 2.0, 0.0, 0.0}, {1.0, 0.0, 2.0, 0.0, 0.0}}), 3);
    EXPECT_EQ(report::modelled_points({{1.0, 2.0, 0.0}, {1.0, 2.0, 0.5}}), 3);  // a 0.00 in one layer only
    EXPECT_EQ(report::modelled_points(std::vector<double>{0.0, 0.0}), 0);
}

TEST(build_report, draws_one_section_per_month_over_the_whole_grid) {
    const RunFiles run = fixture_run();
    const auto files = by_name(report::build_report(run.result, run.log, "/runs/a"));
    const std::string& html = files.at("varn_report.html");
    std::size_t figures = 0;
    for (std::size_t at = 0; (at = html.find("<figure class=\"section\"", at)) != std::string::npos; ++at) ++figures;
    EXPECT_EQ(figures, 2u);
    EXPECT_EQ(html.find("varn_report_section_03.svg"), std::string::npos);
    for (const char* name : {"varn_report_section_01.svg", "varn_report_section_02.svg"}) {
        ASSERT_TRUE(files.count(name)) << name;
        const std::string& svg = files.at(name);
        const auto frames = tags_of_class(svg, "plot-area");
        ASSERT_EQ(frames.size(), 1u) << name;
        // x from the first to the last grid point, depth from 0 to nz·Gdz = 3·1.5.
        EXPECT_EQ(number_attr(frames[0], "data-x0"), -5.0) << name;
        EXPECT_EQ(number_attr(frames[0], "data-x1"), 15.0) << name;
        EXPECT_EQ(number_attr(frames[0], "data-y0"), 0.0) << name;
        EXPECT_NEAR(number_attr(frames[0], "data-y1"), 4.5, 1e-9) << name;
        EXPECT_EQ(tags_of_class(svg, "well").size(), 1u) << name;
    }
}

TEST(build_report, legend_spans_the_temperatures_of_the_modelled_points) {
    const RunFiles run = fixture_run();
    const auto files = by_name(report::build_report(run.result, run.log, "/runs/a"));
    // Data from 2.50 (surface, month 1) to 14.20; the 0.00 beyond the last column of month 2 is no
    // temperature and is greyed out instead.
    for (const char* name : {"varn_report_section_01.svg", "varn_report_section_02.svg"}) {
        const std::string& svg = files.at(name);
        EXPECT_EQ(text_of(svg, tags_of_class(svg, "legend-min").at(0)), "2.50") << name;
        EXPECT_EQ(text_of(svg, tags_of_class(svg, "legend-max").at(0)), "14.20") << name;
    }
    EXPECT_TRUE(tags_of_class(files.at("varn_report_section_01.svg"), "no-data").empty());
    const auto grey = tags_of_class(files.at("varn_report_section_02.svg"), "no-data");
    ASSERT_EQ(grey.size(), 1u);
    const auto frame = tags_of_class(files.at("varn_report_section_02.svg"), "plot-area").at(0);
    // The grey area starts halfway between x = 10 and x = 15 and runs to the right edge.
    const double left = number_attr(frame, "x"), width = number_attr(frame, "width");
    EXPECT_NEAR(number_attr(grey[0], "x"), left + width * 17.5 / 20.0, 0.01);
    EXPECT_NEAR(number_attr(grey[0], "x") + number_attr(grey[0], "width"), left + width, 0.01);
}

TEST(build_report, draws_one_mean_line_per_month_without_the_points_beyond_the_section) {
    const RunFiles run = fixture_run();
    const auto files = by_name(report::build_report(run.result, run.log, "/runs/a"));
    const auto lines = tags_of_class(files.at("varn_report_monthly_means.svg"), "month-line");
    ASSERT_EQ(lines.size(), 2u);
    auto points = [](const std::string& tag) {
        const std::size_t a = tag.find("points=\"") + 8;
        const std::string p = tag.substr(a, tag.find('"', a) - a);
        return std::count(p.begin(), p.end(), ',');
    };
    EXPECT_EQ(points(lines[0]), 5);
    EXPECT_EQ(points(lines[1]), 4);
}

TEST(build_report, plan_view_has_equal_scales_and_mirrored_outlines) {
    const RunFiles run = fixture_run();
    const auto files = by_name(report::build_report(run.result, run.log, "/runs/a"));
    const std::string& svg = files.at("varn_report_plan_view.svg");
    const auto frame = tags_of_class(svg, "plot-area").at(0);
    const double per_m_x = number_attr(frame, "width") / (number_attr(frame, "data-x1") - number_attr(frame, "data-x0"));
    const double per_m_y = number_attr(frame, "height") / (number_attr(frame, "data-y1") - number_attr(frame, "data-y0"));
    EXPECT_NEAR(per_m_x, per_m_y, 1e-9 * per_m_x);
    EXPECT_EQ(number_attr(frame, "data-x0"), -5.0);
    EXPECT_EQ(number_attr(frame, "data-x1"), 15.0);
    // The widest outline (capture half-width 3.0 m) fits inside, above and below the axis.
    EXPECT_GE(number_attr(frame, "data-y1"), 3.0);
    EXPECT_EQ(number_attr(frame, "data-y0"), -number_attr(frame, "data-y1"));
    const auto warm = tags_of_class(svg, "warm");
    ASSERT_EQ(warm.size(), 1u);  // month 1 only
    // Every corner of the outline has its mirror image about the flow axis.
    const double axis = number_attr(frame, "y") + number_attr(frame, "height") / 2.0;
    std::vector<std::pair<double, double>> corners;
    const std::size_t d = warm[0].find(" d=\"") + 4;
    for (const char* p = warm[0].c_str() + d; *p != '"';) {
        if (*p == 'M' || *p == 'L' || *p == ' ' || *p == 'Z') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double x = std::strtod(p, &end);
        const double y = std::strtod(end, &end);
        corners.emplace_back(x, y);
        p = end;
    }
    EXPECT_EQ(corners.size(), 10u);  // 5 points above the axis, 5 below
    for (const auto& [x, y] : corners)
        EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [&, x = x, y = y](const auto& c) {
            return std::fabs(c.first - x) < 0.01 && std::fabs(c.second - (2.0 * axis - y)) < 0.01;
        })) << x << " " << y;
    EXPECT_EQ(tags_of_class(svg, "cold").size(), 1u);   // month 2 only
    EXPECT_EQ(tags_of_class(svg, "capture").size(), 2u);  // upper and lower side
}

namespace {

report::ResultFile long_grid_run() {
    report::ResultFile r;
    report::ReadError err;
    EXPECT_TRUE(report::read_result_file(kCases + "long_grid/varn_output.txt", r, err)) << report::error_text(err);
    return r;
}

// The points of a polyline or the corners of a path, in px.
std::vector<std::pair<double, double>> points_of(const std::string& tag, const std::string& attr) {
    std::vector<std::pair<double, double>> pts;
    const std::size_t a = tag.find(" " + attr + "=\"") + attr.size() + 3;
    for (const char* p = tag.c_str() + a; *p != '"';) {
        if (std::strchr("MLZ ,", *p)) {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double x = std::strtod(p, &end);
        while (*end == ',' || *end == ' ') ++end;
        const double y = std::strtod(end, &end);
        pts.emplace_back(x, y);
        p = end;
    }
    return pts;
}

}  // namespace

TEST(plan_figure, long_grid_is_cut_a_margin_after_the_last_outline_at_equal_scales) {
    // Grid from -10 to 1990 m in steps of 20 m; the warm outline of month 1 has width up to
    // x = 210 m and closes at 230 m, the cold one of month 2 ends earlier.
    const report::ResultFile r = long_grid_run();
    const std::string svg = report::plan_figure(r);
    const auto frame = tags_of_class(svg, "plot-area").at(0);
    const double x0 = number_attr(frame, "data-x0"), x1 = number_attr(frame, "data-x1");
    const double width = number_attr(frame, "width"), height = number_attr(frame, "height");
    EXPECT_NEAR(width / (x1 - x0), height / (number_attr(frame, "data-y1") - number_attr(frame, "data-y0")),
                1e-9 * width);
    EXPECT_EQ(x0, -10.0);
    // Margin: 20 % of the 220 m from x_first, but at least three spacings (60 m); the view ends on
    // a grid point.
    const double last_outline = 210.0;
    EXPECT_GE(x1, last_outline + 3.0 * r.Gdx);
    EXPECT_LE(x1, last_outline + std::max(0.2 * (last_outline - x0), 3.0 * r.Gdx) + r.Gdx);
    EXPECT_LT(x1, r.x_last);
    // The whole grid at equal scales made this plot 26 px high; now it uses the full width.
    EXPECT_NEAR(width, 700.0, 1e-9);
    EXPECT_GT(height, 150.0);
    // Outlines and the capture line stay inside the frame, the capture line reaching its right edge.
    const double left = number_attr(frame, "x"), right = left + width;
    const auto capture = tags_of_class(svg, "capture");
    ASSERT_EQ(capture.size(), 2u);
    for (const auto& tag : capture) {
        const auto pts = points_of(tag, "points");
        ASSERT_FALSE(pts.empty());
        EXPECT_NEAR(pts.back().first, right, 0.01);
        for (const auto& [x, y] : pts) EXPECT_LE(x, right + 0.01);
    }
    for (const char* cls : {"warm", "cold"})
        for (const auto& tag : tags_of_class(svg, cls))
            for (const auto& [x, y] : points_of(tag, "d")) {
                EXPECT_GE(x, left - 0.01) << cls;
                EXPECT_LE(x, right + 0.01) << cls;
            }
    const auto caption = tags_of_class(svg, "plan-caption");
    ASSERT_EQ(caption.size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "x shown up to %.1f m of the grid's 1990.0 m", x1);
    EXPECT_NE(text_of(svg, caption[0]).find(expected), std::string::npos) << text_of(svg, caption[0]);
}

TEST(plan_figure, ends_where_the_data_allow_when_no_outline_bounds_it) {
    struct Case {
        const char* name;
        bool keep_outlines;
        bool keep_capture;
        double Bmax;
        double x1;            // right edge of the view, m
        const char* caption;  // part of the caption; empty: the whole grid, no caption
    };
    const Case cases[] = {
        // The capture half-width reaches 95 % of its 35.0 m at x = 170 m (33.5 m); three spacings on.
        {"capture_growth", false, true, 70.0, 230.0, "the capture zone widens"},
        // Ten capture widths from x_first: -10 + 700 m.
        {"ten_bmax", false, false, 70.0, 690.0, "the first 10 Bmax"},
        {"nothing_to_show", false, false, 0.0, 1990.0, ""},
        {"outline_near_the_grid_end", true, true, 70.0, 1990.0, ""},
    };
    for (const Case& c : cases) {
        report::ResultFile r = long_grid_run();
        for (auto* rows : {&r.warm_halfwidth, &r.cold_halfwidth})
            for (auto& w : *rows) std::fill(w.begin(), w.end(), 0.0);
        if (c.keep_outlines) r.warm_halfwidth[0][r.warm_halfwidth[0].size() - 3] = 4.0;
        if (!c.keep_capture) std::fill(r.capture_halfwidth.begin(), r.capture_halfwidth.end(), 0.0);
        r.Bmax = c.Bmax;
        const std::string svg = report::plan_figure(r);
        const auto frame = tags_of_class(svg, "plot-area").at(0);
        EXPECT_NEAR(number_attr(frame, "data-x1"), c.x1, 1e-6) << c.name;
        const auto caption = tags_of_class(svg, "plan-caption");
        if (*c.caption == '\0') {
            EXPECT_TRUE(caption.empty()) << c.name;
        } else {
            ASSERT_EQ(caption.size(), 1u) << c.name;
            EXPECT_NE(text_of(svg, caption[0]).find(c.caption), std::string::npos) << c.name;
        }
        EXPECT_EQ(tags_of_class(svg, "warm").size(), c.keep_outlines ? 1u : 0u) << c.name;
    }
}
