#include "study/process.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace study {

namespace {

// Exit status of a child that could not change folder or start its program.
constexpr int kCannotStart = 127;

bool executable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The argument vector as exec wants it; the strings stay owned by `storage`.
std::vector<char*> arg_vector(const std::string& program, const std::vector<std::string>& args,
                              std::vector<std::string>& storage) {
    storage.clear();
    storage.push_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

std::string find_varn() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::string beside = (self.parent_path() / "varn").string();
        if (executable(beside)) return beside;
    }
    return find_on_path("varn");
}

std::string find_on_path(const std::string& name) {
    std::error_code ec;
    const char* path = std::getenv("PATH");
    if (!path) return "";
    const std::string dirs = path;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = dirs.find(':', start);
        // An empty entry of PATH stands for the working directory.
        const std::filesystem::path dir(
            dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        const std::string candidate = ((dir.empty() ? std::filesystem::path(".") : dir) / name).string();
        if (executable(candidate)) return std::filesystem::absolute(candidate, ec).string();
        if (colon == std::string::npos) return "";
        start = colon + 1;
    }
}

std::vector<std::string> varn_options(const std::vector<std::string>& choices, double extra) {
    std::vector<std::string> options = choices;
    options.push_back("--netcdf");
    std::string thresholds = "--thresholds=1,2,3,6";
    if (extra != 1.0 && extra != 2.0 && extra != 3.0 && extra != 6.0) {
        char buf[40];
        std::snprintf(buf, sizeof buf, ",%.17g", extra);
        thresholds += buf;
    }
    options.push_back(thresholds);
    return options;
}

pid_t start_in(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
               const std::string& out_name, const std::string& err_name, std::string& error) {
    // Everything the child needs is prepared before the fork: between fork and exec it makes only
    // system calls.
    std::vector<std::string> storage;
    std::vector<char*> argv = arg_vector(program, args, storage);
    const std::string out_path = (std::filesystem::path(dir) / out_name).string();
    const std::string err_path = (std::filesystem::path(dir) / err_name).string();
    // Until exec the child runs the study's handler of the stop signals, which would swallow a
    // SIGTERM passed on to it in that moment and let the program run on. So the signals are held
    // back over the fork, and the child puts back their default action before it takes them.
    sigset_t stop_signals, earlier;
    sigemptyset(&stop_signals);
    for (const int sig : kStopSignals) sigaddset(&stop_signals, sig);
    pthread_sigmask(SIG_BLOCK, &stop_signals, &earlier);
    const pid_t study = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
    if (pid < 0) {
        error = std::string("cannot start a process: ") + std::strerror(errno);
        return -1;
    }
    if (pid == 0) {
        // The child dies with the study: a study ended by SIGKILL or a hangup leaves no case
        // running. A study that ended before the request took effect is seen as a new parent.
        if (::setpgid(0, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != study)
            ::_exit(kCannotStart);
        for (const int sig : kStopSignals) {
            struct sigaction now {};
            if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
                struct sigaction plain {};
                plain.sa_handler = SIG_DFL;
                sigemptyset(&plain.sa_mask);
                ::sigaction(sig, &plain, nullptr);
            }
        }
        pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(dir.c_str()) != 0)
            ::_exit(kCannotStart);
        ::execv(program.c_str(), argv.data());
        ::_exit(kCannotStart);
    }
    return pid;
}

bool poll_child(pid_t pid, bool block, Ending& ending) {
    int raw = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &raw, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    if (r < 0) {
        // The child is gone without a status we can read: count it as not started.
        ending = Ending{true, kCannotStart};
        return true;
    }
    ending.exited = WIFEXITED(raw);
    ending.status = ending.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
    return true;
}

bool capture_output(const std::string& program, const std::vector<std::string>& args, std::string& out) {
    out.clear();
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::vector<std::string> storage;
    std::vector<char*> argv = arg_vector(program, args, storage);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull < 0 || ::dup2(devnull, 0) < 0 || ::dup2(devnull, 2) < 0 || ::dup2(fds[1], 1) < 0)
            ::_exit(kCannotStart);
        ::close(fds[0]);
        ::execvp(program.c_str(), argv.data());
        ::_exit(kCannotStart);
    }
    ::close(fds[1]);
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    Ending ending;
    poll_child(pid, true, ending);
    return ending.exited && ending.status == 0;
}

}  // namespace study
