// Receptors against the 1 K outline: the geometry of the outline by hand, and a whole report
// whose verdicts are checked against the polygons its own GeoJSON map holds.
#include "permit/receptors.hpp"

#include "permit/checks_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace {

using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

const std::string kCases = std::string(VARN_TEST_CASES) + "/report/";
const double kPi = std::acos(-1.0);

// The small result file's grid and its month-1 warm row: the outline closes on the axis at
// x = -5 and x = 15 and is widest (2.1 m) at x = 5.
const std::vector<double> kX{-5.0, 0.0, 5.0, 10.0, 15.0};
const std::vector<double> kWarm1{0.0, 1.2, 2.1, 1.0, 0.0};

// For each receptor of the points file: its name, its months inside the 1 K outline by the checks
// file, the months whose 1 K month polygons of the outlines file hold its point (even-odd over
// every ring, holes included), and its verdict in the checks file and in the points file.
const char* const kCompareScript = R"(import json
def inside(pt, ring):
    x, y = pt
    hit = False
    for (x0, y0), (x1, y1) in zip(ring, ring[1:]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit
checks = json.load(open('varn_checks.json'))
outlines = json.load(open('varn_map_outlines.geojson'))['features']
points = json.load(open('varn_map_points.geojson'))['features']
for f in points:
    p = f['properties']
    if p['kind'] != 'receptor':
        continue
    pt = f['geometry']['coordinates']
    geo = sorted({o['properties']['month'] for o in outlines
                  if o['properties']['outline'] == 'month' and o['properties']['threshold_K'] == 1
                  and sum(inside(pt, ring) for poly in o['geometry']['coordinates'] for ring in poly) % 2 == 1})
    own = [c for c in checks['receptors'] if c['name'] == p['name']][0]
    print('%s|%s|%s|%s|%s' % (p['name'], ','.join(map(str, own['months_inside_1K'])), ','.join(map(str, geo)),
                              own['verdict'], p['verdict']))
)";

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(receptors, inside_and_distance_follow_the_outline_drawn_between_the_grid_points) {
    struct Case {
        double x, y;
        bool inside;
        double distance;
    };
    // Distance to the edge (x0,y0)-(x1,y1) of a point beside it.
    const auto off_edge = [](double px, double py, double x0, double y0, double x1, double y1) {
        return std::fabs((x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)) / std::hypot(x1 - x0, y1 - y0);
    };
    const Case cases[] = {
        {0.0, 0.0, true, 0.0},    // the well
        {5.0, 2.1, true, 0.0},    // on the widest point
        {5.0, -2.0, true, 0.0},   // the mirrored side
        {12.5, 0.49, true, 0.0},  // the tail: half-width 0.5 halfway to 15 m
        {5.0, 3.1, false, 1.0},   // 1 m beyond the widest point
        {5.0, -2.5, false, 0.4},  // the same below the axis
        {12.5, 0.6, false, off_edge(12.5, 0.6, 10.0, 1.0, 15.0, 0.0)},
        {-8.0, 0.0, false, 3.0},                                       // upstream of the grid: to the closing point
        {19.0, 3.0, false, 5.0},                                       // downstream, from the closing point (15, 0)
        {-2.5, 0.7, false, off_edge(-2.5, 0.7, -5.0, 0.0, 0.0, 1.2)},  // beside the wedge from the axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(permit::inside_outline(kX, kWarm1, c.x, c.y), c.inside);
        const auto d = permit::distance_to_outline(kX, kWarm1, c.x, c.y);
        ASSERT_TRUE(d.has_value());
        EXPECT_NEAR(*d, c.distance, 1e-9);
    }
    // No outline: nothing is inside and there is no distance.
    EXPECT_FALSE(permit::inside_outline(kX, std::vector<double>(5, 0.0), 5.0, 0.0));
    EXPECT_FALSE(permit::distance_to_outline(kX, std::vector<double>(5, 0.0), 5.0, 0.0).has_value());
    // Two separate stretches of the row are two outlines; the gap between them is outside.
    const std::vector<double> split{1.0, 0.0, 0.0, 2.0, 0.0};
    EXPECT_TRUE(permit::inside_outline(kX, split, -5.0, 0.5));
    EXPECT_FALSE(permit::inside_outline(kX, split, 2.5, 0.0));
    EXPECT_TRUE(permit::inside_outline(kX, split, 10.0, 1.9));
    EXPECT_NEAR(*permit::distance_to_outline(kX, split, 2.5, 0.0), 2.5, 1e-9);
}

