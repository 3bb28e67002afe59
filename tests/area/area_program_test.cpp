// varn-area as a real process on small systems: superposition of far and of in-line systems, the
// order of the table's rows, the feedback loop, the job lists, a combination without a system,
// and each refusal of the table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "fields/netcdf_file.hpp"
#include "fields/plan_field.hpp"
#include "study/csv.hpp"
#include "study/job_list.hpp"
#include "area/return_shift.hpp"
#include "study/parameter_file.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

constexpr double kPi = 3.14159265358979323846;
const std::string kInput = std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt";
const std::string kHeader = "name,input,easting,northing,extraction_easting,extraction_northing,feedback\n";

testsupport::ProcessResult run_area(const fs::path& dir, const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += study::shell_quote(a) + " ";
    return testsupport::run_in(dir, VARN_AREA_EXE, line);
}

// An aquifer folder: the site file (flow to the east in ETRS89 / UTM 32N), the parameter file
// sys.txt and the table.
void lay_out(const fs::path& dir, const std::string& rows, double azimuth = 90.0) {
    fs::create_directories(dir);
    write_file(dir / "varn_site.txt", "crs = EPSG:25832\nflow_azimuth = " + std::to_string(azimuth) + "\n");
    fs::copy_file(kInput, dir / "sys.txt", fs::copy_options::overwrite_existing);
    write_file(dir / "AREA.csv", kHeader + rows);
}

// interference.csv as a map from "from,to,month" to the two values.
std::map<std::string, std::pair<std::string, std::string>> interference(const fs::path& path) {
    std::map<std::string, std::pair<std::string, std::string>> out;
    const auto rows = study::parse_csv(read_file(path));
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (rows[r].size() == 5) out[rows[r][0] + "," + rows[r][1] + "," + rows[r][2]] = {rows[r][3], rows[r][4]};
    return out;
}

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

struct Grid {
    std::vector<double> e, n, v;  // v[(m * n + r) * e + c]
};
Grid read_grid(const fs::path& path) {
    NetcdfFile nc = NetcdfFile::open(path.string());
    return {nc.get_doubles(nc.variable("easting")), nc.get_doubles(nc.variable("northing")),
            nc.get_doubles(nc.variable("temperature_change"))};
}

// A plan field's value at a map point, bilinear, placed by the brief's rotation and written here
// apart from the program's own sampling.
double plan_at(const plan_field::PlanField& f, std::size_t m, double e0, double n0, double az, double e, double n) {
    const double s = std::sin(az * kPi / 180.0), c = std::cos(az * kPi / 180.0);
    const double x = (e - e0) * s + (n - n0) * c, y = -(e - e0) * c + (n - n0) * s;
    std::size_t i = 0, j = 0;
    while (i + 2 < f.x.size() && f.x[i + 1] <= x) ++i;
    while (j + 2 < f.y.size() && f.y[j + 1] <= y) ++j;
    const double u = (x - f.x[i]) / (f.x[i + 1] - f.x[i]), w = (y - f.y[j]) / (f.y[j + 1] - f.y[j]);
    return (1 - u) * (1 - w) * f.at(m, j, i) + u * (1 - w) * f.at(m, j, i + 1) + (1 - u) * w * f.at(m, j + 1, i) +
           u * w * f.at(m, j + 1, i + 1);
}

const char* const kOutputs[] = {"area_fields.nc", "area_dT.tif", "area_outlines.geojson", "interference.csv",
                                "area.html"};

