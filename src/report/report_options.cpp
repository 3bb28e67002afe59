#include "report/report_options.hpp"

#include "core/text.hpp"

namespace report {

namespace {

bool starts_with(const std::string& s, const char* prefix, std::string& rest) {
    const std::string p = prefix;
    if (s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

}  // namespace

bool parse_report_options(const std::vector<std::string>& args, ReportOptions& out, std::string& error) {
    out = ReportOptions{};
    bool have_dir = false;
    for (const std::string& a : args) {
        std::string v;
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--geojson") {
            out.geojson = true;
        } else if (starts_with(a, "--geojson=", v)) {
            if (v.empty()) {
                error = "--geojson= needs a folder";
                return false;
            }
            out.geojson = true;
            out.geojson_dir = v;
        } else if (a == "--geotiff") {
            out.geotiff = true;
        } else if (starts_with(a, "--geotiff=", v)) {
            if (v.empty()) {
                error = "--geotiff= needs a folder";
                return false;
            }
            out.geotiff = true;
            out.geotiff_dir = v;
        } else if (starts_with(a, "--capture-length=", v)) {
            if (!finite_number(v, out.capture_length) || !(out.capture_length > 0.0) || out.capture_length > 1e6) {
                error = "--capture-length needs a length in metres above 0 and at most 1e6, found \"" + v + "\"";
                return false;
            }
        } else if (a == "--monthly-outlines") {
            out.monthly_outlines = true;
        } else if (starts_with(a, "--well=", v)) {
            if (!site::parse_well(v, out.site, error)) return false;
        } else if (starts_with(a, "--crs=", v)) {
            if (!site::parse_crs(v, out.site, error)) return false;
        } else if (starts_with(a, "--flow-azimuth=", v)) {
            if (!site::parse_azimuth(v, out.site, error)) return false;
        } else if (starts_with(a, "--extraction-well=", v)) {
            if (!site::parse_extraction(v, out.site, error)) return false;
        } else if (starts_with(a, "--receptor=", v)) {
            if (!site::parse_receptor(v, out.site, error)) return false;
        } else if (starts_with(a, "--limits=", v)) {
            if (v.empty()) {
                error = "--limits= needs a file name";
                return false;
            }
            out.limits_file = v;
        } else if (a == "--fail-on-limits") {
            out.fail_on_limits = true;
        } else if (a == "--checks-only") {
            out.checks_only = true;
        } else if (a == "--pdf") {
            out.pdf = true;
        } else if (starts_with(a, "--site=", v)) {
            if (v.empty()) {
                error = "--site= needs a file name";
                return false;
            }
            out.site_file = v;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (have_dir) {
            error = "more than one run directory: " + out.dir + " and " + a;
            return false;
        } else {
            out.dir = a;
            have_dir = true;
        }
    }
    return true;
}

}  // namespace report
