// Program entry of varn-report: turns the result file and the log of a finished varn run into
// a self-contained HTML report with its figures, and the figures as SVG files; on request also
// the plume as GeoJSON for a site plan.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/atomic_write.hpp"
#include "core/file_names.hpp"
#include "core/file_read.hpp"
#include "core/folder_lock.hpp"
#include "report/checks_json.hpp"
#include "report/fields_file.hpp"
#include "report/geojson.hpp"
#include "report/key_figures.hpp"
#include "report/map_export.hpp"
#include "report/parameter_table.hpp"
#include "report/pdf_print.hpp"
#include "fields/plan_field.hpp"
#include "report/plan_geotiff.hpp"
#include "report/plan_outlines.hpp"
#include "report/report_options.hpp"
#include "report/report_page.hpp"
#include "report/run_files.hpp"
#include "report/run_inputs.hpp"
#include "site/site_crs.hpp"

namespace {

namespace fs = std::filesystem;

// Printed to stdout for --help and to stderr after wrong usage. The exit statuses it lists are
// those main returns, so a change to one needs the other.
constexpr const char* kUsage =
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
    "  varn_key_figures.csv           the key figures and every verdict, one row each: name, value, unit\n"
    "  --pdf                          also varn_report.pdf: the page printed on A4 with page numbers by\n"
    "                                 headless Chromium (chromium on PATH; without it varn-report\n"
    "                                 ends with status 1 and writes nothing)\n"
    "The page needs no network and no script; the SVG files serve documents. When the run's\n"
    "varn_input.txt lies beside the outputs, the page also shows the inputs: the monthly series\n"
    "and the site values in force, and whether they are the fixed values or the file's.\n"
    "\n"
    "Site plan (the well, the flow direction and the coordinate system, from the options or from\n"
    "DIR/varn_site.txt; the options win):\n"
    "  --well=E,N          well position in the projected coordinate system, m\n"
    "  --crs=EPSG:NNNN     that coordinate system, e.g. EPSG:25832 (ETRS89 / UTM zone 32N)\n"
    "  --flow-azimuth=DEG  direction of the groundwater flow, degrees clockwise from grid north\n"
    "  --geojson[=FOLDER]  also write the map as RFC 7946 GeoJSON in WGS84 longitude/latitude, one\n"
    "                      file per geometry type: varn_map_outlines.geojson (warm and cold outlines\n"
    "                      at every threshold, the capture zone) and varn_map_points.geojson (the\n"
    "                      well, the stagnation point); in DIR unless FOLDER is given; needs all\n"
    "                      three values above. The same map in the site's coordinate system:\n"
    "                      varn_map.gpkg (GeoPackage, the same two layers) and varn_map.dxf (DXF\n"
    "                      for CAD: outlines as closed polylines, points, a layer per kind)\n"
    "  --geotiff[=FOLDER]  also write the plan field of varn_fields.nc (varn --netcdf\n"
    "                      --conduction=consistent) as varn_plan_dT.tif: north-up in the coordinate\n"
    "                      system, one band per month's change (K) and a last band of the year's\n"
    "                      largest change (signed); in DIR unless FOLDER is given; needs all three\n"
    "                      values above. With a plan field the GeoJSON outlines are traced from it\n"
    "  --capture-length=M  the capture zone on the map runs M metres downstream (default: twice as\n"
    "                      far as the farthest 1 K outline)\n"
    "  --monthly-outlines  the plan view also draws every month's outline\n"
    "With --well and --flow-azimuth the plan view gets a north arrow and the map's grid.\n"
    "varn_site.txt holds lines \"key = value\": well = E,N / crs = EPSG:NNNN / flow_azimuth = DEG;\n"
    "lines starting with # are comments.\n"
    "  --site=FILE         read the site lines from FILE instead of DIR/varn_site.txt\n"
    "\n"
    "Permit checks (need --well and --flow-azimuth; each also as a line of varn_site.txt):\n"
    "  --extraction-well=E,N  the extraction well of the open-loop pair: breakthrough of the\n"
    "                         return water, recirculated share, travel times, critical rate\n"
    "  --receptor=NAME,E,N    a place to keep clear of the 1 K plume (repeatable; receptor =\n"
    "                         NAME, E, N lines in varn_site.txt); judged by the plan field of\n"
    "                         varn_fields.nc when it holds one, else by the plan view's widths\n"
    "  --limits=FILE          the authority's limits, key = value lines: max_change_K,\n"
    "                         return_temperature_min_C, return_temperature_max_C, max_extent_m,\n"
    "                         max_extraction_change_K, min_receptor_distance_m,\n"
    "                         max_receptor_change_K\n"
    "  --fail-on-limits       exit status 4 when a limit fails\n"
    "  --checks-only          write varn_checks.json alone, no page and no figures\n"
    "Any of them also writes varn_checks.json beside the report. In varn_site.txt: extraction_well =\n"
    "E,N / receptor = NAME, E, N / limits = FILE (a relative FILE counts from the site file's folder);\n"
    "boundary = NAME, E1 N1; E2 N2; ... is a property line judged as a receptor along its whole length.\n"
    "\n"
    "Exit status: 0 report written; 1 an input file is missing, incomplete or malformed, or the\n"
    "report cannot be written (nothing is written then); 2 wrong usage; 4 with --fail-on-limits:\n"
    "the report is written and a limit fails.\n";

// How far the fields file's own map coordinates may lie from the site's placement, m: both
// apply one rotation to the same numbers.
constexpr double kPlacementTolerance = 0.01;

// Returns the status as well as printing, so that main can leave with a single return statement.
// The usage text follows the reason, because here the command line has to change.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "varn-report: %s\n", what.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// For trouble with files or data rather than with the options: the reason alone, without the usage
// text, and status 1.
int failure(const std::string& what) {
    std::fprintf(stderr, "varn-report: %s\n", what.c_str());
    return 1;
}

// Two names of one file: the same file on disk when both exist (links and hard links
// included), else the same path once ".", ".." and links are resolved.
bool same_file(const fs::path& a, const fs::path& b) {
    // The keyword struct is needed, because stat is also the name of the function called below.
    struct stat sa {
    }, sb{};
    // Device and inode together identify a file, so two different paths to it compare equal. This
    // decides only when both files are there.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Reached when at least one of the two does not exist yet, as is usual for a map file about to
    // be made. weakly_canonical resolves the part of the path that exists and tidies the rest, so
    // "out/../a.tif" and "a.tif" agree.
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ea), ea);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && pa == pb;
}

