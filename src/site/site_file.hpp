#pragma once
// The site file varn_site.txt of a project folder: where the well lies, in which coordinate
// system, which way the groundwater flows, and the places the plume must keep clear of. Both
// varn-report (its map and permit checks) and varn-study (its exceedance map) read it here, so
// that a file one of them refuses the other refuses in the same words.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "texts/language.hpp"

namespace site {

// A place the plume must keep clear of (a neighbour's well, a property line, a spring).
struct Receptor {
    std::string name;
    double east = 0.0, north = 0.0;  // m, in the projected system of the well
};

// A property line the plume must keep clear of along its whole length: a polyline of at least
// two points, m, in the projected system of the well.
struct Boundary {
    std::string name;
    std::vector<std::pair<double, double>> points;  // east, north
};

// Where the site lies; each part may come from the command line or the site file.
struct SiteOptions {
    std::optional<double> east, north;   // well, m, in the projected system
    std::optional<std::string> crs;      // "EPSG:NNNN"
    std::optional<double> flow_azimuth;  // degrees clockwise from grid north
    // The extraction well of the open-loop pair, m, in the same system.
    std::optional<double> extraction_east, extraction_north;
    std::vector<Receptor> receptors;   // repeatable
    std::vector<Boundary> boundaries;  // repeatable
    // The authority's limits file named in the site file, as a path from the working directory
    // (a relative name in the site file counts from the site file's folder).
    std::optional<std::string> limits_file;
    // Who and what the permit run is for, as the report's first page names them (UTF-8; a file
    // written in ISO-8859-1 by an older editor is read as that).
    std::optional<std::string> project, applicant, consultant, permit_reference;
    std::optional<texts::Language> language;  // of the report and the checks' messages
    // The measured groundwater temperature, degC, for a permit run (varn's --groundwater-temperature).
    std::optional<double> groundwater_temperature;
};

// Reads the site file: lines "key = value" with the keys well (E,N), crs, flow_azimuth,
// extraction_well (E,N), receptor (NAME, E, N; repeatable), boundary (NAME, E1 N1; E2 N2; ...;
// repeatable), limits (a file name, from the site file's folder when relative), the texts
// project, applicant, consultant and permit_reference, language (de or en) and
// groundwater_temperature (degC); blank lines and lines starting with # are ignored. Values already in `site` are kept (the
// command line wins). False with `error` = "file, line N: ..." on a malformed line; a missing
// file is no error; a file that is no regular file, or larger than a site file can be, is one.
// A key other than the repeatable ones given twice is refused.
bool read_site_file(const std::string& path, SiteOptions& site, std::string& error);

// The same on the file's text, path naming it in messages.
bool parse_site_text(const std::string& text, const std::string& path, SiteOptions& site, std::string& error);

// Each value of `from` that `into` lacks.
void fill_missing(SiteOptions& into, const SiteOptions& from);

// The values of the site file's lines, which varn-report also takes from its command line;
// each sets its part of `site`, or returns false with the reason in `error`.
bool parse_well(const std::string& text, SiteOptions& site, std::string& error);        // "E,N"
bool parse_extraction(const std::string& text, SiteOptions& site, std::string& error);  // "E,N"
bool parse_receptor(const std::string& text, SiteOptions& site, std::string& error);    // "NAME,E,N"
bool parse_boundary(const std::string& text, SiteOptions& site, std::string& error);    // "NAME, E1 N1; E2 N2; ..."
bool parse_crs(const std::string& text, SiteOptions& site, std::string& error);         // "EPSG:NNNN"
bool parse_azimuth(const std::string& text, SiteOptions& site, std::string& error);     // degrees
bool parse_language(const std::string& text, SiteOptions& site, std::string& error);    // "de" or "en"

}  // namespace site
