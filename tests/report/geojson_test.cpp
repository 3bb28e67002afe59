// The GeoJSON export read back with real readers: GDAL's ogrinfo (features, kinds, validity)
// and PROJ's cs2cs (the transformation back to the site's coordinates).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

const std::string kCases = std::string(VARN_TEST_CASES) + "/report/";
constexpr double kEast = 500000.0, kNorth = 5400000.0, kAzimuth = 120.0;
const double kPi = std::acos(-1.0);

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

void lay_out_run(const ScratchDir& dir) {
    write_file(dir / "varn_output.txt", read_file(kCases + "varn_output.txt"));
    write_file(dir / "log.txt", read_file(kCases + "log.txt"));
}

// Numbers in order of appearance after `from` up to the first "]]]" (one polygon's outer ring).
std::vector<std::pair<double, double>> ring_after(const std::string& text, std::size_t from) {
    std::vector<std::pair<double, double>> pts;
    const std::size_t start = text.find("[[[", from) + 3, end = text.find("]]]", start);
    std::string body = text.substr(start, end - start);
    for (char& c : body)
        if (c == '[' || c == ']' || c == ',') c = ' ';
    std::istringstream in(body);
    double lon = 0.0, lat = 0.0;
    while (in >> lon >> lat) pts.emplace_back(lon, lat);
    return pts;
}

// lon/lat back to the site's system with cs2cs.
std::vector<std::pair<double, double>> to_site(const ScratchDir& dir,
                                               const std::vector<std::pair<double, double>>& ll) {
    std::string input;
    char line[96];
    for (const auto& [lon, lat] : ll) {
        std::snprintf(line, sizeof line, "%.9f %.9f\n", lon, lat);
        input += line;
    }
    write_file(dir / "points.txt", input);
    const auto r = run_in(dir.path(), "cs2cs", "-f %.5f OGC:CRS84 EPSG:25832 points.txt");
    std::istringstream out(r.out);
    std::vector<std::pair<double, double>> en;
    double e = 0.0, n = 0.0, h = 0.0;
    while (out >> e >> n >> h) en.emplace_back(e, n);
    return en;
}

}  // namespace

TEST(varn_report_geojson, ogrinfo_reads_every_feature_valid_and_cs2cs_returns_the_well) {
    if (!have("ogrinfo") || !have("cs2cs")) GTEST_SKIP() << "gdal-bin or proj-bin is not installed";
    ScratchDir dir;
    lay_out_run(dir);
    const auto r =
        run_in(dir.path(), VARN_REPORT_EXE, "--geojson --well=500000,5400000 --crs=EPSG:25832 --flow-azimuth=120");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // Without the fields file the map holds the run's own 1 K rows, and says so.
    EXPECT_NE(r.err.find("1 K outlines only"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "varn_plume.geojson"));

    // Warm and cold envelope, month 1 warm, month 2 cold, capture zone; all polygons valid.
    const auto kinds =
        run_in(dir.path(), "ogrinfo",
               "-ro -q varn_map_outlines.geojson -dialect SQLite -sql \"SELECT kind || '/' || "
               "COALESCE(threshold_K, '-') || '/' || COALESCE(month, 0) AS k, ST_IsValid(geometry) AS ok "
               "FROM varn_map_outlines ORDER BY k\"");
    ASSERT_EQ(kinds.exit_status, 0) << kinds.err;
    std::vector<std::string> found;
    for (std::size_t at = kinds.out.find("k (String) = "); at != std::string::npos;
         at = kinds.out.find("k (String) = ", at + 1))
        found.push_back(kinds.out.substr(at + 13, kinds.out.find('\n', at) - at - 13));
    EXPECT_EQ(found, (std::vector<std::string>{"capture_zone/-/0", "cold/1/0", "cold/1/2", "warm/1/0", "warm/1/1"}));
    EXPECT_EQ(testsupport::count_of(kinds.out, "ok (Integer) = 1"), 5) << kinds.out;
    const auto points = run_in(dir.path(), "ogrinfo", "-ro -al -q varn_map_points.geojson");
    EXPECT_EQ(testsupport::count_of(points.out, "kind (String) = well"), 1) << points.out;
    EXPECT_EQ(testsupport::count_of(points.out, "kind (String) = stagnation_point"), 1) << points.out;

    // The well back in the site's system within 1 mm.
    const std::string geojson = read_file(dir / "varn_map_points.geojson");
    const std::string key = "\"Point\",\"coordinates\":[";
    const std::size_t point = geojson.find(key);
    ASSERT_NE(point, std::string::npos);
    double lon = 0.0, lat = 0.0;
    ASSERT_EQ(std::sscanf(geojson.c_str() + point + key.size(), "%lf,%lf", &lon, &lat), 2);
    const auto well = to_site(dir, {{lon, lat}});
    ASSERT_EQ(well.size(), 1u);
    EXPECT_NEAR(well[0].first, kEast, 1e-3);
    EXPECT_NEAR(well[0].second, kNorth, 1e-3);
}

