#include "study/study_args.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "study/decimal_number.hpp"
#include "study/parameter_file.hpp"

namespace study {

const char* const kStudyUsage =
    "Usage:\n"
    "  varn-study sweep BASE_INPUT --vary NAME=V1,V2,... [--vary ...] [--out DIR] [--jobs N]\n"
    "  varn-study sweep BASE_INPUT --vary NAME=V1,V2,... [--vary ...] --emit DIR [SLURM]\n"
    "  varn-study sample BASE_INPUT --dist NAME=DIST [--dist ...] --n N [--seed S] [--method lhs|mc]\n"
    "                    [--out DIR] [--jobs N]      (or --emit DIR [SLURM] instead of --out)\n"
    "  varn-study design BASE_INPUT [--target-length D] [--target-width W] [--threshold K]\n"
    "                    [--measure lmax|lmax_mean|ly] [--scale rate|temperature] [--out DIR] [--jobs N]\n"
    "  varn-study collect DIR\n"
    "  varn-study --help\n"
    "\n"
    "sweep    runs varn on every combination of the listed values (the cross product), one\n"
    "         folder per case under DIR (default: study), and writes DIR/summary.csv and\n"
    "         DIR/study.html. Cases whose outputs are complete are not run again.\n"
    "         --emit DIR writes the case folders, DIR/jobs.txt (one shell command per case,\n"
    "         for GNU parallel) and DIR/slurm_array.sh (a Slurm job array), and runs nothing.\n"
    "         SLURM: --sbatch-option=OPT (repeatable) adds '#SBATCH OPT'; --preamble FILE puts\n"
    "         the lines of FILE (module load ...) before the run of each task.\n"
    "sample   draws N cases from the distributions (Latin hypercube by default, seed S, default\n"
    "         1: the same seed gives the same cases on every machine) and runs them as a sweep;\n"
    "         also writes DIR/quantiles.csv. DIST: normal:MEAN,SD  lognormal:MEDIAN,FACTOR\n"
    "         uniform:LOW,HIGH  triangular:LOW,MODE,HIGH  choice:V1,V2,... ; each is truncated\n"
    "         to the values a run accepts (kf > 0, 0 < ne <= 1, ...).\n"
    "design   finds the largest factor on every monthly rate QB (--scale rate, the default) or\n"
    "         temperature change TEB (--scale temperature) for which the extent at K kelvin\n"
    "         (default 1) of the measure (default lmax; lmax_mean: filter-layer mean; ly: ellipse\n"
    "         axis across the flow) stays at or below D metres, and the widest 1 K anomaly at or\n"
    "         below W metres; prints 'factor = F', the peak rate in l/s (or the peak change in K)\n"
    "         and the figures at F, writes DIR/design.csv (default DIR: design). --jobs N runs N\n"
    "         trial factors at once; the answer is the same for every N.\n"
    "collect  builds DIR/summary.csv and DIR/study.html from the complete cases of an emitted\n"
    "         (or interrupted) sweep and lists the missing ones.\n"
    "\n"
    "NAME is a value of the parameter file:\n"
    "  year, step, nc_y, Gdz, BCST, ne, cvs, cvw, lamb_A, lamb_H, lamb_W, alfa, H, A, nst,\n"
    "  kf, j, VBY, zB, LFB, Gdx, minx_out, maxx_out, ACCUR, DT_INIT, DT_MIN, DT_MAX\n"
    "or rate_factor / temperature_factor, which multiply every monthly QB / TEB of the base file.\n"
    "Every case runs 'varn --site-values=input --netcdf' in its own folder; varn is taken from\n"
    "the folder of varn-study, else from PATH. --jobs N runs N cases at a time (default: one\n"
    "per core). --site-values=fixed|input and --conduction=specified|consistent go to every run.\n"
    "\n"
    "Permit checks: when the base file's folder holds varn_site.txt with an extraction_well,\n"
    "receptor or limits line, varn-study copies it (and a limits file named by a relative name)\n"
    "into DIR, makes varn-report's checks in every finished case, and summary.csv gets the\n"
    "columns checks (pass: every limit holds and no receptor lies inside the 1 K outline),\n"
    "failed_limits, receptors_inside_1K, recirculation and checks_problem; standard error gives\n"
    "the share of cases that pass.\n"
    "\n"
    "Exit status: 0 every case ran with result 0 (design: factor found, assumption held);\n"
    "1 a case failed, cases are missing (collect), or the design has no trustworthy answer;\n"
    "2 wrong usage or a bad base file (nothing runs).\n";

namespace {

bool parse_variation(const std::string& arg, const std::vector<Variation>& earlier, Variation& v, std::string& error) {
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
        error = "--vary needs NAME=V1,V2,..., got '" + arg + "'";
        return false;
    }
    v.name = arg.substr(0, eq);
    const auto known = find_varied_name(v.name);
    if (!known) {
        error = "unknown name '" + v.name + "' in --vary; names: " + varied_names_list() +
                (v.name == "mon" ? " (mon cannot vary: it sets the number of monthly lines)" : "");
        return false;
    }
    for (const Variation& e : earlier)
        if (e.name == v.name) {
            error = "--vary " + v.name + " is given twice; list all its values in one --vary";
            return false;
        }
    const std::string list = arg.substr(eq + 1);
    if (list.empty()) {
        error = "--vary " + v.name + " has an empty list of values";
        return false;
    }
    v.values = split_commas(list);
    for (const std::string& text : v.values) {
        double x = 0.0;
        if (text.empty()) {
            error = "--vary " + v.name + " has an empty value in its list '" + list + "'";
            return false;
        }
        if (!parse_number(text, x)) {
            error = "--vary " + v.name + ": '" + text + "' is not a decimal number";
            return false;
        }
        if (known->integer &&
            (x != std::floor(x) || std::fabs(x) > 2147483647.0 || text.find_first_of(".eE") != std::string::npos)) {
            error = "--vary " + v.name + ": '" + text + "' is not a whole number, and " + v.name + " takes one";
            return false;
        }
        if (v.name == "rate_factor" && x < 0.0) {
            error = "--vary rate_factor: '" + text + "' is negative; a well cannot return a negative rate";
            return false;
        }
    }
    return true;
}

bool parse_count(const std::string& text, long most, int& count) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || n < 1 || n > most) return false;
    count = static_cast<int>(n);
    return true;
}

