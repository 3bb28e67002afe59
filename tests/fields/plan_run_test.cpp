// The plan field at filter depth as a user gets it: varn --conduction=consistent --netcdf on a
// small case, read back through the library; warm and cold runs, a site at very low flow, and a
// site file that places the field and names the pair's extraction well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fields/netcdf_file.hpp"
#include "support/files.hpp"

using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

const std::string kSmallCase = std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt";

// The parameter file with the value at the start of line `line` (1-based) replaced.
std::string with_value(const std::string& text, int line, const std::string& value) {
    std::istringstream in(text);
    std::string out;
    int n = 0;
    for (std::string l; std::getline(in, l);) {
        if (++n == line) l = value + l.substr(l.find_first_of(" \t"));
        out += l + "\n";
    }
    return out;
}

// Lines of the small case: 21 kf, 22 j, 30..33 TEB.
std::string flipped_returns(std::string text) {
    for (int line = 30; line <= 33; ++line) {
        std::istringstream in(text);
        std::string l;
        for (int n = 0; n < line; ++n) std::getline(in, l);
        const double v = std::stod(l);
        text = with_value(text, line, std::to_string(-v));
    }
    return text;
}

struct PlanRun {
    int exit_status = -1;
    std::string result, err;
    std::vector<double> change, x, y;
};

PlanRun run_plan(const std::string& input, const std::string& args, const std::string& site = {}) {
    ScratchDir dir;
    write_file(dir / "varn_input.txt", input);
    if (!site.empty()) write_file(dir / "varn_site.txt", site);
    const auto r = run_in(dir.path(), VARN_EXE, args);
    PlanRun p{r.exit_status, read_file(dir / "varn_output.txt"), r.err, {}, {}, {}};
    if (r.exit_status == 0 && args.find("--netcdf") != std::string::npos) {
        NetcdfFile nc = NetcdfFile::open((dir / "varn_fields.nc").string());
        p.change = nc.get_doubles(nc.variable("plan_temperature_change"));
        p.x = nc.get_doubles(nc.variable("x_plan"));
        p.y = nc.get_doubles(nc.variable("y"));
    }
    return p;
}

// The result file's line that holds the width across the flow.
std::string width_line(const std::string& result) {
    const std::size_t at = result.find("Max Breite der Temp.anomalie");
    const std::size_t start = result.rfind('\n', at) + 1;
    return result.substr(start, at - start);
}

TEST(PlanRun, WarmAndColdReturnsGiveOppositeFieldsAndTheSameWidth) {
    const std::string warm_input = read_file(kSmallCase);
    const PlanRun warm = run_plan(warm_input, "--conduction=consistent --netcdf");
    const PlanRun cold = run_plan(flipped_returns(warm_input), "--conduction=consistent --netcdf");
    ASSERT_EQ(warm.exit_status, 0) << warm.err;
    ASSERT_EQ(cold.exit_status, 0) << cold.err;
    ASSERT_EQ(warm.change.size(), cold.change.size());
    double largest = 0.0;
    for (std::size_t k = 0; k < warm.change.size(); ++k) {
        ASSERT_EQ(warm.change[k], -cold.change[k]) << k;
        largest = std::max(largest, warm.change[k]);
    }
    EXPECT_GT(largest, 1.0);
    EXPECT_EQ(width_line(warm.result), width_line(cold.result));
    EXPECT_GT(std::stod(width_line(warm.result)), 0.0);
    // The plan's heat of the final year closes.
    const std::size_t heat = warm.err.find("varn: plan: heat of the final year in MJ: well ");
    ASSERT_NE(heat, std::string::npos) << warm.err;
    const std::string line = warm.err.substr(heat, warm.err.find('\n', heat) - heat);
    EXPECT_TRUE(line.find("discrepancy 0.000 %") != std::string::npos ||
                line.find("discrepancy -0.000 %") != std::string::npos)
        << line;
    // The axes: x_plan increases from upstream of the well, y is symmetric around 0.
    ASSERT_GT(warm.y.size(), 2u);
    EXPECT_LT(warm.x.front(), 0.0);
    EXPECT_EQ(warm.y.front(), -warm.y.back());
}

