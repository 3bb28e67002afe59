#pragma once
// The command line of varn-report; the site file that keeps the map options of a project folder
// is read in site/site_file.
#include <string>
#include <vector>

#include "core/file_names.hpp"
#include "site/site_file.hpp"

namespace report {

struct ReportOptions {
    bool help = false;
    bool version = false;  // --version, only on its own
    std::string dir = ".";
    bool geojson = false;
    std::string geojson_dir;        // folder of the two map files; empty: the run's folder
    bool geotiff = false;           // the plan field as a north-up GeoTIFF
    std::string geotiff_dir;        // its folder; empty: the run's folder
    double capture_length = 0.0;    // m of capture zone on the map; 0: twice the farthest 1 K outline
    bool monthly_outlines = false;  // the plan view also draws every month's outline
    site::SiteOptions site;
    std::string limits_file;      // --limits=FILE; empty: no limits
    bool fail_on_limits = false;  // exit status 4 when a limit fails
    bool checks_only = false;     // write varn_checks.json alone (for scripts and varn-study)
    bool pdf = false;             // also print the page to varn_report.pdf (headless Chromium)
    std::string site_file;        // --site=FILE; empty: DIR/varn_site.txt
};

// Parses argv; false with `error` set on wrong usage.
bool parse_report_options(const std::vector<std::string>& args, ReportOptions& out, std::string& error);

// The help text, from the options' table.
std::string report_usage();

}  // namespace report