TEST(receptors, map_point_goes_into_the_flow_frame) {
    // Flow towards the east-south-east (120 degrees): a point 10 m downstream and 2 m to the left.
    const permit::MapOrientation map{500000.0, 5400000.0, 120.0};
    const double s = std::sin(120.0 * kPi / 180.0), c = std::cos(120.0 * kPi / 180.0);
    double x = 0.0, y = 0.0;
    permit::to_flow_frame(map, 500000.0 + 10.0 * s - 2.0 * c, 5400000.0 + 10.0 * c + 2.0 * s, x, y);
    EXPECT_NEAR(x, 10.0, 1e-9);
    EXPECT_NEAR(y, 2.0, 1e-9);
}

// The report on the small result file with receptors placed in and around the monthly outlines
// (month 1 warm: 0, 1.2, 2.1, 1.0, 0 m; month 2 cold: 0, 1.5, 2.1, 0, 0 m). Each receptor's
// months inside, as the checks file gives them, must be the months whose GeoJSON polygon holds
// its GeoJSON point (an even-odd test in longitude and latitude, independent of the report's own
// geometry), and its verdict in the points file must agree.
TEST(receptors, are_classified_as_the_geojson_outline_shows_them) {
    if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
    ScratchDir dir;
    write_file(dir / "varn_output.txt", read_file(kCases + "varn_output.txt"));
    write_file(dir / "log.txt", read_file(kCases + "log.txt"));
    const double e0 = 500000.0, n0 = 5400000.0, a = 120.0 * kPi / 180.0;
    struct Place {
        const char* name;
        double x, y;
        const char* months;  // expected, as the checks file writes them
    };
    const Place places[] = {
        {"both months", 0.0, 0.5, "1,2"},       {"only cold", 0.0, 1.35, "2"}, {"only warm", 10.0, 0.5, "1"},
        {"wide part", 7.5, -0.8, "1,2"},        {"beside", 5.0, -2.5, ""},     {"tail", 12.0, 0.7, ""},
        {"upstream \"spring\"", -8.0, 0.0, ""},
    };
    std::string site = "well = 500000, 5400000\ncrs = EPSG:25832\nflow_azimuth = 120\n";
    for (const Place& p : places) {
        char line[160];
        std::snprintf(line, sizeof line, "receptor = %s, %.4f, %.4f\n", p.name,
                      e0 + p.x * std::sin(a) - p.y * std::cos(a), n0 + p.x * std::cos(a) + p.y * std::sin(a));
        site += line;
    }
    write_file(dir / "varn_site.txt", site);
    const auto r = run_in(dir.path(), VARN_REPORT_EXE, "--geojson");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    write_file(dir / "compare.py", kCompareScript);
    const auto py = run_in(dir.path(), "python3", "compare.py");
    ASSERT_EQ(py.exit_status, 0) << py.err;
    std::map<std::string, std::vector<std::string>> found;
    std::istringstream lines(py.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream parts(line);
        for (std::string part; std::getline(parts, part, '|');) f.push_back(part);
        f.resize(5);
        found[f[0]] = f;
    }
    ASSERT_EQ(found.size(), std::size(places)) << py.out;
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        const std::vector<std::string>& f = found[p.name];
        EXPECT_EQ(f[1], p.months);  // the checks file
        EXPECT_EQ(f[2], p.months);  // the GeoJSON polygons
        const std::string verdict = *p.months ? "inside 1 K" : "outside 1 K";
        EXPECT_EQ(f[3], verdict);
        EXPECT_EQ(f[4], verdict);
    }
}