// The sbatch options that an #SBATCH line of the script may carry: resources, accounting and
// mail, none that moves the array, the output, the working folder or the environment. sbatch
// reads an #SBATCH line as a command line (blank-separated words, unambiguous prefixes of long
// names), so only a whole long name out of this list is taken, as --name=value or --name.
constexpr const char* kSbatchOptions[] = {
    "account",  "begin",       "clusters",        "comment",       "constraint", "cpus-per-task",
    "deadline", "dependency",  "exclude",         "exclusive",     "gpus",       "gpus-per-task",
    "gres",     "hint",        "job-name",        "licenses",      "mail-type",  "mail-user",
    "mem",      "mem-per-cpu", "mem-per-gpu",     "nice",          "no-requeue", "nodelist",
    "nodes",    "ntasks",      "ntasks-per-node", "oversubscribe", "partition",  "priority",
    "qos",      "requeue",     "reservation",     "signal",        "time",       "time-min",
    "tmp",      "wckey"};

// An #SBATCH line holds one option of the list above; the script's own choices (the array and
// where output goes) are not for overriding.
bool check_sbatch_option(const std::string& opt, std::string& error) {
    for (const char ch : opt)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) {
            error = "--sbatch-option must be one line of printable characters";
            return false;
        }
    if (opt.size() < 2 || opt[0] != '-') {
        error = "--sbatch-option takes one sbatch option such as --time=01:00:00, got '" + opt + "'";
        return false;
    }
    // The script's own options, also as sbatch would read a short form or a shortened name.
    const std::string name = opt.substr(0, opt.find_first_of("= \t"));
    const bool short_own = opt.size() >= 2 && opt[1] != '-' && std::string("aoe").find(opt[1]) != std::string::npos;
    bool long_own = false;
    if (name.size() > 2 && name.rfind("--", 0) == 0)
        for (const char* own : {"array", "output", "error"})
            if (std::string(own).rfind(name.substr(2), 0) == 0) long_own = true;
    if (short_own || long_own) {
        error = "--sbatch-option " + opt +
                ": the script sets the array and sends each task's output to its "
                "case folder itself";
        return false;
    }
    if (opt.find_first_of(" \t\"'\\#") != std::string::npos) {
        error = "--sbatch-option " + opt + ": one option a time, written --name=value without blanks or quotes";
        return false;
    }
    bool listed = false;
    for (const char* known : kSbatchOptions)
        if (name == std::string("--") + known) listed = true;
    if (!listed) {
        std::string names;
        for (const char* known : kSbatchOptions) names += std::string(names.empty() ? "--" : ", --") + known;
        error = "--sbatch-option " + opt + ": not among the options the script takes (the whole long name of one of " +
                names + ")";
        return false;
    }
    return true;
}

}  // namespace

