#include "study/study_commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>

#include "core/atomic_write.hpp"
#include "core/file_names.hpp"
#include "core/folder_lock.hpp"
#include "core/text.hpp"
#include "study/case_outputs.hpp"
#include "study/case_plan.hpp"
#include "study/csv.hpp"
#include "study/design.hpp"
#include "study/design_page.hpp"
#include "study/files.hpp"
#include "study/job_list.hpp"
#include "study/parameter_file.hpp"
#include "study/permit_checks.hpp"
#include "study/quantiles.hpp"
#include "study/sample_page.hpp"
#include "study/sample_plan.hpp"
#include "study/study_page.hpp"
#include "study/summary.hpp"
#include "study/worker_pool.hpp"
#include "permit/run_checks.hpp"
#include "site/site_file.hpp"
#include "texts/texts.hpp"

namespace study {

namespace {

namespace fs = std::filesystem;

// Exit statuses.
constexpr int kAllWell = 0;
constexpr int kSomeFailed = 1;
constexpr int kBadInput = 2;

int bad_input(const std::string& message) {
    std::fprintf(stderr, "varn-study: %s\n", message.c_str());
    return kBadInput;
}

// The base file, read and checked; false with a message when it cannot serve as a base.
bool load_base(const std::string& path, ParameterText& base, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "the base parameter file " + path + " does not exist or is not a file";
        return false;
    }
    std::string why;
    if (!parse_parameter_text(read_text(path), base, why)) {
        error = "the base parameter file " + path + " is not a parameter file varn can read: " + why;
        return false;
    }
    return true;
}

// Refuses a case folder that is a symbolic link or no folder, or that holds one of the case's
// files as anything but a regular file: a sweep would otherwise write into another folder
// through the link, or hang on a FIFO.
bool case_folder_sound(const fs::path& dir, std::string& error) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return true;
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        error = dir.string() + " is " + (S_ISLNK(st.st_mode) ? "a symbolic link" : "not a folder") +
                "; a case folder must be a folder of its own (remove it to run the case)";
        return false;
    }
    std::vector<const char*> names{file_names::kInput};
    names.insert(names.end(), std::begin(kCaseOutputs), std::end(kCaseOutputs));
    for (const char* name : names) {
        const fs::path file = dir / name;
        if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            error = file.string() + " is not a regular file; remove it to run the case";
            return false;
        }
    }
    return true;
}

// Lays out a case folder with its parameter file. A folder that already holds exactly this
// file keeps its outputs (a resumed study); otherwise old outputs are removed first, so that
// they are never taken for the outputs of the new file.
bool prepare_case(const fs::path& dir, const std::string& text, std::string& error) {
    if (!case_folder_sound(dir, error)) return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    const fs::path input = dir / file_names::kInput;
    if (fs::exists(input, ec) && read_text(input.string()) == text) return true;
    if (!wait_for_case_folder(dir.string())) {
        error = "stopped while waiting for " + dir.string();
        return false;
    }
    for (const char* name : kCaseOutputs) fs::remove(dir / name, ec);
    return write_text(input.string(), text, error);
}

// Takes the study folder's lock for the whole command: a second varn-study in the same folder
// would mix its cases and its summary with this one's. Under the lock no other study writes
// there, so what a temporary name holds was left by a killed one and goes.
bool lock_study_folder(const fs::path& dir, folder_lock::FolderLock& lock) {
    std::string why;
    if (lock.acquire(dir.string(), why)) {
        atomic_write::remove_leftovers(dir.string());
        return true;
    }
    if (lock.busy())
        std::fprintf(stderr, "varn-study: another varn-study is working in %s (it holds %s); nothing was changed\n",
                     dir.c_str(), (dir / folder_lock::kLockName).c_str());
    else
        std::fprintf(stderr, "varn-study: %s\n", why.c_str());
    return false;
}

// The permit checks of every finished case, when the study folder's site file asks for them
// (an extraction well, receptors or a limits file); false when it does not.
bool make_case_checks(const fs::path& dir, const std::vector<CaseRow>& rows, std::vector<CaseChecks>& checks) {
    const fs::path site = dir / file_names::kSite;
    std::error_code ec;
    if (!fs::is_regular_file(site, ec) || !site_asks_for_checks(read_text(site.string()))) return false;
    std::vector<std::string> dirs;
    std::vector<bool> complete;
    for (const CaseRow& r : rows) {
        dirs.push_back((dir / r.c.name).string());
        complete.push_back(r.outcome.state == CaseState::complete);
    }
    checks = check_cases(site.string(), dirs, complete);
    return true;
}

// Copies the site file beside the base file into the study folder, with the limits file it
// names by a relative name inside that folder, so that collect makes the same checks.
bool copy_site(const fs::path& base_dir, const fs::path& dir, std::string& error) {
    const std::string text = read_text((base_dir / file_names::kSite).string());
    if (!write_text((dir / file_names::kSite).string(), text, error)) return false;
    const fs::path limits = site_limits_name(text);
    if (limits.empty() || limits.is_absolute()) return true;
    for (const fs::path& part : limits)
        if (part == "..") return true;  // outside the study folder: named as it is
    std::error_code ec;
    if (!fs::is_regular_file(base_dir / limits, ec)) return true;  // the checks name it for each case
    fs::create_directories((dir / limits).parent_path(), ec);
    return write_text((dir / limits).string(), read_text((base_dir / limits).string()), error);
}

