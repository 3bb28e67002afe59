#pragma once
// The command line of varn-serve.
#include <string>
#include <vector>

namespace serve {

inline constexpr int kDefaultPort = 8750;
inline constexpr const char* kLoopback = "127.0.0.1";

struct ServeOptions {
    std::string listen = kLoopback;  // the address served
    int port = kDefaultPort;         // 0: any free port (printed at start)
    std::string data_dir;            // where the runs' folders go
    int jobs = 1;                    // runs at once
    bool help = false;
    bool version = false;
};

// An address other than the loopback one asks for the access token.
bool needs_token(const ServeOptions& options);

// The default data folder: $XDG_DATA_HOME/varn-serve, else ~/.local/share/varn-serve; empty when
// neither variable is set.
std::string default_data_dir();

// Reads the arguments (without the program name). False with `error` for wrong usage.
bool parse_serve_options(const std::vector<std::string>& args, ServeOptions& options, std::string& error);

// The help text, from the options' table.
std::string serve_usage();

}  // namespace serve