bool parse_study_args(int argc, const char* const* argv, StudyArgs& out, std::string& error) {
    out = StudyArgs{};
    if (argc < 2) {
        error = "no command given";
        return false;
    }
    const std::string_view cmd = argv[1];
    // --help anywhere shows the usage, so that "varn-study sweep --help" helps too.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h" || (i == 1 && a == "help")) {
            out.command = Command::help;
            return true;
        }
    }
    if (cmd == "sweep") {
        out.command = Command::sweep;
    } else if (cmd == "sample") {
        out.command = Command::sample;
    } else if (cmd == "design") {
        out.command = Command::design;
    } else if (cmd == "collect") {
        out.command = Command::collect;
    } else {
        error = "unknown command '" + std::string(cmd) + "'";
        return false;
    }

    const Command c = out.command;
    const bool runs_cases = c == Command::sweep || c == Command::sample;
    bool have_out = false, have_target = false, have_scale = false, have_jobs = false, have_n = false,
         have_seed = false, have_method = false, have_threshold = false, have_measure = false, have_width = false,
         have_preamble = false;
    std::string site_values, conduction;
    std::string positional;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Options take their value as the next argument or after '='.
        const auto value = [&](const char* opt, std::string& v) {
            const std::string name(opt);
            if (a == name) {
                if (i + 1 >= argc) {
                    error = name + " needs a value";
                    return false;
                }
                v = argv[++i];
                return true;
            }
            v = a.substr(name.size() + 1);
            return true;
        };
        const auto is = [&](const char* opt) {
            const std::string name(opt);
            return a == name || a.rfind(name + "=", 0) == 0;
        };
        const auto once = [&](bool& have, const std::string& message) {
            if (have) error = message;
            return !std::exchange(have, true);
        };
        std::string v;
        if (is("--vary") && c == Command::sweep) {
            if (!value("--vary", v)) return false;
            Variation var;
            if (!parse_variation(v, out.vary, var, error)) return false;
            out.vary.push_back(std::move(var));
        } else if (is("--dist") && c == Command::sample) {
            if (!value("--dist", v)) return false;
            Distribution d;
            if (!parse_distribution(v, d, error)) return false;
            for (const Distribution& e : out.dists)
                if (e.name == d.name) {
                    error = "--dist " + d.name + " is given twice";
                    return false;
                }
            out.dists.push_back(std::move(d));
            out.dist_args.push_back(v);
        } else if (is("--n") && c == Command::sample) {
            if (!value("--n", v)) return false;
            int n = 0;
            if (!once(have_n, "--n is given twice") || !parse_count(v, static_cast<long>(kMaxCases), n)) {
                error =
                    "--n needs one whole number of cases from 1 to " + std::to_string(kMaxCases) + ", got '" + v + "'";
                return false;
            }
            out.n = static_cast<std::size_t>(n);
        } else if (is("--seed") && c == Command::sample) {
            if (!value("--seed", v)) return false;
            char* end = nullptr;
            errno = 0;
            out.seed = std::strtoull(v.c_str(), &end, 10);
            if (!once(have_seed, "--seed is given twice") || v.empty() ||
                !std::isdigit(static_cast<unsigned char>(v[0])) || *end != '\0' || errno != 0) {
                error = "--seed needs one whole number from 0 to 18446744073709551615, got '" + v + "'";
                return false;
            }
        } else if (is("--method") && c == Command::sample) {
            if (!value("--method", v)) return false;
            if (!once(have_method, "--method is given twice") || (v != "lhs" && v != "mc")) {
                error = "--method takes lhs (Latin hypercube) or mc (plain Monte Carlo), got '" + v + "'";
                return false;
            }
            out.monte_carlo = v == "mc";
        } else if ((is("--out") || is("--emit")) && c != Command::collect && (is("--out") || runs_cases)) {
            const bool emit = is("--emit");
            if (!value(emit ? "--emit" : "--out", v)) return false;
            if (have_out) {
                error = "give the study folder once (--out or --emit)";
                return false;
            }
            if (v.empty()) {
                error = std::string(emit ? "--emit" : "--out") + " needs a folder name";
                return false;
            }
            out.out = v;
            out.emit = emit;
            have_out = true;
        } else if (is("--jobs") && c != Command::collect) {
            if (!value("--jobs", v)) return false;
            if (have_jobs || !parse_count(v, 1024, out.jobs)) {
                error = "--jobs needs one whole number from 1 to 1024, got '" + v + "'";
                return false;
            }
            have_jobs = true;
        } else if (is("--site-values") && c != Command::collect) {
            if (!value("--site-values", v)) return false;
            if (!site_values.empty() || (v != "input" && v != "fixed")) {
                error = "--site-values takes input or fixed, once; got '" + v + "'";
                return false;
            }
            site_values = v;
        } else if (is("--conduction") && c != Command::collect) {
            if (!value("--conduction", v)) return false;
            if (!conduction.empty() || (v != "specified" && v != "consistent")) {
                error = "--conduction takes specified or consistent, once; got '" + v + "'";
                return false;
            }
            conduction = v;
        } else if (is("--sbatch-option") && runs_cases) {
            if (!value("--sbatch-option", v)) return false;
            if (!check_sbatch_option(v, error)) return false;
            out.sbatch_options.push_back(v);
        } else if (is("--preamble") && runs_cases) {
            if (!value("--preamble", v)) return false;
            if (!once(have_preamble, "--preamble is given twice") || v.empty()) {
                if (v.empty()) error = "--preamble needs a file name";
                return false;
            }
            out.preamble = v;
        } else if (is("--target-length") && c == Command::design) {
            if (!value("--target-length", v)) return false;
            double t = 0.0;
            if (have_target || !parse_number(v, t) || t <= 0.0) {
                error = "--target-length needs one distance in metres above 0, got '" + v + "'";
                return false;
            }
            out.target = t;
            have_target = true;
        } else if (is("--target-width") && c == Command::design) {
            if (!value("--target-width", v)) return false;
            double t = 0.0;
            if (have_width || !parse_number(v, t) || t <= 0.0) {
                error = "--target-width needs one width in metres above 0, got '" + v + "'";
                return false;
            }
            out.target_width = t;
            have_width = true;
        } else if (is("--threshold") && c == Command::design) {
            if (!value("--threshold", v)) return false;
            if (have_threshold || !parse_number(v, out.threshold) || out.threshold <= 0.0 || out.threshold > 100.0) {
                error = "--threshold needs one temperature difference in K above 0 and at most 100, got '" + v + "'";
                return false;
            }
            have_threshold = true;
        } else if (is("--measure") && c == Command::design) {
            if (!value("--measure", v)) return false;
            if (have_measure || (v != "lmax" && v != "lmax_mean" && v != "ly")) {
                error = "--measure takes lmax, lmax_mean or ly, got '" + v + "'";
                return false;
            }
            out.measure = v == "lmax" ? Measure::lmax : v == "lmax_mean" ? Measure::lmax_mean : Measure::ly;
            have_measure = true;
        } else if (is("--scale") && c == Command::design) {
            if (!value("--scale", v)) return false;
            if (have_scale || (v != "rate" && v != "temperature")) {
                error = "--scale takes rate or temperature, got '" + v + "'";
                return false;
            }
            out.scale_temperature = v == "temperature";
            have_scale = true;
        } else if (!a.empty() && a[0] == '-') {
            if (error.empty()) error = "unknown option '" + a + "' for " + std::string(cmd);
            return false;
        } else {
            if (!positional.empty()) {
                error = "unexpected argument '" + a + "'";
                return false;
            }
            if (a.empty()) {
                error = "an empty file or folder name";
                return false;
            }
            positional = a;
        }
    }
    out.varn_choices.push_back("--site-values=" + (site_values.empty() ? std::string("input") : site_values));
    if (!conduction.empty()) out.varn_choices.push_back("--conduction=" + conduction);

    if (positional.empty()) {
        error =
            out.command == Command::collect ? "collect needs the study folder" : "the base parameter file is missing";
        return false;
    }
    if (out.command == Command::collect) {
        out.out = positional;
        return true;
    }
    out.base = positional;
    if (out.command == Command::sweep && out.vary.empty()) {
        error = "sweep needs at least one --vary NAME=V1,V2,...";
        return false;
    }
    // The product of the list lengths, stopped before it can pass the bound (or overflow).
    std::size_t cases = 1;
    for (const Variation& v : out.vary) {
        if (v.values.size() > kMaxCases / cases) {
            error = "the --vary lists make more than " + std::to_string(kMaxCases) +
                    " cases; split the study or shorten the lists";
            return false;
        }
        cases *= v.values.size();
    }
    if (out.command == Command::sample && (out.dists.empty() || !have_n)) {
        error = "sample needs at least one --dist NAME=DIST and --n N";
        return false;
    }
    if ((!out.sbatch_options.empty() || have_preamble) && !out.emit) {
        error = "--sbatch-option and --preamble belong to the Slurm script that --emit DIR writes";
        return false;
    }
    if (out.command == Command::design) {
        if (!have_target && !have_width) {
            error = "design needs --target-length D or --target-width W (metres), or both";
            return false;
        }
        if (out.measure == Measure::ly && out.threshold != 1.0) {
            error = "--measure ly is the axis of the 1 K anomaly ellipse; it has no other --threshold";
            return false;
        }
        if (!have_target && (have_measure || have_threshold)) {
            error = "--measure and --threshold choose the extent that --target-length limits; give --target-length";
            return false;
        }
    }
    if (!have_out) out.out = out.command == Command::design ? "design" : "study";
    return true;
}

}  // namespace study
