#pragma once
// varn-serve started as a real process on a free port (it binds port 0 and prints the one it
// got), with a client for its interface. The server is stopped with SIGTERM when the object goes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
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
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            read_address(testsupport::read_file(capture / "err"));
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
    // "varn-serve: serving http://HOST:PORT/" or ".../?token=TOKEN", once it stands in full.
    void read_address(const std::string& err) {
        const std::string mark = "serving http://";
        const std::size_t at = err.find(mark);
        if (at == std::string::npos) return;
        const std::size_t line_end = err.find('\n', at);
        if (line_end == std::string::npos) return;
        const std::string address = err.substr(at + mark.size(), line_end - at - mark.size());
        const std::size_t slash = address.find('/');
        const std::size_t colon = address.rfind(':', slash);
        if (slash == std::string::npos || colon == std::string::npos) return;
        host_ = address.substr(0, colon);
        const std::size_t token = address.find("?token=", slash);
        if (token != std::string::npos) token_ = address.substr(token + 7);
        port_ = std::stoi(address.substr(colon + 1, slash - colon - 1));
    }

    fs::path capture_;
    pid_t pid_ = -1;
    std::string host_;
    int port_ = 0;
    std::string token_;
};

// The value of the first member "key" in a JSON text: a string's characters as they stand
// (escapes kept), or a number, true, false or null as written (enough for the run records).
inline std::string json_member(const std::string& json, const std::string& key) {
    std::size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return {};
    at += key.size() + 3;
    while (at < json.size() && json[at] == ' ') ++at;
    std::string value;
    if (at < json.size() && json[at] == '"') {
        for (++at; at < json.size() && json[at] != '"'; ++at) {
            if (json[at] == '\\' && at + 1 < json.size()) value += json[at++];
            value += json[at];
        }
        return value;
    }
    while (at < json.size() &&
           (std::isalnum(static_cast<unsigned char>(json[at])) || json[at] == '-' || json[at] == '.'))
        value += json[at++];
    return value;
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
