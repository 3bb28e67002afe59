#include "study/study_commands.hpp"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "core/file_names.hpp"
#include "core/folder_lock.hpp"
#include "study/case_outputs.hpp"
#include "study/case_plan.hpp"
#include "study/csv.hpp"
#include "study/design.hpp"
#include "study/files.hpp"
#include "study/job_list.hpp"
#include "study/parameter_file.hpp"
#include "study/study_page.hpp"
#include "study/summary.hpp"
#include "study/worker_pool.hpp"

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
    for (const char* name : kCaseOutputs) fs::remove(dir / name, ec);
    return write_text(input.string(), text, error);
}

// Takes the study folder's lock for the whole command: a second varn-study in the same folder
// would mix its cases and its summary with this one's.
bool lock_study_folder(const fs::path& dir, folder_lock::FolderLock& lock) {
    std::string why;
    if (lock.acquire(dir.string(), why)) return true;
    if (lock.busy())
        std::fprintf(stderr, "varn-study: another varn-study is working in %s (it holds %s); nothing was changed\n",
                     dir.c_str(), (dir / folder_lock::kLockName).c_str());
    else
        std::fprintf(stderr, "varn-study: %s\n", why.c_str());
    return false;
}

// Builds summary.csv and study.html from the rows.
bool write_summary(const fs::path& dir, const std::vector<std::string>& names, const std::vector<CaseRow>& rows) {
    std::string error;
    if (!write_text((dir / file_names::kSummary).string(), summary_csv(names, rows), error) ||
        !write_text((dir / file_names::kStudyPage).string(),
                    study_page("varn study: " + dir.filename().string(), names, rows), error)) {
        std::fprintf(stderr, "varn-study: %s\n", error.c_str());
        return false;
    }
    std::fprintf(stderr, "varn-study: wrote %s and %s\n", (dir / file_names::kSummary).c_str(),
                 (dir / file_names::kStudyPage).c_str());
    return true;
}

// A sweep or design search ended by SIGTERM or SIGINT, after its running cases were stopped
// and waited for: the shell's status of a process ended by that signal.
int stopped_by(int sig) {
    std::fprintf(stderr,
                 "varn-study: stopped by signal %d; the running cases were stopped and waited for, no summary was "
                 "written; run the same command again to resume\n",
                 sig);
    return 128 + sig;
}

std::string varn_or_complain() {
    const std::string varn = find_varn();
    if (varn.empty())
        std::fprintf(stderr, "varn-study: varn is neither beside varn-study nor on PATH; install both together\n");
    return varn;
}

