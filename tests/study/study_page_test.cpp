// The study page's figures: outlines without lines along the flow axis, and the curves of the
// extents over each varied name's values.
#include "study/study_page.hpp"

#include <gtest/gtest.h>

#include "support/files.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

study::CaseRow row(const std::string& name, std::vector<std::string> values, const std::string& Lmax,
                   const std::string& Lmax_mean, study::Outline outline = {}) {
    study::CaseRow r;
    r.c = {name, std::move(values)};
    r.outcome.state = study::CaseState::complete;
    r.outcome.figures.Lmax = Lmax;
    r.outcome.figures.Lmax_mean = Lmax_mean;
    r.outcome.outline = std::move(outline);
    return r;
}

// The points of an SVG path ("M x,y L x,y ... Z") or of a points list, in px.
std::vector<std::pair<double, double>> points_of(const std::string& list) {
    std::vector<std::pair<double, double>> pts;
    for (const char* p = list.c_str(); *p != '\0';) {
        if (std::strchr("MLZ ", *p)) {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double x = std::strtod(p, &end);
        const double y = std::strtod(end + 1, &end);
        pts.emplace_back(x, y);
        p = end;
    }
    return pts;
}

// The value of attribute `name` of the first element of class `cls` after `from`.
std::string attribute(const std::string& svg, const std::string& cls, const std::string& name, std::size_t from = 0) {
    const std::size_t at = svg.find("class=\"" + cls + "\"", from);
    if (at == std::string::npos) return "";
    const std::size_t a = svg.find(" " + name + "=\"", at) + name.size() + 3;
    return svg.substr(a, svg.find('"', a) - a);
}

// Every stroke of a path that runs along the flow axis (at px height `axis`) between two
// different points; each "M" starts a new shape.
std::vector<std::string> lines_along_axis(const std::string& d, double axis) {
    std::vector<std::string> found;
    for (std::size_t m = d.find('M'); m != std::string::npos;) {
        const std::size_t next = d.find('M', m + 1);
        const auto pts = points_of(d.substr(m, next == std::string::npos ? std::string::npos : next - m));
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            if (pts[i].second == axis && pts[i + 1].second == axis && pts[i].first != pts[i + 1].first)
                found.push_back(std::to_string(pts[i].first) + " to " + std::to_string(pts[i + 1].first));
        m = next;
    }
    return found;
}

// A small sweep of two names: two complete cases with outlines, one failed, markup in a value.
std::vector<study::CaseRow> small_sweep() {
    const study::Outline narrow{{-10, 0, 10, 20, 30}, {0, 2, 3, 1, 0}};
    const study::Outline wide{{-10, 0, 10, 20, 30, 40}, {0, 3, 5, 4, 2, 0}};
    std::vector<study::CaseRow> rows{row("case_0001", {"0.001", "a<b"}, "80.0", "60.0", narrow),
                                     row("case_0002", {"0.01", "a<b"}, "120.0", "90.0", wide),
                                     row("case_0003", {"0.01", "c&d"}, "", "")};
    rows[0].outcome.figures.seconds = "1.5";
    rows[2].outcome.state = study::CaseState::failed;
    rows[2].outcome.result = 3;
    rows[2].outcome.reason = "the run <stopped>";
    return rows;
}

}  // namespace

TEST(outline_path, draws_no_line_along_the_axis_where_the_width_is_zero) {
    const study::Frame f{0.0, 0.0, 100.0, 100.0, 0.0, 100.0, -10.0, 10.0};
    const double axis = f.py(0.0);
    const std::vector<double> x{0, 10, 20, 30, 40, 50, 60, 70};
    // Zero ends and a zero gap inside: two shapes, each closed on the axis at the points beside it.
    const std::string d = study::outline_path(f, x, {0, 0, 4, 5, 0, 0, 3, 0});
    EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2);
    EXPECT_EQ(lines_along_axis(d, axis), std::vector<std::string>{});
    for (const auto& [px, py] : points_of(d)) {
        EXPECT_GE(px, 10.0);
        EXPECT_LE(px, 70.0);
    }
    EXPECT_EQ(study::outline_path(f, x, std::vector<double>(x.size(), 0.0)), "");
    // A shape that reaches the grid's ends is closed there.
    EXPECT_EQ(study::outline_path(f, {0, 10}, {2, 2}), "M0.0,40.0 L10.0,40.0 L10.0,60.0 L0.0,60.0 Z");
}