// The site file of a folder, when it is there and can be read; an unreadable one gives nothing
// here (the checks and the map name its fault).
site::SiteOptions site_of(const fs::path& dir) {
    site::SiteOptions site;
    std::string why;
    std::error_code ec;
    const fs::path path = dir / file_names::kSite;
    if (fs::is_regular_file(path, ec) && !site::read_site_file(path.string(), site, why)) site = {};
    return site;
}

// The first line of a parameter file's header, which names the project when no site file does.
std::string header_line(const std::string& text) { return trim_blanks(text.substr(0, text.find('\n'))); }

// The page's language: the command line's, else the site file's, else English.
texts::Language page_language(const std::optional<texts::Language>& given, const site::SiteOptions& site) {
    return given ? *given : site.language.value_or(texts::Language::en);
}

// What the study page tells beside its cases: the project (the site file's, else the header of
// the cases' parameter file), the varied parameters and, for a sample, its method and seed.
StudySetup study_setup(const fs::path& dir, const CasePlan& plan, const std::optional<texts::Language>& lang) {
    StudySetup setup;
    const site::SiteOptions site = site_of(dir);
    setup.lang = page_language(lang, site);
    setup.planned = plan.cases.size();
    if (site.project && !site.project->empty())
        setup.project = *site.project;
    else if (!plan.cases.empty())
        setup.project = header_line(read_text((dir / plan.cases.front().name / file_names::kInput).string()));
    const std::string record = read_text((dir / file_names::kSampleRecord).string());
    std::uint64_t seed = 0;
    if (!record_seed(record, seed)) {
        setup.varied = sweep_varied_rows(plan.names, plan.cases, setup.lang);
        return setup;
    }
    setup.seed = seed;
    setup.method = record.find("\nmethod = mc\n") != std::string::npos ? "mc" : "lhs";
    std::vector<Distribution> dists;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("dist = ", 0) != 0) continue;
        Distribution d;
        std::string why;
        if (parse_distribution(line.substr(7), d, why)) dists.push_back(std::move(d));
    }
    setup.varied = sample_varied_rows(dists, plan.cases, setup.lang);
    return setup;
}

// Builds summary.csv and study.html from the rows; for a sample also quantiles.csv, and the
// exceedance contours as GeoJSON when the study folder holds the site's varn_site.txt.
bool write_summary(const fs::path& dir, const CasePlan& plan, const std::vector<CaseRow>& rows,
                   const std::optional<std::uint64_t>& sample_seed, const std::optional<texts::Language>& lang) {
    std::string error;
    const std::vector<std::string>& names = plan.names;
    const StudySetup setup = study_setup(dir, plan, lang);
    // The folder's name, once: a folder called "study" (or "heat_study") is not named twice.
    std::string folder = dir.lexically_normal().filename().string();
    if (folder.empty()) folder = dir.lexically_normal().parent_path().filename().string();
    std::string lower = folder;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string title = lower.find("study") != std::string::npos
                                  ? texts::say<texts::T::study_title_named>(setup.lang, folder)
                                  : texts::say<texts::T::study_title_folder>(setup.lang, folder);
    std::vector<std::string> written{(dir / file_names::kSummary).string()};
    std::vector<CaseChecks> checks;
    const bool with_checks = make_case_checks(dir, rows, checks);
    // Stopped while the checks ran: their verdicts are not all there, so nothing is written.
    if (caught_stop_signal() != 0) return false;
    const std::vector<CaseChecks>* made = with_checks ? &checks : nullptr;
    bool ok = write_text((dir / file_names::kSummary).string(), summary_csv(names, rows, made), error);
    if (ok && with_checks) std::fprintf(stderr, "varn-study: %s\n", checks_share(checks).c_str());
    if (ok && sample_seed) {
        const std::vector<FigureValues> figures = sample_figures(rows);
        const std::vector<QuantileRow> quantiles = sample_quantiles(figures, *sample_seed);
        ok = write_text((dir / file_names::kQuantiles).string(), quantiles_csv(quantiles), error);
        written.push_back((dir / file_names::kQuantiles).string());
        if (ok)
            ok = write_text(
                (dir / file_names::kStudyPage).string(),
                study_page(title, names, rows, sample_sections(rows, figures, quantiles, setup.lang), made, setup),
                error);
        if (ok && fs::exists(dir / file_names::kSite)) {
            std::string warning, why;
            const bool map = write_contours_geojson((dir / file_names::kSite).string(), rows,
                                                    (dir / file_names::kExceedanceContours).string(), warning, why);
            if (!warning.empty()) std::fprintf(stderr, "varn-study: %s\n", warning.c_str());
            if (map) {
                written.push_back((dir / file_names::kExceedanceContours).string());
            } else {
                std::fprintf(stderr, "varn-study: no %s: %s\n", file_names::kExceedanceContours, why.c_str());
                // A map of an earlier collect would stand beside this summary as if it were its own.
                const fs::path stale = dir / file_names::kExceedanceContours;
                struct stat st {};
                if (::lstat(stale.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) &&
                    ::unlink(stale.c_str()) == 0)
                    std::fprintf(stderr, "varn-study: removed the earlier %s, which showed other cases\n",
                                 stale.c_str());
            }
        }
    } else if (ok) {
        ok =
            write_text((dir / file_names::kStudyPage).string(), study_page(title, names, rows, "", made, setup), error);
    }
    written.push_back((dir / file_names::kStudyPage).string());
    if (!ok) {
        std::fprintf(stderr, "varn-study: %s\n", error.c_str());
        return false;
    }
    for (const std::string& w : written) std::fprintf(stderr, "varn-study: wrote %s\n", w.c_str());
    return true;
}