// The bundled example's map with its fields file: both files load into a Shapefile each and into
// one GeoPackage as two layers, with outlines at every threshold the anomaly reaches; a threshold
// it does not reach is no feature (none without geometry) and is named in the collection instead.
TEST(varn_report_geojson, bundled_example_map_loads_into_shapefile_and_geopackage_at_every_threshold) {
    if (!have("ogr2ogr") || !have("ogrinfo")) GTEST_SKIP() << "gdal-bin is not installed";
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt"));
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--netcdf").exit_status, 0);
    const auto r =
        run_in(dir.path(), VARN_REPORT_EXE, "--geojson=map --well=500000,5400000 --crs=EPSG:25832 --flow-azimuth=120");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    for (const char* layer : {"varn_map_outlines", "varn_map_points"}) {
        const auto shp =
            run_in(dir.path(), "ogr2ogr", std::string("-f \"ESRI Shapefile\" shp map/") + layer + ".geojson");
        EXPECT_EQ(shp.exit_status, 0) << shp.err;
        const auto gpkg =
            run_in(dir.path(), "ogr2ogr", std::string("-f GPKG -update -append map.gpkg map/") + layer + ".geojson");
        EXPECT_EQ(gpkg.exit_status, 0) << gpkg.err;
    }
    EXPECT_TRUE(fs::exists(dir / "shp" / "varn_map_outlines.shp"));
    EXPECT_TRUE(fs::exists(dir / "shp" / "varn_map_points.shp"));
    const auto layers = run_in(dir.path(), "ogrinfo", "-ro -q map.gpkg");
    EXPECT_NE(layers.out.find("varn_map_outlines (Multi Polygon)"), std::string::npos) << layers.out;
    EXPECT_NE(layers.out.find("varn_map_points (Point)"), std::string::npos) << layers.out;
    // Per kind and threshold: the envelope rows, and those with an outline.
    const auto rows = run_in(dir.path(), "ogrinfo",
                             "-ro -q map.gpkg -sql \"SELECT kind || '/' || threshold_K || '/' || "
                             "count(*) || '/' || count(geom) AS k FROM varn_map_outlines WHERE outline = 'envelope' "
                             "GROUP BY kind, threshold_K ORDER BY kind, threshold_K\"");
    std::vector<std::string> found;
    for (std::size_t at = rows.out.find("k (String) = "); at != std::string::npos;
         at = rows.out.find("k (String) = ", at + 1))
        found.push_back(rows.out.substr(at + 13, rows.out.find('\n', at) - at - 13));
    // The heating well's filter layers cool by up to about 4 K: cold outlines at 1, 2 and 3 K.
    EXPECT_EQ(found, (std::vector<std::string>{"cold/1/1/1", "cold/2/1/1", "cold/3/1/1"})) << rows.out << rows.err;
    const std::string outlines = read_file(dir / "map" / "varn_map_outlines.geojson");
    EXPECT_NE(outlines.find("\"not_reached\":[\"warm 1 K\",\"warm 2 K\",\"warm 3 K\",\"warm 6 K\",\"cold 6 K\"]"),
              std::string::npos)
        << outlines.substr(0, 300);
    EXPECT_EQ(outlines.find("\"geometry\":null"), std::string::npos);
}

TEST(varn_report_geojson, the_warm_envelope_runs_along_the_flow_as_far_as_the_plan_view_rows) {
    if (!have("cs2cs")) GTEST_SKIP() << "proj-bin is not installed";
    ScratchDir dir;
    lay_out_run(dir);
    write_file(dir / "varn_site.txt",
               "# site of the test well\nwell = 500000, 5400000\ncrs = EPSG:25832\n"
               "flow_azimuth = 120\n");
    const auto r = run_in(dir.path(), VARN_REPORT_EXE, "--geojson=map");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string geojson = read_file(dir / "map" / "varn_map_outlines.geojson");
    const auto ring = ring_after(geojson, geojson.find("\"kind\":\"warm\",\"threshold_K\":1,\"outline\":\"envelope\""));
    ASSERT_GE(ring.size(), 4u);
    EXPECT_EQ(ring.front(), ring.back()) << "ring not closed";
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        area += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
    EXPECT_GT(area, 0.0) << "outer ring not counter-clockwise";
    // Back in the site's system, along the flow (x) and across it (y).
    const double s = std::sin(kAzimuth * kPi / 180.0), c = std::cos(kAzimuth * kPi / 180.0);
    double x_lo = 1e9, x_hi = -1e9, y_hi = -1e9;
    for (const auto& [e, n] : to_site(dir, ring)) {
        const double x = (e - kEast) * s + (n - kNorth) * c, y = -(e - kEast) * c + (n - kNorth) * s;
        x_lo = std::min(x_lo, x);
        x_hi = std::max(x_hi, x);
        y_hi = std::max(y_hi, std::fabs(y));
    }
    // Month 1's warm row 0.0 1.2 2.1 1.0 0.0 on x = -5 .. 15: the outline closes on the axis at the
    // neighbouring points, and its widest half-width is 2.1 m.
    EXPECT_NEAR(x_lo, -5.0, 1e-3);
    EXPECT_NEAR(x_hi, 15.0, 1e-3);
    EXPECT_NEAR(y_hi, 2.1, 1e-3);
}