namespace {

// The plan field of tests/cases/report/plan: month 1 warms by 2 - 0.05 x - 0.1 |y| K on x -10 to
// 30 m and y -10 to 10 m (5 m apart), month 2 cools by half of that.
plan_field::PlanField linear_field() {
    plan_field::PlanField f;
    for (int i = 0; i < 9; ++i) f.x.push_back(-10.0 + 5.0 * i);
    for (int j = 0; j < 5; ++j) f.y.push_back(-10.0 + 5.0 * j);
    f.months = 2;
    for (const double share : {1.0, -0.5})
        for (const double y : f.y)
            for (const double x : f.x) f.change.push_back(share * (2.0 - 0.05 * x - 0.1 * std::fabs(y)));
    return f;
}

// The small run's result rows (grid -5 .. 15 m) with the given width and 1 K extent.
permit::ResultFile widths_run(double LY, std::optional<double> Lmax) {
    permit::ResultFile r;
    r.Gdx = 5.0;
    r.x_first = -5.0;
    r.x_last = 15.0;
    r.x_count = 5;
    r.warm_halfwidth = {kWarm1, std::vector<double>(5, 0.0)};
    r.cold_halfwidth = {std::vector<double>(5, 0.0), {0.0, 1.5, 2.1, 0.0, 0.0}};
    r.LY = LY;
    r.Lmax = Lmax;
    return r;
}

// Flow to grid north from the origin: the plan point (x, y) lies at E = -y, N = x.
const permit::MapOrientation kNorthward{0.0, 0.0, 0.0};

permit::ReceptorVerdict at_plan(const permit::ResultFile& r, const plan_field::PlanField* f, double x, double y) {
    return permit::assess_receptor(r, nullptr, permit::LogFigures{}, kNorthward, site::Receptor{"r", -y, x}, f);
}

}  // namespace

// The field's value at the receptor decides month by month; the distance is to the outline
// traced from the same field (exact here: the field is linear in every cell).
TEST(receptors, are_judged_by_the_plan_field_where_one_exists) {
    const plan_field::PlanField f = linear_field();
    struct Case {
        double x, y;
        const char* verdict;
        std::vector<int> months;
        std::optional<double> warming, cooling, distance;
    };
    const Case cases[] = {
        {5.0, 2.5, "inside 1 K", {1}, 1.5, -0.75, 0.0},
        {-5.0, 0.0, "inside 1 K", {1, 2}, 2.25, -1.125, 0.0},
        // 1 K runs along 0.05 x + 0.1 |y| = 1: from (20, 5) the nearest point is (18, 1).
        {20.0, 5.0, "outside 1 K", {}, 0.5, -0.25, std::hypot(2.0, 4.0)},
        // Beyond the downstream border, which stays below 1 K: unaffected, 20 m from (20, 0).
        {40.0, 0.0, "outside 1 K", {}, {}, {}, 20.0},
        // Beyond the upstream border (2.5 K) and the left one (1.5 K at its upstream end).
        {-20.0, 0.0, "cannot be judged", {}, {}, {}, {}},
        {0.0, 15.0, "cannot be judged", {}, {}, {}, {}},
    };
    // The widths are those of a failed capture search: the field does not need them.
    const permit::ResultFile r = widths_run(-6.0, 12.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const permit::ReceptorVerdict v = at_plan(r, &f, c.x, c.y);
        EXPECT_EQ(v.source, permit::ReceptorSource::plan_field);
        EXPECT_STREQ(permit::receptor_verdict(v), c.verdict);
        EXPECT_EQ(v.months_inside, c.months);
        for (const auto& [got, want] : {std::pair{v.warming_K, c.warming}, std::pair{v.cooling_K, c.cooling},
                                        std::pair{v.distance_m, c.distance}}) {
            ASSERT_EQ(got.has_value(), want.has_value());
            if (want) {
                EXPECT_NEAR(*got, *want, 1e-9);
            }
        }
        if (*c.verdict == 'c') {
            EXPECT_NE(v.unjudged.find("beyond the plan field"), std::string::npos) << v.unjudged;
        }
    }
    // A grid point without a value at the receptor leaves it unjudged.
    plan_field::PlanField gap = f;
    gap.change[2 * 9 + 3] = std::nan("");  // month 1, y = 0, x = 5
    EXPECT_STREQ(permit::receptor_verdict(at_plan(r, &gap, 6.0, 1.0)), "cannot be judged");
}

