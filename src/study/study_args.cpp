/*
 * Reads a varn-study command line into StudyArgs or gives one error text. The command word is
 * found first, because the table of options is built for that command. The options parser then
 * walks the arguments and calls the table's small functions, which check a value and store it in
 * StudyArgs or, where only the later checks need it, in Given. These functions hold references to
 * both structs, so both must outlive the walk. Last, complete() judges what can only be known once
 * all options are in. A check that fails returns false with its message in error.
 */
#include "study/study_args.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "core/option_table.hpp"
#include "study/decimal_number.hpp"
#include "study/parameter_file.hpp"

namespace study {

// Some defaults and ranges told here are set in the code below, such as the folders study and
// design in complete(), so a change there needs one here too.
const char* const kStudyUsage =
    "Usage:\n"
    "  varn-study sweep BASE_INPUT --vary NAME=V1,V2,... [--vary ...] [--out DIR] [--jobs N]\n"
    "  varn-study sweep BASE_INPUT --vary NAME=V1,V2,... [--vary ...] --emit DIR [SLURM]\n"
    "  varn-study sample BASE_INPUT --dist NAME=DIST [--dist ...] --n N [--seed S] [--method lhs|mc]\n"
    "                    [--out DIR] [--jobs N]      (or --emit DIR [SLURM] instead of --out)\n"
    "  varn-study design BASE_INPUT [--target-length D] [--target-width W] [--threshold K]\n"
    "                    [--measure lmax|lmax_mean|ly] [--scale rate|temperature] [--out DIR] [--jobs N]\n"
    "                    [--meet-limits [--limits FILE]]\n"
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
    "         trial factors at once; the answer is the same for every N. --meet-limits holds\n"
    "         every run to the permit checks instead of (or besides) a target: the limits file of\n"
    "         the site file beside BASE_INPUT, or --limits FILE; a run meets them when every limit\n"
    "         holds and no receptor lies inside the 1 K outline. Also writes DIR/design.html: the\n"
    "         answer in l/s, kW and MWh per year, rounded down to what the grid resolves, and the\n"
    "         permit checks of the design case.\n"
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
    "Pages: study.html and design.html are written in English or German: --lang=en|de, else\n"
    "the site file's language line, else English.\n"
    "\n"
    "Exit status: 0 every case ran with result 0 (design: factor found, assumption held);\n"
    "1 a case failed, cases are missing (collect), or the design has no trustworthy answer;\n"
    "2 wrong usage or a bad base file (nothing runs).\n";

namespace {

// Splits the argument at its first '=' and looks the name up before the values, because the name
// decides whether they must be whole numbers. The values are kept as text; the number x serves the
// checks alone. On false v may be half filled, so the caller passes a local and drops it.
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
    // The lists are crossed with each other, so two lists for one name would give a case two
    // values for it.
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
        // An empty entry, as in kf=1,,2, gets its own message, since quoting it as a bad number
        // would show nothing.
        if (text.empty()) {
            error = "--vary " + v.name + " has an empty value in its list '" + list + "'";
            return false;
        }
        if (!parse_number(text, x)) {
            error = "--vary " + v.name + ": '" + text + "' is not a decimal number";
            return false;
        }
        // A whole number must also be written as one: 10.0 and 1e1 both equal 10 but are refused
        // for the point and the exponent. The bound is the largest 32-bit int and holds for both
        // signs, so -2147483648 is refused as well.
        if (known->integer &&
            (x != std::floor(x) || std::fabs(x) > 2147483647.0 || text.find_first_of(".eE") != std::string::npos)) {
            error = "--vary " + v.name + ": '" + text + "' is not a whole number, and " + v.name + " takes one";
            return false;
        }
        // A factor of 0 passes, and temperature_factor has no such bound.
        if (v.name == "rate_factor" && x < 0.0) {
            error = "--vary rate_factor: '" + text + "' is negative; a well cannot return a negative rate";
            return false;
        }
    }
    return true;
}