TEST(varn_report_geojson, needs_the_whole_placement_and_a_known_system) {
    ScratchDir dir;
    lay_out_run(dir);
    struct Case {
        const char* args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"--geojson --crs=EPSG:25832 --flow-azimuth=90", 2, "--geojson needs --well=E,N"},
        {"--geojson --well=1,2 --flow-azimuth=90", 2, "--geojson needs --crs=EPSG:NNNN"},
        {"--geojson --well=1,2 --crs=EPSG:25832", 2, "--geojson needs --flow-azimuth=DEG"},
        {"--well=1", 2, "the well needs E,N"},
        {"--crs=UTM32", 2, "EPSG:NNNN"},
        {"--flow-azimuth=north", 2, "flow azimuth must be a number"},
        {"--geojson --well=500000,5400000 --crs=EPSG:999999 --flow-azimuth=90", 1, "does not know"},
        {"--geojson --well=1291306.09,6123507.42 --crs=EPSG:3857 --flow-azimuth=90", 1,
         "stretches lengths at the well"},
        {"--geojson --well=11.6,48.1 --crs=EPSG:4326 --flow-azimuth=90", 1, "is a geographic system"},
    };
    for (const Case& c : cases) {
        const auto r = run_in(dir.path(), VARN_REPORT_EXE, c.args);
        EXPECT_EQ(r.exit_status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "varn_report.html")) << c.args;
        EXPECT_FALSE(fs::exists(dir / "varn_map_outlines.geojson")) << c.args;
    }
    write_file(dir / "varn_site.txt", "well = 1, 2\ncolour = red\n");
    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("varn_site.txt, line 2: unknown key \"colour\""), std::string::npos) << r.err;
}