TEST(area_program, systems_2_km_apart_across_the_flow_keep_each_its_own_field) {
    ScratchDir dir;
    lay_out(dir / "pair",
            "a,sys.txt,500000,5300000,499980,5300000,none\nb,sys.txt,500000,5302000,499980,5302000,none\n");
    lay_out(dir / "alone", "a,sys.txt,500000,5300000,499980,5300000,none\n");
    const auto p = run_area(dir / "pair", {"run", "AREA.csv", "--out", "out", "--jobs", "2"});
    ASSERT_EQ(p.exit_status, 0) << p.err;
    const auto q = run_area(dir / "alone", {"run", "AREA.csv", "--out", "out"});
    ASSERT_EQ(q.exit_status, 0) << q.err;

    const auto pair = interference(dir / "pair/out/interference.csv");
    const auto alone = interference(dir / "alone/out/interference.csv");
    for (const char* m : {"1", "2", "3", "4"}) {
        for (const char* cross : {"a,b,", "b,a,"}) {
            EXPECT_EQ(number(pair.at(cross + std::string(m)).first), 0.0);
            EXPECT_EQ(number(pair.at(cross + std::string(m)).second), 0.0);
        }
        EXPECT_EQ(pair.at(std::string("a,a,") + m), alone.at(std::string("a,a,") + m));
        EXPECT_EQ(pair.at(std::string("all,a,") + m), alone.at(std::string("all,a,") + m));
    }
    // Every cell of a's own raster holds the same value in the pair's raster (the same cells:
    // both are anchored at a's return well).
    const Grid g2 = read_grid(dir / "pair/out/area_fields.nc"), g1 = read_grid(dir / "alone/out/area_fields.nc");
    const double cell = g1.e[1] - g1.e[0];
    ASSERT_DOUBLE_EQ(g2.e[1] - g2.e[0], cell);
    const long dc = std::lround((g1.e[0] - g2.e[0]) / cell), dr = std::lround((g1.n[0] - g2.n[0]) / cell);
    ASSERT_NEAR(g1.e[0] - g2.e[0], dc * cell, 1e-6);
    ASSERT_NEAR(g1.n[0] - g2.n[0], dr * cell, 1e-6);
    double largest = 0.0;
    for (std::size_t m = 0; m < 4; ++m)
        for (std::size_t r = 0; r < g1.n.size(); ++r)
            for (std::size_t c = 0; c < g1.e.size(); ++c) {
                const double v1 = g1.v[(m * g1.n.size() + r) * g1.e.size() + c];
                const double v2 = g2.v[(m * g2.n.size() + r + static_cast<std::size_t>(dr)) * g2.e.size() + c +
                                       static_cast<std::size_t>(dc)];
                ASSERT_EQ(v1, v2) << m << " " << r << " " << c;
                largest = std::max(largest, std::fabs(v1));
            }
    EXPECT_GT(largest, 1.0);  // the fixture has a plume to compare
}