// Reads a whole number from 1 to most and writes count on success alone. strtol stops at the first
// character it cannot use, so *end shows that 12x is no number. errno shows an overflow and is
// cleared first, since strtol leaves an old value standing. The cast to int keeps the value only
// while most itself fits an int.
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
    // A line break would end the #SBATCH line and make the rest of the option a script line of its
    // own. This comes first because the later messages quote opt. The cast keeps bytes above 0x7f
    // from turning negative where char is signed, which would make them look like control
    // characters.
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
    // The letter alone decides, so -o is caught with its value attached (-ofile) as well as apart.
    const bool short_own = opt.size() >= 2 && opt[1] != '-' && std::string("aoe").find(opt[1]) != std::string::npos;
    bool long_own = false;
    // rfind(..., 0) == 0 asks whether the script's word begins with what was typed: --arr is
    // caught as the start of array, while --account is not. A bare "--" is left out because its
    // empty rest would begin each of the three words; the list test below refuses it.
    if (name.size() > 2 && name.rfind("--", 0) == 0)
        for (const char* own : {"array", "output", "error"})
            if (std::string(own).rfind(name.substr(2), 0) == 0) long_own = true;
    if (short_own || long_own) {
        error = "--sbatch-option " + opt +
                ": the script sets the array and sends each task's output to its "
                "case folder itself";
        return false;
    }
    // name ends at the first '=' or blank, so in "--time=01:00:00 --output=x" the tests on the
    // name see --time alone; the blank is what gets the line refused. The test stands after the
    // one for the script's own options so that "--output x" is told the real reason.
    if (opt.find_first_of(" \t\"'\\#") != std::string::npos) {
        error = "--sbatch-option " + opt + ": one option a time, written --name=value without blanks or quotes";
        return false;
    }
    bool listed = false;
    // Whole names are compared, so the shortened --part and the short -p both fail here. What
    // follows the '=' is not looked at.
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

// What the options gave, beyond StudyArgs itself: the checks after the walk need it.
struct Given {
    // These tell an option that was typed from one left at its default, which the value alone
    // cannot show: --measure lmax names the default and still counts as given. out is set by --out
    // and --emit alike.
    bool out = false, n = false, measure = false, threshold = false, preamble = false;
    // Empty means not given; word_option stores one of its two words or nothing.
    std::string site_values, conduction;
    // The base parameter file, or for collect the study folder; complete() decides which.
    std::string positional;
};