// The map in the site's own system: the GeoPackage holds the GeoJSON's two layers with the same
// features, and the DXF drawing puts every feature on its CAD layer; the well and a receptor come
// back where the site file puts them, within 1 mm.
TEST(varn_report_map_export, geopackage_and_dxf_hold_the_features_in_the_site_system) {
    if (!have("ogrinfo")) GTEST_SKIP() << "gdal-bin (ogrinfo) is not installed";
    ScratchDir dir;
    lay_out_run(dir);
    write_file(dir / "varn_site.txt",
               "well = 500000, 5400000\ncrs = EPSG:25832\nflow_azimuth = 120\n"
               "receptor = spring, 500012.345, 5399987.655\n");
    const auto r = run_in(dir.path(), VARN_REPORT_EXE, "--geojson");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string outlines = read_file(dir / "varn_map_outlines.geojson");
    const int polygons = testsupport::count_of(outlines, "\"MultiPolygon\"");

    const auto layers = run_in(dir.path(), "ogrinfo", "-ro -q varn_map.gpkg");
    EXPECT_NE(layers.out.find("varn_map_outlines (Multi Polygon)"), std::string::npos) << layers.out;
    EXPECT_NE(layers.out.find("varn_map_points (Point)"), std::string::npos) << layers.out;
    const auto srs = run_in(dir.path(), "ogrinfo", "-ro -so varn_map.gpkg varn_map_points");
    EXPECT_NE(srs.out.find("ETRS89 / UTM zone 32N"), std::string::npos) << srs.out;
    const auto count = [&](const char* file, const char* sql) {
        const auto q = run_in(dir.path(), "ogrinfo", std::string("-ro -q ") + file + " -sql \"" + sql + "\"");
        const std::size_t at = q.out.find("n (Integer) = ");
        return at == std::string::npos ? -1 : std::atoi(q.out.c_str() + at + 14);
    };
    EXPECT_EQ(count("varn_map.gpkg", "SELECT count(*) AS n FROM varn_map_outlines"), polygons);
    EXPECT_EQ(count("varn_map.gpkg", "SELECT count(*) AS n FROM varn_map_points"), 3);  // well, stagnation, spring
    // A point's coordinates as ogrinfo prints them for the one feature the query selects.
    const auto point = [&](const char* file, const std::string& sql) {
        const auto q = run_in(dir.path(), "ogrinfo", std::string("-ro -q ") + file + " -sql \"" + sql + "\"");
        const std::size_t at = q.out.find("POINT (");
        std::pair<double, double> p{0.0, 0.0};
        if (at == std::string::npos || std::sscanf(q.out.c_str() + at + 7, "%lf %lf", &p.first, &p.second) != 2)
            ADD_FAILURE() << sql << ": " << q.out << q.err;
        return p;
    };
    for (const char* file : {"varn_map.gpkg", "varn_map.dxf"}) {
        const bool dxf = std::string(file) == "varn_map.dxf";
        const std::string table = dxf ? "entities" : "varn_map_points";
        const std::string where = dxf ? "Layer = " : "kind = ";
        const auto well = point(file, "SELECT * FROM " + table + " WHERE " + where + "'well'");
        EXPECT_NEAR(well.first, kEast, 1e-3) << file;
        EXPECT_NEAR(well.second, kNorth, 1e-3) << file;
        const auto spring = point(file, "SELECT * FROM " + table + " WHERE " + where + "'receptor'");
        EXPECT_NEAR(spring.first, 500012.345, 1e-3) << file;
        EXPECT_NEAR(spring.second, 5399987.655, 1e-3) << file;
    }
    // The drawing: closed polylines and points, each on the layer of what it is.
    const auto dxf = run_in(dir.path(), "ogrinfo", "-ro -al -q varn_map.dxf");
    ASSERT_EQ(dxf.exit_status, 0) << dxf.err;
    for (const char* layer : {"warm_1K_envelope", "warm_1K_months", "cold_1K_envelope", "cold_1K_months",
                              "capture_zone", "well", "stagnation_point", "receptor"})
        EXPECT_NE(dxf.out.find(std::string("Layer (String) = ") + layer + "\n"), std::string::npos) << layer;
    EXPECT_EQ(testsupport::count_of(dxf.out, "AcDbPolyline"), polygons) << dxf.out;
    EXPECT_EQ(testsupport::count_of(dxf.out, "  POINT ("), 3) << dxf.out;
    const std::string text = read_file(dir / "varn_map.dxf");
    EXPECT_EQ(testsupport::count_of(text, "LWPOLYLINE"), polygons);
}

// The map's 1 K outline takes the permit figure's measure: with the fields file it reaches as far
// downstream as Lmax, the largest change of any filter layer, within one grid spacing (the outline
// ends on a grid point), farther than the filter-layer mean's Lmax_mean; and it says so.
TEST(varn_report_geojson, the_1K_outline_reaches_as_far_as_the_permit_figure) {
    if (!have("cs2cs")) GTEST_SKIP() << "proj-bin is not installed";
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt"));
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--netcdf").exit_status, 0);
    const auto r =
        run_in(dir.path(), VARN_REPORT_EXE, "--geojson --well=500000,5400000 --crs=EPSG:25832 --flow-azimuth=0");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string result = read_file(dir / "varn_output.txt");
    double lmax = 0.0, lmax_mean = 0.0, gdx = 0.0;
    std::istringstream in(result);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("Abstand der Gitterpunkte im Grid in x") != std::string::npos) gdx = std::atof(line.c_str());
        // The extent of any layer, then that of the mean over the filter section ("Mittelwert").
        if (line.find("Maximale Ausbreitung der Temperaturanomalie") != std::string::npos)
            (line.find("Mittelwert") == std::string::npos ? lmax : lmax_mean) = std::atof(line.c_str());
    }
    ASSERT_GT(gdx, 0.0);
    ASSERT_GT(lmax, lmax_mean + 1.0) << "the example no longer tells the two measures apart";
    const std::string geojson = read_file(dir / "varn_map_outlines.geojson");
    const std::size_t at = geojson.find("\"kind\":\"cold\",\"threshold_K\":1,\"outline\":\"envelope\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(geojson.find("\"measure\":\"largest change of any filter layer\"", at), std::string::npos);
    // Flow to grid north: the northing from the well is the distance downstream.
    double reach = -1e9;
    for (const auto& [e, n] : to_site(dir, ring_after(geojson, at))) reach = std::max(reach, n - kNorth);
    EXPECT_GE(reach, lmax - 1e-3);
    EXPECT_LE(reach, lmax + gdx + 1e-3);
    EXPECT_NE(read_file(dir / "varn_key_figures.csv").find("outline_1K_measure,largest change of any filter layer,"),
              std::string::npos);
}