// The run's own files and the report's other files, which a map file must never replace.
std::string run_file_named(const fs::path& map_file, const fs::path& run,
                           const std::vector<report::ReportFile>& files) {
    std::vector<fs::path> own;
    for (const char* name : {file_names::kResult, file_names::kLog, file_names::kInput, file_names::kFields,
                             file_names::kSite, folder_lock::kLockName})
        own.push_back(run / name);
    // A name in this list may be absolute, and run / name is then that name alone. Map files
    // already added for another folder are therefore compared at their true place.
    for (const report::ReportFile& f : files) own.push_back(run / f.name);
    for (const fs::path& p : own)
        if (same_file(map_file, p)) return p.string();
    // The empty string tells the caller that the place is free; otherwise it gets the path that
    // would be overwritten, for its message.
    return "";
}

}  // namespace

// Works in a fixed order: options, folder lock, reading and comparing the run's files, site and
// limits, permit checks, then the outputs. These are gathered as names and contents in one list
// and handed to write_report near the end, so a refusal on the way leaves before any report file
// is written. The lock is a local of main and lasts until it returns. New outputs belong in the
// list, ahead of the page, which must stay its last entry.
int main(int argc, char** argv) {
    // Only as the sole argument; together with others it goes to the option parser.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        // VARN_VERSION is joined to the text when compiling, so it has to be defined as a string
        // literal.
        std::printf("varn-report " VARN_VERSION "\n");
        return 0;
    }
    report::ReportOptions opt;
    std::string error;
    if (!report::parse_report_options(std::vector<std::string>(argv + 1, argv + argc), opt, error))
        return usage_error(error);
    // Answered before the lock and the reading, so help needs no run folder.
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    const fs::path run = opt.dir;
    // One program at a time writes into a run folder: a run that is still writing its files,
    // or a second report, would mix its files with this one's.
    folder_lock::FolderLock lock;
    // busy() separates a folder in use by another program, which gets its own message, from the
    // other reasons, which come in error.
    if (!lock.acquire_existing(run.string(), error))
        return failure(lock.busy() ? "a varn run or another varn-report is working in " + run.string() + " (it holds " +
                                         (run / folder_lock::kLockName).string() + "); nothing was written"
                                   : error);
    // Under the lock no other writer is at work: what a temporary name holds was left by a
    // killed one.
    if (lock.held()) atomic_write::remove_leftovers(run.string());
    report::ReadError err;
    report::LogFigures log;
    report::ResultFile result;
    // The log first: after a failed run it holds the reason, and the result file is empty.
    if (!report::read_log_file((run / file_names::kLog).string(), log, err) ||
        !report::read_result_file((run / file_names::kResult).string(), result, err))
        return failure(report::error_text(err));
    // Both files are written by the same run, which prints the layer thickness into each.
    if (log.Gdz != result.Gdz) {
        char text[512];
        // snprintf cuts the message at 511 characters, so long paths shorten it rather than
        // overrun the buffer.
        std::snprintf(text, sizeof text,
                      "%s, line %d: the layer thickness Gdz = %f differs from Gdz = %f in %s: "
                      "the two files are not from the same run",
                      (run / file_names::kLog).string().c_str(), log.Gdz_line, log.Gdz, result.Gdz,
                      (run / file_names::kResult).string().c_str());
        return failure(text);
    }

    // The fields file, when the run wrote one, must be of the same run: same months, same ellipse.
    report::FieldsFile fields;
    const fs::path fields_path = run / file_names::kFields;
    // The file is optional. Without it the fields pointer passed on below is null and map_rows
    // stays empty.
    const bool have_fields = fs::exists(fields_path);
    if (have_fields) {
        // The sizes that the result file gives for this run, handed to the reader along with the
        // path: months, depths and points along x.
        const report::FieldsShape shape{result.section.size(), result.z.size(),
                                        static_cast<std::size_t>(result.x_count)};
        if (!report::read_fields_file(fields_path.string(), fields, err, shape))
            return failure(report::error_text(err));
        // The log prints the axes with six decimals.
        auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * (1.0 + std::fabs(b)); };
        // The tolerance grows with the axis: for 20 in the log it is 1e-6 * 21 = 2.1e-5, so
        // 20.00001 passes and 20.0001 is refused. An x axis must also be missing from both files
        // or from neither.
        if (fields.change.size() != result.section.size() || fields.x.empty() != (result.x_count == 0) ||
            !same(fields.ellipse_lx, log.LX) || !same(fields.ellipse_ly, log.LY))
            return failure(fields_path.string() +
                           " is not from the run of log.txt (other months or ellipse axes): "
                           "run varn --netcdf again or remove it");
    }
    // The plan field at filter depth, when the run wrote one (varn --netcdf --conduction=consistent).
    plan_field::PlanField plan;
    // Becomes true only inside the branch for have_fields, so code below may take a plan field to
    // mean that there is a fields file too.
    bool have_plan = false;
    if (have_fields) {
        // A file without a plan field is an ordinary case and the report goes on; one whose plan
        // field is refused ends the program, even when no option asks for the plan.
        switch (plan_field::read_plan_field(fields_path.string(), plan, error)) {
            case plan_field::ReadStatus::absent:
                break;
            case plan_field::ReadStatus::read:
                have_plan = true;
                break;
            case plan_field::ReadStatus::refused:
                return failure(error);
        }
        // Sections and plan are used side by side by month, so their counts must agree.
        if (have_plan && plan.months != fields.change.size())
            return failure(fields_path.string() + ": the plan field holds " + std::to_string(plan.months) +
                           " months, the sections " + std::to_string(fields.change.size()));
        // A note is passed on to the user but does not stop the report.
        if (have_plan && !plan.note.empty())
            std::fprintf(stderr, "varn-report: the plan field: %s\n", plan.note.c_str());
    }

    const std::string site_file = opt.site_file.empty() ? (run / file_names::kSite).string() : opt.site_file;
    // Only a file named with --site is tested here. The default varn_site.txt goes to
    // read_site_file without this test.
    if (!opt.site_file.empty() && !fs::is_regular_file(site_file))
        return failure("the site file " + site_file + " does not exist or is not a file");
    // Reads into the same opt.site that the option parser has filled, so it has to follow the
    // parsing. The tests below then see options and site lines together.
    if (!site::read_site_file(site_file, opt.site, error)) return failure(error);
    // The option wins over the site file's line. This must come before the tests of limits_file
    // below, which decide whether any check was asked for.
    if (opt.limits_file.empty() && opt.site.limits_file) opt.limits_file = *opt.site.limits_file;
    // The checks-only path returns before any map or page is made, so these pairs of options are
    // refused as wrong usage rather than one being dropped in silence.
    if (opt.checks_only && opt.geojson) return usage_error("--checks-only writes no map; leave out --geojson");
    if (opt.checks_only && opt.geotiff) return usage_error("--checks-only writes no map; leave out --geotiff");
    if (opt.checks_only && opt.pdf) return usage_error("--checks-only writes no page; leave out --pdf");
    // Tested after the site file is read, since its lines count as a request just as the options
    // do.
    if (opt.checks_only && !opt.site.extraction_east && opt.site.receptors.empty() && opt.site.boundaries.empty() &&
        opt.limits_file.empty())
        return usage_error(
            "--checks-only needs a check: --extraction-well, --receptor or --limits (or their lines in " + site_file +
            ")");
    report::MapOrientation map;
    // Only east is tested, yet north is read with it below: whoever fills opt.site must set the
    // two together. The coordinate system is not needed here; the map files ask for it themselves.
    const bool have_map = opt.site.east && opt.site.flow_azimuth;
    if (have_map) map = {*opt.site.east, *opt.site.north, *opt.site.flow_azimuth};
    // A plan field that the run placed on the map must lie where this site places it: the
    // receptors, the outlines and the raster take their places from the site.
    if (have_plan && have_map) {
        // With the bound of 0.01 m, a gap of 0.004 m passes as rounding, while 0.5 m means that
        // the run used another well position or azimuth.
        const double gap = report::placement_gap(plan, map);
        if (gap > kPlacementTolerance) {
            char text[160];
            std::snprintf(text, sizeof text,
                          " places its plan field up to %.2f m away from where the site's well and "
                          "flow azimuth put it",
                          gap);
            return failure(fields_path.string() + text + ": run varn again with this site file");
        }
    }

    std::error_code ec;
    // The label is only the folder's name as given to build_report; reading and writing go on
    // using run. If the absolute path cannot be found, the path as typed serves.
    fs::path label = fs::absolute(run, ec);
    if (ec) label = run;
    const report::RunInputs inputs = report::read_run_inputs(run);
    // Read once more, for the echo; as the first time, only as a regular file within the cap.
    std::string log_text;
    // A status other than ok with an empty error is taken to mean that the log has vanished since
    // it was first read.
    if (file_read::read_regular_file((run / file_names::kLog).string(), file_read::kLargeFileCap, log_text, error) !=
        file_read::ReadStatus::ok)
        return failure(error.empty() ? (run / file_names::kLog).string() + " has gone" : error);
    // The echo serves three users below: the filter depths for the map rows, the page, and the key
    // figures.
    const report::LogEcho echo = report::parse_log_echo(log_text);
    // The map and the permit checks work along the flow path, which a grid of fewer than two
    // points does not give; the page itself says what there is.
    if (result.x_count < 2 && (opt.geojson || opt.site.extraction_east || !opt.site.receptors.empty() ||
                               !opt.site.boundaries.empty() || !opt.limits_file.empty()))
        return failure("the output grid of " + (run / file_names::kResult).string() + " has " +
                       std::to_string(result.x_count) + (result.x_count == 1 ? " point" : " points") +
                       " along x: the map and the permit checks need at least 2 (set maxx_out downstream of x_first); "
                       "run varn-report without them for the page");
    // The map's outlines in the permit figure's measure, the largest change of any filter layer,
    // at every threshold of the fields file; the receptors and the key figures take the same 1 K rows.
    std::vector<report::ThresholdRows> map_rows;
    if (have_fields) {
        const report::FilterDepths d = report::filter_depths(echo, log.Gdz);
        // The first and last row of the filter limit the search to its layers. The log supplies
        // the ellipse axes, which were compared with the fields file's above.
        map_rows = report::any_layer_rows(result, fields, d.first_row, d.last_row, log.LX, log.LY);
    }
    // Points into map_rows, which must not grow or shrink from here on: the permit checks and the
    // key figures still read through it. It stays null without a fields file or without a
    // threshold of 1 K. The comparison allows 1e-9, because the thresholds are floating-point
    // values.
    const report::ThresholdRows* outline_1k = nullptr;
    for (const report::ThresholdRows& t : map_rows)
        if (std::fabs(t.threshold - 1.0) <= 1e-9) outline_1k = &t;
    // The permit checks: the well pair, the receptors and the limits, each when asked for.
    report::PermitChecks checks;
    if (opt.site.extraction_east || !opt.site.receptors.empty() || !opt.site.boundaries.empty() ||
        !opt.limits_file.empty()) {
        // Set by make_permit_checks to tell a fault in the options, which ends with status 2, from
        // one in the data, which ends with status 1.
        bool usage = false;
        if (!report::make_permit_checks(opt, result, log, have_fields ? &fields : nullptr, inputs, checks, error, usage,
                                        have_plan ? &plan : nullptr, outline_1k))
            return usage ? usage_error(error) : failure(error);
    }
    if (opt.checks_only) {
        // A list of one file. Returning from this block skips the building of the page and the
        // figures altogether.
        if (!report::write_report(run, {{report::kChecksFile, report::checks_json(checks)}}, error))
            return failure(error);
        std::printf("varn-report: wrote %s\n", (run / report::kChecksFile).string().c_str());
        // Comes after the write, so a script that gets status 4 can still read the verdicts.
        // Without --fail-on-limits a failed limit ends with 0.
        if (opt.fail_on_limits && checks.any_limit_failed()) {
            std::fprintf(stderr, "varn-report: a limit fails (see %s)\n", (run / report::kChecksFile).string().c_str());
            return 4;
        }
        return 0;
    }
    // The optional parts go in as null pointers when the run or the site lacks them. The page is
    // the last entry of the returned list; the insertions at end() - 1 and the PDF step depend on
    // that.
    auto files = report::build_report(result, log, label.lexically_normal().string(), have_fields ? &fields : nullptr,
                                      have_map ? &map : nullptr, &inputs, &echo, checks.any() ? &checks : nullptr,
                                      opt.monthly_outlines, have_plan ? &plan : nullptr);
    // The checks for scripts, beside the report; before the page, which comes last.
    if (checks.any()) files.insert(files.end() - 1, {report::kChecksFile, report::checks_json(checks)});
    // The key figures and the verdicts as a table for spreadsheets, beside the report.
    report::KeyFigureSources sources;
    // The sources hold addresses of main's own variables, so nothing is copied and all of them
    // must outlive the call that makes the table.
    sources.result = &result;
    sources.log = &log;
    sources.echo = &echo;
    sources.fields = have_fields ? &fields : nullptr;
    sources.inputs = &inputs;
    sources.checks = checks.any() ? &checks : nullptr;
    sources.plan = have_plan ? &plan : nullptr;
    sources.outline = outline_1k;
    // Inserting before the last entry keeps the page at the end: {section, page} becomes {section,
    // key figures, page}.
    files.insert(files.end() - 1, {file_names::kKeyFigures, report::key_figures_csv(sources)});
    if (opt.geojson) {
        if (!have_map || !opt.site.crs) {
            // Names the first missing value only. When the well and the coordinate system are both
            // there, the azimuth must be what is lacking, since the enclosing test found something
            // missing.
            const char* lacking = !opt.site.east  ? "--well=E,N"
                                  : !opt.site.crs ? "--crs=EPSG:NNNN"
                                                  : "--flow-azimuth=DEG";
            return usage_error(std::string("--geojson needs ") + lacking + " (or its line in " +
                               (run / file_names::kSite).string() + ")");
        }
        std::string crs_warning;
        // A system that fails the check ends the program; a mere warning is printed and the map is
        // still made.
        if (!site::check_site_crs(*opt.site.crs, map.east, map.north, crs_warning, error)) return failure(error);
        if (!crs_warning.empty()) std::fprintf(stderr, "varn-report: %s\n", crs_warning.c_str());
        report::MapFiles map_files;
        // Takes the address of plan even when none was read, and is therefore passed on only under
        // have_plan.
        const report::FieldOutlines traced{&plan, fields.threshold};
        if (!report::map_geojson(result, report::SitePlacement{map, *opt.site.crs}, map_rows, opt.capture_length,
                                 map_files, error, &checks, have_plan ? &traced : nullptr))
            return failure(error);
        // A relative FOLDER counts from the current directory, not from the run folder. An empty
        // path stands for the run folder itself.
        const fs::path where = opt.geojson_dir.empty() ? fs::path() : fs::absolute(opt.geojson_dir, ec);
        // Gives a bare name for the run folder and a full path otherwise. Both work after run /,
        // because joining an absolute path drops what stands before it.
        const auto name = [&](const char* file) { return where.empty() ? std::string(file) : (where / file).string(); };
        // The same map in the site's own system: a GeoPackage for GIS, a DXF drawing for CAD.
        std::string package, drawing;
        // Both are drawn from the same features as the GeoJSON, so the map formats cannot differ
        // in what they show.
        if (!report::map_geopackage(map_files.features, *opt.site.crs, package, error) ||
            !report::map_dxf(map_files.features, drawing, error))
            return failure(error);
        // All four names are tested before the folder is made or a file is added, so one clash
        // refuses the whole map.
        for (const char* file :
             {file_names::kMapOutlines, file_names::kMapPoints, file_names::kMapPackage, file_names::kMapDrawing})
            if (const std::string own = run_file_named(run / name(file), run, files); !own.empty())
                return usage_error("--geojson=" + opt.geojson_dir + " would write the map over " + own +
                                   ", a file of the run or of its report; choose another folder");
        // Creates missing parent folders too. It stands after the name test, so that a refused
        // choice leaves no new folder behind.
        if (!where.empty() && !fs::is_directory(where) && !fs::create_directories(where, ec))
            return failure("cannot create the folder " + where.string() + " for the map: " + ec.message());
        // Before the page, which comes last.
        files.insert(files.end() - 1, {name(file_names::kMapOutlines), map_files.outlines});
        files.insert(files.end() - 1, {name(file_names::kMapPoints), map_files.points});
        files.insert(files.end() - 1, {name(file_names::kMapPackage), std::move(package)});
        files.insert(files.end() - 1, {name(file_names::kMapDrawing), std::move(drawing)});
        // Without a fields file map_rows is empty, which is why the outlines of the other
        // thresholds are missing.
        if (!have_fields)
            std::fprintf(stderr,
                         "varn-report: the map holds the 1 K outlines only; with varn --netcdf it also holds "
                         "those of every threshold of the run\n");
    }
    if (opt.geotiff) {
        if (!have_map || !opt.site.crs) {
            // The same choice as for --geojson: well first, then coordinate system, and the
            // azimuth when both are given.
            const char* lacking = !opt.site.east  ? "--well=E,N"
                                  : !opt.site.crs ? "--crs=EPSG:NNNN"
                                                  : "--flow-azimuth=DEG";
            return usage_error(std::string("--geotiff needs ") + lacking + " (or its line in " + site_file + ")");
        }
        // Only the plan field can fill the raster; the half-widths of the result file are no
        // substitute. The message tells a missing file from one without a plan field.
        if (!have_plan)
            return failure("--geotiff needs the plan field of " + fields_path.string() +
                           " (varn --netcdf --conduction=consistent writes it); " +
                           (have_fields ? "this file holds none" : "there is no such file") + "; nothing was written");
        // With --geojson the same system and well have been checked already; a second call would
        // print its warning twice.
        if (!opt.geojson) {
            std::string crs_warning;
            if (!site::check_site_crs(*opt.site.crs, map.east, map.north, crs_warning, error)) return failure(error);
            if (!crs_warning.empty()) std::fprintf(stderr, "varn-report: %s\n", crs_warning.c_str());
        }
        // An empty epsg means that the plan field names no system, and there is nothing to
        // compare.
        if (!plan.epsg.empty() && plan.epsg != *opt.site.crs)
            return failure(fields_path.string() + " places its plan field in " + plan.epsg + ", the site in " +
                           *opt.site.crs + ": run varn again with this site file; nothing was written");
        std::string raster;
        // The raster comes back as bytes in a string, so it can wait in the list and be written
        // with the other files.
        if (!report::plan_geotiff(plan, map, *opt.site.crs, raster, error)) return failure(error);
        const fs::path where = opt.geotiff_dir.empty() ? fs::path() : fs::absolute(opt.geotiff_dir, ec);
        const std::string name =
            where.empty() ? std::string(file_names::kPlanRaster) : (where / file_names::kPlanRaster).string();
        // With --geojson the list already holds the map files, so the raster is kept off those
        // names as well as off the run's own files.
        if (const std::string own = run_file_named(run / name, run, files); !own.empty())
            return usage_error("--geotiff=" + opt.geotiff_dir + " would write the raster over " + own +
                               ", a file of the run or of its report; choose another folder");
        if (!where.empty() && !fs::is_directory(where) && !fs::create_directories(where, ec))
            return failure("cannot create the folder " + where.string() + " for the raster: " + ec.message());
        // Before the page, which comes last.
        files.insert(files.end() - 1, {name, std::move(raster)});
    }
    if (opt.pdf) {
        // The page printed on A4 by headless Chromium, written with the other files or not at all.
        const std::string renderer = report::find_renderer();
        if (renderer.empty())
            return failure(
                "--pdf prints the report with headless Chromium, and neither chromium nor chromium-browser is on "
                "PATH (install the chromium package, or leave out --pdf); nothing was written");
        std::string pdf;
        // files.back() is the page, whose HTML is printed as it stands in memory. This holds only
        // while everything else is inserted before it.
        if (!report::print_pdf(renderer, files.back().content, pdf, error))
            return failure(error + "; nothing was written");
        files.insert(files.end() - 1, {file_names::kReportPdf, std::move(pdf)});
    }
    // The single write of the full report. Everything that could be refused above has been settled
    // by now.
    if (!report::write_report(run, files, error)) return failure(error);
    // The page is named on its own and left out of the count: a list of 12 files prints "and 11
    // other files".
    std::printf("varn-report: wrote %s and %zu other files\n", (run / file_names::kReportPage).string().c_str(),
                files.size() - 1);
    // For scripts: a limit that fails ends with its own status once everything is written.
    if (opt.fail_on_limits && checks.any_limit_failed()) {
        std::fprintf(stderr, "varn-report: a limit fails (see %s)\n", (run / report::kChecksFile).string().c_str());
        return 4;
    }
    // Reached also when a limit fails but --fail-on-limits was not given; the verdict then stands
    // only in the files.
    return 0;
}
