#include "report/make_report.hpp"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "core/atomic_write.hpp"
#include "core/file_names.hpp"
#include "core/file_read.hpp"
#include "core/folder_lock.hpp"
#include "fields/plan_field.hpp"
#include "permit/checks_json.hpp"
#include "fields/fields_read.hpp"
#include "report/geojson.hpp"
#include "report/key_figures.hpp"
#include "report/map_export.hpp"
#include "report/pdf_print.hpp"
#include "report/parameter_table.hpp"
#include "report/plan_geotiff.hpp"
#include "permit/plan_outlines.hpp"
#include "report/report_page.hpp"
#include "permit/run_checks.hpp"
#include "permit/run_files.hpp"
#include "permit/run_inputs.hpp"
#include "site/site_crs.hpp"

namespace report {

namespace {

namespace fs = std::filesystem;

// How far the fields file's own map coordinates may lie from the site's placement, m: both
// apply one rotation to the same numbers.
constexpr double kPlacementTolerance = 0.01;

// What the run left in its folder, read and checked to be of one run (permit/run_checks reads
// it, as for a study's case), and where its fields file lies.
struct RunRead : FinishedRun {
    fs::path fields_path;
};

// Ends the work with `status` and why; nothing is written.
bool stop(ReportResult& r, int status, std::string why) {
    r.status = status;
    r.error = std::move(why);
    return false;
}

// Two names of one file: the same file on disk when both exist (links and hard links
// included), else the same path once ".", ".." and links are resolved.
bool same_file(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ea), ea);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && pa == pb;
}

// The run's own files and the report's other files, which a map file must never replace.
std::string run_file_named(const fs::path& map_file, const fs::path& run, const std::vector<ReportFile>& files) {
    std::vector<fs::path> own;
    for (const char* name : {file_names::kResult, file_names::kLog, file_names::kInput, file_names::kFields,
                             file_names::kSite, folder_lock::kLockName})
        own.push_back(run / name);
    for (const ReportFile& f : files) own.push_back(run / f.name);
    for (const fs::path& p : own)
        if (same_file(map_file, p)) return p.string();
    return "";
}

// The log, the result file and, when there, the fields file with its plan field, each checked to
// be of the same run; the plan field's note goes to the person.
bool read_run(const fs::path& run, RunRead& in, ReportResult& r) {
    std::string error;
    if (!read_finished_run(run, in, error)) return stop(r, kReportRefused, error);
    if (in.have_plan && !in.plan.note.empty()) r.notes.push_back("the plan field: " + in.plan.note);
    return true;
}

// The site file's lines under the options (the options win), and the choices that need them.
bool merge_site(const fs::path& run, ReportOptions& opt, std::string& site_file, ReportResult& r) {
    site_file = opt.site_file.empty() ? (run / file_names::kSite).string() : opt.site_file;
    if (!opt.site_file.empty() && !fs::is_regular_file(site_file))
        return stop(r, kReportRefused, "the site file " + site_file + " does not exist or is not a file");
    std::string error;
    if (!site::read_site_file(site_file, opt.site, error)) return stop(r, kReportRefused, error);
    if (opt.limits_file.empty() && opt.site.limits_file) opt.limits_file = *opt.site.limits_file;
    if (opt.checks_only && opt.geojson) return stop(r, kWrongUsage, "--checks-only writes no map; leave out --geojson");
    if (opt.checks_only && opt.geotiff) return stop(r, kWrongUsage, "--checks-only writes no map; leave out --geotiff");
    if (opt.checks_only && opt.pdf) return stop(r, kWrongUsage, "--checks-only writes no page; leave out --pdf");
    if (opt.checks_only && !opt.site.extraction_east && opt.site.receptors.empty() && opt.site.boundaries.empty() &&
        opt.limits_file.empty())
        return stop(r, kWrongUsage,
                    "--checks-only needs a check: --extraction-well, --receptor or --limits (or their lines in " +
                        site_file + ")");
    return true;
}

