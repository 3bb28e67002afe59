#include "permit_run/permit_run.hpp"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_names.hpp"
#include "input/read_input.hpp"
#include "permit/limits.hpp"
#include "report/make_report.hpp"
#include "run/command_line.hpp"
#include "run/run_program.hpp"
#include "site/site_crs.hpp"
#include "site/site_file.hpp"
#include "texts/texts.hpp"

namespace permit_run {

namespace {

namespace fs = std::filesystem;

// One line for the person on standard error, after the program's name.
void tell(const char* format, ...) __attribute__((format(printf, 1, 2)));
void tell(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("varn-permit: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

// The time a step took, for its line.
class Stopwatch {
public:
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void step_done(const char* what, const Stopwatch& watch) { tell("%s (%.1f s)", what, watch.seconds()); }

// A line of the site file that a permit run cannot do without, with a line to add as an example.
struct RequiredLine {
    const char* key;
    const char* meaning;
    const char* example;
    bool present;
};

// Each limit that judges a place the site file must name (the extraction well, a receptor or a
// property line) finds it there, so that the report does not refuse the limit after the run.
bool limits_judged_at_the_site(const std::vector<permit::LimitSpec>& limits, const std::string& limits_path,
                               const std::string& site_path, const site::SiteOptions& site) {
    bool judged = true;
    for (const permit::LimitSpec& l : limits) {
        const char* lacking = nullptr;
        const permit::LimitPlace place = permit::place_judged(l.name);
        if (place == permit::LimitPlace::extraction_well && !site.extraction_east)
            lacking = "the extraction well (a line extraction_well = E, N)";
        else if (place == permit::LimitPlace::receptor && site.receptors.empty() && site.boundaries.empty())
            lacking = "a receptor or property line (a line receptor = NAME, E, N or boundary = NAME, E1 N1; E2 N2)";
        if (lacking == nullptr) continue;
        tell("%s, line %d: %s needs %s in %s", limits_path.c_str(), l.line, l.name.c_str(), lacking, site_path.c_str());
        judged = false;
    }
    return judged;
}

// The site file read and checked: the well, its coordinate system, the flow direction and the
// groundwater temperature are there, the system suits a map in metres at the well, and the
// limits file, when named, reads. Every missing line is named, each with a line to add.
bool check_site(const std::string& site_path, site::SiteOptions& site) {
    if (!fs::is_regular_file(site_path)) {
        tell(
            "%s is missing: a permit run needs the site file, with the lines well, crs, flow_azimuth and "
            "groundwater_temperature (see varn-permit --help)",
            site_path.c_str());
        return false;
    }
    std::string error;
    if (!site::read_site_file(site_path, site, error)) {
        tell("%s", error.c_str());
        return false;
    }
    const RequiredLine lines[] = {
        {"well", "the return well's easting and northing, m", "well = 512345.0, 5401234.5", site.east.has_value()},
        {"crs", "the projected coordinate system of the coordinates", "crs = EPSG:25832", site.crs.has_value()},
        {"flow_azimuth", "where the groundwater flows to, degrees clockwise from grid north", "flow_azimuth = 120",
         site.flow_azimuth.has_value()},
        {"groundwater_temperature", "the measured groundwater temperature, degC", "groundwater_temperature = 11.0",
         site.groundwater_temperature.has_value()},
    };
    bool complete = true;
    for (const RequiredLine& l : lines) {
        if (l.present) continue;
        tell("%s has no line %s (%s), which a permit run needs; add one such as\n    %s", site_path.c_str(), l.key,
             l.meaning, l.example);
        complete = false;
    }
    if (!complete) return false;
    std::string warning;
    if (!site::check_site_crs(*site.crs, *site.east, *site.north, warning, error)) {
        tell("%s: %s", site_path.c_str(), error.c_str());
        return false;
    }
    if (!warning.empty()) tell("%s", warning.c_str());
    if (site.limits_file) {
        std::vector<permit::LimitSpec> limits;
        if (!permit::read_limits_file(*site.limits_file, limits, error)) {
            tell("%s", error.c_str());
            return false;
        }
        if (!limits_judged_at_the_site(limits, *site.limits_file, site_path, site)) return false;
    }
    return true;
}

// varn's command line of a permit run in `dir`: the site values from the parameter file, a
// misread line an error, the finite-volume conduction form with its plan field in the fields
// file, and the measured groundwater temperature.
bool permit_run_options(const PermitOptions& opt, double groundwater_temperature, RunOptions& out) {
    char temperature[64];
    std::snprintf(temperature, sizeof temperature, "--groundwater-temperature=%.17g", groundwater_temperature);
    char threads[32];
    std::snprintf(threads, sizeof threads, "--threads=%d", opt.threads);
    std::vector<const char*> argv = {
        "varn", "--site-values=input", "--strict", "--conduction=consistent", "--netcdf", temperature};
    if (opt.threads > 0) argv.push_back(threads);
    argv.push_back(opt.dir.c_str());
    const Command cmd = parse_command_line(static_cast<int>(argv.size()), argv.data());
    if (cmd.kind != CommandKind::run) {
        tell("the run's options were refused: %s", cmd.error.c_str());
        return false;
    }
    out = cmd.options;
    // Standard output lists the files written: the run's stars and result line go to standard error.
    out.terminal_on_stderr = true;
    return true;
}

// A site value that the model would take from elsewhere than the parameter file stops the permit
// run before it starts: the permit figures must be those of the values written.
bool site_values_as_written(const std::string& input_path, const RunOptions& options, int& months) {
    const SiteValuePreview preview = preview_site_values(input_path.c_str(), options);
    months = preview.months;
    for (const ReplacedSiteValue& v : preview.replaced) {
        if (v.by == ReplacedBy::filter_length)
            tell(
                "%s, line %ld: %s = %s, but the model would use the filter length LFB = %s in its place (a partially "
                "penetrating well screens only its filter section); write %s = %s if that is meant",
                input_path.c_str(), v.line, v.name, shortest_decimal(v.file_value).c_str(),
                shortest_decimal(v.used).c_str(), v.name, shortest_decimal(v.used).c_str());
        else
            tell("%s, line %ld: %s = %s, but the model would use its fixed value %s in its place", input_path.c_str(),
                 v.line, v.name, shortest_decimal(v.file_value).c_str(), shortest_decimal(v.used).c_str());
    }
    if (preview.replaced.empty()) return true;
    tell("no run was started; nothing was written");
    return false;
}

// When each of the run's files was last written, to tell afterwards which the run wrote.
using WriteTimes = std::vector<std::optional<fs::file_time_type>>;
constexpr const char* kRunFiles[] = {file_names::kResult, file_names::kLog, file_names::kFields};

WriteTimes write_times(const fs::path& dir) {
    WriteTimes times;
    for (const char* name : kRunFiles) {
        std::error_code ec;
        const fs::file_time_type t = fs::last_write_time(dir / name, ec);
        times.push_back(ec ? std::nullopt : std::optional<fs::file_time_type>(t));
    }
    return times;
}

// The run's files that are new or changed since `before`, as paths from the working directory.
std::vector<std::string> written_since(const fs::path& dir, const WriteTimes& before) {
    const WriteTimes after = write_times(dir);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] && after[i] != before[i]) out.push_back((dir / kRunFiles[i]).string());
    return out;
}

// The model run in-process, in the project folder; the working directory is the caller's again
// afterwards. False when the run did not end complete; `written` lists the run's files it wrote.
bool model_run(const fs::path& dir, const RunOptions& options, std::vector<std::string>& written) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec) {
        tell("cannot tell the working directory: %s; no run was started", ec.message().c_str());
        return false;
    }
    const WriteTimes before = write_times(dir);
    const int status = run_program(options);
    std::fputc('\n', stderr);  // the result line ends without a line break
    fs::current_path(here, ec);
    written = written_since(dir, before);
    if (ec) {
        tell("cannot return to the working directory %s: %s", here.c_str(), ec.message().c_str());
        return false;
    }
    if (status == 0) return true;
    tell("the run ended with exit status %d (the line above and %s say why); no report was made", status,
         (dir / file_names::kLog).c_str());
    return false;
}

// Lists files on standard output, one a line.
void list_files(const std::vector<std::string>& files) {
    for (const std::string& f : files) std::printf("%s\n", f.c_str());
    std::fflush(stdout);
}

// The verdict on the limits, in the page's language: every one passes, or each that fails with
// its value and limit.
int verdict(const report::ReportResult& r, const std::string& site_path, int months, texts::Language lang) {
    using texts::T;
    if (!r.limits_asked) {
        tell("no limits file is named in %s (a line \"limits = FILE\"): nothing was judged against limits",
             site_path.c_str());
        return kEveryLimitPasses;
    }
    std::size_t failed = 0;
    for (const permit::LimitVerdict& v : r.limits) failed += v.pass ? 0 : 1;
    if (failed == 0 && r.status != report::kLimitFails) {
        tell("%s", texts::say<T::permit_run_every_limit_passes>(lang, r.limits.size(), r.limits.size(), r.checks_file)
                       .c_str());
        return kEveryLimitPasses;
    }
    tell("%s", texts::say<T::permit_run_limits_fail>(lang, failed, r.limits.size(), r.checks_file).c_str());
    for (const permit::LimitVerdict& v : r.limits) {
        if (v.pass) continue;
        char value[64];
        std::snprintf(value, sizeof value, "%.6g", v.value ? *v.value : 0.0);
        const std::string shown = v.value ? value : texts::say<T::permit_run_not_measurable>(lang);
        const std::string month =
            v.worst_month > 0 ? texts::say<T::permit_run_worst_in>(lang, texts::month_name(lang, v.worst_month, months))
                              : "";
        tell("%s%s%s%s", texts::say<T::permit_run_failed_limit>(lang, v.name, shown, v.limit).c_str(), month.c_str(),
             v.basis.empty() ? "" : ", ", v.basis.c_str());
    }
    return kLimitFails;
}

}  // namespace