// Sets the message and returns false, so that a check can fail in one return statement or at the
// end of an || chain.
bool refuse(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// A wrong value and a second one are worded alike: "NAME needs ..., got 'VALUE'".
options::Message got(std::string text) {
    // The returned function owns its text, because the caller's string is gone by the time the
    // arguments are walked.
    return [text = std::move(text)](const std::string& v) { return text + "'" + v + "'"; };
}

// One word out of `words` (given once), kept in `chosen`.
options::Option word_option(const char* name, std::string& chosen, const char* a, const char* b,
                            const std::string& wording) {
    // chosen is held by reference and must outlive the table, while wording is copied. a and b are
    // kept as bare pointers, which string literals allow; a pointer into a temporary string would
    // dangle.
    return options::Option(name)
        .value()
        .once(got(wording))
        .set([&chosen, a, b, wording](const std::string& v, std::string& error) {
            // v is a std::string, so this compares the letters and not the pointers.
            if (v != a && v != b) return refuse(error, wording + "'" + v + "'");
            chosen = v;
            return true;
        });
}

// A decimal number above 0, given once.
options::Option positive_option(const char* name, std::optional<double>& target, const std::string& wording) {
    return options::Option(name)
        .value()
        .once(got(wording))
        .set([&target, wording](const std::string& v, std::string& error) {
            double t = 0.0;
            // 0 itself is refused. target is written on success alone, so an empty optional still
            // means that the option was not given, which design_fits relies on.
            if (!parse_number(v, t) || t <= 0.0) return refuse(error, wording + "'" + v + "'");
            target = t;
            return true;
        });
}

// The options of sweep: the lists of values.
void sweep_options(std::vector<options::Option>& t, StudyArgs& out) {
    // There is no once() here, as --vary may be repeated. Each new list is checked against those
    // already in out.vary and joins them only after it has passed, so the order of the command
    // line is kept.
    t.push_back(options::Option("--vary").value().set([&out](const std::string& v, std::string& error) {
        Variation var;
        if (!parse_variation(v, out.vary, var, error)) return false;
        out.vary.push_back(std::move(var));
        return true;
    }));
}

// The options of sample: the distributions, the number of cases, the seed and the method.
void sample_options(std::vector<options::Option>& t, StudyArgs& out, Given& given) {
    using options::Option;
    t.push_back(Option("--dist").value().set([&out](const std::string& v, std::string& error) {
        Distribution d;
        if (!parse_distribution(v, d, error)) return false;
        // Both the distribution and its name are known only after parsing, so the search for a
        // repeat comes second.
        for (const Distribution& e : out.dists)
            if (e.name == d.name) return refuse(error, "--dist " + d.name + " is given twice");
        out.dists.push_back(std::move(d));
        // The argument as typed is kept beside the parsed form and in the same order;
        // sample_record takes such texts for its dist lines.
        out.dist_args.push_back(v);
        return true;
    }));
    const std::string n_wording =
        "--n needs one whole number of cases from 1 to " + std::to_string(kMaxCases) + ", got ";
    t.push_back(Option("--n")
                    .value()
                    .once(got(n_wording))
                    .set([&out, &given, n_wording](const std::string& v, std::string& error) {
                        int n = 0;
                        // complete() asks this flag, not out.n, whether --n was given.
                        given.n = true;
                        if (!parse_count(v, static_cast<long>(kMaxCases), n))
                            return refuse(error, n_wording + "'" + v + "'");
                        out.n = static_cast<std::size_t>(n);
                        return true;
                    }));
    const std::string seed_wording = "--seed needs one whole number from 0 to 18446744073709551615, got ";
    t.push_back(Option("--seed")
                    .value()
                    .once(got(seed_wording))
                    .set([&out, seed_wording](const std::string& v, std::string& error) {
                        char* end = nullptr;
                        // A successful strtoull does not clear errno, so an old range error would
                        // make a good seed fail.
                        errno = 0;
                        out.seed = std::strtoull(v.c_str(), &end, 10);
                        // strtoull would skip blanks and accept a sign, turning -1 into
                        // 18446744073709551615 without an error, so the first character must be a
                        // digit. One more than that largest value sets errno and is refused.
                        if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0])) || *end != '\0' || errno != 0)
                            return refuse(error, seed_wording + "'" + v + "'");
                        return true;
                    }));
    const std::string method_wording = "--method takes lhs (Latin hypercube) or mc (plain Monte Carlo), got ";
    t.push_back(Option("--method")
                    .value()
                    .once(got(method_wording))
                    .set([&out, method_wording](const std::string& v, std::string& error) {
                        if (v != "lhs" && v != "mc") return refuse(error, method_wording + "'" + v + "'");
                        // The line above let two words through, so false means lhs.
                        out.monte_carlo = v == "mc";
                        return true;
                    }));
}