// A plan field that the run placed on the map must lie where this site places it: the
// receptors, the outlines and the raster take their places from the site.
bool plan_where_the_site_puts_it(const RunRead& in, const MapOrientation& map, ReportResult& r) {
    const double gap = placement_gap(in.plan, map);
    // A field without map coordinates gives no gap (NaN): nothing to compare.
    if (!(gap > kPlacementTolerance)) return true;
    char text[160];
    std::snprintf(text, sizeof text,
                  " places its plan field up to %.2f m away from where the site's well and "
                  "flow azimuth put it",
                  gap);
    return stop(r, kReportRefused, in.fields_path.string() + text + ": run varn again with this site file");
}

bool wants_checks(const ReportOptions& opt) {
    return opt.site.extraction_east || !opt.site.receptors.empty() || !opt.site.boundaries.empty() ||
           !opt.limits_file.empty();
}

// The map and the permit checks work along the flow path, which a grid of fewer than two
// points does not give; the page itself says what there is.
bool grid_along_the_flow(const fs::path& run, const RunRead& in, const ReportOptions& opt, ReportResult& r) {
    if (in.result.x_count >= 2 || !(opt.geojson || wants_checks(opt))) return true;
    return stop(r, kReportRefused,
                "the output grid of " + (run / file_names::kResult).string() + " has " +
                    std::to_string(in.result.x_count) + (in.result.x_count == 1 ? " point" : " points") +
                    " along x: the map and the permit checks need at least 2 (set maxx_out downstream of x_first); "
                    "run varn-report without them for the page");
}

// The site value that a map file lacks, as its option.
const char* lacking_map_value(const ReportOptions& opt) {
    return !opt.site.east ? "--well=E,N" : !opt.site.crs ? "--crs=EPSG:NNNN" : "--flow-azimuth=DEG";
}

// The folder a map file goes to (empty: the run's), created when it is not there.
bool map_folder(const std::string& option_dir, const char* what, fs::path& where, ReportResult& r) {
    std::error_code ec;
    where = option_dir.empty() ? fs::path() : fs::absolute(option_dir, ec);
    if (!where.empty() && !fs::is_directory(where) && !fs::create_directories(where, ec))
        return stop(r, kReportRefused,
                    "cannot create the folder " + where.string() + " for the " + what + ": " + ec.message());
    return true;
}

bool check_crs(const ReportOptions& opt, const MapOrientation& map, ReportResult& r) {
    std::string crs_warning, error;
    if (!site::check_site_crs(*opt.site.crs, map.east, map.north, crs_warning, error))
        return stop(r, kReportRefused, error);
    if (!crs_warning.empty()) r.notes.push_back(crs_warning);
    return true;
}

// What the page and the map files are drawn from.
struct Drawing {
    const ReportOptions& opt;
    const fs::path& run;
    const RunRead& in;
    const LogEcho& echo;
    const MapOrientation& map;
    bool have_map;
    PermitChecks& checks;
    // The map's outlines at every threshold in the permit figure's measure, and their 1 K rows.
    const std::vector<ThresholdRows>& map_rows;
    const ThresholdRows* outline_1k;
};

