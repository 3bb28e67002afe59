// varn-report's work in-process: what make_report writes and says, and the refusals that stop it
// before anything is written (a folder held by another writer, wrong usage found once the site
// is read, files of two runs).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/folder_lock.hpp"
#include "report/make_report.hpp"
#include "report/report_options.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

const std::string kCases = std::string(VARN_TEST_CASES) + "/report/";

// The hand-made run of tests/cases/report in `dir`.
void lay_out_run(const ScratchDir& dir) {
    write_file(dir / "varn_output.txt", read_file(kCases + "varn_output.txt"));
    write_file(dir / "log.txt", read_file(kCases + "log.txt"));
}

// The options as the command line gives them, for the run folder `dir`.
report::ReportOptions options_for(const ScratchDir& dir, std::vector<std::string> args = {}) {
    args.insert(args.begin(), dir.path().string());
    report::ReportOptions opt;
    std::string error;
    EXPECT_TRUE(report::parse_report_options(args, opt, error)) << error;
    return opt;
}

}  // namespace

TEST(make_report, writes_the_page_last_and_names_every_file_it_wrote) {
    ScratchDir dir;
    lay_out_run(dir);
    const report::ReportResult r = report::make_report(options_for(dir));
    ASSERT_EQ(r.status, report::kReportWritten) << r.error;
    EXPECT_TRUE(r.error.empty());
    EXPECT_TRUE(r.notes.empty());
    EXPECT_EQ(r.main_file, (dir / "varn_report.html").string());
    ASSERT_FALSE(r.written.empty());
    EXPECT_EQ(r.written.back(), "varn_report.html");
    for (const std::string& name : r.written) EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
}

TEST(make_report, a_folder_held_by_another_writer_is_refused_and_nothing_is_written) {
    ScratchDir dir;
    lay_out_run(dir);
    folder_lock::FolderLock other;
    std::string why;
    ASSERT_TRUE(other.acquire(dir.path().string(), why)) << why;
    const report::ReportResult r = report::make_report(options_for(dir));
    EXPECT_EQ(r.status, report::kReportRefused);
    EXPECT_NE(r.error.find("a varn run or another varn-report is working in"), std::string::npos) << r.error;
    EXPECT_TRUE(r.written.empty());
    EXPECT_FALSE(fs::exists(dir / "varn_report.html"));
    other.release();
    EXPECT_EQ(report::make_report(options_for(dir)).status, report::kReportWritten);
}

TEST(make_report, refusals_found_after_the_command_line_end_with_their_status_and_write_nothing) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* site;  // varn_site.txt of the run; nullptr: none
        bool other_gdz;    // the log of another run (another layer thickness)
        int status;
        const char* said;
    } cases[] = {
        {"checks-only without a check",
         {"--checks-only"},
         nullptr,
         false,
         report::kWrongUsage,
         "--checks-only needs a check: --extraction-well, --receptor or --limits"},
        {"checks-only with a map",
         {"--checks-only", "--geojson"},
         nullptr,
         false,
         report::kWrongUsage,
         "--checks-only writes no map; leave out --geojson"},
        {"a map without the well",
         {"--geojson", "--crs=EPSG:25832"},
         nullptr,
         false,
         report::kWrongUsage,
         "--geojson needs --well=E,N"},
        // The site file's lines count as the options would: the well and the azimuth come from it.
        {"a map without the coordinate system, the well from the site",
         {"--geotiff"},
         "well = 500000, 5400000\nflow_azimuth = 90\n",
         false,
         report::kWrongUsage,
         "--geotiff needs --crs=EPSG:NNNN"},
        {"a named site file that is not there",
         {"--site=nowhere.txt"},
         nullptr,
         false,
         report::kReportRefused,
         "the site file nowhere.txt does not exist or is not a file"},
        {"the files of two runs",
         {},
         nullptr,
         true,
         report::kReportRefused,
         "the layer thickness Gdz = 2.500000 differs from Gdz = 1.500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        lay_out_run(dir);
        if (c.site != nullptr) write_file(dir / "varn_site.txt", c.site);
        if (c.other_gdz) {
            std::string log = read_file(dir / "log.txt");
            log.replace(log.find("Gdz    1.500000"), 15, "Gdz    2.500000");
            write_file(dir / "log.txt", log);
        }
        const report::ReportResult r = report::make_report(options_for(dir, c.args));
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.error.find(c.said), std::string::npos) << r.error;
        EXPECT_TRUE(r.written.empty());
        EXPECT_FALSE(fs::exists(dir / "varn_report.html"));
    }
}