// A study ended by SIGTERM or SIGINT, after its running cases (or the permit checks of its
// cases) were stopped and waited for: the shell's status of a process ended by that signal.
int stopped_by(int sig) {
    std::fprintf(stderr,
                 "varn-study: stopped by signal %d; the running cases and checks were stopped and waited for, no "
                 "summary was written; run the same command again to resume\n",
                 sig);
    return 128 + sig;
}

// A summary that was not written: because a stop signal came, or because a file could not be.
int stopped_or_failed() {
    const int sig = caught_stop_signal();
    return sig != 0 ? stopped_by(sig) : kSomeFailed;
}

std::string varn_or_complain() {
    const std::string varn = find_varn();
    if (varn.empty())
        std::fprintf(stderr, "varn-study: varn is neither beside varn-study nor on PATH; install both together\n");
    return varn;
}

int emit_jobs(const fs::path& dir, const std::string& varn, const std::vector<std::string>& options,
              const CasePlan& plan, const SlurmChoices& slurm) {
    std::string jobs;
    for (const Case& c : plan.cases) jobs += job_line(varn, options, (dir / c.name).string()) + "\n";
    std::string error;
    const std::string script = (dir / file_names::kSlurmScript).string();
    if (!write_text((dir / file_names::kJobs).string(), jobs, error) ||
        !write_text(script, slurm_script(dir.string(), plan.cases.size(), slurm), error)) {
        std::fprintf(stderr, "varn-study: %s\n", error.c_str());
        return kSomeFailed;
    }
    ::chmod(script.c_str(), 0755);
    std::fprintf(stderr,
                 "varn-study: %zu cases in %s; run them with\n"
                 "  parallel < %s\n"
                 "or on Slurm with\n"
                 "  sbatch %s\n"
                 "then build the summary with\n"
                 "  varn-study collect %s\n",
                 plan.cases.size(), dir.c_str(), shell_quote((dir / file_names::kJobs).string()).c_str(),
                 shell_quote(script).c_str(), shell_quote(dir.string()).c_str());
    return kAllWell;
}

// The seed of a sampled study folder; nullopt for a sweep.
std::optional<std::uint64_t> sample_seed_of(const fs::path& dir) {
    std::uint64_t seed = 0;
    if (!record_seed(read_text((dir / file_names::kSampleRecord).string()), seed)) return std::nullopt;
    return seed;
}

// Lays out the cases of a plan, then runs them (or writes the job lists) and summarises them.
// The Slurm script's own lines: the #SBATCH options and the preamble's text.
bool slurm_choices(const StudyArgs& args, SlurmChoices& slurm, std::string& error) {
    slurm.sbatch_options = args.sbatch_options;
    if (args.preamble.empty()) return true;
    std::error_code ec;
    if (!fs::is_regular_file(args.preamble, ec)) {
        error = "the preamble " + args.preamble + " is not a file";
        return false;
    }
    slurm.preamble = read_text(args.preamble);
    if (slurm.preamble.find('\0') != std::string::npos) {
        error = "the preamble " + args.preamble + " is not a text file";
        return false;
    }
    return true;
}

// The cases as they ended in the pool, with the count of those that failed.
std::vector<CaseRow> rows_of_run(const CasePlan& plan, const std::vector<std::string>& dirs, const PoolReport& pool,
                                 int& failed) {
    std::vector<CaseRow> rows;
    for (std::size_t i = 0; i < plan.cases.size(); ++i) {
        rows.push_back({plan.cases[i], read_case(dirs[i], pool.endings[i])});
        if (rows.back().outcome.state != CaseState::complete) {
            // A folder that neither completed nor recorded an error still is a failed case here.
            if (rows.back().outcome.state == CaseState::missing) {
                rows.back().outcome.state = CaseState::failed;
                rows.back().outcome.result = -1;
                rows.back().outcome.reason = "the run left no outputs";
            }
            ++failed;
        }
    }
    return rows;
}

