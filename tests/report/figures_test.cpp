#include "report/figures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
