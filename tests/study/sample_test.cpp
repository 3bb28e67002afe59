// varn-study sample run as a real process with the real varn on a small parameter file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "study_run.hpp"

namespace {

using namespace studytest;
using testsupport::read_file;
using testsupport::ScratchDir;

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " > /dev/null").c_str()) == 0;
}

// The median of a summary column over the cases that give a value (varn's -1 counts as none).
std::optional<double> median_of(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
    const std::size_t c = column(rows[0], name);
    std::vector<double> v;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (!rows[i][c].empty() && std::strtod(rows[i][c].c_str(), nullptr) >= 0.0)
            v.push_back(std::strtod(rows[i][c].c_str(), nullptr));
    if (v.empty()) return std::nullopt;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

TEST(sample, p50_is_the_median_of_the_summary_and_cases_run_by_hand_give_their_rows) {
    ScratchDir dir;
    // The base file with a site file beside it, so that the contours go on the map as well.
    testsupport::write_file(dir / "base.txt", read_file(kBase));
    testsupport::write_file(dir / "varn_site.txt",
                            "# the site\nwell = 512345.0, 5401234.5\ncrs = EPSG:25832\nflow_azimuth = 90\n");
    const std::vector<std::string> command{"sample", "base.txt",
                                           "--dist", "kf=lognormal:0.001,2",
                                           "--dist", "j=uniform:0.002,0.006",
                                           "--n",    "6",
                                           "--seed", "3",
                                           "--out",  "s",
                                           "--jobs", "2"};
    const auto r = run_study(dir.path(), command);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const auto rows = read_csv(dir / "s/summary.csv");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0][1], "kf");
    EXPECT_EQ(rows[0][2], "j");

    // quantiles.csv: P50 of every figure is the median of its summary column.
    const auto q = read_csv(dir / "s/quantiles.csv");
    ASSERT_EQ(q[0], (std::vector<std::string>{"figure", "quantile", "value", "ci90_low", "ci90_high", "cases",
                                              "cases_without_value"}));
    const std::pair<const char*, const char*> figures[] = {
        {"Lmax", "Lmax"}, {"Lmax_mean", "Lmax_mean"}, {"LY", "ellipse_ly"}, {"extent_2K", "extent_2K"}};
    for (const auto& fc : figures) {
        const std::string figure = fc.first;
        const auto median = median_of(rows, fc.second);
        const auto row =
            std::find_if(q.begin(), q.end(), [&](const auto& r) { return r[0] == figure && r[1] == "P50"; });
        ASSERT_NE(row, q.end()) << figure;
        if (!median) {
            EXPECT_EQ((*row)[2], "") << figure;
            continue;
        }
        // The summary gives six decimals.
        EXPECT_NEAR(std::strtod((*row)[2].c_str(), nullptr), *median, 5e-7) << figure;
        EXPECT_LE(std::strtod((*row)[3].c_str(), nullptr), *median + 5e-7) << figure;
        EXPECT_GE(std::strtod((*row)[4].c_str(), nullptr), *median - 5e-7) << figure;
    }

    // Two cases run by hand with the options a study uses give the same files and the same Lmax.
    for (const std::size_t k : {2u, 5u}) {
        const std::string name = rows[k][0];
        ScratchDir alone;
        testsupport::write_file(alone / "varn_input.txt", read_file(dir / "s" / name / "varn_input.txt"));
        testsupport::run_in(alone.path(), VARN_EXE, "--site-values=input --netcdf --thresholds=1,2,3,6");
        const std::string log = read_file(alone / "log.txt");
        EXPECT_EQ(testsupport::without_timing(read_file(dir / "s" / name / "log.txt")),
                  testsupport::without_timing(log));
        EXPECT_EQ(read_file(dir / "s" / name / "varn_output.txt"), read_file(alone / "varn_output.txt"));
        EXPECT_EQ(rows[k][column(rows[0], "Lmax")], word_of_line(log, "Maximale Ausbreitung", 1, "Mittelwert"));
        // The case file holds the drawn values on the kf and j lines.
        const std::string input = read_file(alone / "varn_input.txt");
        EXPECT_NE(input.find("\n" + rows[k][1] + " "), std::string::npos) << name;
        EXPECT_NE(input.find("\n" + rows[k][2] + " "), std::string::npos) << name;
    }

    const std::string page = read_file(dir / "s/study.html");
    for (const char* part : {"Exceedance probability", "class=\"contour\"", "class=\"cdf\"", "class=\"convergence\""})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    if (have("cs2cs")) {
        const std::string geo = read_file(dir / "s/exceedance_contours.geojson");
        EXPECT_NE(geo.find("\"type\":\"FeatureCollection\""), std::string::npos) << r.err;
        EXPECT_NE(geo.find("\"exceedance_share\":0.10"), std::string::npos) << geo.substr(0, 400);
        // The well lies near 9.17 E, 48.76 N; the plume runs east from it.
        const std::size_t at = geo.find("[[[[");
        ASSERT_NE(at, std::string::npos);
        const double lon = std::strtod(geo.c_str() + at + 4, nullptr);
        EXPECT_GT(lon, 9.16);
        EXPECT_LT(lon, 9.19);
    }

    // The same command again: the same cases, none of them run again.
    const std::string cases = read_file(dir / "s/cases.csv");
    const std::string quantiles = read_file(dir / "s/quantiles.csv");
    const auto again = run_study(dir.path(), command);
    ASSERT_EQ(again.exit_status, 0) << again.err;
    EXPECT_NE(again.err.find("6 of 6 cases are complete already"), std::string::npos) << again.err;
    EXPECT_EQ(read_file(dir / "s/cases.csv"), cases);
    EXPECT_EQ(read_file(dir / "s/quantiles.csv"), quantiles);
}

