#include "study/study_args.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "study/parameter_file.hpp"

namespace study {

const char* const kStudyUsage =
    "Usage:\n"
    "  varn-study sweep BASE_INPUT --vary NAME=V1,V2,... [--vary ...] [--out DIR] [--jobs N]\n"
    "  varn-study sweep BASE_INPUT --vary NAME=V1,V2,... [--vary ...] --emit DIR\n"
    "  varn-study design BASE_INPUT --target-length D [--scale rate|temperature] [--out DIR]\n"
    "  varn-study collect DIR\n"
    "  varn-study --help\n"
    "\n"
    "sweep    runs varn on every combination of the listed values (the cross product), one\n"
    "         folder per case under DIR (default: study), and writes DIR/summary.csv and\n"
    "         DIR/study.html. Cases whose outputs are complete are not run again.\n"
    "         --emit DIR writes the case folders, DIR/jobs.txt (one shell command per case,\n"
    "         for GNU parallel) and DIR/slurm_array.sh (a Slurm job array), and runs nothing.\n"
    "design   finds the largest factor on every monthly rate QB (--scale rate, the default) or\n"
    "         temperature change TEB (--scale temperature) for which the 1 K extent Lmax stays\n"
    "         at or below D metres; prints 'factor = F' and the extent at F, writes\n"
    "         DIR/design.csv (default DIR: design).\n"
    "collect  builds DIR/summary.csv and DIR/study.html from the complete cases of an emitted\n"
    "         (or interrupted) sweep and lists the missing ones.\n"
    "\n"
    "NAME is a value of the parameter file:\n"
    "  year, step, nc_y, Gdz, BCST, ne, cvs, cvw, lamb_A, lamb_H, lamb_W, alfa, H, A, nst,\n"
    "  kf, j, VBY, zB, LFB, Gdx, minx_out, maxx_out, ACCUR, DT_INIT, DT_MIN, DT_MAX\n"
    "or rate_factor / temperature_factor, which multiply every monthly QB / TEB of the base file.\n"
    "Every case runs 'varn --site-values=input --netcdf' in its own folder; varn is taken from\n"
    "the folder of varn-study, else from PATH. --jobs N runs N cases at a time (default: one\n"
    "per core).\n"
    "\n"
    "Exit status: 0 every case ran with result 0 (design: factor found, assumption held);\n"
    "1 a case failed, cases are missing (collect), or the design has no trustworthy answer;\n"
    "2 wrong usage or a bad base file (nothing runs).\n";

namespace {

std::vector<std::string> split_commas(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        items.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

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
        if (known->integer && (x != std::floor(x) || std::fabs(x) > 2147483647.0 ||
                               text.find_first_of(".eE") != std::string::npos)) {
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

bool parse_jobs(const std::string& text, int& jobs) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || n < 1 || n > 1024) return false;
    jobs = static_cast<int>(n);
    return true;
}

}  // namespace

bool decimal_number(const std::string& text) {
    // [+-] digits [. digits] [(e|E) [+-] digits], with at least one digit before the exponent:
    // what the parameter file holds, so that no hexadecimal, inf or nan reaches a case file.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

bool parse_number(const std::string& text, double& v) {
    if (!decimal_number(text)) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno != ERANGE && std::isfinite(v);
}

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
    } else if (cmd == "design") {
        out.command = Command::design;
    } else if (cmd == "collect") {
        out.command = Command::collect;
    } else {
        error = "unknown command '" + std::string(cmd) + "'";
        return false;
    }

    bool have_out = false, have_target = false, have_scale = false, have_jobs = false;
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
        std::string v;
        if (is("--vary") && out.command == Command::sweep) {
            if (!value("--vary", v)) return false;
            Variation var;
            if (!parse_variation(v, out.vary, var, error)) return false;
            out.vary.push_back(std::move(var));
        } else if ((is("--out") || is("--emit")) && out.command != Command::collect &&
                   (is("--out") || out.command == Command::sweep)) {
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
        } else if (is("--jobs") && out.command == Command::sweep) {
            if (!value("--jobs", v)) return false;
            if (have_jobs || !parse_jobs(v, out.jobs)) {
                error = "--jobs needs one whole number from 1 to 1024, got '" + v + "'";
                return false;
            }
            have_jobs = true;
        } else if (is("--target-length") && out.command == Command::design) {
            if (!value("--target-length", v)) return false;
            if (have_target || !parse_number(v, out.target) || out.target <= 0.0) {
                error = "--target-length needs one distance in metres above 0, got '" + v + "'";
                return false;
            }
            have_target = true;
        } else if (is("--scale") && out.command == Command::design) {
            if (!value("--scale", v)) return false;
            if (have_scale || (v != "rate" && v != "temperature")) {
                error = "--scale takes rate or temperature, got '" + v + "'";
                return false;
            }
            out.scale_temperature = v == "temperature";
            have_scale = true;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option '" + a + "' for " + std::string(cmd);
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

    if (positional.empty()) {
        error = out.command == Command::collect ? "collect needs the study folder" : "the base parameter file is missing";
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
    if (out.command == Command::design && !have_target) {
        error = "design needs --target-length D (metres)";
        return false;
    }
    if (!have_out) out.out = out.command == Command::design ? "design" : "study";
    return true;
}

}  // namespace study