// At very low flow the section's width search found no capture width (-6 m); the field spreads
// round the well and gives a width.
TEST(PlanRun, VeryLowFlowGivesARadialFieldAndAPositiveWidth) {
    // The example's heating well for three years, kf 1e-5 m/s and j 1e-3 (lines 5, 21, 22).
    std::string input = with_value(read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt"), 5, "3");
    input = with_value(input, 21, "1e-5");
    input = with_value(input, 22, "1e-3");
    const PlanRun r = run_plan(input, "--conduction=consistent --site-values=input --netcdf");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const double width = std::stod(width_line(r.result));
    EXPECT_GT(width, 0.0);
    // Round the well: as cold 5 m downstream as 5 m to the side (within a tenth of the change).
    const std::size_t nx = r.x.size(), ny = r.y.size();
    const double h = r.x[1] - r.x[0];
    std::size_t i0 = 0;
    while (r.x[i0] < 0) ++i0;
    const std::size_t j0 = ny / 2, k = static_cast<std::size_t>(std::lround(5.0 / h));
    const std::size_t february = ny * nx;  // a month at the peak rate
    const double down = r.change[february + j0 * nx + i0 + k];
    const double side = r.change[february + (j0 + k) * nx + i0];
    EXPECT_LT(down, -0.5);
    EXPECT_NEAR(side, down, 0.1 * std::fabs(r.change[february + j0 * nx + i0]));
}

TEST(PlanRun, SiteFilePlacesTheFieldAndAddsTheExtractionWell) {
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(kSmallCase));
    // Flow to the east; the extraction well 15 m upstream (west) of the return well.
    write_file(dir / "varn_site.txt",
               "well = 500000, 5300000\ncrs = EPSG:25832\nflow_azimuth = 90\nextraction_well = 499985, 5300000\n");
    const auto r = run_in(dir.path(), VARN_EXE, "--conduction=consistent --netcdf");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("with the extraction well's flow"), std::string::npos) << r.err;
    NetcdfFile nc = NetcdfFile::open((dir / "varn_fields.nc").string());
    const int change = nc.variable("plan_temperature_change");
    EXPECT_EQ(nc.text_attribute(change, "grid_mapping"), "crs");
    EXPECT_EQ(nc.text_attribute(change, "coordinates"), "easting northing");
    EXPECT_EQ(nc.text_attribute(nc.variable("crs"), "epsg_code"), "EPSG:25832");
    EXPECT_NE(nc.text_attribute(nc.variable("crs"), "crs_wkt").find("25832"), std::string::npos);
    const std::vector<double> x = nc.get_doubles(nc.variable("x_plan"));
    const std::vector<double> y = nc.get_doubles(nc.variable("y"));
    const std::vector<double> east = nc.get_doubles(nc.variable("easting"));
    const std::vector<double> north = nc.get_doubles(nc.variable("northing"));
    // Flow to the east: x grows eastwards, +y (left of the flow) is north.
    const std::size_t nx = x.size();
    const std::size_t j = 1, i = 2;
    EXPECT_NEAR(east[j * nx + i], 500000 + x[i], 1e-6);
    EXPECT_NEAR(north[j * nx + i], 5300000 + y[j], 1e-6);
    // The extraction well draws the returned water upstream: warmer 15 m upstream than 15 m to
    // the side of the well, where the flow is the same without the pair.
    const std::vector<double> dT = nc.get_doubles(change);
    const std::size_t ny = y.size();
    const double h = x[1] - x[0];
    std::size_t i0 = 0;
    while (x[i0] < 0) ++i0;
    const std::size_t k = static_cast<std::size_t>(std::lround(10.0 / h)), month3 = 2 * ny * nx;
    EXPECT_GT(dT[month3 + (ny / 2) * nx + i0 - k], dT[month3 + (ny / 2 + k) * nx + i0]);
    EXPECT_GT(dT[month3 + (ny / 2) * nx + i0 - k], 0.1);
}

