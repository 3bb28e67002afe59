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
    permit::ResultFile result;
    permit::LogFigures log;
};

RunFiles fixture_run() {
    RunFiles run;
    permit::ReadError err;
    EXPECT_TRUE(permit::read_result_file(kCases + "varn_output.txt", run.result, err)) << permit::error_text(err);
    EXPECT_TRUE(permit::read_log_file(kCases + "log.txt", run.log, err)) << permit::error_text(err);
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
    const double per_m_x =
        number_attr(frame, "width") / (number_attr(frame, "data-x1") - number_attr(frame, "data-x0"));
    const double per_m_y =
        number_attr(frame, "height") / (number_attr(frame, "data-y1") - number_attr(frame, "data-y0"));
    // Equal to the 0.01 px that the sizes are written with.
    EXPECT_NEAR(per_m_x, per_m_y, 0.01 / number_attr(frame, "height") * per_m_x);
    EXPECT_EQ(number_attr(frame, "data-x0"), -5.0);
    EXPECT_EQ(number_attr(frame, "data-x1"), 15.0);
    // The widest outline (capture half-width 3.0 m) fits inside, above and below the axis.
    EXPECT_GE(number_attr(frame, "data-y1"), 3.0);
    EXPECT_EQ(number_attr(frame, "data-y0"), -number_attr(frame, "data-y1"));
    // Month 1 alone is warm, so the warm envelope is its outline.
    const auto warm = tags_of_class(svg, "envelope-warm");
    ASSERT_EQ(warm.size(), 1u);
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
        EXPECT_TRUE(std::any_of(corners.begin(), corners.end(),
                                [&, x = x, y = y](const auto& c) {
                                    return std::fabs(c.first - x) < 0.01 &&
                                           std::fabs(c.second - (2.0 * axis - y)) < 0.01;
                                }))
            << x << " " << y;
    EXPECT_EQ(tags_of_class(svg, "envelope-cold").size(), 1u);
    // The months' own lines only on request.
    EXPECT_TRUE(tags_of_class(svg, "warm").empty());
    EXPECT_TRUE(tags_of_class(svg, "cold").empty());
    const std::string monthly =
        by_name(report::build_report(run.result, run.log, "/runs/a", nullptr, nullptr, nullptr, nullptr, nullptr, true))
            .at("varn_report_plan_view.svg");
    EXPECT_EQ(tags_of_class(monthly, "warm").size(), 1u);  // month 1
    EXPECT_EQ(tags_of_class(monthly, "cold").size(), 1u);  // month 2
    EXPECT_EQ(tags_of_class(svg, "capture").size(), 1u);   // one line round the stagnation point
}