int run_plan(const StudyArgs& args, const CasePlan& plan) {
    ParameterText base;
    std::string error;
    if (!load_base(args.base, base, error)) return bad_input(error);
    SlurmChoices slurm;
    if (!slurm_choices(args, slurm, error)) return bad_input(error);
    const std::string varn = varn_or_complain();
    if (varn.empty()) return kBadInput;
    const fs::path dir = fs::absolute(args.out).lexically_normal();
    // The job list has one command per line; the Slurm script names the folder in #SBATCH lines.
    if (args.emit &&
        (dir.string().find_first_of("\n\r") != std::string::npos || varn.find_first_of("\n\r") != std::string::npos))
        return bad_input("a folder name with a line break cannot go into a job list");
    if (args.emit && !slurm_unsafe(dir.string()).empty())
        return bad_input(dir.string() + ": " + slurm_unsafe(dir.string()));

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return bad_input("cannot create the study folder " + dir.string() + ": " + ec.message());
    folder_lock::FolderLock lock;
    if (!lock_study_folder(dir, lock)) return kSomeFailed;
    std::vector<std::string> dirs;
    for (const Case& c : plan.cases) {
        const fs::path case_dir = dir / c.name;
        if (!prepare_case(case_dir, apply_settings(base, settings_of(plan, c)), error)) return bad_input(error);
        dirs.push_back(case_dir.string());
    }
    if (!write_text((dir / file_names::kCasePlan).string(), plan_csv(plan), error)) return bad_input(error);
    std::optional<std::uint64_t> seed;
    if (args.command == Command::sample) {
        seed = args.seed;
        const std::string record =
            sample_record(args.dist_args, args.n, args.seed, args.monte_carlo ? SampleMethod::mc : SampleMethod::lhs);
        if (!write_text((dir / file_names::kSampleRecord).string(), record, error)) return bad_input(error);
    } else {
        fs::remove(dir / file_names::kSampleRecord, ec);
    }
    // The site file travels with every study: a sample's placement, so that collect draws the
    // same map; the permit checks, so that collect makes the same checks; the project and the
    // language, so that collect's page names them.
    const fs::path base_dir = fs::path(args.base).parent_path();
    const fs::path site = base_dir / file_names::kSite;
    if (fs::is_regular_file(site, ec) && !copy_site(base_dir, dir, error)) return bad_input(error);
    const std::vector<std::string> options = varn_options(args.varn_choices);
    if (args.emit) return emit_jobs(dir, varn, options, plan, slurm);

    const int jobs = args.jobs > 0 ? args.jobs : default_jobs();
    const PoolReport pool = run_cases(varn, options, dirs, jobs, true);
    if (const int sig = caught_stop_signal(); sig != 0) return stopped_by(sig);
    int failed = 0;
    const std::vector<CaseRow> rows = rows_of_run(plan, dirs, pool, failed);
    if (!write_summary(dir, plan, rows, seed, args.lang)) return stopped_or_failed();
    if (failed > 0) std::fprintf(stderr, "varn-study: %d of %zu cases failed (see summary.csv)\n", failed, rows.size());
    return failed > 0 ? kSomeFailed : kAllWell;
}

// The monthly values of the base file that a factor multiplies.
std::vector<double> monthly_values(const ParameterText& base, const std::string& factor_name) {
    std::vector<double> v;
    for (const std::size_t i : lines_of(base, factor_name)) v.push_back(std::strtod(base.lines[i].c_str(), nullptr));
    return v;
}

}  // namespace

int run_sweep(const StudyArgs& args) { return run_plan(args, make_plan(args.vary)); }

int run_sample(const StudyArgs& args) {
    return run_plan(args,
                    draw_cases(args.dists, args.n, args.seed, args.monte_carlo ? SampleMethod::mc : SampleMethod::lhs));
}

int run_collect(const StudyArgs& args) {
    const fs::path dir = fs::absolute(args.out).lexically_normal();
    CasePlan plan;
    std::string error;
    if (!read_plan(dir.string(), plan, error)) return bad_input(error);
    folder_lock::FolderLock lock;
    if (!lock_study_folder(dir, lock)) return kSomeFailed;
    std::vector<CaseRow> rows;
    std::vector<std::string> missing;
    std::size_t failed = 0;
    for (const Case& c : plan.cases) {
        // A case folder that is a link, or a case file that is a FIFO or a device, is not read
        // (it could hang the study or lead into another folder); the case counts as missing.
        if (std::string why; !case_folder_sound(dir / c.name, why)) {
            std::fprintf(stderr, "varn-study: %s\n", why.c_str());
            missing.push_back(c.name);
            continue;
        }
        CaseOutcome o = read_case((dir / c.name).string());
        if (o.state == CaseState::missing) {
            missing.push_back(c.name);
            continue;
        }
        if (o.state == CaseState::failed) ++failed;
        rows.push_back({c, std::move(o)});
    }
    if (!write_summary(dir, plan, rows, sample_seed_of(dir), args.lang)) return stopped_or_failed();
    for (const std::string& m : missing) std::printf("missing %s\n", m.c_str());
    std::fprintf(stderr, "varn-study: %zu of %zu cases collected, %zu missing\n", rows.size(), plan.cases.size(),
                 missing.size());
    // As after a sweep: a case that failed makes the study fail, too.
    if (failed > 0)
        std::fprintf(stderr, "varn-study: %zu of %zu cases failed (see summary.csv)\n", failed, rows.size());
    return missing.empty() && failed == 0 ? kAllWell : kSomeFailed;
}

