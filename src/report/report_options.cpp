/*
 * Turns the arguments of varn-report into a ReportOptions and produces the help text, both from
 * one table, so an option and its help cannot drift apart. report_table builds that table from
 * setters and flag lambdas that write straight into the ReportOptions they were given.
 * parse_report_options runs it over the arguments, while report_usage builds it over a throwaway
 * object and asks only for the text. Because the table holds references, the options object and
 * the have_dir flag must outlive it. A setter reports wrong usage by filling the error string and
 * returning false.
 */
#include "report/report_options.hpp"

#include "core/option_table.hpp"
#include "core/text.hpp"

namespace report {

namespace {

// Stores the message and returns false in one expression, so a setter can end with "return
// refuse(...)" and cannot report a failure without a message, or a message without a failure.
bool refuse(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// A file or folder named after '=': an empty name is refused with `why`.
options::Setter named(std::string& target, bool* chosen, const char* why) {
    // The lambda outlives this call, but target refers to the caller's object, so the captured
    // reference stays valid as long as that object does. The pointers chosen and why are copied:
    // chosen must point to something just as long-lived, and why is a string literal at every call
    // here.
    return [&target, chosen, why](const std::string& v, std::string& error) {
        // This test comes before both writes, so "--geojson=" leaves the switch and the folder as
        // they were. An empty folder name already means the run's folder, which is what plain
        // "--geojson" selects.
        if (v.empty()) return refuse(error, why);
        // Giving a folder also turns the output on: "--geojson=maps" sets geojson to true and
        // geojson_dir to "maps". The file options --site and --limits have no switch of their own
        // and pass nullptr.
        if (chosen != nullptr) *chosen = true;
        target = v;
        return true;
    };
}

// A site value, read by site/site_file's own parser for it.
using SiteParser = bool (*)(const std::string&, site::SiteOptions&, std::string&);
// Adapts a parser with the argument order (text, site, error) to the setter's (text, error) by
// binding the site object by reference. The option and the site file thus accept the same spelling
// of a value, and the parser words the error itself.
options::Setter site_value(site::SiteOptions& site, SiteParser parse) {
    return [&site, parse](const std::string& v, std::string& error) { return parse(v, site, error); };
}

// The options' table: every value after '='; a second run folder is wrong usage.
options::Table report_table(ReportOptions& o, bool& have_dir) {
    using options::Option;
    // Every lambda put into this table refers to o or have_dir or to a member of o, never to a
    // copy. The returned table must therefore not be used after either of them is gone.
    options::Table t;
    t.form = options::ValueForm::joined;
    t.column = 22;
    t.unknown = [](const std::string& a) { return "unknown option " + a; };
    // A bare argument is the run folder. The flag have_dir is needed because dir starts as ".", so
    // its value cannot tell whether a folder was given; "varn-report . ." is refused just like two
    // different folders.
    t.operand = [&o, &have_dir](const std::string& a, std::string& error) {
        // The message names both folders, so it has to be built while o.dir still holds the first
        // one: for the arguments "a b" it reads "more than one run directory: a and b".
        if (have_dir) return refuse(error, "more than one run directory: " + o.dir + " and " + a);
        o.dir = a;
        have_dir = true;
        return true;
    };
    // The permit options get a wider help column than the table's 22, because their longest label,
    // "--extraction-well=E,N", has 21 characters, while no label left in the default column has
    // more than 18.
    constexpr std::size_t kPermitColumn = 25;
    // Lines the help of --pdf up with the descriptions in the list of written files above it,
    // which start after 33 characters: two spaces, the 29 of varn_report_monthly_means.svg and two
    // more spaces.
    constexpr std::size_t kPageColumn = 33;
    // Free text and options are interleaved, and the texts rely on this order: "all three values
    // above" under --geojson and --geotiff means --well, --crs and --flow-azimuth, so those
    // entries must stay ahead of them. A new option belongs under the text block that introduces
    // its group.
    t.options = {
        options::text(
            "Usage: varn-report [DIR] [--geojson[=FOLDER]] [--geotiff[=FOLDER]] [--well=E,N] [--crs=EPSG:NNNN]\n"
            "                   [--flow-azimuth=DEG]\n"
            "                   [--capture-length=M] [--monthly-outlines] [--site=FILE]\n"
            "                   [--extraction-well=E,N] [--receptor=NAME,E,N]... [--limits=FILE]\n"
            "                   [--fail-on-limits] [--checks-only] [--pdf]\n"
            "       varn-report -h | --help\n"
            "       varn-report --version\n"
            "\n"
            "Reads varn_output.txt and log.txt of a finished varn run in DIR (default: the current\n"
            "directory), and varn_fields.nc when it is there (varn --netcdf), and writes into DIR:\n"
            "  varn_report.html               the report: key figures, the temperature section of every\n"
            "                                 month (with varn_fields.nc: the change against the undisturbed\n"
            "                                 ground with isotherms, and the extents per threshold), the\n"
            "                                 monthly aquifer means, the plan view\n"
            "  varn_report_section_NN.svg     the section of month NN\n"
            "  varn_report_monthly_means.svg  the monthly aquifer means along the flow path\n"
            "  varn_report_plan_view.svg      the plan view of the anomaly and the capture zone\n"
            "  varn_key_figures.csv           the key figures and every verdict, one row each: name, value, unit\n"),
        Option("--pdf")
            .flag([&o] { o.pdf = true; })
            .help("also varn_report.pdf: the page printed on A4 with page numbers by\n"
                  "headless Chromium (chromium on PATH; without it varn-report\n"
                  "ends with status 1 and writes nothing)")
            .column(kPageColumn),
        options::text("The page needs no network and no script; the SVG files serve documents. When the run's\n"
                      "varn_input.txt lies beside the outputs, the page also shows the inputs: the monthly series\n"
                      "and the site values in force, and whether they are the fixed values or the file's.\n"
                      "\n"
                      "Site plan (the well, the flow direction and the coordinate system, from the options or from\n"
                      "DIR/varn_site.txt; the options win):\n"),
        Option("--help").alias("-h").flag([&o] { o.help = true; }),
        // Only on its own: with other arguments it is no option of varn-report.
        Option("--version").alone().flag([&o] { o.version = true; }),
        Option("--well")
            .value()
            .set(site_value(o.site, site::parse_well))
            .help("--well=E,N", "well position in the projected coordinate system, m"),
        Option("--crs")
            .value()
            .set(site_value(o.site, site::parse_crs))
            .help("--crs=EPSG:NNNN", "that coordinate system, e.g. EPSG:25832 (ETRS89 / UTM zone 32N)"),
        Option("--lang")
            .value()
            .set(site_value(o.site, site::parse_language))
            .help("--lang=de|en",
                  "language of the page, the map's and the checks' texts (or language = in the\n"
                  "site file); default en"),
        Option("--flow-azimuth")
            .value()
            .set(site_value(o.site, site::parse_azimuth))
            .help("--flow-azimuth=DEG", "direction of the groundwater flow, degrees clockwise from grid north"),
        Option("--geojson")
            .optional_value()
            .set(named(o.geojson_dir, &o.geojson, "--geojson= needs a folder"))
            .flag([&o] { o.geojson = true; })
            .help("--geojson[=FOLDER]",
                  "also write the map as RFC 7946 GeoJSON in WGS84 longitude/latitude, one\n"
                  "file per geometry type: varn_map_outlines.geojson (warm and cold outlines\n"
                  "at every threshold, the capture zone) and varn_map_points.geojson (the\n"
                  "well, the stagnation point); in DIR unless FOLDER is given; needs all\n"
                  "three values above. The same map in the site's coordinate system:\n"
                  "varn_map.gpkg (GeoPackage, the same two layers) and varn_map.dxf (DXF\n"
                  "for CAD: outlines as closed polylines, points, a layer per kind)"),
        Option("--geotiff")
            .optional_value()
            .set(named(o.geotiff_dir, &o.geotiff, "--geotiff= needs a folder"))
            .flag([&o] { o.geotiff = true; })
            .help("--geotiff[=FOLDER]",
                  "also write the plan field of varn_fields.nc (varn --netcdf\n"
                  "--conduction=consistent) as varn_plan_dT.tif: north-up in the coordinate\n"
                  "system, one band per month's change (K) and a last band of the year's\n"
                  "largest change (signed); in DIR unless FOLDER is given; needs all three\n"
                  "values above. With a plan field the GeoJSON outlines are traced from it"),
        Option("--capture-length")
            .value()
            .set([&o](const std::string& v, std::string& error) {
                // finite_number has to run first, since it fills the field that the two range
                // tests read. Writing the lower bound as !(x > 0.0) would also turn away a NaN.
                // Zero is refused because it is the field's default and stands for twice the
                // farthest 1 K outline: "1e6" is accepted, "0" and "1000001" are not.
                if (!finite_number(v, o.capture_length) || !(o.capture_length > 0.0) || o.capture_length > 1e6)
                    return refuse(error, "--capture-length needs a length in metres above 0 and at most 1e6, found \"" +
                                             v + "\"");
                return true;
            })
            .help("--capture-length=M",
                  "the capture zone on the map runs M metres downstream (default: twice as\n"
                  "far as the farthest 1 K outline)"),
        Option("--monthly-outlines")
            .flag([&o] { o.monthly_outlines = true; })
            .help("the plan view also draws every month's outline"),
        options::text("With --well and --flow-azimuth the plan view gets a north arrow and the map's grid.\n"
                      "varn_site.txt holds lines \"key = value\": well = E,N / crs = EPSG:NNNN / flow_azimuth = DEG;\n"
                      "lines starting with # are comments.\n"),
        Option("--site")
            .value()
            .set(named(o.site_file, nullptr, "--site= needs a file name"))
            .help("--site=FILE", "read the site lines from FILE instead of DIR/varn_site.txt"),
        options::text("\nPermit checks (need --well and --flow-azimuth; each also as a line of varn_site.txt):\n"),
        Option("--extraction-well")
            .value()
            .set(site_value(o.site, site::parse_extraction))
            .help("--extraction-well=E,N",
                  "the extraction well of the open-loop pair: breakthrough of the\n"
                  "return water, recirculated share, travel times, critical rate")
            .column(kPermitColumn),
        Option("--receptor")
            .value()
            .set(site_value(o.site, site::parse_receptor))
            .help("--receptor=NAME,E,N",
                  "a place to keep clear of the 1 K plume (repeatable; receptor =\n"
                  "NAME, E, N lines in varn_site.txt); judged by the plan field of\n"
                  "varn_fields.nc when it holds one, else by the plan view's widths")
            .column(kPermitColumn),
        Option("--limits")
            .value()
            .set(named(o.limits_file, nullptr, "--limits= needs a file name"))
            .help("--limits=FILE",
                  "the authority's limits, key = value lines: max_change_K,\n"
                  "return_temperature_min_C, return_temperature_max_C, max_extent_m,\n"
                  "max_extraction_change_K, min_receptor_distance_m,\n"
                  "max_receptor_change_K")
            .column(kPermitColumn),
        Option("--fail-on-limits")
            .flag([&o] { o.fail_on_limits = true; })
            .help("exit status 4 when a limit fails")
            .column(kPermitColumn),
        Option("--checks-only")
            .flag([&o] { o.checks_only = true; })
            .help("write varn_checks.json alone, no page and no figures")
            .column(kPermitColumn),
        options::text(
            "Any of them also writes varn_checks.json beside the report. In varn_site.txt: extraction_well =\n"
            "E,N / receptor = NAME, E, N / limits = FILE (a relative FILE counts from the site file's folder);\n"
            "boundary = NAME, E1 N1; E2 N2; ... is a property line judged as a receptor along its whole length.\n"
            "\n"
            "Exit status: 0 report written; 1 an input file is missing, incomplete or malformed, or the\n"
            "report cannot be written (nothing is written then); 2 wrong usage; 4 with --fail-on-limits:\n"
            "the report is written and a limit fails.\n"),
    };
    return t;
}

}  // namespace

// Only the texts of the table are wanted here, but building it needs objects for the setters to
// refer to. Both locals outlive the temporary table, which is destroyed at the end of the return
// statement.
std::string report_usage() {
    ReportOptions unused;
    bool have_dir = false;
    return options::help_text(report_table(unused, have_dir));
}

bool parse_report_options(const std::vector<std::string>& args, ReportOptions& out, std::string& error) {
    // Starting from the defaults keeps anything a previous call left in out, such as a folder or a
    // switch, from leaking into this one. When the function returns false, out may already hold
    // some of the options, so callers should use it only after true.
    out = ReportOptions{};
    bool have_dir = false;
    // The table writes into out while the arguments are parsed, so nothing is copied back
    // afterwards. The flag have_dir starts false for each call and lives just long enough to catch
    // a second folder.
    return options::parse(report_table(out, have_dir), args, error);
}

}  // namespace report
