#include "run/command_line.hpp"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/constants.hpp"

namespace {

constexpr int kMaxThreads = 1024;

Command usage_error(std::string text) {
    Command c;
    c.kind = CommandKind::usage_error;
    c.error = std::move(text);
    return c;
}

// Most thresholds a fields file holds; varn-report reads at most this many.
constexpr std::size_t kMostThresholds = 1000;

// A comma-separated list of positive thresholds in K, each at most kMaxReturnChange.
bool parse_thresholds(std::string_view list, std::vector<double>& out) {
    out.clear();
    std::string item;
    const std::string text(list);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty()) return false;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(item.c_str(), &end);
        if (errno != 0 || end == item.c_str() || *end != '\0' || !std::isfinite(v) || v <= 0.0) return false;
        // The deviation from the undisturbed ground cannot exceed the largest change of the
        // returned water: conduction and mixing only average the temperatures they are given.
        if (v > varn::kMaxReturnChange || out.size() >= kMostThresholds) return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !out.empty();
}

// A measured groundwater temperature in °C: one finite number in the range of liquid groundwater.
bool parse_groundwater_temperature(std::string_view text, double& out) {
    const std::string item(text);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(item.c_str(), &end);
    if (item.empty() || errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    if (v < varn::kGroundwaterTemperatureLow || v > varn::kGroundwaterTemperatureHigh) return false;
    out = v;
    return true;
}

// A whole number of threads from 1 to kMaxThreads.
bool parse_threads(std::string_view text, int& threads) {
    const std::string s(text);
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || n < 1 || n > kMaxThreads) return false;
    threads = static_cast<int>(n);
    return true;
}

// Largest spacing of the plan field (m): a coarser one could not place the well's neighbourhood.
constexpr double kMostPlanSpacing = 1000.0;

// A spacing of the plan field in metres: one finite number above 0 and at most kMostPlanSpacing.
bool parse_plan_spacing(std::string_view text, double& out) {
    const std::string item(text);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(item.c_str(), &end);
    if (item.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || !(v > 0.0) || v > kMostPlanSpacing)
        return false;
    out = v;
    return true;
}

}  // namespace

Command parse_command_line(int argc, const char* const* argv) {
    Command cmd;
    RunOptions& o = cmd.options;
    bool have_dir = false;
    bool plan_spacing_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help") {
            if (argc != 2) return usage_error("--help stands alone");
            cmd.kind = CommandKind::help;
            return cmd;
        }
        if (a == "--version") {
            if (argc != 2) return usage_error("--version stands alone");
            cmd.kind = CommandKind::version;
            return cmd;
        }
        if (a == "--site-values=input") {
            o.site_values = SiteValues::input;
        } else if (a == "--site-values=fixed") {
            o.site_values = SiteValues::fixed;
        } else if (a == "--strict") {
            o.strict = true;
        } else if (a == "--conduction=specified") {
            o.conduction = Conduction::specified;
        } else if (a == "--conduction=consistent") {
            o.conduction = Conduction::consistent;
        } else if (a == "--netcdf") {
            o.netcdf = true;
        } else if (a.rfind("--netcdf=", 0) == 0) {
            o.netcdf = true;
            o.netcdf_path = std::string(a.substr(9));
            if (o.netcdf_path.empty()) return usage_error("--netcdf= needs a file name");
        } else if (a.rfind("--thresholds=", 0) == 0) {
            if (!parse_thresholds(a.substr(13), o.thresholds)) {
                char text[256];
                std::snprintf(text, sizeof text,
                              "--thresholds needs a comma-separated list of at most %zu positive numbers, each at "
                              "most %g K (no deviation can exceed the largest change of the returned water)",
                              kMostThresholds, varn::kMaxReturnChange);
                return usage_error(text);
            }
        } else if (a.rfind("--groundwater-temperature=", 0) == 0) {
            if (!parse_groundwater_temperature(a.substr(26), o.groundwater_temperature))
                return usage_error(
                    "--groundwater-temperature needs a temperature in degrees Celsius between -10 and 100");
            o.groundwater_temperature_given = true;
        } else if (a.rfind("--plan-spacing=", 0) == 0) {
            if (!parse_plan_spacing(a.substr(15), o.plan_spacing))
                return usage_error("--plan-spacing needs a spacing in metres above 0 and at most 1000");
            plan_spacing_given = true;
        } else if (a.rfind("--threads=", 0) == 0) {
            if (!parse_threads(a.substr(10), o.threads))
                return usage_error("--threads needs a whole number of threads from 1 to 1024");
        } else if (!a.empty() && a[0] == '-') {
            return usage_error("unknown option " + std::string(a));
        } else {
            if (have_dir) return usage_error("only one run folder may be given");
            if (a.empty()) return usage_error("the run folder name is empty");
            o.dir = std::string(a);
            have_dir = true;
        }
    }
    // The plan field belongs to the consistent form; the established form keeps its plan view.
    if (plan_spacing_given && o.conduction != Conduction::consistent)
        return usage_error("--plan-spacing needs --conduction=consistent (only that form computes the plan field)");
    return cmd;
}
