#include "serve/serve_options.hpp"

#include <cerrno>
#include <cstdlib>

namespace serve {

namespace {

bool whole_number(const std::string& text, long low, long high, int& value) {
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

// The value of "--name=value" or of "--name value" (taking the next argument).
bool option_value(const std::vector<std::string>& args, std::size_t& i, const std::string& name, std::string& value) {
    const std::string& a = args[i];
    if (a.rfind(name + "=", 0) == 0) {
        value = a.substr(name.size() + 1);
        return true;
    }
    if (a == name && i + 1 < args.size()) {
        value = args[++i];
        return true;
    }
    return false;
}

}  // namespace

bool needs_token(const ServeOptions& options) { return options.listen != kLoopback && options.listen != "localhost"; }

std::string default_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/varn-serve";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/varn-serve";
    return {};
}

bool parse_serve_options(const std::vector<std::string>& args, ServeOptions& o, std::string& error) {
    o.data_dir.clear();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (option_value(args, i, "--port", value)) {
            if (!whole_number(value, 0, 65535, o.port)) {
                error = "--port needs a port number from 0 to 65535 (0: any free port)";
                return false;
            }
        } else if (option_value(args, i, "--jobs", value)) {
            if (!whole_number(value, 1, 64, o.jobs)) {
                error = "--jobs needs a whole number of runs at once from 1 to 64";
                return false;
            }
        } else if (option_value(args, i, "--data", value)) {
            if (value.empty()) {
                error = "--data needs a folder";
                return false;
            }
            o.data_dir = value;
        } else if (option_value(args, i, "--listen", value)) {
            if (value.empty()) {
                error = "--listen needs an address";
                return false;
            }
            o.listen = value;
        } else {
            error = "unknown argument: " + a;
            return false;
        }
    }
    if (o.data_dir.empty()) o.data_dir = default_data_dir();
    if (o.data_dir.empty() && !o.help && !o.version) {
        error = "no data folder: give --data DIR (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    return true;
}

}  // namespace serve
