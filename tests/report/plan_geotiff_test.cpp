// The plan field as a GeoTIFF, read back with GDAL's own tools: gdalinfo for the size, the
// coordinate system, the placement and the bands, gdallocationinfo for the values at known map
// points; and what varn-report refuses when the raster cannot be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "report/plan_geotiff.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

const std::string kCases = std::string(VARN_TEST_CASES) + "/report/";
constexpr double kEast = 500000.0, kNorth = 5400000.0, kAzimuth = 30.0;
const double kPi = std::acos(-1.0);

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The fixture's plan field: month 1 warms by 2 - 0.05 x - 0.1 |y| on x -10..30 m, y -10..10 m;
// month 2 cools by half of that.
double month1(double x, double y) { return 2.0 - 0.05 * x - 0.1 * std::fabs(y); }

// A run folder with the small run, a fields file made from `cdl` (none when empty) and a site
// file of `site` lines.
void lay_out(const ScratchDir& dir, const std::string& cdl, const std::string& site) {
    write_file(dir / "varn_output.txt", read_file(kCases + "varn_output.txt"));
    write_file(dir / "log.txt", read_file(kCases + "log.txt"));
    if (!cdl.empty()) {
        write_file(dir / "fields.cdl", read_file(kCases + cdl));
        ASSERT_EQ(run_in(dir.path(), "ncgen", "-o varn_fields.nc fields.cdl").exit_status, 0);
        fs::remove(dir / "fields.cdl");
    }
    write_file(dir / "varn_site.txt", site);
}

const std::string kSite = "well = 500000, 5400000\ncrs = EPSG:25832\nflow_azimuth = 30\n";

void plan_to_map(double x, double y, double& e, double& n) {
    const double a = kAzimuth * kPi / 180.0;
    e = kEast + x * std::sin(a) - y * std::cos(a);
    n = kNorth + x * std::cos(a) + y * std::sin(a);
}

void map_to_plan(double e, double n, double& x, double& y) {
    const double a = kAzimuth * kPi / 180.0;
    x = (e - kEast) * std::sin(a) + (n - kNorth) * std::cos(a);
    y = -(e - kEast) * std::cos(a) + (n - kNorth) * std::sin(a);
}

// The numbers of gdalinfo's line that starts with `key`, e.g. "Size is 9, 11".
std::vector<double> numbers_after(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return {};
    std::string line = text.substr(at + key.size(), text.find('\n', at) - at - key.size());
    for (char& c : line)
        if (c == '(' || c == ')' || c == ',') c = ' ';
    std::istringstream in(line);
    std::vector<double> v;
    for (double d = 0.0; in >> d;) v.push_back(d);
    return v;
}

// gdallocationinfo's value of every band at `where` (pixel "col row" or "-geoloc E N").
std::vector<double> band_values(const ScratchDir& dir, const std::string& where) {
    const auto r = run_in(dir.path(), "gdallocationinfo", "-valonly varn_plan_dT.tif " + where);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<double> v;
    for (double d = 0.0; in >> d;) v.push_back(d);
    return v;
}

}  // namespace