TEST(study_page, worst_outline_is_drawn_without_its_zero_width_ends) {
    const study::Outline narrow{{-10, 0, 10, 20, 30, 40}, {0, 0, 3, 0, 0, 0}};
    const study::Outline wide{{-10, 0, 10, 20, 30, 40}, {0, 0, 6, 8, 5, 0}};
    const std::vector<study::CaseRow> rows{row("case_0001", {"1"}, "50.0", "40.0", narrow),
                                           row("case_0002", {"2"}, "90.0", "70.0", wide)};
    const std::string page = study::study_page("varn study: s", {"kf"}, rows);
    const std::string d = attribute(page, "worst", "d");
    const auto pts = points_of(d);
    ASSERT_FALSE(pts.empty());
    // It starts on the axis at x = 0, beside the first width; x = -10 (width 0) is not drawn.
    const double axis = pts.front().second;
    const double x0 = pts.front().first;
    for (const auto& [px, py] : pts) EXPECT_GE(px, x0);
    EXPECT_EQ(std::count_if(pts.begin(), pts.end(), [axis](const auto& p) { return p.second == axis; }), 2);
    EXPECT_EQ(lines_along_axis(d, axis), std::vector<std::string>{});
}

TEST(response_figure, marks_every_value_and_shows_a_response_that_rises_and_falls) {
    // kf swept over three decades; Lmax peaks in the middle, which a tornado bar cannot show.
    const std::vector<study::CaseRow> rows{row("case_0001", {"0.0001"}, "100.0", "80.0"),
                                           row("case_0002", {"0.001"}, "300.0", "250.0"),
                                           row("case_0003", {"0.01"}, "200.0", "150.0")};
    const auto effects = study::main_effects({"kf"}, rows);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].mean_Lmax_mean, (std::vector<double>{80.0, 250.0, 150.0}));
    const std::string svg = study::response_figure(effects[0]);
    for (const char* series : {"Lmax", "Lmax_mean"}) {
        const auto pts = points_of(attribute(svg, series, "points"));
        ASSERT_EQ(pts.size(), 3u) << series;
        // Equal steps on the logarithmic axis; the middle value highest (smallest y in px).
        EXPECT_NEAR(pts[1].first - pts[0].first, pts[2].first - pts[1].first, 0.15) << series;
        EXPECT_LT(pts[1].second, pts[0].second) << series;
        EXPECT_LT(pts[1].second, pts[2].second) << series;
        std::size_t markers = 0;
        for (std::size_t at = svg.find(std::string("class=\"") + series + "-value\""); at != std::string::npos;
             at = svg.find(std::string("class=\"") + series + "-value\"", at + 1))
            ++markers;
        EXPECT_EQ(markers, 3u) << series;
    }
    for (const char* label : {">0.0001<", ">0.001<", ">0.01<", "(logarithmic)"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
}

TEST(response_figure, places_values_that_are_no_numbers_in_the_order_given_and_means_over_shared_values) {
    // Two names crossed: each point of a name's curve is the mean over the cases at that value.
    const std::vector<study::CaseRow> rows{
        row("case_0001", {"gravel", "1"}, "100.0", "90.0"), row("case_0002", {"gravel", "2"}, "140.0", "110.0"),
        row("case_0003", {"sand", "1"}, "60.0", "50.0"), row("case_0004", {"sand", "2"}, "", "")};
    const auto effects = study::main_effects({"soil", "factor"}, rows);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].mean_Lmax, (std::vector<double>{120.0, 60.0}));
    EXPECT_EQ(effects[1].mean_Lmax, (std::vector<double>{80.0, 140.0}));
    const std::string svg = study::response_figure(effects[0]);
    const auto pts = points_of(attribute(svg, "Lmax", "points"));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_LT(pts[0].first, pts[1].first);    // gravel first, as given
    EXPECT_LT(pts[0].second, pts[1].second);  // gravel's larger Lmax stands higher
    EXPECT_NE(svg.find("(values in the order given)"), std::string::npos);
}

// The page of a study without permit checks, as it was before the page could show them.
TEST(study_page, without_checks_is_the_page_it_always_was) {
    const std::string page = study::study_page("varn study: s", {"kf", "soil"}, small_sweep());
    EXPECT_EQ(page, testsupport::read_file(std::string(VARN_TEST_CASES) + "/study/page_without_checks.html"));
}