TEST(area_program, in_line_systems_add_the_upstream_plume_to_the_downstream_intake) {
    ScratchDir dir;
    // Flow to the east: "up" returns at 500000, "down" draws at 500030 and returns at 500060.
    lay_out(dir.path(), "down,sys.txt,500060,5300000,500030,5300000,none\nup,sys.txt,500000,5300000,,,none\n");
    // The authority's limits, named by the aquifer's site file.
    write_file(dir / "varn_site.txt", read_file(dir / "varn_site.txt") + "limits = limits.txt\n");
    write_file(dir / "limits.txt", "max_change_K = 5.5\nmax_extraction_change_K = 1\n");
    const auto p = run_area(dir.path(), {"run", "AREA.csv", "--out", "out"});
    ASSERT_EQ(p.exit_status, 0) << p.err;
    const auto in = interference(dir / "out/interference.csv");
    plan_field::PlanField up, down;
    std::string error;
    ASSERT_EQ(plan_field::read_plan_field((dir / "out/systems/up/varn_fields.nc").string(), up, error),
              plan_field::ReadStatus::read)
        << error;
    ASSERT_EQ(plan_field::read_plan_field((dir / "out/systems/down/varn_fields.nc").string(), down, error),
              plan_field::ReadStatus::read)
        << error;
    const Grid g = read_grid(dir / "out/area_fields.nc");
    double strongest = 0.0;
    for (std::size_t m = 0; m < 4; ++m) {
        const std::string month = std::to_string(m + 1);
        const double from_up = plan_at(up, m, 500000, 5300000, 90, 500030, 5300000);
        const double own = plan_at(down, m, 500060, 5300000, 90, 500030, 5300000);
        EXPECT_NEAR(number(in.at("up,down," + month).first), from_up, 1e-9);
        EXPECT_NEAR(number(in.at("down,down," + month).first), own, 1e-9);
        EXPECT_NEAR(number(in.at("all,down," + month).first), from_up + own, 1e-9);
        EXPECT_EQ(in.at("up,up," + month).first, "");  // up has no extraction well
        // The combined raster at the intake's cell (the intake lies on a cell centre).
        const double cell = g.e[1] - g.e[0];
        const double c = (500030 - g.e[0]) / cell, r = (5300000 - g.n[0]) / cell;
        ASSERT_NEAR(c, std::round(c), 1e-6);
        ASSERT_NEAR(r, std::round(r), 1e-6);
        const std::size_t at = (m * g.n.size() + static_cast<std::size_t>(std::lround(r))) * g.e.size() +
                               static_cast<std::size_t>(std::lround(c));
        EXPECT_NEAR(g.v[at], from_up + own, 1e-9);
        strongest = std::max(strongest, std::fabs(from_up));
    }
    EXPECT_GT(strongest, 0.5);  // the upstream plume does reach the intake
    // The page ranks the downstream intake first among the worst-affected wells, with the largest
    // change over the months that the upstream system causes there.
    double worst = 0.0;
    for (std::size_t m = 0; m < 4; ++m) {
        const double v = number(in.at("up,down," + std::to_string(m + 1)).first);
        if (std::fabs(v) > std::fabs(worst)) worst = v;
    }
    char row[160];
    std::snprintf(row, sizeof row, "<tr><td>down</td><td>extraction</td><td class=\"bad\">%.3f</td>", worst);
    const std::string page = read_file(dir / "out/area.html");
    const std::size_t ranked = page.find("Worst-affected wells");
    ASSERT_NE(ranked, std::string::npos);
    EXPECT_EQ(page.find("<tr><td>", ranked), page.find(row, ranked)) << page.substr(ranked);
    EXPECT_NE(page.find("<svg"), std::string::npos);

    // The limits: the returned change (TEB 2 5 6 0, the well idle in month 4) and the intake
    // change from both systems, at its largest over the months.
    double intake = 0.0;
    int intake_month = 0;
    for (int m = 1; m <= 4; ++m) {
        const double v = number(in.at("all,down," + std::to_string(m)).first);
        if (std::fabs(v) > std::fabs(intake)) {
            intake = v;
            intake_month = m;
        }
    }
    const auto verdicts = study::parse_csv(read_file(dir / "out/verdicts.csv"));
    ASSERT_EQ(verdicts.size(), 5u);  // the header and two limits for each of two systems
    EXPECT_EQ(verdicts[1], (std::vector<std::string>{"down", "max_change_K", "5.5", "6", "3", "fail"}));
    EXPECT_EQ(verdicts[2], (std::vector<std::string>{"down", "max_extraction_change_K", "1", study::number_text(intake),
                                                     std::to_string(intake_month), intake > 1.0 ? "fail" : "pass"}));
    EXPECT_EQ(verdicts[4][5], "not judged: the system has no extraction well");
    EXPECT_NE(page.find("<h2>Limits</h2>"), std::string::npos);

    // Without the upstream system the downstream intake keeps only its own change.
    const auto w = run_area(dir.path(), {"collect", "out", "--without", "up"});
    ASSERT_EQ(w.exit_status, 0) << w.err;
    const auto alone = interference(dir / "out/without_up/interference.csv");
    EXPECT_EQ(alone.count("up,down,1"), 0u);
    for (const char* m : {"1", "2", "3", "4"})
        EXPECT_EQ(alone.at(std::string("all,down,") + m).first, in.at(std::string("down,down,") + m).first);
    EXPECT_TRUE(fs::exists(dir / "out/without_up/area.html"));
}

TEST(area_program, the_order_of_the_rows_changes_no_byte_of_the_outputs) {
    ScratchDir dir;
    const std::string a = "a,sys.txt,500000,5300000,499980,5300010,none\n", b = "b,sys.txt,500045,5300012,,,none\n",
                      c = "c,sys.txt,500020,5299960,500000,5299950,none\n";
    lay_out(dir / "abc", a + b + c);
    lay_out(dir / "cab", c + a + b);
    ASSERT_EQ(run_area(dir / "abc", {"run", "AREA.csv", "--out", "out"}).exit_status, 0);
    ASSERT_EQ(run_area(dir / "cab", {"run", "AREA.csv", "--out", "out"}).exit_status, 0);
    for (const char* name : kOutputs) {
        const std::string one = read_file(dir / "abc/out" / name), two = read_file(dir / "cab/out" / name);
        EXPECT_FALSE(one.empty()) << name;
        EXPECT_TRUE(one == two) << name << " differs";
    }
}

