#pragma once
// A real single-node Slurm cluster for a test (tests/study/slurm_cluster.sh starts munged,
// slurmctld and slurmd in a folder of the test's own), stopped however the test ends.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "study/job_list.hpp"
#include "support/files.hpp"

namespace testsupport {

// Whether a program is on PATH or in the system folders where Slurm's daemons lie.
inline bool have_program(const char* program) {
    return std::system(
               ("(PATH=\"$PATH:/usr/sbin:/sbin\"; command -v " + std::string(program) + ") > /dev/null").c_str()) == 0;
}

// A TCP port on localhost that nothing listens on now (the kernel's pick of a free one).
inline int free_port() {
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
class SlurmCluster {
public:
    explicit SlurmCluster(const std::filesystem::path& dir) : dir_(dir) {}
    ~SlurmCluster() {
        std::system(
            ("sh " + study::shell_quote(SLURM_CLUSTER_SCRIPT) + " stop " + study::shell_quote(dir_.string())).c_str());
    }
    SlurmCluster(const SlurmCluster&) = delete;
    SlurmCluster& operator=(const SlurmCluster&) = delete;
    ProcessResult start() {
        std::filesystem::create_directories(dir_);
        const std::string ports = std::to_string(free_port()) + " " + std::to_string(free_port());
        return run_in(
            dir_, "/bin/sh",
            study::shell_quote(SLURM_CLUSTER_SCRIPT) + " start " + study::shell_quote(dir_.string()) + " " + ports);
    }

private:
    std::filesystem::path dir_;
};

}  // namespace testsupport