namespace {

study::CaseChecks verdict(std::vector<std::string> failed_limits, std::vector<std::string> inside,
                          std::optional<bool> recirculation) {
    study::CaseChecks c;
    c.made = true;
    c.failed_limits = std::move(failed_limits);
    c.receptors_inside = std::move(inside);
    c.recirculation = recirculation;
    return c;
}

// The rows of the page's table of permit checks.
std::vector<std::string> checks_rows(const std::string& page) {
    std::vector<std::string> found;
    const std::size_t table = page.find("<table class=\"checks\">");
    if (table == std::string::npos) return found;
    const std::size_t end = page.find("</table>", table);
    for (std::size_t at = page.find("<tr><td", table); at < end; at = page.find("<tr><td", at + 1))
        found.push_back(page.substr(at, page.find("</tr>", at) - at));
    return found;
}

}  // namespace

TEST(study_page, shows_the_permit_checks_after_the_title) {
    const study::CaseChecks pass = verdict({}, {}, false);
    study::CaseChecks not_made;
    not_made.problem = "the case did not finish";
    const struct {
        const char* what;
        std::vector<study::CaseChecks> checks;
        const char* share;
        std::vector<std::string> rows;  // the table's rows, as they are written
        bool all_pass;
    } cases[] = {
        {"a failing case",
         {pass, verdict({"max_extent_m", "max_change_K"}, {"spring <B> & co"}, true), pass},
         "2 of 3 cases pass the permit checks (66.7 %). With 90 % confidence the share of passing cases, f"
         "or the site as the distributions describe it, lies between 25.4 % and 92.2 % (Wilson score interval over 3 "
         "cases).",
         {"<tr><td class=\"text\">case_0002</td><td>0.01</td><td>a&lt;b</td><td class=\"text\">max_extent_m; "
          "max_change_K</td><td class=\"text\">spring &lt;B&gt; &amp; co</td><td class=\"text\">yes</td><td "
          "class=\"text\"></td>"},
         false},
        {"all pass",
         {pass, pass, verdict({}, {}, std::nullopt)},
         "3 of 3 cases pass the permit checks (100.0 %). With 90 % confidence the share of passing cases, "
         "for the site as the distributions describe it, lies between 52.6 % and 100.0 % (Wilson score interval over 3 "
         "cases).",
         {},
         true},
        {"checks not made for one case",
         {pass, pass, not_made},
         "2 of 3 cases pass the permit checks (66.7 %). With 90 % confidence the share of passing cases, f"
         "or the site as the distributions describe it, lies between 25.4 % and 92.2 % (Wilson score interval over 3 "
         "cases).",
         {"<tr><td class=\"text\">case_0003</td><td>0.01</td><td>c&amp;d</td><td class=\"text\"></td><td "
          "class=\"text\"></td><td class=\"text\"></td><td class=\"text\">the case did not finish</td>"},
         false},
    };
    for (const auto& c : cases) {
        const std::string page = study::study_page("varn study: s", {"kf", "soil"}, small_sweep(), "", &c.checks);
        const std::size_t section =
            page.find("<h2>Permit checks</h2>\n<p class=\"share\">" + std::string(c.share) + "</p>\n");
        ASSERT_NE(section, std::string::npos) << c.what;
        EXPECT_LT(page.find("<h1>"), section) << c.what;
        EXPECT_LT(section, page.find("<h2>Plan view</h2>")) << c.what;
        EXPECT_EQ(checks_rows(page), c.rows) << c.what;
        EXPECT_EQ(page.find("Every case passes") != std::string::npos, c.all_pass) << c.what;
        EXPECT_EQ(page.find("more case"), std::string::npos) << c.what;
    }
}

TEST(study_page, lists_at_most_fifty_cases_that_do_not_pass) {
    std::vector<study::CaseRow> rows;
    std::vector<study::CaseChecks> checks;
    for (int k = 1; k <= 54; ++k) {
        rows.push_back(row("case_" + std::to_string(1000 + k), {"1"}, "50.0", "40.0"));
        checks.push_back(k == 7 ? verdict({}, {}, false) : verdict({"max_extent_m"}, {}, false));
    }
    const std::string page = study::study_page("varn study: s", {"kf"}, rows, "", &checks);
    EXPECT_NE(
        page.find(
            "<p class=\"share\">1 of 54 cases pass the permit checks " +
            std::string("(1.9 %). With 90 % confidence the share of passing cases, for the site as the distributions "
                        "describe it, lies between 0.4 % and 7.9 % (Wilson score interval over 54 cases).") +
            "</p>"),
        std::string::npos);
    const auto shown = checks_rows(page);
    ASSERT_EQ(shown.size(), study::kChecksTableRows);
    EXPECT_NE(shown.front().find(">case_1001<"), std::string::npos);
    EXPECT_NE(shown.back().find(">case_1051<"), std::string::npos);  // case_1007 passes
    EXPECT_NE(page.find("<p class=\"note\">3 more cases not shown; summary.csv lists every case.</p>"),
              std::string::npos);
}