// Returned water below 0 degC is no marker: the width is the one of the same change in warmer
// groundwater.
TEST(PlanRun, ReturnBelowFreezingGivesTheSameWidthAsTheSameChangeAbove) {
    const std::string cold = flipped_returns(read_file(kSmallCase));
    const PlanRun freezing = run_plan(cold, "--conduction=consistent --groundwater-temperature=1");
    const PlanRun mild = run_plan(cold, "--conduction=consistent --groundwater-temperature=12");
    ASSERT_EQ(freezing.exit_status, 0) << freezing.err;
    ASSERT_EQ(mild.exit_status, 0) << mild.err;
    EXPECT_GT(std::stod(width_line(freezing.result)), 0.0);
    EXPECT_EQ(width_line(freezing.result), width_line(mild.result));
}

// The example: the width does not step with the output spacing Gdx, it settles as the plan
// spacing shrinks, and the field's centre line carries the section's annual mean.
TEST(PlanRun, ExampleWidthIsFreeOfGdxConvergesWithSpacingAndFollowsTheSection) {
    const std::string example = read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt");
    std::vector<std::string> widths;
    for (const char* gdx : {"2", "10"}) {
        const PlanRun r = run_plan(with_value(example, 62, gdx), "--conduction=consistent --plan-spacing=2");
        ASSERT_EQ(r.exit_status, 0) << r.err;
        widths.push_back(width_line(r.result));
    }
    EXPECT_EQ(widths[0], widths[1]);
    std::vector<double> ly;
    for (const char* h : {"4", "2", "1"})
        ly.push_back(std::stod(
            width_line(run_plan(example, std::string("--conduction=consistent --plan-spacing=") + h).result)));
    EXPECT_LT(std::fabs(ly[2] - ly[1]), 0.02 * ly[2]);
    EXPECT_LT(std::fabs(ly[1] - ly[0]), 0.02 * ly[2]);

    // Annual mean of the filter-layer change along the flow: section against the field's centre.
    ScratchDir dir;
    write_file(dir / "varn_input.txt", example);
    const auto run = run_in(dir.path(), VARN_EXE, "--conduction=consistent --netcdf");
    ASSERT_EQ(run.exit_status, 0) << run.err;
    NetcdfFile nc = NetcdfFile::open((dir / "varn_fields.nc").string());
    const std::vector<double> x = nc.get_doubles(nc.variable("x"));
    const std::vector<double> section = nc.get_doubles(nc.variable("temperature_change"));
    const std::vector<double> xp = nc.get_doubles(nc.variable("x_plan"));
    const std::vector<double> yp = nc.get_doubles(nc.variable("y"));
    const std::vector<double> plan = nc.get_doubles(nc.variable("plan_temperature_change"));
    const int nzA = static_cast<int>(nc.double_attribute(NetcdfFile::kGlobal, "nzA").at(0));
    const int nzH = static_cast<int>(nc.double_attribute(NetcdfFile::kGlobal, "nzH").at(0));
    const std::size_t nx = x.size(), nz = section.size() / (12 * nx), npx = xp.size(), ny = yp.size();
    const auto nearest = [](const std::vector<double>& v, double at) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < v.size(); ++i)
            if (std::fabs(v[i] - at) < std::fabs(v[best] - at)) best = i;
        return best;
    };
    for (const double at : {5.0, 20.0, 50.0, 100.0, 200.0, 300.0}) {
        const std::size_t i = nearest(x, at), ip = nearest(xp, at);
        double s = 0.0, p = 0.0;
        for (std::size_t m = 0; m < 12; ++m) {
            for (int k = nzA + 1; k <= nzA + nzH; ++k)
                s += section[(m * nz + static_cast<std::size_t>(k)) * nx + i] / nzH;
            p += plan[(m * ny + ny / 2) * npx + ip];
        }
        EXPECT_NEAR(p / 12, s / 12, 0.4) << "x " << at;
    }
}