namespace {

// What a design limits and how its runs name it.
struct DesignFigure {
    std::string factor_name;   // rate_factor or temperature_factor
    std::string measure;       // Lmax, Lmax_mean or LY, with " at K K" for another threshold
    bool from_fields = false;  // the extent comes from the fields file
};

DesignFigure design_figure(const StudyArgs& args) {
    DesignFigure fig;
    fig.factor_name = args.scale_temperature ? "temperature_factor" : "rate_factor";
    fig.measure = args.measure == Measure::lmax ? "Lmax" : args.measure == Measure::lmax_mean ? "Lmax_mean" : "LY";
    if (args.threshold != 1.0) append(fig.measure, " at %g K", args.threshold);
    // Extents other than the log's two 1 K lines come from the fields file.
    fig.from_fields =
        args.target && args.measure != Measure::ly && (args.threshold != 1.0 || args.measure == Measure::lmax_mean);
    return fig;
}

// The assumption the search rests on, told before the first run.
void announce_assumption(const StudyArgs& args, const DesignFigure& fig) {
    char limited[96];
    if (args.measure == Measure::ly)
        std::snprintf(limited, sizeof limited, "the 1 K ellipse axis LY");
    else
        std::snprintf(limited, sizeof limited, "the extent %s", fig.measure.c_str());
    std::string what = args.target ? limited : "";
    if (args.target_width) what += what.empty() ? "the 1 K width" : " and the 1 K width";
    if (args.meet_limits) what += what.empty() ? "every figure the limits hold" : " and every figure the limits hold";
    std::fprintf(stderr,
                 "varn-study: assuming that %s grows with the factor on every monthly %s; the assumption is "
                 "checked on every run made\n",
                 what.c_str(), args.scale_temperature ? "temperature change TEB" : "rate QB");
}

// The limited extent of a complete run, m: 0 without an anomaly, +inf beyond the model section;
// none when the run does not give it.
std::optional<double> limited_extent(const StudyArgs& args, const DesignFigure& fig, const fs::path& case_dir,
                                     const CaseOutcome& o, bool anomaly) {
    constexpr double kBeyond = std::numeric_limits<double>::infinity();
    std::optional<double> e;
    if (!args.target && !args.meet_limits) {
        e = 0.0;
    } else if (args.measure == Measure::ly) {
        e = number_of(o.figures.ellipse_ly);
        if (!anomaly) e = 0.0;
    } else if (!fig.from_fields) {
        e = number_of(o.figures.Lmax);
        // The log's -1: no 1 K anomaly, or one that reaches the end of the model section.
        if (e && *e < 0.0) e = anomaly ? kBeyond : 0.0;
        if (!e) e = anomaly ? kBeyond : 0.0;
    } else {
        e = fields_extent((case_dir / file_names::kFields).string(), args.threshold,
                          args.measure == Measure::lmax_mean);
        if (e && *e < 0.0) e = *e == -1.0 ? 0.0 : kBeyond;
    }
    return e;
}

// One trial from a finished run folder: its figures measured and judged against the targets.
Trial judge_case(const StudyArgs& args, const DesignFigure& fig, const fs::path& case_dir, const CaseOutcome& o,
                 double f, std::string& status) {
    Trial t;
    t.factor = f;
    if (o.state != CaseState::complete) {
        if (o.stop == StopKind::implausible_length) {
            // varn stops on an anomaly longer than 10 km.
            status = judge_too_long(t);
        } else {
            t.why = "result " + std::to_string(o.result) + ": " + o.reason;
            status = "failed";
        }
        return t;
    }
    bool anomaly = false;
    double widest = 0.0;
    for (const double w : o.outline.half_width) {
        anomaly = anomaly || w > 0.0;
        widest = std::max(widest, w);
    }
    t.ran = true;
    t.width = args.target_width ? 2.0 * widest : 0.0;
    const std::optional<double> e = limited_extent(args, fig, case_dir, o, anomaly);
    if (!e) {
        t.ran = false;
        t.why = "the run gives no " + fig.measure + (fig.from_fields ? " in its fields file" : "");
        status = "failed";
        return t;
    }
    t.extent = *e;
    status = judge_trial(t, DesignTargets{args.target, args.target_width});
    return t;
}

// The runs of the search, round by round: each factor a case folder run_NNN of its own, its
// line on standard error and its row of design.csv.
class DesignRuns {
public:
    // `checks_site`: the site file whose limits every run is held to (--meet-limits).
    DesignRuns(const StudyArgs& args, const DesignFigure& fig, const ParameterText& base, fs::path dir,
               std::string varn, std::string checks_site)
        : args_(args),
          fig_(fig),
          base_(base),
          dir_(std::move(dir)),
          varn_(std::move(varn)),
          checks_site_(std::move(checks_site)),
          options_(varn_options(args.varn_choices, args.threshold)),
          csv_(spreadsheet_row(args.meet_limits
                                   ? std::vector<std::string>{"run", fig.factor_name, "result", "extent", "width",
                                                              "status", "seconds", "reason", "checks", "failed_limits",
                                                              "receptors_inside_1K"}
                                   : std::vector<std::string>{"run", fig.factor_name, "result", "extent", "width",
                                                              "status", "seconds", "reason"})) {}