namespace {

permit::ResultFile long_grid_run() {
    permit::ResultFile r;
    permit::ReadError err;
    EXPECT_TRUE(permit::read_result_file(kCases + "long_grid/varn_output.txt", r, err)) << permit::error_text(err);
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
    const permit::ResultFile r = long_grid_run();
    const std::string svg = report::plan_figure(r);
    const auto frame = tags_of_class(svg, "plot-area").at(0);
    const double x0 = number_attr(frame, "data-x0"), x1 = number_attr(frame, "data-x1");
    const double width = number_attr(frame, "width"), height = number_attr(frame, "height");
    EXPECT_NEAR(width / (x1 - x0), height / (number_attr(frame, "data-y1") - number_attr(frame, "data-y0")),
                0.01 / height * width / (x1 - x0));
    // The view reaches upstream beyond the capture zone's stagnation point at -Bmax/2pi.
    const double stagnation = -r.Bmax / (2.0 * M_PI);
    EXPECT_LT(x0, stagnation);
    EXPECT_GT(x0, 1.5 * stagnation);
    // Margin: 20 % of the 220 m from x_first, but at least three spacings (60 m); the view ends on
    // a grid point.
    const double last_outline = 210.0;
    EXPECT_GE(x1, last_outline + 3.0 * r.Gdx);
    EXPECT_LE(x1, last_outline + std::max(0.2 * (last_outline - x0), 3.0 * r.Gdx) + r.Gdx);
    EXPECT_LT(x1, r.x_last);
    // The whole grid at equal scales made this plot 26 px high; now it uses the full width.
    EXPECT_NEAR(width, 700.0, 1e-9);
    EXPECT_GT(height, 150.0);
    // Outlines and the capture line stay inside the frame. The capture line runs from the right
    // edge on one side round its stagnation point, on the flow axis, to the right edge on the other.
    const double left = number_attr(frame, "x"), right = left + width;
    const double axis = number_attr(frame, "y") + height / 2.0;
    const auto capture = tags_of_class(svg, "capture");
    ASSERT_EQ(capture.size(), 1u);
    const auto pts = points_of(capture[0], "points");
    ASSERT_GT(pts.size(), 10u);
    EXPECT_NEAR(pts.front().first, right, 0.01);
    EXPECT_NEAR(pts.back().first, right, 0.01);
    EXPECT_NEAR(pts.front().second + pts.back().second, 2.0 * axis, 0.02);
    const auto upstream = *std::min_element(pts.begin(), pts.end());
    EXPECT_NEAR(upstream.first, left + (stagnation - x0) * width / (x1 - x0), 0.01);
    EXPECT_NEAR(upstream.second, axis, 0.01);
    for (const auto& [x, y] : pts) {
        EXPECT_GE(x, left - 0.01);
        EXPECT_LE(x, right + 0.01);
        EXPECT_GE(y, number_attr(frame, "y") - 0.01);
        EXPECT_LE(y, number_attr(frame, "y") + height + 0.01);
    }
    // The scale bar and the flow arrow stand below the plot, off every line in it.
    for (const char* cls : {"scale-bar", "flow-arrow"}) {
        const std::string group = svg.substr(svg.find("class=\"" + std::string(cls) + "\""));
        const std::size_t y = group.find(" y=\"");
        EXPECT_GT(std::strtod(group.c_str() + group.find('"', y) + 1, nullptr), number_attr(frame, "y") + height + 30.0)
            << cls;
    }
    for (const char* cls : {"envelope-warm", "envelope-cold"})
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
        permit::ResultFile r = long_grid_run();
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
        EXPECT_EQ(tags_of_class(svg, "envelope-warm").size(), c.keep_outlines ? 1u : 0u) << c.name;
    }
}

TEST(plan_figure, names_the_month_whose_outline_reaches_furthest_the_larger_area_between_equals) {
    struct Case {
        const char* name;
        std::vector<double> month1, month2;  // warm half-widths from the grid's 4th point on
        const char* named;
    };
    const Case cases[] = {
        {"the further reach wins over the wider outline", {9.0, 9.0, 9.0}, {1.0, 1.0, 1.0, 1.0}, "period 2"},
        {"equal reach: the larger area", {2.0, 2.0, 2.0}, {2.0, 3.0, 2.0}, "period 2"},
        {"equal reach and area: the first month", {2.0, 3.0}, {3.0, 2.0}, "period 1"},
    };
    for (const Case& c : cases) {
        permit::ResultFile r = long_grid_run();
        for (auto* rows : {&r.warm_halfwidth, &r.cold_halfwidth})
            for (auto& w : *rows) std::fill(w.begin(), w.end(), 0.0);
        std::copy(c.month1.begin(), c.month1.end(), r.warm_halfwidth[0].begin() + 3);
        std::copy(c.month2.begin(), c.month2.end(), r.warm_halfwidth[1].begin() + 3);
        const std::string svg = report::plan_figure(r);
        EXPECT_NE(svg.find(std::string("warm, 1 K or more above: envelope of the year's months; largest outline ") +
                           c.named + "<"),
                  std::string::npos)
            << c.name;
        EXPECT_NE(svg.find("cold, 1 K or more below: no month reaches it"), std::string::npos) << c.name;
        // Two months, one envelope: a single outline of the warm part.
        EXPECT_EQ(tags_of_class(svg, "envelope-warm").size(), 1u) << c.name;
    }
}