TEST(area_program, the_gis_tools_read_the_combined_field_in_the_aquifers_coordinate_system) {
    for (const char* tool : {"gdalinfo", "ogrinfo", "ncdump"})
        if (std::system(("command -v " + std::string(tool) + " > /dev/null").c_str()) != 0)
            GTEST_SKIP() << tool << " is not installed (apt-get install gdal-bin netcdf-bin)";
    ScratchDir dir;
    lay_out(dir.path(), "a,sys.txt,500000,5300000,499980,5300010,none\nb,sys.txt,500045,5300012,,,none\n", 60.0);
    ASSERT_EQ(run_area(dir.path(), {"run", "AREA.csv", "--out", "out"}).exit_status, 0);
    const auto tool = [&](const std::string& command) {
        const auto r = testsupport::run_in(dir / "out", "/bin/sh", "-c " + study::shell_quote(command));
        EXPECT_EQ(r.exit_status, 0) << command << r.err;
        return r.out;
    };
    const Grid g = read_grid(dir / "out/area_fields.nc");
    const std::string info = tool("gdalinfo area_dT.tif");
    EXPECT_NE(info.find("ID[\"EPSG\",25832]"), std::string::npos) << info;
    EXPECT_NE(info.find("Size is " + std::to_string(g.e.size()) + ", " + std::to_string(g.n.size())), std::string::npos)
        << info;
    EXPECT_NE(info.find("Band 5 "), std::string::npos) << info;  // four months and the year's largest change
    EXPECT_EQ(info.find("Band 6 "), std::string::npos) << info;
    // The GeoTIFF's top-left corner is the NetCDF raster's north-west cell edge.
    const double cell = g.e[1] - g.e[0];
    char origin[96];
    std::snprintf(origin, sizeof origin, "Origin = (%.15f,%.15f)", g.e.front() - cell / 2, g.n.back() + cell / 2);
    EXPECT_NE(info.find(origin), std::string::npos) << origin << "\n" << info;
    // The GeoTIFF's cells are the raster's own: its strongest cell of month 1, read back by GDAL.
    std::size_t best = 0;
    for (std::size_t k = 0; k < g.e.size() * g.n.size(); ++k)
        if (std::fabs(g.v[k]) > std::fabs(g.v[best])) best = k;
    const std::size_t col = best % g.e.size(), row_from_top = g.n.size() - 1 - best / g.e.size();
    const std::string value =
        tool("gdallocationinfo -valonly -b 1 area_dT.tif " + std::to_string(col) + " " + std::to_string(row_from_top));
    EXPECT_NEAR(std::strtod(value.c_str(), nullptr), g.v[best], 1e-9 * std::fabs(g.v[best])) << value;
    EXPECT_GT(std::fabs(g.v[best]), 1.0);
    const std::string layers = tool("ogrinfo -so area_outlines.geojson area_outlines");
    EXPECT_NE(layers.find("Geometry: Multi Polygon"), std::string::npos) << layers;
    EXPECT_NE(layers.find("threshold_K: "), std::string::npos) << layers;
    EXPECT_NE(layers.find("kind: String"), std::string::npos) << layers;
    const std::string header = tool("ncdump -h area_fields.nc");
    EXPECT_NE(header.find(":Conventions = \"CF-1.8\""), std::string::npos) << header;
    EXPECT_NE(header.find("temperature_change:grid_mapping = \"crs\""), std::string::npos) << header;
    EXPECT_NE(header.find("crs:epsg_code = \"EPSG:25832\""), std::string::npos) << header;
}

TEST(area_program, a_return_that_follows_its_recirculating_intake_settles_and_says_so) {
    ScratchDir dir;
    // The pair draws 30 m upstream of its own return well: a little of its return comes back
    // against the flow.
    lay_out(dir.path(), "loop,sys.txt,500000,5300000,499970,5300000,spread\n");
    const auto p = run_area(dir.path(), {"run", "AREA.csv", "--out", "out"});
    ASSERT_EQ(p.exit_status, 0) << p.err;
    EXPECT_NE(p.err.find("varn-area: round 2:"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("settled in"), std::string::npos) << p.err;
    EXPECT_NE(read_file(dir / "out/area.html").find("settled in"), std::string::npos);
    // The last round is a fixed point: the intake it gives is the shift it ran with, within 0.01 K,
    // and the case ran with its TEB moved by that shift.
    const auto rows = study::parse_csv(read_file(dir / "out/feedback_rounds.csv"));
    ASSERT_GT(rows.size(), 1u);
    const std::string last = rows.back()[0];
    EXPECT_GE(std::stoi(last), 2);
    study::ParameterText base, ran;
    std::string why;
    ASSERT_TRUE(study::parse_parameter_text(read_file(kInput), base, why));
    ASSERT_TRUE(study::parse_parameter_text(read_file(dir / "out/systems/loop/varn_input.txt"), ran, why));
    const auto teb = study::lines_of(base, "temperature_factor");
    double biggest = 0.0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r][0] != last) continue;
        const double shift = number(rows[r][3]), intake = number(rows[r][4]);
        EXPECT_LE(std::fabs(intake - shift), 0.01) << "month " << rows[r][2];
        const std::size_t m = std::stoul(rows[r][2]) - 1;
        EXPECT_NEAR(number(ran.lines[teb[m]]) - number(base.lines[teb[m]]), shift, 1e-12);
        biggest = std::max(biggest, std::fabs(shift));
    }
    EXPECT_GT(biggest, 0.05);  // the fixture does recirculate
    // interference.csv's total intake is the final round's.
    const auto in = interference(dir / "out/interference.csv");
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (rows[r][0] == last) {
            EXPECT_EQ(in.at("all,loop," + rows[r][2]).first, rows[r][4]);
        }
}

