#pragma once
// The command line of varn-report and the site file varn_site.txt that keeps the map options
// of a project folder.
#include <optional>
#include <string>
#include <vector>

#include "core/file_names.hpp"

namespace report {

// A place the plume must keep clear of (a neighbour's well, a property line, a spring).
struct Receptor {
    std::string name;
    double east = 0.0, north = 0.0;  // m, in the projected system of the well
};

// Where the site lies; each part may come from the command line or the site file.
struct SiteOptions {
    std::optional<double> east, north;  // well, m, in the projected system
    std::optional<std::string> crs;     // "EPSG:NNNN"
    std::optional<double> flow_azimuth; // degrees clockwise from grid north
    // The extraction well of the open-loop pair, m, in the same system.
    std::optional<double> extraction_east, extraction_north;
    std::vector<Receptor> receptors;  // repeatable
    // The authority's limits file named in the site file, as a path from the working directory
    // (a relative name in the site file counts from the site file's folder).
    std::optional<std::string> limits_file;
};

struct ReportOptions {
    bool help = false;
    std::string dir = ".";
    bool geojson = false;
    std::string geojson_dir;     // folder of the two map files; empty: the run's folder
    double capture_length = 0.0;  // m of capture zone on the map; 0: twice the farthest 1 K outline
    bool monthly_outlines = false;  // the plan view also draws every month's outline
    SiteOptions site;
    std::string limits_file;      // --limits=FILE; empty: no limits
    bool fail_on_limits = false;  // exit status 4 when a limit fails
    bool checks_only = false;     // write varn_checks.json alone (for scripts and varn-study)
    std::string site_file;        // --site=FILE; empty: DIR/varn_site.txt
};

// Parses argv; false with `error` set on wrong usage.
bool parse_report_options(const std::vector<std::string>& args, ReportOptions& out, std::string& error);

// Reads the site file: lines "key = value" with the keys well (E,N), crs, flow_azimuth,
// extraction_well (E,N), receptor (NAME, E, N; repeatable) and limits (a file name, from the
// site file's folder when relative); blank lines and lines starting with # are ignored. Values already in `site` are kept (the
// command line wins). False with `error` = "file, line N: ..." on a malformed line; a missing
// file is no error; a file that is no regular file, or larger than a site file can be, is one.
// A key other than the repeatable ones given twice is refused.
bool read_site_file(const std::string& path, SiteOptions& site, std::string& error);

// The same on the file's text, path naming it in messages.
bool parse_site_text(const std::string& text, const std::string& path, SiteOptions& site, std::string& error);

// Each value of `from` that `into` lacks.
void fill_missing(SiteOptions& into, const SiteOptions& from);

}  // namespace report
