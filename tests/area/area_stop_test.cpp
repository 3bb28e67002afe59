// A stop signal to varn-area reaches the system that runs; no other system starts and no area
// file is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "study/job_list.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

// The example with 30 simulated years: long enough to be stopped while it runs.
std::string slow_input() {
    std::string text = read_file(VARN_EXAMPLES "/varn_input.txt");
    const std::size_t at = text.find("10          year");
    text.replace(at, 2, "30");
    return text;
}

// Polls for at most a minute until `ready` holds.
bool wait_until(const std::function<bool()>& ready) {
    for (int i = 0; i < 6000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The exit status, -1 when it did not end within two minutes (it is then killed).
int wait_for(pid_t pid) {
    int raw = 0;
    for (int i = 0; i < 12000; ++i) {
        if (::waitpid(pid, &raw, WNOHANG) == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &raw, 0);
    return -1;
}

bool lock_held(const fs::path& dir) {
    const int fd = ::open((dir / ".varn.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

}  // namespace

TEST(area_stop, sigterm_stops_the_running_system_starts_no_other_and_writes_no_area) {
    ScratchDir dir, capture;
    write_file(dir / "varn_site.txt", "crs = EPSG:25832\nflow_azimuth = 90\n");
    write_file(dir / "slow.txt", slow_input());
    write_file(dir / "AREA.csv", "name,input,easting,northing\na,slow.txt,500000,5300000\nb,slow.txt,500000,5301000\n");
    const std::vector<std::string> argv{VARN_AREA_EXE, "run", "AREA.csv", "--out", "out", "--jobs", "1"};
    const pid_t area = testsupport::start_child(dir.path(), capture.path(), argv);
    ASSERT_GT(area, 0);
    // Once the first system's model is set up, varn-area alone gets the signal, as from `kill`.
    ASSERT_TRUE(wait_until([&] {
        return read_file(dir / "out/systems/a/log.txt").find("\n2 Elemente in Matrix x-z =") != std::string::npos;
    }));
    ASSERT_EQ(::kill(area, SIGTERM), 0);
    EXPECT_EQ(wait_for(area), 128 + SIGTERM);
    const std::string err = read_file(capture / "err");
    EXPECT_NE(err.find("varn-area: stopped by signal 15"), std::string::npos) << err;
    // The system's varn ended with varn-area: nothing holds its folder, its log never reached
    // success, the second system never started, and no area file was written.
    EXPECT_FALSE(lock_held(dir / "out/systems/a"));
    EXPECT_EQ(read_file(dir / "out/systems/a/log.txt").find("SUCESS"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "out/systems/b/log.txt"));
    EXPECT_FALSE(fs::exists(dir / "out/interference.csv"));
}