TEST(area_program, a_pair_that_draws_its_own_plume_does_not_settle_and_is_not_called_final) {
    ScratchDir dir;
    // The pair draws 12 m downstream of its own return well: most of its return comes back, each
    // round moves the intake by some 85 % of the round before, and ten rounds do not settle it.
    lay_out(dir.path(), "loop,sys.txt,500000,5300000,500012,5300000,spread\n");
    const auto p = run_area(dir.path(), {"run", "AREA.csv", "--out", "out"});
    EXPECT_EQ(p.exit_status, 3) << p.err;
    EXPECT_NE(p.err.find("varn-area: round 10: the intakes moved by"), std::string::npos) << p.err;
    EXPECT_EQ(p.err.find("round 11"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("varn-area: NOT FINAL: after 10 rounds the intakes still moved by"), std::string::npos)
        << p.err;
    EXPECT_NE(read_file(dir / "out/area.html").find("NOT FINAL: after 10 rounds"), std::string::npos);
    // The rounds' record shows an intake that still moves by more than 0.01 K in the last one.
    double moved = 0.0;
    for (const auto& row : study::parse_csv(read_file(dir / "out/feedback_rounds.csv")))
        if (row.size() == 5 && row[0] == "10") moved = std::max(moved, std::fabs(number(row[4]) - number(row[3])));
    EXPECT_GT(moved, 0.01);
}

TEST(area_program, emitted_job_lists_and_collect_give_what_run_gives) {
    ScratchDir dir;
    lay_out(dir.path(), "a,sys.txt,500000,5300000,,,none\nb,sys.txt,500030,5300000,500020,5300008,none\n");
    ASSERT_EQ(run_area(dir.path(), {"run", "AREA.csv", "--out", "ran"}).exit_status, 0);
    const auto e = run_area(dir.path(), {"run", "AREA.csv", "--emit", "emitted"});
    ASSERT_EQ(e.exit_status, 0) << e.err;
    EXPECT_FALSE(fs::exists(dir / "emitted/systems/a/log.txt")) << "--emit ran a system";
    EXPECT_TRUE(fs::exists(dir / "emitted/slurm_array.sh"));
    const auto before = run_area(dir.path(), {"collect", "emitted"});
    EXPECT_EQ(before.exit_status, 1);
    EXPECT_EQ(before.out, "missing a\nmissing b\n");
    const std::string jobs = read_file(dir / "emitted/jobs.txt");
    std::size_t start = 0, count = 0;
    for (std::size_t end; (end = jobs.find('\n', start)) != std::string::npos; start = end + 1, ++count)
        ASSERT_EQ(std::system(jobs.substr(start, end - start).c_str()), 0);
    EXPECT_EQ(count, 2u);
    const auto c = run_area(dir.path(), {"collect", "emitted"});
    ASSERT_EQ(c.exit_status, 0) << c.err;
    for (const char* name : kOutputs)
        EXPECT_TRUE(read_file(dir / "ran" / name) == read_file(dir / "emitted" / name)) << name;
}

// The ground of the sum. varn's plan transport is linear in the returned change for one flow
// field and one exchange rate with the layers above and below: a returned series scaled by 2
// gives exactly twice the field. The exchange rate each run takes from its own series (heat
// leaving over heat held), so two series of different shapes on one well add up to the field of
// their sum only approximately: on this fixture within 0.52 K of a largest change of 6.5 K.
TEST(superposition, the_plan_field_is_linear_in_the_returned_change) {
    ScratchDir dir;
    const std::string base = read_file(kInput);  // TEB 2, 5, 6, 0
    const std::vector<std::pair<std::string, std::vector<double>>> cases = {
        {"a", {}}, {"twice", {2.0, 5.0, 6.0, 0.0}}, {"b", {-1.0, -6.0, -5.5, 2.0}}, {"sum", {1.0, -1.0, 0.5, 2.0}}};
    std::vector<plan_field::PlanField> f(cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const fs::path d = dir / cases[k].first;
        fs::create_directories(d);
        write_file(d / "varn_input.txt", cases[k].second.empty() ? base : area::shifted_input(base, cases[k].second));
        const auto r = testsupport::run_in(d, VARN_EXE, "--netcdf --conduction=consistent --site-values=input");
        ASSERT_EQ(r.exit_status, 0) << r.err;
        std::string error;
        ASSERT_EQ(plan_field::read_plan_field((d / "varn_fields.nc").string(), f[k], error),
                  plan_field::ReadStatus::read)
            << error;
        ASSERT_EQ(f[k].change.size(), f[0].change.size());
    }
    // TEB of a: 2 5 6 0; twice: 4 10 12 0; b: 1 -1 0.5 2; sum: 3 4 6.5 2. The rates are the same.
    double largest = 0.0, scaled = 0.0, added = 0.0;
    for (std::size_t i = 0; i < f[0].change.size(); ++i) {
        largest = std::max(largest, std::fabs(f[3].change[i]));
        scaled = std::max(scaled, std::fabs(2.0 * f[0].change[i] - f[1].change[i]));
        added = std::max(added, std::fabs(f[0].change[i] + f[2].change[i] - f[3].change[i]));
    }
    EXPECT_GT(largest, 1.0);
    EXPECT_LE(scaled, 1e-9 * largest);
    EXPECT_LE(added, 0.1 * largest) << "largest " << largest;
}

struct Refused {
    const char* rows;
    int status;
    const char* said;
};

TEST(area_program, refuses_a_table_with_line_and_reason_and_writes_no_area) {
    ScratchDir dir;
    // A parameter file whose layout varn cannot read, and one whose values varn refuses.
    write_file(dir / "torn.txt", "just a line\n");
    std::string dry = read_file(kInput);
    dry.replace(dry.find("0.00082"), 7, "-0.0008");  // kf below zero
    write_file(dir / "dry.txt", dry);
    const Refused cases[] = {
        {"a,sys.txt,500000,5300000,,,\nb,sys.txt,500100,5300000,,,\na,sys.txt,500200,5300000,,,\n", 2,
         "AREA.csv, line 4: the name a is given twice (first on line 2)"},
        {"a,sys.txt,500000,5300000,,,\nfar,sys.txt,500000,1000000,,,\n", 2,
         "AREA.csv, line 3: system far: the well (500000.00, 1000000.00)"},
        {"a,sys.txt,500000,5300000,,,\nb,sys.txt,500004,5300003,,,\n", 2,
         "AREA.csv, line 3: the return well of b lies 5.00 m from the return well of a (line 2); wells of different "
         "systems must stand at least 10 m apart"},
        {"a,sys.txt,500000,5300000,,,\nt,torn.txt,500100,5300000,,,\n", 2,
         "AREA.csv, line 3: system t: varn refuses the parameter file"},
        {"a,sys.txt,500000,5300000,,,\nd,dry.txt,500100,5300000,,,\n", 1, "AREA.csv, line 3: system d: varn refused"},
    };
    for (const Refused& c : cases) {
        fs::remove_all(dir / "out");
        lay_out(dir.path(), c.rows);
        const auto p = run_area(dir.path(), {"run", "AREA.csv", "--out", "out"});
        EXPECT_EQ(p.exit_status, c.status) << c.rows << p.err;
        EXPECT_NE(p.err.find(c.said), std::string::npos) << p.err;
        EXPECT_FALSE(fs::exists(dir / "out/interference.csv")) << c.rows;
    }
    // The aquifer's site file: beside the table, with crs and flow_azimuth, naming no well.
    const struct {
        const char* site;
        const char* said;
    } sites[] = {
        {nullptr, "varn_site.txt is missing"},
        {"crs = EPSG:25832\n", "must give crs and flow_azimuth"},
        {"crs = EPSG:25832\nflow_azimuth = 90\nwell = 500000,5300000\n", "names no well"},
        {"crs = EPSG:25832\nflow_azimuth = 90\nlimits = none.txt\n", "the limits file"},
    };
    for (const auto& c : sites) {
        lay_out(dir.path(), "a,sys.txt,500000,5300000,,,\n");
        if (c.site == nullptr)
            fs::remove(dir / "varn_site.txt");
        else
            write_file(dir / "varn_site.txt", c.site);
        const auto p = run_area(dir.path(), {"run", "AREA.csv", "--out", "out"});
        EXPECT_EQ(p.exit_status, 2) << p.err;
        EXPECT_NE(p.err.find(c.said), std::string::npos) << p.err;
    }
    // The far system's reason names the coordinate system's area of use.
    lay_out(dir.path(), "far,sys.txt,500000,1000000,,,\n");
    EXPECT_NE(run_area(dir.path(), {"run", "AREA.csv", "--out", "out"}).err.find("area of use"), std::string::npos);
}

}  // namespace