// The options of design: the targets, the extent they limit and what is scaled.
void design_options(std::vector<options::Option>& t, StudyArgs& out, Given& given) {
    using options::Option;
    // Both targets may be given together; design_fits asks for at least one of them or
    // --meet-limits.
    t.push_back(
        positive_option("--target-length", out.target, "--target-length needs one distance in metres above 0, got "));
    t.push_back(
        positive_option("--target-width", out.target_width, "--target-width needs one width in metres above 0, got "));
    const std::string threshold_wording =
        "--threshold needs one temperature difference in K above 0 and at most 100, got ";
    t.push_back(Option("--threshold")
                    .value()
                    .once(got(threshold_wording))
                    .set([&out, &given, threshold_wording](const std::string& v, std::string& error) {
                        // The number is read straight into out.threshold, so the default there
                        // lasts only while the option is absent. 100 passes, 0 does not.
                        if (!parse_number(v, out.threshold) || out.threshold <= 0.0 || out.threshold > 100.0)
                            return refuse(error, threshold_wording + "'" + v + "'");
                        given.threshold = true;
                        return true;
                    }));
    const std::string measure_wording = "--measure takes lmax, lmax_mean or ly, got ";
    t.push_back(Option("--measure")
                    .value()
                    .once(got(measure_wording))
                    .set([&out, &given, measure_wording](const std::string& v, std::string& error) {
                        if (v != "lmax" && v != "lmax_mean" && v != "ly")
                            return refuse(error, measure_wording + "'" + v + "'");
                        // ly needs no test of its own, since the other words were refused above.
                        out.measure = v == "lmax" ? Measure::lmax : v == "lmax_mean" ? Measure::lmax_mean : Measure::ly;
                        given.measure = true;
                        return true;
                    }));
    // Takes no value: the file is named by --limits, which design_fits refuses without this flag.
    t.push_back(Option("--meet-limits").flag([&out] { out.meet_limits = true; }));
    t.push_back(Option("--limits")
                    .value()
                    .once([](const std::string&) { return std::string("--limits is given twice"); })
                    .set([&out](const std::string& v, std::string& error) {
                        // An empty out.limits stands for "no --limits given" in design_fits, so an
                        // empty name must not get in.
                        if (v.empty()) return refuse(error, "--limits needs the name of a limits file");
                        out.limits = v;
                        return true;
                    }));
    const std::string scale_wording = "--scale takes rate or temperature, got ";
    t.push_back(Option("--scale")
                    .value()
                    .once(got(scale_wording))
                    .set([&out, scale_wording](const std::string& v, std::string& error) {
                        if (v != "rate" && v != "temperature") return refuse(error, scale_wording + "'" + v + "'");
                        out.scale_temperature = v == "temperature";
                        return true;
                    }));
}

// The options of every command that runs varn: the study folder, the workers, the choices
// handed to every run, and for the commands that run cases the Slurm script's lines.
void run_options(std::vector<options::Option>& t, StudyArgs& out, Given& given) {
    using options::Option;
    // read_command has set the command before the table is built; the choice of options below
    // rests on that.
    const Command c = out.command;
    // design runs varn too but has no case folders to emit, so it gets --out and --jobs without
    // --emit and the Slurm options.
    const bool runs_cases = c == Command::sweep || c == Command::sample;
    // The study folder is given once, by --out or (for the commands that run cases) by --emit.
    const auto folder = [&out, &given](bool emit) {
        // The returned function copies emit and refers to out and given, not to locals of
        // run_options, which have ended when the walk begins. given.out is shared by the two
        // options, so "--out a --emit b" fails at the second; a once() on each would see only
        // repeats of its own name.
        return [&out, &given, emit](const std::string& v, std::string& error) {
            if (given.out) return refuse(error, "give the study folder once (--out or --emit)");
            if (v.empty()) return refuse(error, std::string(emit ? "--emit" : "--out") + " needs a folder name");
            out.out = v;
            out.emit = emit;
            given.out = true;
            return true;
        };
    };
    t.push_back(Option("--out").value().set(folder(false)));
    if (runs_cases) t.push_back(Option("--emit").value().set(folder(true)));
    const std::string jobs_wording = "--jobs needs one whole number from 1 to 1024, got ";
    t.push_back(Option("--jobs")
                    .value()
                    .once(got(jobs_wording))
                    .set([&out, jobs_wording](const std::string& v, std::string& error) {
                        // parse_count leaves out.jobs as it was on failure, and refuse then sets
                        // the message and makes the whole expression false.
                        return parse_count(v, 1024, out.jobs) || refuse(error, jobs_wording + "'" + v + "'");
                    }));
    // This word and the next go to Given, because StudyArgs holds them in another form:
    // parse_study_args turns them into arguments for varn.
    t.push_back(word_option("--site-values", given.site_values, "input", "fixed",
                            "--site-values takes input or fixed, once; got "));
    t.push_back(word_option("--conduction", given.conduction, "specified", "consistent",
                            "--conduction takes specified or consistent, once; got "));
    // For design the table ends here, so --sbatch-option and --preamble are unknown options to it.
    if (!runs_cases) return;
    // May be repeated; the options that pass are kept in the order given.
    t.push_back(Option("--sbatch-option").value().set([&out](const std::string& v, std::string& error) {
        if (!check_sbatch_option(v, error)) return false;
        out.sbatch_options.push_back(v);
        return true;
    }));
    t.push_back(Option("--preamble")
                    .value()
                    .once([](const std::string& v) {
                        // v is the repeated value, so a second --preamble with an empty name is
                        // told about the name and not about the repeat.
                        return v.empty() ? "--preamble needs a file name" : "--preamble is given twice";
                    })
                    .set([&out, &given](const std::string& v, std::string& error) {
                        // Lets complete() refuse --preamble without --emit.
                        given.preamble = true;
                        if (v.empty()) return refuse(error, "--preamble needs a file name");
                        out.preamble = v;
                        return true;
                    }));
}

