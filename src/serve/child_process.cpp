/*
 * Finds an executable, starts it as a child process and polls for its end. The caller passes the
 * path from find_program to start_program and then asks child_ended about the returned process id
 * until it answers true. Failures before the fork, or of the fork itself, come back as -1 with a
 * message; later ones show only in the child's exit status.
 */
#include "serve/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace serve {

std::string find_program(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::string beside = (self.parent_path() / name).string();
        if (::access(beside.c_str(), X_OK) == 0) return beside;
    }
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::string dirs = path;
    std::size_t at = 0;
    // Running on to at == size() also covers the piece after a last colon: "/a:/b" gives "/a",
    // then "/b", and at = 6 ends the loop.
    while (at <= dirs.size()) {
        const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
        const std::string dir = dirs.substr(at, colon - at);
        // Empty and relative entries are skipped, so the result does not depend on the current
        // folder.
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = dir + "/" + name;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        at = colon + 1;
    }
    return {};
}

pid_t start_program(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                    const std::string& out_path, const std::string& err_path, std::string& error) {
    // Everything the child needs is made before the fork: after it only calls that are safe in
    // the child of a process with threads.
    std::vector<std::string> argv_text;
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argv_text, which must not change from here until execv.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Both streams into one file share one descriptor, so that they do not overwrite each other.
    const int err = err_path == out_path
                        ? ::fcntl(out, F_DUPFD_CLOEXEC, 0)
                        : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || err < 0 || in < 0) {
        error = "cannot open the files for the program's output in " + dir + ": " + std::strerror(errno);
        for (const int fd : {out, err, in})
            if (fd >= 0) ::close(fd);
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The server holds its stop signals back in every thread; the program must take them.
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        // dup2 leaves close-on-exec off on the copies, so they survive execv. Status 126 marks a
        // failure here, 127 a failed execv.
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
        ::close_range(3, ~0U, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Kept because the close calls may overwrite errno before the message is built.
    const int fork_errno = errno;
    ::close(out);
    ::close(err);
    ::close(in);
    if (pid < 0) {
        error = std::string("cannot start ") + program + ": " + std::strerror(fork_errno);
        return -1;
    }
    return pid;
}

bool child_ended(pid_t pid, int& status) {
    int raw = 0;
    const pid_t r = ::waitpid(pid, &raw, WNOHANG);
    if (r == 0) return false;
    // waitpid fails when there is no such child to collect, for instance after an earlier call did
    // so; answering true ends the polling.
    if (r < 0) {
        status = 127;
        return true;
    }
    // Exit status 3 gives 3; a child ended by signal 9 gives 137.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

}  // namespace serve