TEST(varn_report_geotiff, gdal_reads_the_plan_field_north_up_at_the_well_with_a_band_per_month_and_the_largest) {
    if (!have("ncgen") || !have("gdalinfo") || !have("gdallocationinfo"))
        GTEST_SKIP() << "ncgen (netcdf-bin) or gdalinfo / gdallocationinfo (gdal-bin) is not installed";
    ScratchDir dir;
    lay_out(dir, "plan/varn_fields.cdl", kSite);
    const auto r = run_in(dir.path(), VARN_REPORT_EXE, "--geotiff");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const auto info = run_in(dir.path(), "gdalinfo", "varn_plan_dT.tif");
    ASSERT_EQ(info.exit_status, 0) << info.err;
    EXPECT_NE(info.out.find("ID[\"EPSG\",25832]]"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Band 3 "), std::string::npos);  // two months and the year's largest
    EXPECT_EQ(info.out.find("Band 4 "), std::string::npos);
    EXPECT_NE(info.out.find("NoData Value=-9999"), std::string::npos);
    const auto size = numbers_after(info.out, "Size is");
    const auto origin = numbers_after(info.out, "Origin =");
    const auto pixel = numbers_after(info.out, "Pixel Size =");
    ASSERT_EQ(size.size(), 2u);
    ASSERT_EQ(origin.size(), 2u);
    ASSERT_EQ(pixel.size(), 2u);
    // North-up square cells of the plan grid's spacing, the well at a cell's centre.
    EXPECT_DOUBLE_EQ(pixel[0], 5.0);
    EXPECT_DOUBLE_EQ(pixel[1], -5.0);
    const double col = (kEast - origin[0]) / pixel[0], row = (kNorth - origin[1]) / pixel[1];
    EXPECT_NEAR(col - std::floor(col), 0.5, 1e-6);
    EXPECT_NEAR(row - std::floor(row), 0.5, 1e-6);
    // It covers the plan grid's corners, with less than a cell to spare beyond them.
    double e_min = 1e300, e_max = -1e300, n_min = 1e300, n_max = -1e300;
    for (const double x : {-10.0, 30.0})
        for (const double y : {-10.0, 10.0}) {
            double e = 0.0, n = 0.0;
            plan_to_map(x, y, e, n);
            e_min = std::min(e_min, e), e_max = std::max(e_max, e);
            n_min = std::min(n_min, n), n_max = std::max(n_max, n);
        }
    const double west = origin[0], east = origin[0] + size[0] * 5.0, north = origin[1],
                 south = origin[1] - size[1] * 5.0;
    EXPECT_LE(west, e_min);
    EXPECT_GT(west, e_min - 5.0);
    EXPECT_GE(east, e_max);
    EXPECT_LT(east, e_max + 5.0);
    EXPECT_GE(north, n_max);
    EXPECT_LT(north, n_max + 5.0);
    EXPECT_LE(south, n_min);
    EXPECT_GT(south, n_min - 5.0);

    // At the well: 2 K warmer in month 1, 1 K colder in month 2; the largest is the warm one.
    char at[96];
    std::snprintf(at, sizeof at, "-geoloc %.3f %.3f", kEast, kNorth);
    EXPECT_EQ(band_values(dir, at), (std::vector<double>{2.0, -1.0, 2.0}));
    // Elsewhere a cell holds the field at its centre.
    for (const auto& [px, py] : std::vector<std::pair<double, double>>{{12.0, -3.0}, {-7.0, 6.5}, {26.0, 1.0}}) {
        double e = 0.0, n = 0.0, x = 0.0, y = 0.0;
        plan_to_map(px, py, e, n);
        const double ce = origin[0] + (std::floor((e - origin[0]) / 5.0) + 0.5) * 5.0;
        const double cn = origin[1] - (std::floor((origin[1] - n) / 5.0) + 0.5) * 5.0;
        map_to_plan(ce, cn, x, y);
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        ASSERT_TRUE(x >= -10.0 && x <= 30.0 && y >= -10.0 && y <= 10.0);
        std::snprintf(at, sizeof at, "-geoloc %.3f %.3f", e, n);
        const auto v = band_values(dir, at);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_NEAR(v[0], month1(x, y), 1e-9);
        EXPECT_NEAR(v[1], -0.5 * month1(x, y), 1e-9);
        EXPECT_NEAR(v[2], v[0], 1e-9);
    }
    // The top left cell's centre lies outside the turned grid: no data in every band.
    double x = 0.0, y = 0.0;
    map_to_plan(origin[0] + 2.5, origin[1] - 2.5, x, y);
    ASSERT_FALSE(x >= -10.0 && x <= 30.0 && y >= -10.0 && y <= 10.0);
    EXPECT_EQ(band_values(dir, "0 0"), (std::vector<double>{-9999.0, -9999.0, -9999.0}));
}

TEST(varn_report_geotiff, is_refused_without_the_placement_or_the_plan_field_and_nothing_is_written) {
    if (!have("ncgen")) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    struct Case {
        const char* why;
        const char* cdl;
        std::string site;
        const char* options;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"no coordinate system", "plan/varn_fields.cdl", "well = 500000, 5400000\nflow_azimuth = 30\n", "--geotiff", 2,
         "--geotiff needs --crs=EPSG:NNNN"},
        {"no flow direction", "plan/varn_fields.cdl", "well = 500000, 5400000\ncrs = EPSG:25832\n", "--geotiff", 2,
         "--geotiff needs --flow-azimuth=DEG"},
        {"a fields file without the plan field", "fields/varn_fields.cdl", kSite, "--geotiff", 1,
         "this file holds none; nothing was written"},
        {"no fields file", "", kSite, "--geotiff", 1, "there is no such file"},
        {"the checks alone", "plan/varn_fields.cdl", kSite + "receptor = A, 500010, 5400010\n",
         "--checks-only --geotiff", 2, "--checks-only writes no map"},
        {"the field placed in another system", "plan/varn_fields.cdl",
         "well = 500000, 5400000\ncrs = EPSG:32632\nflow_azimuth = 30\n", "--geotiff", 1,
         "places its plan field in EPSG:25832"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        lay_out(dir, c.cdl, c.site);
        const auto r = run_in(dir.path(), VARN_REPORT_EXE, c.options);
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "varn_plan_dT.tif"));
        EXPECT_FALSE(fs::exists(dir / "varn_report.html"));
    }
}