    std::vector<Trial> run(const std::vector<double>& factors) {
        std::vector<fs::path> dirs;
        std::vector<std::string> run_names, texts, dir_texts;
        std::vector<Trial> trials(factors.size());
        std::vector<bool> laid_out(factors.size(), false);
        std::string error;
        for (std::size_t i = 0; i < factors.size(); ++i) {
            char run_name[32];
            std::snprintf(run_name, sizeof run_name, "run_%03d", ++count_);
            run_names.push_back(run_name);
            texts.push_back(factor_text(factors[i]));
            dirs.push_back(dir_ / run_name);
            if (prepare_case(dirs.back(), apply_settings(base_, {{fig_.factor_name, texts.back()}}), error)) {
                laid_out[i] = true;
                dir_texts.push_back(dirs.back().string());
            } else {
                trials[i].why = error;
            }
        }
        const PoolReport pool = run_cases(varn_, options_, dir_texts, args_.jobs > 0 ? args_.jobs : 1, false);
        for (std::size_t i = 0, k = 0; i < factors.size(); ++i) {
            std::string status = "failed";
            CaseOutcome o;
            CaseChecks checks;
            if (laid_out[i]) {
                o = read_case(dirs[i].string(), pool.endings[k++]);
                trials[i] = judge_case(args_, fig_, dirs[i], o, factors[i], status);
                if (args_.meet_limits && trials[i].ran && o.state == CaseState::complete)
                    hold_to_limits(dirs[i], trials[i], checks, status);
            }
            names_.push_back(run_names[i]);
            record(run_names[i], texts[i], trials[i], o, status, checks);
        }
        return trials;
    }

    const std::string& csv() const { return csv_; }
    // The run folders' names, in the order the factors were run.
    const std::vector<std::string>& run_names() const { return names_; }

private:
    // The permit checks of a finished run: it meets the design only when it passes them too.
    void hold_to_limits(const fs::path& run_dir, Trial& t, CaseChecks& checks, std::string& status) {
        checks = check_cases(checks_site_, {run_dir.string()}, {true}).front();
        if (!checks.made) {
            t.ran = false;
            t.meets = false;
            t.why = "the permit checks could not be made: " + checks.problem;
            status = "failed";
            return;
        }
        if (checks.pass()) return;
        t.meets = false;
        status = "fails the permit checks";
    }

    // The run's line for the person and its row of design.csv.
    void record(const std::string& run_name, const std::string& text, const Trial& t, const CaseOutcome& o,
                const std::string& status, const CaseChecks& checks) {
        const std::string extent = !t.ran ? "" : std::isinf(t.extent) ? "beyond" : number_text(t.extent);
        const std::string width = args_.target_width && t.ran ? number_text(t.width) : "";
        std::fprintf(stderr, "varn-study: %s factor %s: %s %s m%s%s, %s\n", run_name.c_str(), text.c_str(),
                     fig_.measure.c_str(), extent.empty() ? "-" : extent.c_str(), width.empty() ? "" : ", width ",
                     width.empty() ? "" : (width + " m").c_str(), status.c_str());
        std::vector<std::string> row{run_name, text,   std::to_string(o.result), extent,
                                     width,    status, o.figures.seconds,        o.reason.empty() ? t.why : o.reason};
        if (args_.meet_limits) {
            const std::vector<std::string> fields = checks_fields(checks);
            row.insert(row.end(), fields.begin(), fields.begin() + 3);
        }
        csv_ += spreadsheet_row(row);
    }