// Given the permit figure's rows, the plan view draws their outline, not the filter-layer mean's,
// and its key names the measure; property lines are polylines through their points.
TEST(plan_figure, draws_the_permit_measure_and_property_lines_when_given) {
    permit::ResultFile r = long_grid_run();
    for (auto* rows : {&r.warm_halfwidth, &r.cold_halfwidth})
        for (auto& w : *rows) std::fill(w.begin(), w.end(), 0.0);
    std::fill(r.warm_halfwidth[0].begin() + 3, r.warm_halfwidth[0].begin() + 6, 5.0);  // the mean: 3 points
    permit::ThresholdRows any{1.0, r.warm_halfwidth, r.cold_halfwidth};
    std::fill(any.warm[0].begin() + 3, any.warm[0].begin() + 9, 5.0);  // any layer: 6 points
    // The farthest point of the warm envelope, in metres along the flow.
    const auto reach = [](const std::string& svg) {
        const auto frame = tags_of_class(svg, "plot-area").at(0);
        const double left = number_attr(frame, "x"), width = number_attr(frame, "width");
        const double x0 = number_attr(frame, "data-x0"), x1 = number_attr(frame, "data-x1");
        double x = -1e300;
        for (const auto& [px, py] : points_of(tags_of_class(svg, "envelope-warm").at(0), "d"))
            x = std::max(x, x0 + (px - left) / width * (x1 - x0));
        return x;
    };
    const std::string mean = report::plan_figure(r);
    EXPECT_NE(mean.find("outlines of the filter-layer mean<"), std::string::npos);
    report::PlanExtras extras;
    extras.outline = &any;
    extras.measure = permit::kAnyLayerMeasure;
    extras.lines = {{"lot 12", {{40.0, -30.0}, {80.0, -10.0}, {120.0, 20.0}}}};
    const std::string permit_measure = report::plan_figure(r, nullptr, nullptr, false, &extras);
    EXPECT_NE(permit_measure.find("outlines of the largest change of any filter layer, as the permit figure Lmax<"),
              std::string::npos);
    // Three grid points (20 m each) further downstream.
    EXPECT_NEAR(reach(permit_measure) - reach(mean), 60.0, 0.5);
    const auto line = tags_of_class(permit_measure, "property-line");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(points_of(line[0], "points").size(), 3u);
    EXPECT_NE(permit_measure.find(">lot 12</text>"), std::string::npos);
}

TEST(plan_figure, map_grid_labels_name_the_coordinate_where_each_line_meets_the_edge) {
    const permit::ResultFile r = long_grid_run();
    for (const double azimuth : {0.0, 30.0, 120.0, 270.0}) {
        const permit::MapOrientation map{2600000.0, 1200000.0, azimuth};
        const std::string svg = report::plan_figure(r, &map);
        const auto frame = tags_of_class(svg, "plot-area").at(0);
        const double left = number_attr(frame, "x"), top = number_attr(frame, "y");
        const double width = number_attr(frame, "width");
        const double x0 = number_attr(frame, "data-x0"), x1 = number_attr(frame, "data-x1");
        const double y0 = number_attr(frame, "data-y0"), y1 = number_attr(frame, "data-y1");
        const double m_per_px = (x1 - x0) / width;
        const double a = azimuth * M_PI / 180.0;
        int labels[2] = {0, 0};
        for (const auto& tag : tags_of_class(svg, "grid-label")) {
            const std::string text = text_of(svg, tag);
            ASSERT_TRUE(text.starts_with("E ") || text.starts_with("N ")) << text;
            const double value = std::strtod(text.c_str() + 2, nullptr);
            // A label above the plot stands over its line's end on the top edge; one to the right
            // of the plot, level with its line's end on the right edge.
            const bool on_top = number_attr(tag, "y") < top;
            const double x = on_top ? x0 + (number_attr(tag, "x") - left) * m_per_px : x1;
            const double y = on_top ? y1 : y1 - (number_attr(tag, "y") - top) * m_per_px;
            if (!on_top) {
                EXPECT_GT(number_attr(tag, "x"), left + width) << text;
            }
            EXPECT_GE(y, y0 - 1e-6);
            const double coordinate = text[0] == 'E' ? map.east + x * std::sin(a) - y * std::cos(a)
                                                     : map.north + x * std::cos(a) + y * std::sin(a);
            EXPECT_NEAR(coordinate, value, 0.02 * m_per_px) << "azimuth " << azimuth << ": " << text;
            ++labels[text[0] == 'E' ? 0 : 1];
        }
        EXPECT_GT(labels[0], 0) << "azimuth " << azimuth;
        EXPECT_GT(labels[1], 0) << "azimuth " << azimuth;
        EXPECT_EQ(tags_of_class(svg, "north-arrow").size(), 1u);
    }
}