TEST(varn_report_plan_field, the_first_page_names_the_field_and_why_the_model_could_not_represent_the_site) {
    if (!have("ncgen")) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    ScratchDir dir;
    lay_out(dir, "plan/varn_fields.cdl", kSite);
    std::string cdl = read_file(kCases + "plan/varn_fields.cdl");
    const std::string method = ":plan_field_method = \"hand-made linear field\" ;";
    cdl.replace(cdl.find(method), method.size(),
                method + " :plan_field_note = \"the flow is too slow for the section: <radial> spreading\" ;");
    write_file(dir / "fields.cdl", cdl);
    ASSERT_EQ(run_in(dir.path(), "ncgen", "-o varn_fields.nc fields.cdl").exit_status, 0);
    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("the flow is too slow for the section"), std::string::npos) << r.err;
    const std::string page = read_file(dir / "varn_report.html");
    EXPECT_NE(page.find("Plan field at filter depth: hand-made linear field, 5 m apart across the flow"),
              std::string::npos);
    EXPECT_NE(page.find("could not represent the site:</strong> the flow is too slow for the section: &lt;radial&gt; "
                        "spreading"),
              std::string::npos);
}

// The run writes the field's own map coordinates when it knew the site: a site file changed since
// (another well position) would put the receptors and the raster elsewhere, and is refused.
TEST(varn_report_geotiff, a_field_the_run_placed_elsewhere_on_the_map_is_refused) {
    if (!have("ncgen")) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    for (const double shift : {0.0, 10.0}) {
        SCOPED_TRACE(shift);
        ScratchDir dir;
        lay_out(dir, "", kSite);
        std::string cdl = read_file(kCases + "plan/varn_fields.cdl");
        const std::string declared = "\tint crs ;";
        cdl.replace(cdl.find(declared), declared.size(),
                    "\tdouble easting(y, x_plan) ;\n\tdouble northing(y, x_plan) ;\n" + declared);
        std::string east = " easting = ", north = " northing = ";
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 9; ++i) {
                double e = 0.0, n = 0.0;
                plan_to_map(-10.0 + 5.0 * i, -10.0 + 5.0 * j, e, n);
                char text[64];
                std::snprintf(text, sizeof text, "%s%.4f", i + j ? ", " : "", e + shift);
                east += text;
                std::snprintf(text, sizeof text, "%s%.4f", i + j ? ", " : "", n);
                north += text;
            }
        const std::string data = " ellipse_lx = 10 ;";
        cdl.replace(cdl.find(data), data.size(), east + " ;\n" + north + " ;\n" + data);
        write_file(dir / "fields.cdl", cdl);
        ASSERT_EQ(run_in(dir.path(), "ncgen", "-o varn_fields.nc fields.cdl").exit_status, 0);
        const auto r = run_in(dir.path(), VARN_REPORT_EXE, "--geotiff");
        if (shift == 0.0) {
            EXPECT_EQ(r.exit_status, 0) << r.err;
        } else {
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_NE(r.err.find("places its plan field up to 10.00 m away"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(dir / "varn_report.html"));
        }
    }
}

// A long narrow plan grid with a fine spacing: the cells grow until the raster stays within its
// bound, and the well still sits at a cell's centre.
TEST(raster_layout, a_long_narrow_grid_gets_coarser_cells_within_the_bound_around_the_well) {
    plan_field::PlanField f;
    f.x = {-10.0, 0.0, 0.001, 200000.0};
    f.y = {-1.0, 1.0};
    f.months = 1;
    for (const double azimuth : {0.0, 45.0, 120.0}) {
        SCOPED_TRACE(azimuth);
        const permit::MapOrientation map{kEast, kNorth, azimuth};
        const report::RasterLayout r = report::raster_layout(f, map);
        EXPECT_LE(static_cast<double>(r.columns) * r.rows, 4e6);
        EXPECT_GT(r.cell, 0.001);
        const double col = (kEast - r.west) / r.cell, row = (r.north - kNorth) / r.cell;
        EXPECT_NEAR(col - std::floor(col), 0.5, 1e-6);
        EXPECT_NEAR(row - std::floor(row), 0.5, 1e-6);
        // The far end of the grid lies within the raster.
        const double a = azimuth * kPi / 180.0;
        const double e = kEast + 200000.0 * std::sin(a), n = kNorth + 200000.0 * std::cos(a);
        EXPECT_GE(e, r.west);
        EXPECT_LE(e, r.west + r.columns * r.cell);
        EXPECT_LE(n, r.north);
        EXPECT_GE(n, r.north - r.rows * r.cell);
    }
}