TEST(area_program, collect_lays_out_the_next_round_until_the_intakes_settle_as_run_does) {
    ScratchDir dir;
    lay_out(dir.path(), "loop,sys.txt,500000,5300000,499970,5300000,spread\n");
    ASSERT_EQ(run_area(dir.path(), {"run", "AREA.csv", "--out", "ran"}).exit_status, 0);
    ASSERT_EQ(run_area(dir.path(), {"run", "AREA.csv", "--emit", "emitted"}).exit_status, 0);
    int rounds = 0;
    for (;;) {
        const std::string jobs = read_file(dir / "emitted/jobs.txt");
        ASSERT_EQ(std::system(jobs.substr(0, jobs.find('\n')).c_str()), 0);
        ++rounds;
        const auto c = run_area(dir.path(), {"collect", "emitted"});
        if (c.exit_status == 0) break;
        ASSERT_EQ(c.exit_status, 3) << c.err;
        EXPECT_NE(c.err.find("NOT FINAL: round " + std::to_string(rounds + 1) + " is laid out"), std::string::npos)
            << c.err;
        EXPECT_FALSE(fs::exists(dir / "emitted/interference.csv")) << "a round that moved was written as an answer";
        ASSERT_LT(rounds, 10);
    }
    EXPECT_GE(rounds, 2);
    for (const char* name : {"interference.csv", "feedback_rounds.csv", "area_fields.nc"})
        EXPECT_TRUE(read_file(dir / "ran" / name) == read_file(dir / "emitted" / name)) << name;
}

