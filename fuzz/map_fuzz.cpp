// Fuzz target of the map's inputs: the fuzzer's bytes are a varn_site.txt and, after a line
// "@@ARGS@@", varn-report's arguments separated by NUL bytes. What both readers accept places
// the small hand-made run of the tests: the site's system is checked, and when it suits the map
// the two GeoJSON files are built in memory; they may then hold no number that is not one, and
// every position must lie on the earth.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "report/geojson.hpp"
#include "report/report_options.hpp"
#include "permit/run_files.hpp"
#include "site/site_crs.hpp"
#include "site/site_file.hpp"

namespace {

constexpr std::string_view kSeparator = "\n@@ARGS@@\n";

void fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "map_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

const permit::ResultFile& small_run() {
    static const permit::ResultFile result = [] {
        permit::ResultFile r;
        permit::ReadError err;
        if (!permit::read_result_file(VARN_TEST_CASES "/report/varn_output.txt", r, err))
            fail("cannot read the test run:", permit::error_text(err));
        return r;
    }();
    return result;
}

// Every "coordinates" number pair of a GeoJSON text lies within longitude and latitude.
void check_positions(const std::string& geojson) {
    for (const char* bad : {"nan", "inf"})
        if (geojson.find(bad) != std::string::npos) fail("a map file holds", bad);
    for (std::size_t at = geojson.find('['); at != std::string::npos; at = geojson.find('[', at + 1)) {
        char* end = nullptr;
        const double lon = std::strtod(geojson.c_str() + at + 1, &end);
        if (end == geojson.c_str() + at + 1 || *end != ',') continue;
        const double lat = std::strtod(end + 1, nullptr);
        if (!(lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0)) fail("a position off the earth");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t at = text.find(kSeparator);
    site::SiteOptions site;
    std::string error;
    const bool site_ok = site::parse_site_text(std::string(text.substr(0, at)), "varn_site.txt", site, error);
    std::vector<std::string> args;
    if (at != std::string_view::npos) {
        std::string_view rest = text.substr(at + kSeparator.size());
        while (!rest.empty()) {
            const std::size_t nul = rest.find('\0');
            args.emplace_back(rest.substr(0, nul));
            rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
        }
    }
    report::ReportOptions opt;
    if (!report::parse_report_options(args, opt, error)) return 0;
    if (site_ok) site::fill_missing(opt.site, site);
    const site::SiteOptions& s = opt.site;
    if (!s.east || !s.north || !s.crs || !s.flow_azimuth) return 0;

    std::string warning;
    if (!site::check_site_crs(*s.crs, *s.east, *s.north, warning, error)) return 0;
    report::MapFiles files;
    const report::SitePlacement placement{{*s.east, *s.north, *s.flow_azimuth}, *s.crs};
    if (!report::map_geojson(small_run(), placement, {}, opt.capture_length, files, error)) return 0;
    check_positions(files.outlines);
    check_positions(files.points);
    return 0;
}
