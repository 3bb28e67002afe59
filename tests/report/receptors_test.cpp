// Receptors against the 1 K outline: the geometry of the outline by hand, and a whole report
// whose verdicts are checked against the polygons its own GeoJSON map holds.
#include "report/receptors.hpp"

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

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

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
        {0.0, 0.0, true, 0.0},                                 // the well
        {5.0, 2.1, true, 0.0},                                 // on the widest point
        {5.0, -2.0, true, 0.0},                                // the mirrored side
        {12.5, 0.49, true, 0.0},                               // the tail: half-width 0.5 halfway to 15 m
        {5.0, 3.1, false, 1.0},                                // 1 m beyond the widest point
        {5.0, -2.5, false, 0.4},                               // the same below the axis
        {12.5, 0.6, false, off_edge(12.5, 0.6, 10.0, 1.0, 15.0, 0.0)},
        {-8.0, 0.0, false, 3.0},                               // upstream of the grid: to the closing point
        {19.0, 3.0, false, 5.0},                               // downstream, from the closing point (15, 0)
        {-2.5, 0.7, false, off_edge(-2.5, 0.7, -5.0, 0.0, 0.0, 1.2)},  // beside the wedge from the axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(report::inside_outline(kX, kWarm1, c.x, c.y), c.inside);
        const auto d = report::distance_to_outline(kX, kWarm1, c.x, c.y);
        ASSERT_TRUE(d.has_value());
        EXPECT_NEAR(*d, c.distance, 1e-9);
    }
    // No outline: nothing is inside and there is no distance.
    EXPECT_FALSE(report::inside_outline(kX, std::vector<double>(5, 0.0), 5.0, 0.0));
    EXPECT_FALSE(report::distance_to_outline(kX, std::vector<double>(5, 0.0), 5.0, 0.0).has_value());
    // Two separate stretches of the row are two outlines; the gap between them is outside.
    const std::vector<double> split{1.0, 0.0, 0.0, 2.0, 0.0};
    EXPECT_TRUE(report::inside_outline(kX, split, -5.0, 0.5));
    EXPECT_FALSE(report::inside_outline(kX, split, 2.5, 0.0));
    EXPECT_TRUE(report::inside_outline(kX, split, 10.0, 1.9));
    EXPECT_NEAR(*report::distance_to_outline(kX, split, 2.5, 0.0), 2.5, 1e-9);
}

TEST(receptors, map_point_goes_into_the_flow_frame) {
    // Flow towards the east-south-east (120 degrees): a point 10 m downstream and 2 m to the left.
    const report::MapOrientation map{500000.0, 5400000.0, 120.0};
    const double s = std::sin(120.0 * kPi / 180.0), c = std::cos(120.0 * kPi / 180.0);
    double x = 0.0, y = 0.0;
    report::to_flow_frame(map, 500000.0 + 10.0 * s - 2.0 * c, 5400000.0 + 10.0 * c + 2.0 * s, x, y);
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
        {"both months", 0.0, 0.5, "1,2"},     {"only cold", 0.0, 1.35, "2"},    {"only warm", 10.0, 0.5, "1"},
        {"wide part", 7.5, -0.8, "1,2"},      {"beside", 5.0, -2.5, ""},        {"tail", 12.0, 0.7, ""},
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
    write_file(dir / "compare.py", R"(import json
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
)");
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