// The table of one command: its options (a value after '=' or as the next argument) and its
// one file or folder.
options::Table command_table(const std::string& cmd, StudyArgs& out, Given& given) {
    // The functions stored in t refer to out and given, so the table may be used only while both
    // exist; cmd is copied.
    options::Table t;
    t.form = options::ValueForm::joined_or_next;
    t.unknown = [cmd](const std::string& a) { return "unknown option '" + a + "' for " + cmd; };
    t.missing = [](const std::string& name) { return name + " needs a value"; };
    t.operand = [&given](const std::string& a, std::string& error) {
        if (!given.positional.empty()) return refuse(error, "unexpected argument '" + a + "'");
        // An empty positional means that none has come yet, so an empty name would pass for a
        // missing one and let a second operand in.
        if (a.empty()) return refuse(error, "an empty file or folder name");
        given.positional = a;
        return true;
    };
    switch (out.command) {
        case Command::sweep:
            sweep_options(t.options, out);
            break;
        case Command::sample:
            sample_options(t.options, out, given);
            break;
        case Command::design:
            design_options(t.options, out, given);
            break;
        // help does not get this far, as parse_study_args returns before it builds a table, and
        // collect has no options of its own.
        case Command::help:
        case Command::collect:
            break;
    }
    // collect names its folder as the operand, so --out and --jobs are unknown options to it;
    // --lang below goes to each command that gets a table.
    if (out.command != Command::collect) run_options(t.options, out, given);
    const std::string lang_wording = "--lang takes de or en, once; got ";
    t.options.push_back(options::Option("--lang")
                            .value()
                            .once(got(lang_wording))
                            .set([&out, lang_wording](const std::string& v, std::string& error) {
                                // An unknown word gives an empty optional, which is the test in
                                // the next line.
                                out.lang = texts::parse_language(v);
                                return out.lang.has_value() || refuse(error, lang_wording + "'" + v + "'");
                            }));
    return t;
}

// The command word, or help when --help stands anywhere (so that "varn-study sweep --help"
// helps too). False with `error` for no command or an unknown one.
bool read_command(int argc, const char* const* argv, StudyArgs& out, std::string& error) {
    // Also guards argv[1] below and argv + 2 in parse_study_args.
    if (argc < 2) return refuse(error, "no command given");
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // The bare word help counts in first place alone, so "collect help" reads a folder of that
        // name. --help and -h win at any place, even after an unknown command or as the value of
        // an option.
        if (a == "--help" || a == "-h" || (i == 1 && a == "help")) {
            out.command = Command::help;
            return true;
        }
    }
    const std::string_view cmd = argv[1];
    if (cmd == "sweep") {
        out.command = Command::sweep;
    } else if (cmd == "sample") {
        out.command = Command::sample;
    } else if (cmd == "design") {
        out.command = Command::design;
    } else if (cmd == "collect") {
        out.command = Command::collect;
    } else {
        return refuse(error, "unknown command '" + std::string(cmd) + "'");
    }
    return true;
}

// The product of the --vary list lengths stays within kMaxCases (stopped before it can pass
// the bound, or overflow).
bool within_case_bound(const StudyArgs& out, std::string& error) {
    std::size_t cases = 1;
    for (const Variation& v : out.vary) {
        // In whole numbers, size > kMaxCases / cases holds exactly when the product would pass the
        // bound. With a bound of 1000 and lists of 30 and 40 values, 1000 / 30 is 33, and 40 > 33
        // stops before 1200 is formed. An empty list would make cases 0 and the next division
        // undefined; parse_variation refuses one.
        if (v.values.size() > kMaxCases / cases)
            return refuse(error, "the --vary lists make more than " + std::to_string(kMaxCases) +
                                     " cases; split the study or shorten the lists");
        cases *= v.values.size();
    }
    return true;
}

