#include "serve/serve_run.hpp"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <httplib.h>

#include "serve/child_process.hpp"
#include "serve/http_app.hpp"
#include "serve/run_queue.hpp"

namespace serve {

namespace {

// The programs a run starts, beside varn-serve or on PATH; false (with the line on standard
// error) when one is missing.
bool find_programs(const ServeOptions& options, RunQueue::Settings& settings) {
    settings.data_dir = options.data_dir;
    settings.jobs = options.jobs;
    settings.varn = find_program("varn");
    settings.report = find_program("varn-report");
    if (settings.varn.empty() || settings.report.empty()) {
        std::fprintf(stderr, "varn-serve: varn and varn-report must stand beside varn-serve or on PATH\n");
        return false;
    }
    return true;
}

// The stop signals are held back in every thread and taken by one that waits for them, so
// that a stop ends the server between requests and the runs are stopped cleanly.
sigset_t hold_stop_signals() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return stops;
}

// Binds the address; the port bound, or -1 (with the line on standard error).
int bind_port(httplib::Server& server, const ServeOptions& options) {
    int port = options.port;
    if (port == 0)
        port = server.bind_to_any_port(options.listen);
    else if (!server.bind_to_port(options.listen, port))
        port = -1;
    if (port <= 0) {
        std::fprintf(stderr, "varn-serve: cannot listen on %s port %d\n", options.listen.c_str(), options.port);
        return -1;
    }
    return port;
}

void announce(const ServeOptions& options, int port, const std::string& token) {
    const std::string host =
        options.listen.find(':') != std::string::npos ? "[" + options.listen + "]" : options.listen;
    std::fprintf(stderr, "varn-serve: runs in %s, at most %d at once\n", options.data_dir.c_str(), options.jobs);
    if (token.empty()) {
        std::fprintf(stderr, "varn-serve: serving http://%s:%d/\n", host.c_str(), port);
    } else {
        std::fprintf(stderr, "varn-serve: access token %s\n", token.c_str());
        std::fprintf(stderr, "varn-serve: serving http://%s:%d/?token=%s\n", host.c_str(), port, token.c_str());
    }
}

// Serves until a stop signal of `stops` comes or the server ends; true when it ended cleanly.
bool serve_until_signal(httplib::Server& server, const sigset_t& stops) {
    std::atomic<bool> signalled{false};
    std::atomic<bool> listened{false};
    std::thread waiter([&] {
        int s = 0;
        sigwait(&stops, &s);
        signalled = true;
        // A stop that comes before the server listens waits until it does, or it would be lost.
        while (!server.is_running() && !listened) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.stop();
    });
    const bool served = server.listen_after_bind();
    listened = true;
    if (!signalled) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return served || signalled;
}

}  // namespace

int serve_until_stopped(const ServeOptions& options) {
    RunQueue::Settings settings;
    if (!find_programs(options, settings)) return 1;
    std::string token;
    if (needs_token(options)) {
        token = new_token();
        if (token.empty()) {
            std::fprintf(stderr, "varn-serve: no random bytes for the access token\n");
            return 1;
        }
    }
    const sigset_t stops = hold_stop_signals();
    RunQueue runs(settings);
    std::string error;
    if (!runs.open(error)) {
        std::fprintf(stderr, "varn-serve: %s\n", error.c_str());
        return 1;
    }
    httplib::Server server;
    install_routes(server, runs, token);
    const int port = bind_port(server, options);
    if (port < 0) return 1;
    announce(options, port, token);
    const bool ended_well = serve_until_signal(server, stops);
    std::fprintf(stderr, "varn-serve: stopping the runs\n");
    runs.shutdown();
    std::fprintf(stderr, "varn-serve: ended\n");
    return ended_well ? 0 : 1;
}

}  // namespace serve
