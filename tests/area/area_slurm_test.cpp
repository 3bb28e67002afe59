// The Slurm job array of an emitted area, run on a real single-node Slurm cluster started for
// the test (tests/study/slurm_cluster.sh), then collected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "study/job_list.hpp"
#include "support/files.hpp"
#include "support/slurm_cluster.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

using testsupport::have_program;
using Cluster = testsupport::SlurmCluster;

// Quotes each argument on its own before joining, so a space or shell character inside one cannot
// split it when the line is parsed again.
testsupport::ProcessResult run_area(const fs::path& dir, const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += study::shell_quote(a) + " ";
    return testsupport::run_in(dir, VARN_AREA_EXE, line);
}

}  // namespace

TEST(area_slurm, the_emitted_array_of_twenty_systems_runs_on_a_real_slurm_and_collect_combines_them) {
    // Both skips come before any file is written or daemon started, so a machine without Slurm
    // reports a skip and not a failure.
    for (const char* tool : {"munged", "slurmctld", "slurmd", "sbatch", "sinfo", "timeout"})
        if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed (apt-get install slurm-wlm munge)";
    if (::geteuid() != 0) GTEST_SKIP() << "slurmd runs its tasks as their user only when started as root";
    ScratchDir dir;
    write_file(dir / "varn_site.txt", "crs = EPSG:25832\nflow_azimuth = 90\n");
    fs::copy_file(std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt", dir / "sys.txt");
    // Twenty systems: a pair in line along the flow, and eighteen more in a row across it, 100 m apart.
    std::string table =
        "name,input,easting,northing,extraction_easting,extraction_northing\n"
        "up,sys.txt,500000,5300000,,\ndown,sys.txt,500060,5300000,500030,5300000\n";
    constexpr int kSystems = 20;
    // Counting starts at 3 because up and down are systems 1 and 2: row3 lies at northing 5300100
    // and row20 at 5301800.
    for (int k = 3; k <= kSystems; ++k)
        table += "row" + std::to_string(k) + ",sys.txt,500000," + std::to_string(5300000 + 100 * (k - 2)) + ",,\n";
    write_file(dir / "AREA.csv", table);
    const auto e = run_area(dir.path(), {"run", "AREA.csv", "--emit", "area"});
    ASSERT_EQ(e.exit_status, 0) << e.err;

    // Declared after dir, so it is destroyed first, while the scratch folder that holds its files
    // still exists.
    Cluster cluster(dir / "slurm");
    const auto started = cluster.start();
    ASSERT_EQ(started.exit_status, 0) << started.err;
    // PATH stays in double quotes so that the inner shell expands it; the sbin folders are
    // appended to whatever it already holds.
    const std::string env =
        "SLURM_CONF=" + study::shell_quote((dir / "slurm/slurm.conf").string()) + " PATH=\"$PATH:/usr/sbin:/sbin\" ";
    // The script path is quoted for the inner shell, then the whole command again as the single
    // argument of -c. With --wait, sbatch returns only when the whole array has ended and passes
    // on a failing task's status, so collect cannot start too early; timeout turns a hang into a
    // failure after 300 seconds.
    const auto submitted =
        testsupport::run_in(dir.path(), "/bin/sh",
                            "-c " + study::shell_quote(env + "timeout 300 sbatch --wait " +
                                                       study::shell_quote((dir / "area/slurm_array.sh").string())));
    ASSERT_EQ(submitted.exit_status, 0) << submitted.out << submitted.err << read_file(dir / "slurm/log/slurmctld.log");

    const auto c = run_area(dir.path(), {"collect", "area"});
    EXPECT_EQ(c.exit_status, 0) << c.out << c.err;
    EXPECT_EQ(c.out, "");
    // The leading newline ties the match to the start of a row, and the last comma makes 1 a whole
    // field.
    EXPECT_NE(read_file(dir / "area/interference.csv").find("\nall,down,1,"), std::string::npos);
    // Each task wrote its own output by its id, and nothing on its standard error.
    for (int k = 1; k <= kSystems; ++k) {
        const std::string task = std::to_string(k);
        const fs::path out = dir / "area/slurm_tasks" / ("task_" + task + "_stdout.txt");
        EXPECT_TRUE(fs::exists(out)) << out;
        EXPECT_EQ(read_file(dir / "area/slurm_tasks" / ("task_" + task + "_stderr.txt")), "") << task;
    }
    // The last system of the table must be there too, which shows that the array reached its upper
    // end.
    EXPECT_NE(read_file(dir / "area/interference.csv").find("\nall,row20,1,"), std::string::npos);
}