// The design's targets and the extent they limit fit together.
bool design_fits(const StudyArgs& out, const Given& given, std::string& error) {
    // Stands first because --limits alone would also fail the next check, whose message does not
    // mention that option.
    if (!out.limits.empty() && !out.meet_limits)
        return refuse(error, "--limits names the limits file that --meet-limits designs against; give --meet-limits");
    if (!out.target && !out.target_width && !out.meet_limits)
        return refuse(
            error, "design needs --target-length D or --target-width W (metres), or --meet-limits, or a combination");
    // The exact comparison works because 1 has an exact double: --threshold 1 and 1.0 both pass
    // with ly.
    if (out.measure == Measure::ly && out.threshold != 1.0)
        return refuse(error, "--measure ly is the axis of the 1 K anomaly ellipse; it has no other --threshold");
    // Asks whether the options were typed, not what they hold: --measure lmax with only
    // --target-width is refused although lmax is the default.
    if (!out.target && (given.measure || given.threshold))
        return refuse(error,
                      "--measure and --threshold choose the extent that --target-length limits; give --target-length");
    return true;
}

// The checks that need every option: the file or folder, and what each command cannot go without.
bool complete(StudyArgs& out, const Given& given, std::string& error) {
    if (given.positional.empty())
        return refuse(error, out.command == Command::collect ? "collect needs the study folder"
                                                             : "the base parameter file is missing");
    // collect is done here: its operand is the study folder, out.base stays empty, and the checks
    // below concern options it does not have.
    if (out.command == Command::collect) {
        out.out = given.positional;
        return true;
    }
    out.base = given.positional;
    if (out.command == Command::sweep && out.vary.empty())
        return refuse(error, "sweep needs at least one --vary NAME=V1,V2,...");
    // Counts the --vary lists alone; for sample and design there are none, the product stays 1 and
    // the check passes. The cases of sample are bounded where --n is read.
    if (!within_case_bound(out, error)) return false;
    if (out.command == Command::sample && (out.dists.empty() || !given.n))
        return refuse(error, "sample needs at least one --dist NAME=DIST and --n N");
    // Only sweep and sample can fail this, since no other command has these options.
    if ((!out.sbatch_options.empty() || given.preamble) && !out.emit)
        return refuse(error, "--sbatch-option and --preamble belong to the Slurm script that --emit DIR writes");
    if (out.command == Command::design && !design_fits(out, given, error)) return false;
    // --emit sets given.out as well, so an emitted study keeps the folder it was given.
    if (!given.out) out.out = out.command == Command::design ? "design" : "study";
    return true;
}

}  // namespace

// Fills out from argv, where argv[0] is the program and argv[1] the command. out is reset first,
// so nothing of an earlier call remains; on false it may hold what was read before the failure and
// is not to be used.
bool parse_study_args(int argc, const char* const* argv, StudyArgs& out, std::string& error) {
    out = StudyArgs{};
    if (!read_command(argc, argv, out, error)) return false;
    // Returns before the operand is asked for, so help needs no base file.
    if (out.command == Command::help) return true;
    Given given;
    // read_command has refused argc below 2, so argv + 2 is at most the end of the arguments;
    // "varn-study sweep" alone gives an empty list, and complete() reports the missing file.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // The table is a temporary that ends with this statement; its results stay in out and given.
    if (!options::parse(command_table(argv[1], out, given), args, error)) return false;
    // --site-values is handed on in each case, as input when it was not given, while --conduction
    // is added only when typed, which leaves the choice to varn otherwise.
    out.varn_choices.push_back("--site-values=" +
                               (given.site_values.empty() ? std::string("input") : given.site_values));
    if (!given.conduction.empty()) out.varn_choices.push_back("--conduction=" + given.conduction);
    return complete(out, given, error);
}

}  // namespace study