TEST(sample, the_site_file_of_the_exceedance_map_is_read_and_checked_as_for_varn_reports_map) {
    ScratchDir dir;
    testsupport::write_file(dir / "base.txt", read_file(kBase));
    const std::vector<std::string> command{
        "sample", "base.txt", "--dist", "kf=lognormal:0.001,2", "--n", "3", "--seed", "5", "--out", "s", "--jobs", "2"};
    const struct {
        const char* name;
        const char* site;     // the site file beside the base file, copied into the study folder
        const char* refusal;  // the reason the map is not written; nullptr: it is
        const char* warning;  // a line varn-study prints on standard error; nullptr: none
    } cases[] = {
        {"longitude and latitude", "well = 9.17, 48.76\ncrs = EPSG:4326\nflow_azimuth = 90\n",
         "EPSG:4326 (WGS 84) is a geographic system in degrees of longitude and latitude", nullptr},
        {"Web Mercator in Stuttgart", "well = 1020800, 6230600\ncrs = EPSG:3857\nflow_azimuth = 90\n",
         "EPSG:3857 (WGS 84 / Pseudo-Mercator) stretches lengths at the well (1020800.00, 6230600.00)", nullptr},
        {"Gauss-Krueger coordinates given as UTM 32N", "well = 3512345, 5401234\ncrs = EPSG:25832\nflow_azimuth = 90\n",
         "outside the area of use of EPSG:25832 (ETRS89 / UTM zone 32N)", nullptr},
        {"the well twice", "well = 512345, 5401234\ncrs = EPSG:25832\nwell = 512000, 5401000\nflow_azimuth = 90\n",
         "varn_site.txt, line 3: well is given twice (first on line 1); keep one", nullptr},
        {"a line without =", "well = 512345, 5401234\ncrs EPSG:25832\nflow_azimuth = 90\n",
         "varn_site.txt, line 2: expected key = value", nullptr},
        {"UTM 32N", "well = 512345, 5401234\ncrs = EPSG:25832\nflow_azimuth = 90\n", nullptr, nullptr},
        {"UTM 32N half a degree east of its zone",
         "well = 758531.99, 5377793.11\ncrs = EPSG:25832\nflow_azimuth = 90\n", nullptr,
         "varn-study: the well (758531.99, 5377793.11) lies at longitude"},
    };
    const std::filesystem::path contours = dir / "s/exceedance_contours.geojson";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.refusal && !have("cs2cs"))
            GTEST_SKIP() << "cs2cs is not installed (apt-get install proj-bin): no accepted site can be mapped";
        testsupport::write_file(dir / "varn_site.txt", c.site);
        // A map of earlier cases, which must not outlive a refusal, and a file of the user's at
        // the name the points to transform once had.
        std::filesystem::create_directories(dir / "s");
        testsupport::write_file(contours, "earlier map");
        testsupport::write_file(dir / "s/exceedance_contours.geojson.points", "mine");
        // The first run draws and runs the cases, the others find them complete and only collect.
        const auto r = run_study(dir.path(), command);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        if (c.refusal) {
            EXPECT_NE(r.err.find("varn-study: no exceedance_contours.geojson: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
            EXPECT_FALSE(std::filesystem::exists(contours));
        } else {
            EXPECT_EQ(r.err.find("varn-study: no exceedance_contours.geojson"), std::string::npos) << r.err;
            EXPECT_NE(read_file(contours).find("\"exceedance_share\":0.50"), std::string::npos) << r.err;
        }
        EXPECT_EQ(read_file(dir / "s/exceedance_contours.geojson.points"), "mine");
        for (const auto& e : std::filesystem::directory_iterator(dir / "s"))
            EXPECT_FALSE(e.path().filename().string().starts_with(".varn-partial-")) << e.path() << " stayed";
        if (c.warning) {
            const std::size_t at = r.err.find(c.warning);
            ASSERT_NE(at, std::string::npos) << r.err;
            EXPECT_NE(r.err.find("outside the area of use of EPSG:25832", at), std::string::npos) << r.err;
        } else if (!c.refusal) {
            EXPECT_EQ(r.err.find("outside the area of use"), std::string::npos) << r.err;
        }
    }
}