// The map as GeoJSON, its two files put before the page.
bool add_geojson(const Drawing& d, std::vector<ReportFile>& files, ReportResult& r) {
    const ReportOptions& opt = d.opt;
    if (!d.have_map || !opt.site.crs)
        return stop(r, kWrongUsage,
                    std::string("--geojson needs ") + lacking_map_value(opt) + " (or its line in " +
                        (d.run / file_names::kSite).string() + ")");
    if (!check_crs(opt, d.map, r)) return false;
    MapFiles map_files;
    std::string error;
    const FieldOutlines traced{&d.in.plan, d.in.fields.threshold};
    if (!map_geojson(d.in.result, SitePlacement{d.map, *opt.site.crs, opt.site.boundaries}, d.map_rows,
                     opt.capture_length, map_files, error, &d.checks, d.in.have_plan ? &traced : nullptr))
        return stop(r, kReportRefused, error);
    std::error_code ec;
    const fs::path where = opt.geojson_dir.empty() ? fs::path() : fs::absolute(opt.geojson_dir, ec);
    const auto name = [&](const char* file) { return where.empty() ? std::string(file) : (where / file).string(); };
    // The same map in the site's own system: a GeoPackage for GIS, a DXF drawing for CAD.
    std::string package, drawing;
    if (!map_geopackage(map_files.features, *opt.site.crs, package, error) ||
        !map_dxf(map_files.features, drawing, error))
        return stop(r, kReportRefused, error);
    for (const char* file : {file_names::kMapOutlines, file_names::kMapPoints, file_names::kMapLines,
                             file_names::kMapPackage, file_names::kMapDrawing})
        if (const std::string own = run_file_named(d.run / name(file), d.run, files); !own.empty())
            return stop(r, kWrongUsage,
                        "--geojson=" + opt.geojson_dir + " would write the map over " + own +
                            ", a file of the run or of its report; choose another folder");
    fs::path created;
    if (!map_folder(opt.geojson_dir, "map", created, r)) return false;
    // Before the page, which comes last.
    files.insert(files.end() - 1, {name(file_names::kMapOutlines), map_files.outlines});
    files.insert(files.end() - 1, {name(file_names::kMapPoints), map_files.points});
    if (!map_files.lines.empty()) files.insert(files.end() - 1, {name(file_names::kMapLines), map_files.lines});
    files.insert(files.end() - 1, {name(file_names::kMapPackage), std::move(package)});
    files.insert(files.end() - 1, {name(file_names::kMapDrawing), std::move(drawing)});
    if (!d.in.have_fields)
        r.notes.push_back(
            "the map holds the 1 K outlines only; with varn --netcdf it also holds those of every threshold of the "
            "run");
    return true;
}

// The plan field as a GeoTIFF, put before the page.
bool add_geotiff(const Drawing& d, const std::string& site_file, std::vector<ReportFile>& files, ReportResult& r) {
    const ReportOptions& opt = d.opt;
    if (!d.have_map || !opt.site.crs)
        return stop(r, kWrongUsage,
                    std::string("--geotiff needs ") + lacking_map_value(opt) + " (or its line in " + site_file + ")");
    if (!d.in.have_plan)
        return stop(r, kReportRefused,
                    "--geotiff needs the plan field of " + d.in.fields_path.string() +
                        " (varn --netcdf --conduction=consistent writes it); " +
                        (d.in.have_fields ? "this file holds none" : "there is no such file") +
                        "; nothing was written");
    if (!opt.geojson && !check_crs(opt, d.map, r)) return false;
    if (!d.in.plan.epsg.empty() && d.in.plan.epsg != *opt.site.crs)
        return stop(r, kReportRefused,
                    d.in.fields_path.string() + " places its plan field in " + d.in.plan.epsg + ", the site in " +
                        *opt.site.crs + ": run varn again with this site file; nothing was written");
    std::string raster, error;
    if (!plan_geotiff(d.in.plan, d.map, *opt.site.crs, raster, error)) return stop(r, kReportRefused, error);
    std::error_code ec;
    const fs::path where = opt.geotiff_dir.empty() ? fs::path() : fs::absolute(opt.geotiff_dir, ec);
    const std::string name =
        where.empty() ? std::string(file_names::kPlanRaster) : (where / file_names::kPlanRaster).string();
    if (const std::string own = run_file_named(d.run / name, d.run, files); !own.empty())
        return stop(r, kWrongUsage,
                    "--geotiff=" + opt.geotiff_dir + " would write the raster over " + own +
                        ", a file of the run or of its report; choose another folder");
    fs::path created;
    if (!map_folder(opt.geotiff_dir, "raster", created, r)) return false;
    // Before the page, which comes last.
    files.insert(files.end() - 1, {name, std::move(raster)});
    return true;
}

