// varn-serve: the web page for a run of varn, on 127.0.0.1 (or another address with an access
// token). Everything it does lives in src/serve/; this file reads the command line, binds the
// address and ends the server cleanly on a stop signal.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "serve/child_process.hpp"
#include "serve/http_app.hpp"
#include "serve/run_queue.hpp"
#include "serve/serve_options.hpp"

namespace {

const char* const kUsage =
    "usage: varn-serve [--port N] [--data DIR] [--jobs N] [--listen ADDR]\n"
    "Serves the web page for runs of varn on http://127.0.0.1:8750/.\n"
    "  --port N       the port (default 8750; 0: any free port, printed at start)\n"
    "  --data DIR     the folder of the runs (default $XDG_DATA_HOME/varn-serve or\n"
    "                 ~/.local/share/varn-serve)\n"
    "  --jobs N       runs at once (default 1); more wait in a queue\n"
    "  --listen ADDR  serve another address; every request then needs the access token\n"
    "                 printed at start (header X-Varn-Token or ?token=)\n"
    "varn and varn-report are started from beside varn-serve. Ctrl-C stops the runs and ends.\n";

}  // namespace

int main(int argc, char** argv) {
    serve::ServeOptions options;
    std::string error;
    if (!serve::parse_serve_options(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "varn-serve: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("varn-serve %s\n", VARN_VERSION);
        return 0;
    }
    serve::RunQueue::Settings settings;
    settings.data_dir = options.data_dir;
    settings.jobs = options.jobs;
    settings.varn = serve::find_program("varn");
    settings.report = serve::find_program("varn-report");
    if (settings.varn.empty() || settings.report.empty()) {
        std::fprintf(stderr, "varn-serve: varn and varn-report must stand beside varn-serve or on PATH\n");
        return 1;
    }
    std::string token;
    if (serve::needs_token(options)) {
        token = serve::new_token();
        if (token.empty()) {
            std::fprintf(stderr, "varn-serve: no random bytes for the access token\n");
            return 1;
        }
    }

    // The stop signals are held back in every thread and taken by one that waits for them, so
    // that a stop ends the server between requests and the runs are stopped cleanly.
    sigset_t stops;
    sigemptyset(&stops);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    signal(SIGPIPE, SIG_IGN);

    serve::RunQueue runs(settings);
    if (!runs.open(error)) {
        std::fprintf(stderr, "varn-serve: %s\n", error.c_str());
        return 1;
    }
    httplib::Server server;
    serve::install_routes(server, runs, token);
    int port = options.port;
    if (port == 0)
        port = server.bind_to_any_port(options.listen);
    else if (!server.bind_to_port(options.listen, port))
        port = -1;
    if (port <= 0) {
        std::fprintf(stderr, "varn-serve: cannot listen on %s port %d\n", options.listen.c_str(), options.port);
        return 1;
    }
    const std::string host =
        options.listen.find(':') != std::string::npos ? "[" + options.listen + "]" : options.listen;
    std::fprintf(stderr, "varn-serve: runs in %s, at most %d at once\n", options.data_dir.c_str(), options.jobs);
    if (token.empty()) {
        std::fprintf(stderr, "varn-serve: serving http://%s:%d/\n", host.c_str(), port);
    } else {
        std::fprintf(stderr, "varn-serve: access token %s\n", token.c_str());
        std::fprintf(stderr, "varn-serve: serving http://%s:%d/?token=%s\n", host.c_str(), port, token.c_str());
    }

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
    std::fprintf(stderr, "varn-serve: stopping the runs\n");
    runs.shutdown();
    std::fprintf(stderr, "varn-serve: ended\n");
    return served || signalled ? 0 : 1;
}
