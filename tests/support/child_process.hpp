#pragma once
// A program started as a child process in a folder, with standard input from /dev/null and its
// standard output and error in the files "out" and "err" of another folder, so that the folder
// it works in holds only what the program writes there.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Starts argv[0] with argv in dir; the child's file-size limit is file_size_limit. Returns its
// pid. The child ends with 126 when it cannot set itself up and 127 when the program does not start.
inline pid_t start_child(const std::filesystem::path& dir, const std::filesystem::path& capture,
                         std::vector<std::string> argv, rlim_t file_size_limit = RLIM_INFINITY) {
    std::vector<char*> args;
    for (std::string& s : argv) args.push_back(s.data());
    args.push_back(nullptr);
    const std::string out = (capture / "out").string(), err = (capture / "err").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            ::chdir(dir.c_str()) != 0)
            ::_exit(126);
        const rlimit limit{file_size_limit, file_size_limit};
        if (file_size_limit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace testsupport