// Without a plan field the half-widths decide, but only widths a plume can have: a failed
// capture search (LY < 0) or a width far beyond the extent never reads as "outside".
TEST(receptors, a_width_no_plume_can_have_cannot_judge_a_receptor) {
    struct Case {
        const char* why;
        permit::ResultFile r;
        const char* reason;  // empty: judged
    };
    permit::ResultFile negative_row = widths_run(4.2, 12.5);
    negative_row.cold_halfwidth[1][2] = -3.0;
    const Case cases[] = {
        {"a plume of the run's own size", widths_run(4.2, 12.5), ""},
        {"the failed capture search", widths_run(-6.0, 12.5), "LY = -6.0 m is negative"},
        {"10.8 km beside a 37.4 m extent", widths_run(10800.0, 37.4), "more than 10 times the 1 K extent of 37.4 m"},
        {"no extent: against the grid", widths_run(500.0, std::nullopt), "10 times the grid's length of 20.0 m"},
        {"a negative half-width", negative_row, "negative half-width (-3.0 m)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NE(permit::widths_not_physical(c.r).find(c.reason), std::string::npos)
            << permit::widths_not_physical(c.r);
        // On the flow line 5 m downstream: inside the month-1 outline when the widths hold.
        const permit::ReceptorVerdict v = at_plan(c.r, nullptr, 5.0, 0.0);
        EXPECT_EQ(v.source, permit::ReceptorSource::section_widths);
        if (*c.reason == '\0') {
            EXPECT_STREQ(permit::receptor_verdict(v), "inside 1 K");
            EXPECT_TRUE(permit::widths_not_physical(c.r).empty());
        } else {
            EXPECT_STREQ(permit::receptor_verdict(v), "cannot be judged");
            EXPECT_TRUE(v.months_inside.empty());
            EXPECT_FALSE(v.distance_m.has_value());
            EXPECT_NE(permit::receptors_section({v}).find("cannot be judged: the plan view"), std::string::npos);
            permit::PermitChecks checks;
            checks.receptors_asked = true;
            checks.receptors = {v};
            const std::string json = permit::checks_json(checks);
            EXPECT_NE(json.find("\"verdict\": \"cannot be judged\""), std::string::npos) << json;
            EXPECT_NE(json.find("\"receptor_source\": \"section widths\", \"reason\": \"" + v.unjudged + "\"}"),
                      std::string::npos)
                << json;
        }
    }
}

// The whole report with a plan field: each receptor's months by the checks file are those whose
// 1 K polygons traced from the field hold its point on the map, holes and all.
TEST(receptors, judged_by_the_plan_field_agree_with_the_outlines_traced_from_it) {
    if (!have("python3") || !have("ncgen")) GTEST_SKIP() << "python3 or ncgen (netcdf-bin) is not installed";
    ScratchDir dir;
    write_file(dir / "varn_output.txt", read_file(kCases + "varn_output.txt"));
    write_file(dir / "log.txt", read_file(kCases + "log.txt"));
    write_file(dir / "fields.cdl", read_file(kCases + "plan/varn_fields.cdl"));
    ASSERT_EQ(run_in(dir.path(), "ncgen", "-o varn_fields.nc fields.cdl").exit_status, 0);
    const double e0 = 500000.0, n0 = 5400000.0, a = 120.0 * kPi / 180.0;
    struct Place {
        const char* name;
        double x, y;
        const char* months;
    };
    const Place places[] = {
        {"well", 0.5, 0.5, "1"},   {"upstream", -6.0, 0.5, "1,2"}, {"left", 3.0, 8.0, "1"},
        {"right", 10.0, -6.0, ""}, {"downstream", 25.0, 0.0, ""},  {"near the edge", 19.0, 0.4, "1"},
    };
    std::string site = "well = 500000, 5400000\ncrs = EPSG:25832\nflow_azimuth = 120\n";
    for (const Place& p : places) {
        char line[160];
        std::snprintf(line, sizeof line, "receptor = %s, %.4f, %.4f\n", p.name,
                      e0 + p.x * std::sin(a) - p.y * std::cos(a), n0 + p.x * std::cos(a) + p.y * std::sin(a));
        site += line;
    }
    write_file(dir / "varn_site.txt", site);
    const auto r = run_in(dir.path(), VARN_REPORT_EXE, "--geojson");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string checks = read_file(dir / "varn_checks.json");
    EXPECT_NE(checks.find("\"receptor_source\": \"plan field\""), std::string::npos) << checks;
    EXPECT_EQ(read_file(dir / "varn_map_outlines.geojson").find("\"geometry\":null"), std::string::npos);
    write_file(dir / "compare.py", kCompareScript);
    const auto py = run_in(dir.path(), "python3", "compare.py");
    ASSERT_EQ(py.exit_status, 0) << py.err;
    std::map<std::string, std::vector<std::string>> found;
    std::istringstream lines(py.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream parts(line);
        for (std::string part; std::getline(parts, part, '|');) f.push_back(part);
        f.resize(5);
        found[f[0]] = f;
    }
    ASSERT_EQ(found.size(), std::size(places)) << py.out;
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        const std::vector<std::string>& f = found[p.name];
        EXPECT_EQ(f[1], p.months);
        EXPECT_EQ(f[2], p.months);
        const std::string verdict = *p.months ? "inside 1 K" : "outside 1 K";
        EXPECT_EQ(f[3], verdict);
        EXPECT_EQ(f[4], verdict);
    }
}