TEST(zones_at_input_depths, from_the_fields_file_or_else_from_printed_depths_beyond_their_rounding) {
    const RunFiles run = fixture_run();  // depths 0, 1.5, 3.0, 4.5: even layers of 1.5 m
    permit::ResultFile uneven = run.result;
    uneven.z = {0.0, 0.4, 1.3, 4.5};
    permit::ResultFile rounded = run.result;
    rounded.z = {0.0, 1.5, 3.0, 4.55};  // within the print's rounding
    fields_read::FieldsFile consistent, specified, silent;
    consistent.conduction = "consistent";
    specified.conduction = "specified";
    const struct {
        const char* name;
        const permit::ResultFile* r;
        const fields_read::FieldsFile* fields;
        bool expected;
    } cases[] = {
        {"even, no fields file", &run.result, nullptr, false},
        {"uneven, no fields file", &uneven, nullptr, true},
        {"rounded, no fields file", &rounded, nullptr, false},
        {"uneven, fields file silent", &uneven, &silent, true},
        {"even, fields file says consistent", &run.result, &consistent, true},
        {"uneven, fields file says specified", &uneven, &specified, false},
    };
    for (const auto& c : cases) EXPECT_EQ(report::zones_at_input_depths(*c.r, c.fields), c.expected) << c.name;
    EXPECT_EQ(report::grid_z(uneven), uneven.z);
    EXPECT_EQ(report::grid_z(rounded), (std::vector<double>{0.0, 1.5, 3.0, 4.5}));
}

TEST(section_figure, marks_the_filter_at_the_model_and_the_input_depths) {
    RunFiles run = fixture_run();
    run.log.filter_input_top = 1.0;
    run.log.filter_input_bottom = 3.2;
    const report::ColourRange range = report::section_colour_range(run.result);
    EXPECT_TRUE(tags_of_class(report::section_figure(run.result, 1, range), "filter").empty());
    const std::string svg = report::section_figure(run.result, 1, range, &run.log);
    // Layer rows nzA + 1 .. nzA + nzH (2 and 3) of the log, from halfway to the row above; the last
    // row is the section's bottom.
    const double top = (run.log.nzA + 0.5) * run.result.Gdz, bottom = 3.0 * run.result.Gdz;
    const auto filter = tags_of_class(svg, "filter");
    ASSERT_EQ(filter.size(), 1u);
    EXPECT_NEAR(number_attr(filter[0], "data-top"), top, 1e-9);
    EXPECT_NEAR(number_attr(filter[0], "data-bottom"), bottom, 1e-9);
    const auto input = tags_of_class(svg, "filter-input");
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(number_attr(input[0], "data-top"), 1.0);
    EXPECT_EQ(number_attr(input[0], "data-bottom"), 3.2);
    // Where the log gives the model's depths (zones at the input's), those are drawn.
    run.log.filter_model_top = 1.0;
    run.log.filter_model_bottom = 3.2;
    const auto given = tags_of_class(report::section_figure(run.result, 1, range, &run.log), "filter");
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(number_attr(given[0], "data-top"), 1.0);
    EXPECT_EQ(number_attr(given[0], "data-bottom"), 3.2);
}
