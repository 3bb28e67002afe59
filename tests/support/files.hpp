#pragma once
// Test support: scratch directories, whole-file reads and writes, and running a program as
// a real process inside a scratch directory.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary);
    out << content;
}

// How often part occurs in text, overlapping occurrences included.
inline int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A fresh empty directory under the system's temporary directory, removed on destruction.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / ("varn_test_" + std::to_string(rd()));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A path in single quotes, for a shell command line.
inline std::string shell_quoted(const std::filesystem::path& p) {
    std::string q;
    q += '\'';
    q += p.string();
    q += '\'';
    return q;
}

struct ProcessResult {
    int exit_status = -1;  // -1 when the process did not end normally
    std::string out;       // standard output
    std::string err;       // standard error
};

// Runs `exe args` with dir as working directory, standard input from /dev/null.
inline ProcessResult run_in(const std::filesystem::path& dir, const std::string& exe, const std::string& args = "") {
    std::string cmd = "cd ";
    cmd += shell_quoted(dir);
    cmd += " && ";
    cmd += shell_quoted(exe);
    cmd += ' ';
    cmd += args;
    cmd += " < /dev/null > .stdout 2> .stderr";
    const int raw = std::system(cmd.c_str());
    ProcessResult r;
    if (raw != -1 && WIFEXITED(raw)) r.exit_status = WEXITSTATUS(raw);
    r.out = read_file(dir / ".stdout");
    r.err = read_file(dir / ".stderr");
    std::filesystem::remove(dir / ".stdout");
    std::filesystem::remove(dir / ".stderr");
    return r;
}

}  // namespace testsupport