// GDAL reads the placed field: its size and the site's coordinate system.
TEST(PlanRun, GdalReadsThePlacedFieldInTheSitesSystem) {
    if (std::system("command -v gdalinfo > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdalinfo (Debian package gdal-bin) is not installed";
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(kSmallCase));
    write_file(dir / "varn_site.txt", "well = 500000, 5300000\ncrs = EPSG:25832\nflow_azimuth = 30\n");
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--conduction=consistent --netcdf").exit_status, 0);
    NetcdfFile nc = NetcdfFile::open((dir / "varn_fields.nc").string());
    const std::size_t nx = nc.get_doubles(nc.variable("x_plan")).size();
    const std::size_t ny = nc.get_doubles(nc.variable("y")).size();
    const auto info = run_in(dir.path(), "gdalinfo", "NETCDF:varn_fields.nc:plan_temperature_change");
    ASSERT_EQ(info.exit_status, 0) << info.err;
    EXPECT_NE(info.out.find("Size is " + std::to_string(nx) + ", " + std::to_string(ny)), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("UTM zone 32N"), std::string::npos) << info.out;
}

// A spacing too coarse for the zone of well water is said, on standard error and in the file.
TEST(PlanRun, ASiteTheGridCannotHoldIsSaidNotHidden) {
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(kSmallCase));
    const auto r = run_in(dir.path(), VARN_EXE, "--conduction=consistent --plan-spacing=40 --netcdf");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("varn: plan: the model cannot represent this site: the plan spacing of 40 m"),
              std::string::npos)
        << r.err;
    NetcdfFile nc = NetcdfFile::open((dir / "varn_fields.nc").string());
    EXPECT_NE(nc.text_attribute(NetcdfFile::kGlobal, "plan_field_note").find("capture width"), std::string::npos);
    // A spacing that holds it leaves the note out.
    const auto fine = run_in(dir.path(), VARN_EXE, "--conduction=consistent --netcdf");
    ASSERT_EQ(fine.exit_status, 0) << fine.err;
    EXPECT_EQ(fine.err.find("cannot represent"), std::string::npos) << fine.err;
    NetcdfFile again = NetcdfFile::open((dir / "varn_fields.nc").string());
    EXPECT_FALSE(again.has_attribute(NetcdfFile::kGlobal, "plan_field_note"));
}

TEST(PlanRun, PlanSpacingNeedsTheConsistentForm) {
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(kSmallCase));
    const auto r = run_in(dir.path(), VARN_EXE, "--plan-spacing=2");
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("--conduction=consistent"), std::string::npos) << r.err;
    // A given spacing is the field's spacing.
    const auto ok = run_in(dir.path(), VARN_EXE, "--conduction=consistent --plan-spacing=1.5 --netcdf");
    ASSERT_EQ(ok.exit_status, 0) << ok.err;
    NetcdfFile nc = NetcdfFile::open((dir / "varn_fields.nc").string());
    EXPECT_EQ(nc.double_attribute(NetcdfFile::kGlobal, "plan_spacing_m").at(0), 1.5);
    EXPECT_FALSE(nc.text_attribute(NetcdfFile::kGlobal, "plan_field_method").empty());
}

TEST(PlanRun, TheDefaultFormWritesNoPlanField) {
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(kSmallCase));
    const auto r = run_in(dir.path(), VARN_EXE, "--netcdf");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err.find("varn: plan:"), std::string::npos);
    NetcdfFile nc = NetcdfFile::open((dir / "varn_fields.nc").string());
    EXPECT_THROW(nc.variable("plan_temperature_change"), NetcdfError);
    EXPECT_FALSE(nc.has_attribute(NetcdfFile::kGlobal, "plan_field_method"));
}

}  // namespace