TEST(area_usage, wrong_usage_ends_with_status_2_the_reason_and_the_usage_and_lays_out_nothing) {
    ScratchDir dir;
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{}, "no command"},
        {{"frob"}, "unknown command frob (run, collect)"},
        {{"run"}, "run needs the table AREA.csv"},
        {{"collect", "--without", "a"}, "collect needs the area folder"},
        {{"run", "a.csv", "--out"}, "unknown or incomplete option --out"},
        {{"run", "a.csv", "--out=x"}, "unknown or incomplete option --out=x"},
        {{"run", "a.csv", "--out", "x", "--emit", "y"}, "give one of --out and --emit"},
        {{"run", "a.csv", "--jobs", "0"}, "--jobs takes a whole number from 1 to 1024, not 0"},
        {{"run", "a.csv", "--jobs", "2.5"}, "--jobs takes a whole number from 1 to 1024, not 2.5"},
        {{"run", "a.csv", "extra"}, "unknown or incomplete option extra"},
        {{"collect", "d", "--jobs", "2"}, "unknown or incomplete option --jobs"},
        {{"run", "a.csv", "--without", "s"}, "unknown or incomplete option --without"},
    };
    for (const auto& c : cases) {
        const auto r = run_area(dir.path(), c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(r.exit_status, 2) << what;
        EXPECT_EQ(r.err.rfind(std::string("varn-area: ") + c.said + "\nUsage:\n", 0), 0u) << what << ": " << r.err;
        EXPECT_TRUE(fs::is_empty(dir.path())) << what;
    }
    const auto help = run_area(dir.path(), {"-h"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.out.rfind("Usage:\n  varn-area run AREA.csv --out DIR [--jobs N]\n", 0), 0u);
}