// A sweep of six names whose every case fails its checks, printed by headless Chromium on A4: the
// text of the PDF holds every column of the summary and of the checks table, header and values,
// and the German page's too. The wide tables turn to a landscape page and wrap their names after
// an underscore rather than lose a column past the paper's edge.
TEST(study_page, prints_on_a4_without_losing_a_column_of_its_wide_tables) {
    const auto have = [](const char* tool) {
        return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
    };
    if (!have("chromium")) GTEST_SKIP() << "chromium is not installed";
    if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    const std::vector<std::string> names{"kf", "ne", "lamb_H", "alfa", "j", "rate_factor"};
    std::vector<study::CaseRow> rows;
    std::vector<study::CaseChecks> checks;
    for (int k = 1; k <= 40; ++k) {
        study::CaseRow r = row("case_" + std::to_string(1000 + k),
                               {"0.000812", "0.2675", "2.35", "12.5", "0.00375", "1.1875"}, "133.877174", "126.438211");
        r.outcome.figures.ellipse_lx = "225.004521";
        r.outcome.figures.ellipse_ly = "64.112342";
        r.outcome.figures.capture_width = "88.888889";
        r.outcome.figures.extent_2K = "91.255431";
        r.outcome.figures.extent_3K = "70.114232";
        r.outcome.figures.extent_6K = "22.004511";
        r.outcome.figures.seconds = "1.250000";
        r.outcome.reason = "last column " + std::to_string(k);
        rows.push_back(std::move(r));
        checks.push_back(verdict({"max_extent_m", "return_temperature_max_C"}, {"neighbour well Hofmann"}, true));
    }
    for (const texts::Language lang : {texts::Language::en, texts::Language::de}) {
        study::StudySetup setup;
        setup.lang = lang;
        setup.planned = rows.size();
        setup.project = "Cooling well, Mill Lane 3";
        const std::string page = study::study_page("varn study: wide", names, rows, "", &checks, setup);
        testsupport::ScratchDir dir;
        testsupport::write_file(dir / "study.html", page);
        const auto printed =
            testsupport::run_in(dir.path(), "chromium",
                                "--headless --no-sandbox --disable-gpu --no-pdf-header-footer --no-first-run "
                                "--disable-background-networking --user-data-dir=" +
                                    (dir / "profile").string() + " --print-to-pdf=" + (dir / "study.pdf").string() +
                                    " file://" + (dir / "study.html").string());
        ASSERT_TRUE(std::filesystem::exists(dir / "study.pdf")) << printed.err;
        const auto text = testsupport::run_in(dir.path(), "pdftotext", "study.pdf -");
        ASSERT_EQ(text.exit_status, 0) << text.err;
        // Every header, each part of a name that wraps after its underscore; every case's name,
        // its last value and its checks.
        std::vector<std::string> parts;
        for (const std::string& h : study::summary_header(names))
            for (std::size_t a = 0, b = 0; a < h.size(); a = b + 1) {
                b = h.find('_', a);
                if (b == std::string::npos) b = h.size();
                parts.push_back(h.substr(a, b == h.size() ? b - a : b - a + 1));
            }
        for (int k = 1; k <= 40; ++k) {
            parts.push_back("case_" + std::to_string(1000 + k));
            parts.push_back("last column " + std::to_string(k));
        }
        parts.push_back("neighbour well Hofmann");
        parts.push_back(lang == texts::Language::de ? "Hydraulischer Kurzschluss" : "Recirculation");
        parts.push_back(lang == texts::Language::de ? "Pr\u00fcfung nicht m\u00f6glich" : "Checks not made because");
        for (const std::string& p : parts) EXPECT_NE(text.out.find(p), std::string::npos) << p;
        // Every value of the case rows, 40 times over in the summary (and the checks table).
        EXPECT_GE(testsupport::count_of(text.out, "22.004511"), 40);
        EXPECT_GE(testsupport::count_of(text.out, "1.1875"), 80);
    }
}