int run_permit(const PermitOptions& opt) {
    const fs::path dir = opt.dir;
    const std::string site_path = (dir / file_names::kSite).string();
    const std::string input_path = (dir / file_names::kInput).string();

    Stopwatch watch;
    if (!fs::is_directory(dir)) {
        tell("%s is no folder: a permit run needs the project folder with varn_input.txt and varn_site.txt",
             opt.dir.c_str());
        return kRefused;
    }
    if (!fs::is_regular_file(input_path)) {
        tell("%s is missing: a permit run needs the parameter file of the well", input_path.c_str());
        return kRefused;
    }
    site::SiteOptions site;
    if (!check_site(site_path, site)) return kRefused;
    RunOptions options;
    int months = 0;
    if (!permit_run_options(opt, *site.groundwater_temperature, options) ||
        !site_values_as_written(input_path, options, months))
        return kRefused;
    step_done("site file and parameter file checked", watch);

    watch = Stopwatch();
    std::vector<std::string> run_files;
    const bool run_complete = model_run(dir, options, run_files);
    if (!run_complete) {
        list_files(run_files);
        tell("%s",
             run_files.empty() ? "the run wrote no file" : "the run's files listed on standard output were written");
        return kRefused;
    }
    step_done("model run", watch);

    watch = Stopwatch();
    report::ReportOptions ro;
    ro.dir = opt.dir;
    ro.geojson = true;
    ro.geotiff = true;
    ro.fail_on_limits = true;
    ro.pdf = opt.pdf;
    if (opt.language) ro.site.language = opt.language;
    const report::ReportResult r = report::make_report(ro);
    for (const std::string& note : r.notes) tell("report: %s", note.c_str());
    if (r.status != report::kReportWritten && r.status != report::kLimitFails) {
        list_files(run_files);
        tell("the report was not made: %s", r.error.c_str());
        tell("the run's files listed on standard output were written; no file of the report was");
        return kRefused;
    }
    step_done("report and map files", watch);
    for (const std::string& name : r.written) run_files.push_back((dir / name).string());
    list_files(run_files);
    return verdict(r, site_path, months,
                   ro.site.language ? *ro.site.language : site.language.value_or(texts::Language::en));
}

}  // namespace permit_run
