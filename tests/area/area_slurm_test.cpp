// The Slurm job array of an emitted area, run on a real single-node Slurm cluster started for
// the test (tests/study/slurm_cluster.sh), then collected.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "study/job_list.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

bool have(const char* program) {
    return std::system(
               ("(PATH=\"$PATH:/usr/sbin:/sbin\"; command -v " + std::string(program) + ") > /dev/null").c_str()) == 0;
}

// A TCP port on localhost that nothing listens on now (the kernel's pick of a free one).
int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) ::close(s);
    return port;
}

// The cluster's daemons, stopped however the test ends.
class Cluster {
public:
    explicit Cluster(const fs::path& dir) : dir_(dir) {}
    ~Cluster() {
        std::system(
            ("sh " + study::shell_quote(SLURM_CLUSTER_SCRIPT) + " stop " + study::shell_quote(dir_.string())).c_str());
    }
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;
    testsupport::ProcessResult start() {
        fs::create_directories(dir_);
        const std::string ports = std::to_string(free_port()) + " " + std::to_string(free_port());
        return testsupport::run_in(
            dir_, "/bin/sh",
            study::shell_quote(SLURM_CLUSTER_SCRIPT) + " start " + study::shell_quote(dir_.string()) + " " + ports);
    }

private:
    fs::path dir_;
};

testsupport::ProcessResult run_area(const fs::path& dir, const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += study::shell_quote(a) + " ";
    return testsupport::run_in(dir, VARN_AREA_EXE, line);
}

}  // namespace

TEST(area_slurm, the_emitted_array_of_twenty_systems_runs_on_a_real_slurm_and_collect_combines_them) {
    for (const char* tool : {"munged", "slurmctld", "slurmd", "sbatch", "sinfo", "timeout"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed (apt-get install slurm-wlm munge)";
    if (::geteuid() != 0) GTEST_SKIP() << "slurmd runs its tasks as their user only when started as root";
    ScratchDir dir;
    write_file(dir / "varn_site.txt", "crs = EPSG:25832\nflow_azimuth = 90\n");
    fs::copy_file(std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt", dir / "sys.txt");
    // Twenty systems: a pair in line along the flow, and eighteen more in a row across it, 100 m apart.
    std::string table =
        "name,input,easting,northing,extraction_easting,extraction_northing\n"
        "up,sys.txt,500000,5300000,,\ndown,sys.txt,500060,5300000,500030,5300000\n";
    constexpr int kSystems = 20;
    for (int k = 3; k <= kSystems; ++k)
        table += "row" + std::to_string(k) + ",sys.txt,500000," + std::to_string(5300000 + 100 * (k - 2)) + ",,\n";
    write_file(dir / "AREA.csv", table);
    const auto e = run_area(dir.path(), {"run", "AREA.csv", "--emit", "area"});
    ASSERT_EQ(e.exit_status, 0) << e.err;

    Cluster cluster(dir / "slurm");
    const auto started = cluster.start();
    ASSERT_EQ(started.exit_status, 0) << started.err;
    const std::string env =
        "SLURM_CONF=" + study::shell_quote((dir / "slurm/slurm.conf").string()) + " PATH=\"$PATH:/usr/sbin:/sbin\" ";
    const auto submitted =
        testsupport::run_in(dir.path(), "/bin/sh",
                            "-c " + study::shell_quote(env + "timeout 300 sbatch --wait " +
                                                       study::shell_quote((dir / "area/slurm_array.sh").string())));
    ASSERT_EQ(submitted.exit_status, 0) << submitted.out << submitted.err << read_file(dir / "slurm/log/slurmctld.log");

    const auto c = run_area(dir.path(), {"collect", "area"});
    EXPECT_EQ(c.exit_status, 0) << c.out << c.err;
    EXPECT_EQ(c.out, "");
    EXPECT_NE(read_file(dir / "area/interference.csv").find("\nall,down,1,"), std::string::npos);
    // Each task wrote its own output by its id, and nothing on its standard error.
    for (int k = 1; k <= kSystems; ++k) {
        const std::string task = std::to_string(k);
        const fs::path out = dir / "area/slurm_tasks" / ("task_" + task + "_stdout.txt");
        EXPECT_TRUE(fs::exists(out)) << out;
        EXPECT_EQ(read_file(dir / "area/slurm_tasks" / ("task_" + task + "_stderr.txt")), "") << task;
    }
    EXPECT_NE(read_file(dir / "area/interference.csv").find("\nall,row20,1,"), std::string::npos);
}