    const StudyArgs& args_;
    const DesignFigure& fig_;
    const ParameterText& base_;
    fs::path dir_;
    std::string varn_;
    std::string checks_site_;
    std::vector<std::string> options_;
    std::string csv_;
    std::vector<std::string> names_;
    int count_ = 0;
};

void tell_assumption(const DesignAnswer& answer) {
    std::printf("assumption: the limited figures grow with the factor; checked on %zu runs: %s\n", answer.trials.size(),
                answer.violations.empty() ? "holds" : "DOES NOT HOLD");
    for (const std::string& v : answer.violations) std::printf("  %s\n", v.c_str());
}

// The factor found and the figures at it on standard output; the exit status.
int tell_design_answer(const StudyArgs& args, const DesignFigure& fig, const ParameterText& base,
                       const DesignAnswer& answer) {
    if (!answer.factor) {
        std::printf("no factor found: %s\n", answer.problem.c_str());
        tell_assumption(answer);
        return kSomeFailed;
    }
    // The figures at the factor found: the run made at it.
    const Trial* at = nullptr;
    for (const Trial& t : answer.trials)
        if (t.factor == *answer.factor) at = &t;
    const std::string f = factor_text(*answer.factor);
    std::printf("factor = %s\n", f.c_str());
    const std::vector<double> monthly = monthly_values(base, fig.factor_name);
    if (args.scale_temperature) {
        // The change of largest magnitude, with its sign (negative for a heating well).
        double peak = 0.0;
        for (const double v : monthly)
            if (std::fabs(v) > std::fabs(peak)) peak = v;
        std::printf("peak change = %.4g K (factor %s times the largest monthly TEB, %g K)\n", *answer.factor * peak,
                    f.c_str(), peak);
    } else {
        double peak = 0.0;
        for (const double v : monthly) peak = std::max(peak, v);
        std::printf("peak rate = %.4g l/s (factor %s times the largest monthly QB, %g l/s)\n",
                    *answer.factor * peak * 1000.0, f.c_str(), peak * 1000.0);
    }
    if (at && args.target && std::isfinite(at->extent))
        std::printf("%s = %.6f m at factor %s (target %g m)\n", fig.measure.c_str(), at->extent, f.c_str(),
                    *args.target);
    if (at && args.target_width)
        std::printf("width = %.6f m at factor %s (target %g m)\n", at->width, f.c_str(), *args.target_width);
    tell_assumption(answer);
    if (!answer.violations.empty())
        std::fprintf(stderr,
                     "varn-study: a limited figure does not grow with the factor on the runs made; the factor "
                     "found need not be the largest one that meets the target\n");
    return answer.violations.empty() ? kAllWell : kSomeFailed;
}

// The site file whose checks the design makes: with --limits, the design folder's own (written
// by write_limits_site); else the one beside the base file, when it asks for a check. Empty when
// there is none; false with `error` when --meet-limits finds no limits file.
bool design_checks_site(const StudyArgs& args, const fs::path& base_dir, const fs::path& dir, std::string& site,
                        std::string& error) {
    std::error_code ec;
    const fs::path beside = base_dir / file_names::kSite;
    const bool have_site = fs::is_regular_file(beside, ec);
    if (!args.limits.empty()) {
        if (!fs::is_regular_file(args.limits, ec)) {
            error = "the limits file " + args.limits + " does not exist or is not a file";
            return false;
        }
        site = (dir / file_names::kSite).string();
        return true;
    }
    const std::string text = have_site ? read_text(beside.string()) : "";
    if (args.meet_limits && site_limits_name(text).empty()) {
        error = "--meet-limits needs a limits file: a limits line in " + beside.string() + ", or --limits FILE";
        return false;
    }
    if (have_site && site_asks_for_checks(text)) site = beside.string();
    return true;
}

// The design folder's site file for --limits: the base file's site file without its limits line,
// and the limits file given, by its absolute name.
bool write_limits_site(const StudyArgs& args, const fs::path& base_dir, const fs::path& dir, std::string& error) {
    std::string text;
    std::istringstream in(read_text((base_dir / file_names::kSite).string()));
    for (std::string line; std::getline(in, line);)
        if (site_limits_name(line + "\n").empty()) text += line + "\n";
    text += "limits = " + fs::absolute(args.limits).lexically_normal().string() + "\n";
    return write_text((dir / file_names::kSite).string(), text, error);
}

// The permit checks of the design case (the run at the factor found) for its page.
std::string design_checks_html(texts::Language lang, const std::string& checks_site, const DesignAnswer& answer,
                               const std::vector<std::string>& run_names, const fs::path& dir) {
    using texts::T;
    if (checks_site.empty())
        return "<p class=\"note\">" + texts::say_html<T::study_design_checks_none>(lang) + "</p>\n";
    if (!answer.factor) return "";
    std::string run;
    std::optional<double> above;
    for (std::size_t i = 0; i < answer.trials.size() && i < run_names.size(); ++i) {
        const Trial& t = answer.trials[i];
        if (t.factor == *answer.factor) run = run_names[i];
        if (t.factor > *answer.factor && (!above || t.factor < *above) && t.ran && !t.meets) above = t.factor;
    }
    permit::PermitChecks checks;
    std::string error;
    folder_lock::FolderLock lock;
    if (run.empty() || !lock.acquire_existing((dir / run).string(), error) ||
        !permit::check_finished_run(dir / run, checks_site, checks, error, lang))
        return "<p class=\"note\">" + texts::say_html<T::study_design_checks_failed>(lang, escape_xml(error)) +
               "</p>\n";
    std::string html = "<p class=\"design-case\">" +
                       texts::say_html<T::study_design_checks_run>(lang, factor_text(*answer.factor), escape_xml(run)) +
                       "</p>\n" + permit::permit_sections(checks);
    if (above)
        html += "<p class=\"step-above\">" + texts::say_html<T::study_design_step_above>(lang, factor_text(*above)) +
                "</p>\n";
    return html;
}

// What design.html shows, from the search's answer.
DesignPageData design_page_data(const StudyArgs& args, const DesignFigure& fig, const ParameterText& base,
                                const fs::path& base_dir, const fs::path& dir, const std::string& checks_site,
                                const DesignAnswer& answer, const std::vector<std::string>& run_names) {
    using texts::T;
    const site::SiteOptions site = site_of(base_dir);
    DesignPageData d;
    d.lang = page_language(args.lang, site);
    d.folder = dir.filename().string();
    d.project = site.project && !site.project->empty() ? *site.project
                                                       : header_line(base.lines.empty() ? "" : base.lines.front());
    std::vector<std::string> criteria;
    std::string target;
    if (args.target) {
        append(target, "%g", *args.target);
        criteria.push_back(texts::say_html<T::study_design_criterion_extent>(d.lang, escape_xml(fig.measure), target));
    }
    if (args.target_width) {
        std::string width;
        append(width, "%g", *args.target_width);
        criteria.push_back(texts::say_html<T::study_design_criterion_width>(d.lang, width));
    }
    if (args.meet_limits) {
        const site::SiteOptions held = [&] {
            site::SiteOptions s;
            std::string why;
            if (!site::read_site_file(checks_site, s, why)) s = {};
            return s;
        }();
        const std::string limits = fs::path(held.limits_file.value_or("")).filename().string();
        criteria.push_back(texts::say_html<T::study_design_criterion_limits>(d.lang, escape_xml(limits)));
    }
    for (const std::string& c : criteria) d.criterion_html += (d.criterion_html.empty() ? "" : "; ") + c;
    d.scale_temperature = args.scale_temperature;
    d.QB = monthly_values(base, "rate_factor");
    d.TEB = monthly_values(base, "temperature_factor");
    for (const std::size_t i : lines_of(base, "cvw")) d.cvw = std::strtod(base.lines[i].c_str(), nullptr);
    d.answer = answer;
    d.run_names = run_names;
    d.measure = fig.measure;
    for (std::size_t i = 0; answer.factor && i < answer.trials.size() && i < run_names.size(); ++i)
        if (answer.trials[i].factor == *answer.factor)
            d.spacing = grid_spacing(read_case((dir / run_names[i]).string()).outline.x);
    d.checks_html = design_checks_html(d.lang, checks_site, answer, run_names, dir);
    return d;
}

}  // namespace