int emit_jobs(const fs::path& dir, const std::string& varn, const CasePlan& plan) {
    std::string jobs;
    for (const Case& c : plan.cases) jobs += job_line(varn, (dir / c.name).string()) + "\n";
    std::string error;
    const std::string script = (dir / file_names::kSlurmScript).string();
    if (!write_text((dir / file_names::kJobs).string(), jobs, error) ||
        !write_text(script, slurm_script(dir.string(), plan.cases.size()), error)) {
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

}  // namespace

int run_sweep(const StudyArgs& args) {
    ParameterText base;
    std::string error;
    if (!load_base(args.base, base, error)) return bad_input(error);
    const CasePlan plan = make_plan(args.vary);
    const std::string varn = varn_or_complain();
    if (varn.empty()) return kBadInput;
    const fs::path dir = fs::absolute(args.out).lexically_normal();
    // The job list has one command per line.
    if (args.emit && (dir.string().find_first_of("\n\r") != std::string::npos ||
                      varn.find_first_of("\n\r") != std::string::npos))
        return bad_input("a folder name with a line break cannot go into a job list");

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
    if (args.emit) return emit_jobs(dir, varn, plan);

    const int jobs = args.jobs > 0 ? args.jobs : default_jobs();
    const PoolReport pool = run_cases(varn, dirs, jobs, true);
    if (const int sig = caught_stop_signal(); sig != 0) return stopped_by(sig);
    std::vector<CaseRow> rows;
    int failed = 0;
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
    if (!write_summary(dir, plan.names, rows)) return kSomeFailed;
    if (failed > 0) std::fprintf(stderr, "varn-study: %d of %zu cases failed (see summary.csv)\n", failed, rows.size());
    return failed > 0 ? kSomeFailed : kAllWell;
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
    for (const Case& c : plan.cases) {
        CaseOutcome o = read_case((dir / c.name).string());
        if (o.state == CaseState::missing)
            missing.push_back(c.name);
        else
            rows.push_back({c, std::move(o)});
    }
    if (!write_summary(dir, plan.names, rows)) return kSomeFailed;
    for (const std::string& m : missing) std::printf("missing %s\n", m.c_str());
    std::fprintf(stderr, "varn-study: %zu of %zu cases collected, %zu missing\n", rows.size(), plan.cases.size(),
                 missing.size());
    return missing.empty() ? kAllWell : kSomeFailed;
}

int run_design(const StudyArgs& args) {
    ParameterText base;
    std::string error;
    if (!load_base(args.base, base, error)) return bad_input(error);
    const std::string varn = varn_or_complain();
    if (varn.empty()) return kBadInput;
    const fs::path dir = fs::absolute(args.out).lexically_normal();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return bad_input("cannot create the design folder " + dir.string() + ": " + ec.message());
    folder_lock::FolderLock lock;
    if (!lock_study_folder(dir, lock)) return kSomeFailed;

    const std::string name = args.scale_temperature ? "temperature_factor" : "rate_factor";
    std::string csv = csv_row({"run", name, "result", "Lmax", "status", "seconds", "reason"});
    int count = 0;
    std::fprintf(stderr,
                 "varn-study: assuming that the 1 K extent Lmax grows with the factor on every monthly %s; the "
                 "assumption is checked on every run made\n",
                 args.scale_temperature ? "temperature change TEB" : "rate QB");

    const auto run = [&](double f) {
        Trial t;
        char run_name[32];
        std::snprintf(run_name, sizeof run_name, "run_%03d", ++count);
        const fs::path case_dir = dir / run_name;
        const std::string text = factor_text(f);
        std::string status;
        CaseOutcome o;
        if (!prepare_case(case_dir, apply_settings(base, {{name, text}}), error)) {
            t.why = error;
            status = "failed";
        } else {
            const PoolReport pool = run_cases(varn, {case_dir.string()}, 1, false);
            o = read_case(case_dir.string(), pool.endings[0]);
            const auto lmax = number_of(o.figures.Lmax);
            bool anomaly = false;
            for (const double w : o.outline.half_width) anomaly = anomaly || w > 0.0;
            if (o.state == CaseState::complete && lmax) {
                t = {f, true, *lmax, *lmax <= args.target, ""};
                status = t.meets ? "meets" : "exceeds";
            } else if (o.state == CaseState::complete && !anomaly) {
                t = {f, true, 0.0, true, ""};
                status = "no 1 K anomaly: meets";
            } else if (o.state == CaseState::complete) {
                // The anomaly reaches the downstream end of the modelled section: longer than varn can measure.
                t = {f, true, std::numeric_limits<double>::infinity(), false, ""};
                status = "beyond the model section: exceeds";
            } else if (o.stop == StopKind::implausible_length) {
                // varn stops on an anomaly longer than 10 km.
                t = {f, true, std::numeric_limits<double>::infinity(), false, ""};
                status = "longer than 10 km: exceeds";
            } else {
                t.why = "result " + std::to_string(o.result) + ": " + o.reason;
                status = "failed";
            }
        }
        std::fprintf(stderr, "varn-study: %s factor %s: Lmax %s m, %s\n", run_name, text.c_str(),
                     o.figures.Lmax.empty() ? "-" : o.figures.Lmax.c_str(), status.c_str());
        csv += csv_row({run_name, text, std::to_string(o.result), o.figures.Lmax, status, o.figures.seconds, o.reason});
        return t;
    };
    const DesignAnswer answer = design_search(run);
    if (const int sig = caught_stop_signal(); sig != 0) return stopped_by(sig);
    if (!write_text((dir / file_names::kDesign).string(), csv, error)) {
        std::fprintf(stderr, "varn-study: %s\n", error.c_str());
        return kSomeFailed;
    }
    const auto assumption = [&] {
        std::printf("assumption: Lmax grows with the factor; checked on %zu runs: %s\n", answer.trials.size(),
                    answer.violations.empty() ? "holds" : "DOES NOT HOLD");
        for (const std::string& v : answer.violations) std::printf("  %s\n", v.c_str());
    };
    if (!answer.factor) {
        std::printf("no factor found: %s\n", answer.problem.c_str());
        assumption();
        return kSomeFailed;
    }
    // The extent at the factor found: the run made at it.
    const Trial* at = nullptr;
    for (const Trial& t : answer.trials)
        if (t.factor == *answer.factor) at = &t;
    std::printf("factor = %s\n", factor_text(*answer.factor).c_str());
    if (at && std::isfinite(at->extent))
        std::printf("Lmax = %.6f m at factor %s (target %g m)\n", at->extent, factor_text(*answer.factor).c_str(),
                    args.target);
    assumption();
    if (!answer.violations.empty())
        std::fprintf(stderr, "varn-study: the extent does not grow with the factor on the runs made; the factor "
                             "found need not be the largest one that meets the target\n");
    return answer.violations.empty() ? kAllWell : kSomeFailed;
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
        case Command::design: {
            const StopSignals passed_on;
            return run_design(args);
        }
        case Command::collect:
            return run_collect(args);
    }
    return kBadInput;
}

}  // namespace study