// A property line is judged at points along its whole length, close enough that the outline
// cannot slip between two of them: a fence across the flow between two points far outside the
// outline still crosses it, and one beside the plume keeps its distance to the nearest point.
TEST(receptors, a_property_line_is_judged_along_its_whole_length) {
    const permit::ResultFile r = widths_run(12.5, 12.5);
    // Flow to grid north from the origin: the plan point (x, y) lies at E = -y, N = x.
    const auto line = [&](std::vector<std::pair<double, double>> xy, const plan_field::PlanField* f = nullptr) {
        site::Boundary b{"fence", {}};
        for (const auto& [x, y] : xy) b.points.emplace_back(-y, x);
        return permit::assess_boundary(r, nullptr, permit::LogFigures{}, kNorthward, b, f);
    };
    // Across the flow at x = 5 m from 30 m right to 30 m left: both ends outside, the middle inside.
    const permit::ReceptorVerdict across = line({{5.0, -30.0}, {5.0, 30.0}});
    EXPECT_TRUE(across.boundary);
    EXPECT_STREQ(permit::receptor_verdict(across), "inside 1 K");
    EXPECT_EQ(across.months_inside, (std::vector<int>{1, 2}));
    EXPECT_EQ(*across.distance_m, 0.0);
    // Along the flow 4.1 m to the left: 2 m from the widest point (5, 2.1) of month 1 and 2.
    const permit::ReceptorVerdict beside = line({{-20.0, 4.1}, {30.0, 4.1}});
    EXPECT_STREQ(permit::receptor_verdict(beside), "outside 1 K");
    EXPECT_NEAR(*beside.distance_m, 2.0, 1e-9);
    EXPECT_NEAR(beside.x, 5.0, 1e-9);  // its point nearest the plume
    // The plan field judges it too, sampled at half its 5 m spacing: the line across the field
    // at x = 15 m reaches 1.25 K on the axis in month 1 (2 - 0.05 x), the most of any point.
    const plan_field::PlanField f = linear_field();
    const permit::ReceptorVerdict field = line({{15.0, -7.5}, {15.0, 7.5}}, &f);
    EXPECT_STREQ(permit::receptor_verdict(field), "inside 1 K");
    EXPECT_EQ(field.months_inside, (std::vector<int>{1}));
    EXPECT_NEAR(*field.largest_change_K, 1.25, 1e-9);
    EXPECT_EQ(field.change_month, 1);
    EXPECT_DOUBLE_EQ(permit::line_spacing(r, &f), 2.5);
}

TEST(receptors, a_line_is_sampled_no_coarser_than_asked_and_keeps_its_corners) {
    const auto pts = permit::sample_line({{0.0, 0.0}, {10.0, 0.0}, {10.0, 3.0}}, 2.5);
    // 4 steps along the first leg, 2 along the second (3 m at most 2.5 m apart), the corner kept.
    ASSERT_EQ(pts.size(), 7u);
    EXPECT_EQ(pts[4], (std::pair<double, double>{10.0, 0.0}));
    EXPECT_EQ(pts.back(), (std::pair<double, double>{10.0, 3.0}));
    for (std::size_t k = 1; k < pts.size(); ++k)
        EXPECT_LE(std::hypot(pts[k].first - pts[k - 1].first, pts[k].second - pts[k - 1].second), 2.5 + 1e-12);
}