// The page printed on A4 by headless Chromium, put before the page: written with the other
// files or not at all.
bool add_pdf(std::vector<ReportFile>& files, ReportResult& r) {
    const std::string renderer = find_renderer();
    if (renderer.empty())
        return stop(r, kReportRefused,
                    "--pdf prints the report with headless Chromium, and neither chromium nor chromium-browser is on "
                    "PATH (install the chromium package, or leave out --pdf); nothing was written");
    std::string pdf, error;
    if (!print_pdf(renderer, files.back().content, pdf, error))
        return stop(r, kReportRefused, error + "; nothing was written");
    files.insert(files.end() - 1, {file_names::kReportPdf, std::move(pdf)});
    return true;
}

// The key figures and the verdicts as a table for spreadsheets, beside the report.
std::string key_figures_of(const Drawing& d, const RunInputs& inputs) {
    KeyFigureSources sources;
    sources.result = &d.in.result;
    sources.log = &d.in.log;
    sources.echo = &d.echo;
    sources.fields = d.in.have_fields ? &d.in.fields : nullptr;
    sources.inputs = &inputs;
    sources.checks = d.checks.any() ? &d.checks : nullptr;
    sources.plan = d.in.have_plan ? &d.in.plan : nullptr;
    sources.outline = d.outline_1k;
    return key_figures_csv(sources);
}

// Writes the files all or nothing, and says which were written and whether a limit fails.
void write_files(const fs::path& run, const std::vector<ReportFile>& files, const std::string& main_file,
                 bool limit_fails, ReportResult& r) {
    std::string error;
    if (!write_report(run, files, error)) {
        stop(r, kReportRefused, error);
        return;
    }
    for (const ReportFile& f : files) r.written.push_back(f.name);
    r.main_file = main_file;
    r.checks_file = (run / kChecksFile).string();
    // For scripts: a limit that fails ends with its own status once everything is written.
    if (limit_fails) r.status = kLimitFails;
}

// The run's inputs and the log's echo, for the page; false when the log has gone meanwhile.
bool read_echo(const fs::path& run, LogEcho& echo, ReportResult& r) {
    // Read once more, for the echo; as the first time, only as a regular file within the cap.
    std::string log_text, error;
    if (file_read::read_regular_file((run / file_names::kLog).string(), file_read::kLargeFileCap, log_text, error) !=
        file_read::ReadStatus::ok)
        return stop(r, kReportRefused, error.empty() ? (run / file_names::kLog).string() + " has gone" : error);
    echo = parse_log_echo(log_text);
    return true;
}

// Now, UTC, to the minute, as the page gives the date of the run.
std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    char buf[32];
    if (gmtime_r(&now, &tm) == nullptr || std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm) == 0) return "";
    return buf;
}

// The page, its figures, the checks and the map files, written together.
void draw_and_write(const Drawing& d, const RunInputs& inputs, const std::string& site_file, ReportResult& r) {
    std::error_code ec;
    fs::path label = fs::absolute(d.run, ec);
    if (ec) label = d.run;
    const ReportOptions& opt = d.opt;
    // The page's language, the site it names and the day it is made.
    FrontFacts front;
    front.lang = opt.site.language.value_or(texts::Language::en);
    front.site = &opt.site;
    front.report_date = utc_now();
    auto files = build_report(d.in.result, d.in.log, label.lexically_normal().string(),
                              d.in.have_fields ? &d.in.fields : nullptr, d.have_map ? &d.map : nullptr, &inputs,
                              &d.echo, d.checks.any() ? &d.checks : nullptr, opt.monthly_outlines,
                              d.in.have_plan ? &d.in.plan : nullptr, &front, d.outline_1k);
    // The checks for scripts, beside the report; before the page, which comes last.
    if (d.checks.any()) files.insert(files.end() - 1, {kChecksFile, checks_json(d.checks)});
    files.insert(files.end() - 1, {file_names::kKeyFigures, key_figures_of(d, inputs)});
    if (opt.geojson && !add_geojson(d, files, r)) return;
    if (opt.geotiff && !add_geotiff(d, site_file, files, r)) return;
    if (opt.pdf && !add_pdf(files, r)) return;
    write_files(d.run, files, (d.run / file_names::kReportPage).string(),
                opt.fail_on_limits && d.checks.any_limit_failed(), r);
}

}  // namespace

