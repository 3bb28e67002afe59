// varn-serve: the web page for a run of varn, on 127.0.0.1 (or another address with an access
// token). Everything it does lives in src/serve/; this file reads the command line and starts
// the server.
#include <cstdio>
#include <string>
#include <vector>

#include "serve/serve_options.hpp"
#include "serve/serve_run.hpp"

int main(int argc, char** argv) {
    serve::ServeOptions options;
    std::string error;
    if (!serve::parse_serve_options(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "varn-serve: %s\n%s", error.c_str(), serve::serve_usage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(serve::serve_usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("varn-serve %s\n", VARN_VERSION);
        return 0;
    }
    return serve::serve_until_stopped(options);
}