// The whole program: a property line in the site file that the bundled example's plume crosses
// (across the flow 100 m downstream, where the 1 K plume is some 60 m wide) fails both receptor
// limits, and the checks file names it as a property line.
TEST(receptors, a_property_line_crossed_by_the_plume_fails_its_limits) {
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt"));
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--netcdf").exit_status, 0);
    // Flow to grid north: the plan point (x, y) lies at E = 500000 - y, N = 5400000 + x.
    write_file(dir / "varn_site.txt",
               "well = 500000, 5400000\ncrs = EPSG:25832\nflow_azimuth = 0\n"
               "boundary = plot 7, 499940 5400100; 500060 5400100\n");
    write_file(dir / "limits.txt", "min_receptor_distance_m = 1\nmax_receptor_change_K = 1\n");
    const auto r = run_in(dir.path(), VARN_REPORT_EXE, "--checks-only --limits=limits.txt --fail-on-limits");
    EXPECT_EQ(r.exit_status, 4) << r.err;
    const std::string checks = read_file(dir / "varn_checks.json");
    EXPECT_NE(checks.find("\"name\": \"plot 7\""), std::string::npos) << checks;
    EXPECT_NE(checks.find("\"verdict\": \"inside 1 K\""), std::string::npos) << checks;
    EXPECT_NE(checks.find("\"property_line\": true"), std::string::npos) << checks;
    EXPECT_NE(checks.find("{\"name\": \"min_receptor_distance_m\", \"limit\": 1, \"value\": 0, \"pass\": false"),
              std::string::npos)
        << checks;
    EXPECT_NE(checks.find("{\"name\": \"max_receptor_change_K\", \"limit\": 1, \"value\": "), std::string::npos)
        << checks;
    EXPECT_EQ(checks.find("\"pass\": true"), std::string::npos) << checks;
    // Moved 100 m to the side, clear of the plume, the line passes the distance limit.
    write_file(dir / "varn_site.txt",
               "well = 500000, 5400000\ncrs = EPSG:25832\nflow_azimuth = 0\n"
               "boundary = plot 7, 499840 5400100; 499900 5400100\n");
    write_file(dir / "limits.txt", "min_receptor_distance_m = 1\n");
    EXPECT_EQ(run_in(dir.path(), VARN_REPORT_EXE, "--checks-only --limits=limits.txt --fail-on-limits").exit_status, 0);
    EXPECT_NE(read_file(dir / "varn_checks.json").find("\"verdict\": \"outside 1 K\""), std::string::npos);
}

// A German page: the reason, the verdict and the table in German; the checks file's keys and
// the receptor's source stay as they are for scripts.
TEST(receptors, a_german_verdict_and_its_reason_are_german) {
    using texts::Language;
    const permit::ResultFile r = widths_run(-6.0, 12.5);
    EXPECT_NE(permit::widths_not_physical(r, Language::de).find("LY = -6.0 m des Lageplans ist negativ"),
              std::string::npos)
        << permit::widths_not_physical(r, Language::de);
    const permit::ReceptorVerdict v =
        permit::assess_receptor(r, nullptr, permit::LogFigures{}, kNorthward,
                                site::Receptor{"Brunnen M\xC3\xBCller", 0.0, 5.0}, nullptr, nullptr, Language::de);
    EXPECT_STREQ(permit::receptor_verdict(v, Language::de), "nicht beurteilbar");
    EXPECT_STREQ(permit::receptor_verdict(v), "cannot be judged");  // the map files keep the English words
    const std::string html = permit::receptors_section({v}, Language::de);
    for (const char* words : {"<h2>Schutzobjekte</h2>", "<td>Brunnen M&#252;ller</td>",
                              "nicht beurteilbar: die Breite LY = -6.0 m", "<td>keine Isolinie</td>"})
        EXPECT_NE(html.find(words), std::string::npos) << words << "\n" << html;
    permit::PermitChecks checks;
    checks.lang = Language::de;
    checks.receptors_asked = true;
    checks.receptors = {v};
    const std::string json = permit::checks_json(checks);
    EXPECT_NE(json.find("\"verdict\": \"nicht beurteilbar\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"receptor_source\": \"section widths\", \"reason\": \"die Breite LY"), std::string::npos)
        << json;
}