ReportResult make_report(ReportOptions opt) {
    ReportResult r;
    const fs::path run = opt.dir;
    std::string error;
    // One program at a time writes into a run folder: a run that is still writing its files,
    // or a second report, would mix its files with this one's.
    folder_lock::FolderLock lock;
    if (!lock.acquire_existing(run.string(), error)) {
        stop(r, kReportRefused,
             lock.busy() ? "a varn run or another varn-report is working in " + run.string() + " (it holds " +
                               (run / folder_lock::kLockName).string() + "); nothing was written"
                         : error);
        return r;
    }
    // Under the lock no other writer is at work: what a temporary name holds was left by a
    // killed one.
    if (lock.held()) atomic_write::remove_leftovers(run.string());
    RunRead in;
    in.fields_path = run / file_names::kFields;
    std::string site_file;
    if (!read_run(run, in, r) || !merge_site(run, opt, site_file, r)) return r;
    MapOrientation map;
    const bool have_map = opt.site.east && opt.site.flow_azimuth;
    if (have_map) map = {*opt.site.east, *opt.site.north, *opt.site.flow_azimuth};
    if (in.have_plan && have_map && !plan_where_the_site_puts_it(in, map, r)) return r;
    const RunInputs inputs = read_run_inputs(run);
    LogEcho echo;
    if (!read_echo(run, echo, r)) return r;
    if (!grid_along_the_flow(run, in, opt, r)) return r;
    // The map's outlines in the permit figure's measure, the largest change of any filter layer,
    // at every threshold of the fields file; the receptors and the key figures take the same 1 K rows.
    std::vector<ThresholdRows> map_rows;
    if (in.have_fields) map_rows = permit_measure_rows(in.result, in.fields, in.log);
    const ThresholdRows* outline_1k = rows_at(map_rows, 1.0);
    // The permit checks: the well pair, the receptors and the limits, each when asked for.
    PermitChecks checks;
    if (wants_checks(opt)) {
        bool usage = false;
        if (!permit::make_permit_checks(opt.site, opt.limits_file, in.result, in.log,
                                        in.have_fields ? &in.fields : nullptr, inputs, checks, error, usage,
                                        in.have_plan ? &in.plan : nullptr, outline_1k)) {
            stop(r, usage ? kWrongUsage : kReportRefused, error);
            return r;
        }
    }
    r.limits_asked = checks.limits_asked;
    r.limits = checks.limits;
    if (opt.checks_only) {
        write_files(run, {{kChecksFile, checks_json(checks)}}, (run / kChecksFile).string(),
                    opt.fail_on_limits && checks.any_limit_failed(), r);
        return r;
    }
    draw_and_write(Drawing{opt, run, in, echo, map, have_map, checks, map_rows, outline_1k}, inputs, site_file, r);
    return r;
}

int tell_report_result(const ReportResult& r) {
    for (const std::string& note : r.notes) std::fprintf(stderr, "varn-report: %s\n", note.c_str());
    if (r.status == kReportRefused || r.status == kWrongUsage) {
        std::fprintf(stderr, "varn-report: %s\n", r.error.c_str());
        if (r.status == kWrongUsage) std::fputs(report_usage().c_str(), stderr);
        return r.status;
    }
    if (r.main_file == r.checks_file)
        std::printf("varn-report: wrote %s\n", r.main_file.c_str());
    else
        std::printf("varn-report: wrote %s and %zu other files\n", r.main_file.c_str(), r.written.size() - 1);
    if (r.status == kLimitFails) std::fprintf(stderr, "varn-report: a limit fails (see %s)\n", r.checks_file.c_str());
    return r.status;
}

}  // namespace report
