#pragma once
// varn-serve started as a real process on a free port (it binds port 0 and prints the one it
// got), with a client for its interface. The server is stopped with SIGTERM when the object goes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "support/child_process.hpp"
#include "support/files.hpp"

namespace servetest {

namespace fs = std::filesystem;

class ServeProcess {
public:
    // Starts varn-serve with `args` (besides --port 0) and waits until it serves.
    ServeProcess(const fs::path& capture, std::vector<std::string> args) : capture_(capture) {
        fs::create_directories(capture);
        std::vector<std::string> argv = {VARN_SERVE_EXE, "--port", "0"};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = testsupport::start_child(capture, capture, argv);
        static const std::regex serving(R"(serving http://([^/]+):([0-9]+)/(\?token=([0-9a-f]+))?)");
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            const std::string err = testsupport::read_file(capture / "err");
            std::smatch m;
            if (std::regex_search(err, m, serving)) {
                host_ = m[1];
                port_ = std::stoi(m[2]);
                token_ = m[4];
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
        }
    }
    ~ServeProcess() { stop(); }

    bool serving() const { return port_ > 0; }
    int port() const { return port_; }
    const std::string& host() const { return host_; }
    const std::string& token() const { return token_; }
    std::string err() const { return testsupport::read_file(capture_ / "err"); }

    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>(host_, port_);
        c->set_read_timeout(60, 0);
        return c;
    }

    // Sends SIGTERM and waits; the exit status, or -1 when it did not exit normally.
    int stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    fs::path capture_;
    pid_t pid_ = -1;
    std::string host_;
    int port_ = 0;
    std::string token_;
};

// The value of a string member "key": "..." in a flat JSON object (enough for the run records).
inline std::string json_member(const std::string& json, const std::string& key) {
    const std::regex member("\"" + key + "\":\\s*(\"((\\\\.|[^\"\\\\])*)\"|[-0-9.a-z]+)");
    std::smatch m;
    if (!std::regex_search(json, m, member)) return {};
    return m[2].matched ? m[2].str() : m[1].str();
}

// Polls a run until it has finished (done or failed); its last record.
inline std::string wait_for_end(httplib::Client& c, const std::string& id, int seconds = 120) {
    std::string last;
    for (int i = 0; i < seconds * 10; ++i) {
        const auto res = c.Get(("/api/runs/" + id).c_str());
        if (!res) return {};
        last = res->body;
        const std::string state = json_member(last, "state");
        if (state == "done" || state == "failed") return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return last;
}

}  // namespace servetest