int run_design(const StudyArgs& args) {
    ParameterText base;
    std::string error;
    if (!load_base(args.base, base, error)) return bad_input(error);
    const std::string varn = varn_or_complain();
    if (varn.empty()) return kBadInput;
    const DesignFigure fig = design_figure(args);
    const fs::path dir = fs::absolute(args.out).lexically_normal();
    const fs::path base_dir = fs::absolute(args.base).parent_path();
    std::string checks_site;
    if (!design_checks_site(args, base_dir, dir, checks_site, error)) return bad_input(error);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return bad_input("cannot create the design folder " + dir.string() + ": " + ec.message());
    folder_lock::FolderLock lock;
    if (!lock_study_folder(dir, lock)) return kSomeFailed;
    if (!args.limits.empty() && !write_limits_site(args, base_dir, dir, error)) return bad_input(error);
    announce_assumption(args, fig);
    DesignRuns runs(args, fig, base, dir, varn, args.meet_limits ? checks_site : "");
    const DesignAnswer answer = design_search([&runs](const std::vector<double>& factors) { return runs.run(factors); },
                                              args.jobs > 0 ? args.jobs : 1);
    if (const int sig = caught_stop_signal(); sig != 0) return stopped_by(sig);
    if (!write_text((dir / file_names::kDesign).string(), runs.csv(), error)) {
        std::fprintf(stderr, "varn-study: %s\n", error.c_str());
        return kSomeFailed;
    }
    const DesignPageData page = design_page_data(args, fig, base, base_dir, dir, checks_site, answer, runs.run_names());
    if (!write_text((dir / file_names::kDesignPage).string(), design_page(page), error)) {
        std::fprintf(stderr, "varn-study: %s\n", error.c_str());
        return kSomeFailed;
    }
    if (const std::string line = design_answer_line(page); !line.empty())
        std::fprintf(stderr, "varn-study: design answer %s\n", line.c_str());
    std::fprintf(stderr, "varn-study: wrote %s\n", (dir / file_names::kDesignPage).c_str());
    return tell_design_answer(args, fig, base, answer);
}

int study_main(int argc, const char* const* argv) {
    StudyArgs args;
    std::string error;
    if (!parse_study_args(argc, argv, args, error)) {
        std::fprintf(stderr, "varn-study: %s\n\n%s", error.c_str(), kStudyUsage);
        return kBadInput;
    }
    switch (args.command) {
        case Command::help:
            std::fputs(kStudyUsage, stdout);
            return kAllWell;
        case Command::sweep: {
            const StopSignals passed_on;
            return run_sweep(args);
        }
        case Command::sample: {
            const StopSignals passed_on;
            return run_sample(args);
        }
        case Command::design: {
            const StopSignals passed_on;
            return run_design(args);
        }
        case Command::collect: {
            const StopSignals passed_on;
            return run_collect(args);
        }
    }
    return kBadInput;
}

}  // namespace study
