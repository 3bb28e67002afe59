/*
 * Runs several well systems of one aquifer as separate varn cases and adds their temperature
 * fields into one map, an interference table and a page. The run command checks the table and the
 * site file, locks the area folder, lays out a case folder per system and starts the cases;
 * evaluate_round then reads them back and either writes the area's files or lays out another round
 * with shifted return temperatures. The collect command enters at evaluate_round with cases that
 * were run elsewhere. What the two commands share lies on disk in the area folder: the sorted
 * table, the site file, each system's unshifted parameter file and the CSV of the rounds. The
 * order lay out, run, evaluate must be kept, because the shifts of a round are the intake changes
 * measured in the round before it.
 */
#include "area/area_commands.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "area/area_outlines.hpp"
#include "area/area_page.hpp"
#include "area/area_table.hpp"
#include "area/area_verdicts.hpp"
#include "area/combine.hpp"
#include "area/interference.hpp"
#include "area/return_shift.hpp"
#include "core/atomic_write.hpp"
#include "core/file_names.hpp"
#include "core/folder_lock.hpp"
#include "core/option_table.hpp"
#include "core/text.hpp"
#include "fields/area_fields.hpp"
#include "fields/netcdf_file.hpp"
#include "fields/plan_field.hpp"
#include "report/figures.hpp"
#include "permit/limits.hpp"
#include "report/plan_geotiff.hpp"
#include "site/site_crs.hpp"
#include "site/site_file.hpp"
#include "study/case_outputs.hpp"
#include "study/csv.hpp"
#include "study/files.hpp"
#include "study/job_list.hpp"
#include "study/parameter_file.hpp"
#include "study/process.hpp"
#include "study/worker_pool.hpp"

namespace area {

namespace {

namespace fs = std::filesystem;

// The feedback loop: a round whose intakes moved by no more than this is settled, and no more
// than kMostRounds rounds are made.
constexpr double kSettled = 0.01;  // K
constexpr int kMostRounds = 10;

// The 0.01 K, the 10 rounds and the exit statuses are spelled out by hand here, so a change of
// kSettled, kMostRounds or status_of has to be made in this text too.
const char* const kUsage =
    "Usage:\n"
    "  varn-area run AREA.csv --out DIR [--jobs N]\n"
    "  varn-area run AREA.csv --emit DIR\n"
    "  varn-area collect DIR [--without NAME ...]\n"
    "  varn-area --help\n"
    "\n"
    "AREA.csv has one row per system: name, input (its parameter file, from the CSV's folder),\n"
    "easting, northing (its return well), optionally extraction_easting, extraction_northing\n"
    "and feedback (none or spread). varn_site.txt beside the CSV gives crs and flow_azimuth\n"
    "for the whole aquifer.\n"
    "\n"
    "run      runs every system as varn --netcdf --conduction=consistent --site-values=input\n"
    "         in DIR/systems/NAME, N at a time (default: one per core), and writes into DIR\n"
    "         the combined field (area_fields.nc, area_dT.tif), its outlines at 1, 2, 3 and\n"
    "         6 K (area_outlines.geojson), interference.csv and area.html. A system with\n"
    "         feedback spread returns water that follows its intake's change: the runs are\n"
    "         repeated until no intake moves by more than 0.01 K (at most 10 rounds).\n"
    "         --emit DIR lays out the cases and writes DIR/jobs.txt (GNU parallel) and\n"
    "         DIR/slurm_array.sh (a Slurm array) and runs nothing.\n"
    "collect  makes the area's files from the finished cases of an emitted area; when the\n"
    "         intakes have not settled it lays out the next round and writes its job lists.\n"
    "         --without NAME (repeatable) adds up the fields without the named systems into\n"
    "         DIR/without_NAME..., from the cases as they ran.\n"
    "\n"
    "Exit status: 0 done; 1 a system's run failed or cases are missing; 2 a refused table,\n"
    "site file or argument; 3 the intakes did not settle (the answer is not final; after\n"
    "collect, a next round may be waiting); 128+N stopped by signal N.\n";

// Prints the refusal and hands back the exit status, so that a caller can refuse and leave in one
// return statement.
int bad_input(const std::string& message) {
    std::fprintf(stderr, "varn-area: %s\n", message.c_str());
    return kBadInput;
}

// The command line as parse_args leaves it. The command is then one of run, collect or help, and
// table is filled for run alone.
struct Args {
    std::string command;
    std::string table;
    // The area folder for both commands. The default can stand only for run; collect overwrites it
    // with its required argument.
    std::string out = "area";
    bool emit = false;
    // Zero means that --jobs was not given, and run_area then takes study::default_jobs(). The
    // option itself refuses 0, so the two cannot be confused.
    int jobs = 0;
    std::vector<std::string> without;
};

// The options after the command's table or folder: each value as the next argument.
options::Table area_table(Args& a, bool& out_given) {
    using options::Option;
    // The setters below hold references to the caller's Args and out_given, so the table must not
    // outlive them. parse_args uses it up within one expression.
    options::Table t;
    t.form = options::ValueForm::next;
    t.unknown = [](const std::string& o) { return "unknown or incomplete option " + o; };
    // The study folder is given once, by --out or by --emit.
    const auto folder = [&a, &out_given](bool emit) {
        // The flag emit is captured by value because it belongs to the call of folder that makes
        // this setter, and that call is over by the time the setter runs.
        return [&a, &out_given, emit](const std::string& v, std::string& error) {
            // A flag of its own is needed because a.out starts with a default and cannot show
            // whether it was set. It also refuses the same option given twice, as in --out A --out
            // B.
            if (out_given) {
                error = "give one of --out and --emit";
                return false;
            }
            out_given = true;
            a.out = v;
            a.emit = emit;
            return true;
        };
    };
    if (a.command == "run") {
        t.options.push_back(Option("--out").value().set(folder(false)));
        t.options.push_back(Option("--emit").value().set(folder(true)));
        t.options.push_back(Option("--jobs").value().set([&a](const std::string& v, std::string& error) {
            double n = 0.0;
            // The range is tested on the double before the cast, since casting a value too large
            // for an int is undefined. So 8 passes, while 0, 2.5 and 1025 are refused.
            if (!finite_number(v, n) || n < 1 || n > 1024 || n != std::floor(n)) {
                error = "--jobs takes a whole number from 1 to 1024, not " + v;
                return false;
            }
            a.jobs = static_cast<int>(n);
            return true;
        }));
    } else {
        // Names are only gathered here, in the order given and with repeats. Whether a system of
        // that name exists is checked in collect_without, once the table has been read.
        t.options.push_back(Option("--without").value().set([&a](const std::string& v, std::string&) {
            a.without.push_back(v);
            return true;
        }));
    }
    return t;
}

// The command, its table (run) or folder (collect), then the command's options.
bool parse_args(int argc, char** argv, Args& a, std::string& error) {
    if (argc < 2) {
        error = "no command";
        return false;
    }
    a.command = argv[1];
    // Help is settled before the checks on further arguments, so that it works with nothing after
    // it.
    if (a.command == "--help" || a.command == "-h") {
        a.command = "help";
        return true;
    }
    if (a.command != "run" && a.command != "collect") {
        error = "unknown command " + a.command + " (run, collect)";
        return false;
    }
    // The count is tested first, so argv[2] is read only when it exists. An argument that starts
    // with a dash is taken for an option put in the wrong place; a table of such a name can be
    // given as ./-name.csv.
    if (argc < 3 || argv[2][0] == '-') {
        error = a.command == "run" ? "run needs the table AREA.csv" : "collect needs the area folder";
        return false;
    }
    (a.command == "run" ? a.table : a.out) = argv[2];
    bool out_given = false;
    // At least three arguments are certain by now, so the range from argv + 3 is valid and merely
    // empty when no option follows.
    return options::parse(area_table(a, out_given), std::vector<std::string>(argv + 3, argv + argc), error);
}

// The aquifer's site file: the coordinate system and the flow azimuth, for every system.
struct Aquifer {
    std::string crs;
    double azimuth = 0.0;
    std::string limits_text;  // the authority's limits file; empty without one
    // Parsed from limits_text. An empty list switches the verdicts off throughout: no limits line
    // in the area's site file, no verdicts file and a null pointer to the page.
    std::vector<permit::LimitSpec> limits;
};

// Serves both commands: run reads the file beside the user's table, collect the one that
// aquifer_site_text wrote into the area folder. Whatever is refused here must therefore never be
// written there. On failure error is set and aq may be partly filled, so it must not be used.
bool read_aquifer(const fs::path& site_path, Aquifer& aq, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(site_path, ec)) {
        error = site_path.string() + " is missing: the aquifer's site file gives crs and flow_azimuth for every system";
        return false;
    }
    site::SiteOptions site;
    if (!site::read_site_file(site_path.string(), site, error)) return false;
    if (!site.crs || !site.flow_azimuth) {
        error = site_path.string() + " must give crs and flow_azimuth";
        return false;
    }
    // A well in this file would be one position for every system, while the positions have to
    // differ from row to row.
    if (site.east || site.extraction_east) {
        error = site_path.string() + ": the aquifer's site file names no well; each system's wells stand in the table";
        return false;
    }
    aq.crs = *site.crs;
    aq.azimuth = *site.flow_azimuth;
    if (site.limits_file) {
        if (!fs::is_regular_file(*site.limits_file, ec)) {
            error = site_path.string() + ": the limits file " + *site.limits_file + " is not a file";
            return false;
        }
        // The text is kept beside the parsed limits so that run_area can store an exact copy in
        // the area folder.
        aq.limits_text = study::read_text(*site.limits_file);
        if (!permit::parse_limits(aq.limits_text, *site.limits_file, aq.limits, error)) return false;
    }
    return true;
}

// The aquifer's site file as the area keeps it beside its cases, the limits file beside it.
std::string aquifer_site_text(const Aquifer& aq) {
    // collect reads this text back through read_aquifer, so it has to give both crs and
    // flow_azimuth and must name no well.
    std::string t = "# The aquifer of this area, written by varn-area.\n";
    append(t, "crs = %s\nflow_azimuth = %s\n", aq.crs.c_str(), study::number_text(aq.azimuth).c_str());
    // Names the copy inside the area folder and not the path the user gave. run_area writes that
    // copy under the same condition, so the line and the file appear together.
    if (!aq.limits.empty()) append(t, "limits = %s\n", file_names::kAreaLimits);
    return t;
}

// The returned water's change per month as the system ran (TEB, moved by the feedback), NaN in
// a month its well does not run.
std::vector<double> returned_change(const fs::path& cdir) {
    // Reads the input in the case folder, which already carries the round's shift, and not the
    // unshifted base file. A file that cannot be parsed gives an empty list.
    study::ParameterText text;
    std::string why;
    std::vector<double> out;
    if (!study::parse_parameter_text(study::read_text((cdir / file_names::kInput).string()), text, why)) return out;
    const std::vector<std::size_t> teb = study::lines_of(text, "temperature_factor");
    const std::vector<std::size_t> qb = study::lines_of(text, "rate_factor");
    // The two kinds of lines are paired by position, and the shorter list ends the loop. With
    // rates 5 and 0 and temperatures 3 and 3 the result is 3 for the first month and NaN for the
    // second.
    for (std::size_t m = 0; m < teb.size() && m < qb.size(); ++m) {
        const double rate = std::strtod(text.lines[qb[m]].c_str(), nullptr);
        out.push_back(rate > 0.0 ? std::strtod(text.lines[teb[m]].c_str(), nullptr)
                                 : std::numeric_limits<double>::quiet_NaN());
    }
    return out;
}

// Reads and checks the table and the aquifer: each well inside the coordinate system's area of
// use, each parameter file one that varn can read. The systems come sorted by name, so that the
// order of the rows changes nothing.
bool load_area(const std::string& table, std::vector<System>& systems, Aquifer& aq, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(table, ec)) {
        error = "the table " + table + " does not exist or is not a file";
        return false;
    }
    if (!read_area_table(study::read_text(table), table, systems, error)) return false;
    // For a bare file name the parent path is empty, and the site file is then looked for in the
    // current folder.
    if (!read_aquifer(fs::path(table).parent_path() / file_names::kSite, aq, error)) return false;
    for (const System& s : systems) {
        // Always returns false, so that each check can refuse in one return statement. The error
        // is cleared first because append adds to what the string already holds.
        const auto refuse = [&](const std::string& why) {
            error.clear();
            append(error, "%s, line %d: system %s: %s", table.c_str(), s.line, s.name.c_str(), why.c_str());
            return false;
        };
        std::string warning, why;
        if (!site::check_site_crs(aq.crs, s.east, s.north, warning, why)) return refuse(why);
        if (!warning.empty()) std::fprintf(stderr, "varn-area: system %s: %s\n", s.name.c_str(), warning.c_str());
        if (s.has_extraction() && !site::check_site_crs(aq.crs, *s.extraction_east, *s.extraction_north, warning, why))
            return refuse("extraction well: " + why);
        if (!fs::is_regular_file(s.input, ec)) return refuse("the parameter file " + s.input + " is not a file");
        // Parsed only to learn whether it can be read, so that a bad file is refused here with its
        // row's line number and not later as a failed case. The parsed text is dropped.
        study::ParameterText text;
        if (!study::parse_parameter_text(study::read_text(s.input), text, why))
            return refuse("varn refuses the parameter file " + s.input + ": " + why);
    }
    // Sorted after the checks, so that refusals come in the order of the rows; each system keeps
    // its line number for later messages. The sorted order also lets run_area compare the table
    // text with the stored one when rows have only been swapped.
    std::sort(systems.begin(), systems.end(), [](const System& a, const System& b) { return a.name < b.name; });
    return true;
}

// The one place that turns a system into its folder. Layout, evaluation and the reading of fields
// all go through it and so agree on the path.
fs::path case_dir(const fs::path& dir, const System& s) { return dir / file_names::kAreaCases / s.name; }

// The site file of a system's run: its wells, the aquifer's system and flow, so that its plan
// field carries the pair's flow and lies on the map.
std::string case_site_text(const System& s, const Aquifer& aq) {
    // lay_out_case compares this text byte for byte with the file in the folder. Any change here,
    // even in the comment line, makes the finished cases of existing areas count as different and
    // drops their outputs.
    std::string t;
    append(t, "# The site of system %s, written by varn-area.\n", s.name.c_str());
    append(t, "well = %s,%s\n", study::number_text(s.east).c_str(), study::number_text(s.north).c_str());
    append(t, "crs = %s\n", aq.crs.c_str());
    append(t, "flow_azimuth = %s\n", study::number_text(aq.azimuth).c_str());
    if (s.has_extraction())
        append(t, "extraction_well = %s,%s\n", study::number_text(*s.extraction_east).c_str(),
               study::number_text(*s.extraction_north).c_str());
    return t;
}

// Lays out a case folder: the parameter file (shifted), the site file. A folder that holds
// exactly these files keeps its outputs (a resumed area); otherwise they go, so that they are
// never taken for the outputs of the new input.
bool lay_out_case(const fs::path& cdir, const std::string& input, const std::string& site, std::string& error) {
    // lstat looks at the entry itself, where stat would follow a link and show its target. A link
    // or a plain file in the folder's place is refused, since the case would otherwise be written
    // and cleared somewhere else; an entry that does not exist yet goes on to be created.
    struct stat st {};
    if (::lstat(cdir.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))) {
        error = cdir.string() + " is not a folder of its own; remove it to run the system";
        return false;
    }
    std::error_code ec;
    fs::create_directories(cdir, ec);
    if (ec) {
        error = "cannot create " + cdir.string() + ": " + ec.message();
        return false;
    }
    const fs::path in = cdir / file_names::kInput, si = cdir / file_names::kSite;
    if (study::read_text(in.string()) == input && study::read_text(si.string()) == site) return true;
    // The outputs go before the new input is written. In the other order, a stop between the two
    // steps would leave old outputs beside an input they do not belong to. An output that is not
    // there is no error for fs::remove.
    for (const char* name : study::kCaseOutputs) fs::remove(cdir / name, ec);
    return study::write_text(in.string(), input, error) && study::write_text(si.string(), site, error);
}

// Prints its own message, so callers only return a status. The caller owns the lock object and
// keeps it as a local until its command ends, which covers all rounds of a run.
bool lock_folder(const fs::path& dir, folder_lock::FolderLock& lock) {
    std::string why;
    if (lock.acquire(dir.string(), why)) {
        // Done only with the lock held, because a temporary file found earlier could belong to
        // another program that is still writing it.
        atomic_write::remove_leftovers(dir.string());
        return true;
    }
    if (lock.busy())
        std::fprintf(stderr, "varn-area: another program is working in %s; nothing was changed\n", dir.c_str());
    else
        std::fprintf(stderr, "varn-area: %s\n", why.c_str());
    return false;
}

// The table as the area ran it: sorted, each input the base file in its case folder.
std::string area_table_text(const std::vector<System>& systems) {
    // Written as the area's table and also compared with the stored one to decide whether a run
    // resumes. The input column names the copy in the case folder by a path relative to the table,
    // so that collect does not need the parameter files the run was given.
    std::string csv = study::csv_row(
        {"name", "input", "easting", "northing", "extraction_easting", "extraction_northing", "feedback"});
    for (const System& s : systems)
        csv +=
            study::csv_row({s.name, std::string(file_names::kAreaCases) + "/" + s.name + "/" + file_names::kBaseInput,
                            study::number_text(s.east), study::number_text(s.north),
                            s.has_extraction() ? study::number_text(*s.extraction_east) : "",
                            s.has_extraction() ? study::number_text(*s.extraction_north) : "",
                            s.feedback == Feedback::spread ? "spread" : "none"});
    return csv;
}

// The rounds of the feedback loop: per round, per system with feedback, the shift of its return
// temperature that the round ran with and the intake change it gave (empty until known).
struct Round {
    // Both are keyed by system name and hold one value per month, January's place being index 0
    // only if the calendar starts there. When a further round is needed, the intake map of one
    // round becomes the shift map of the next.
    std::map<std::string, std::vector<double>> shift, intake;
};

// The inverse of rounds_csv. Row 0 is the header, and rows with a wrong number of columns or a
// round outside 1 to kMostRounds are skipped. An empty result means that no round is on record,
// and callers that need one add it themselves.
std::vector<Round> read_rounds(const fs::path& path) {
    std::vector<Round> rounds;
    const auto rows = study::parse_csv(study::read_text(path.string()));
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() != 5) continue;
        // atoi gives 0 for text that is no number, and the range check that follows drops such a
        // row.
        const int k = std::atoi(rows[r][0].c_str());
        if (k < 1 || k > kMostRounds) continue;
        // Rounds are counted from 1 in the file and from 0 in the vector. The vector grows to the
        // highest round seen, so a lone row for round 3 gives three rounds, the first two empty.
        if (rounds.size() < static_cast<std::size_t>(k)) rounds.resize(static_cast<std::size_t>(k));
        Round& round = rounds[static_cast<std::size_t>(k) - 1];
        // Turns the month counted from 1 into an index. The max keeps a value below 1 from
        // wrapping round to a huge unsigned index: a month of 0 lands at index 0, just as month 1
        // does.
        const std::size_t m = static_cast<std::size_t>(std::max(1, std::atoi(rows[r][2].c_str()))) - 1;
        auto& shift = round.shift[rows[r][1]];
        if (shift.size() <= m) shift.resize(m + 1, 0.0);
        shift[m] = std::strtod(rows[r][3].c_str(), nullptr);
        // An empty last column marks an intake not yet measured. No entry is made for it, which
        // keeps it apart from a measured change of zero.
        if (!rows[r][4].empty()) {
            auto& intake = round.intake[rows[r][1]];
            if (intake.size() <= m) intake.resize(m + 1, 0.0);
            intake[m] = std::strtod(rows[r][4].c_str(), nullptr);
        }
    }
    return rounds;
}

// Writes one row per stored shift, so a round without shifts leaves no row at all. An area without
// feedback therefore gives a header only and reads back as no rounds.
std::string rounds_csv(const std::vector<Round>& rounds) {
    std::string csv = study::csv_row({"round", "system", "month", "shift_K", "intake_change_K"});
    for (std::size_t k = 0; k < rounds.size(); ++k)
        for (const auto& [name, shift] : rounds[k].shift)
            for (std::size_t m = 0; m < shift.size(); ++m) {
                // Found by name, since a round that is laid out but not yet run has shifts and no
                // intakes; its last column then stays empty.
                const auto it = rounds[k].intake.find(name);
                const bool known = it != rounds[k].intake.end() && m < it->second.size();
                csv += study::csv_row({std::to_string(k + 1), name, std::to_string(m + 1), study::number_text(shift[m]),
                                       known ? study::number_text(it->second[m]) : ""});
            }
    return csv;
}

// Lays out every case with the shifts of the round (none for the first).
bool lay_out_round(const fs::path& dir, const std::vector<System>& systems, const Aquifer& aq, const Round& round,
                   std::vector<std::string>& dirs, std::string& error) {
    // The folders are listed in the order of the systems. evaluate_round relies on that order when
    // it takes the ending at index i for system i.
    dirs.clear();
    for (const System& s : systems) {
        const fs::path cdir = case_dir(dir, s);
        const auto it = round.shift.find(s.name);
        // Each round starts again from the unshifted base file, so the shifts replace one another
        // and do not add up. With shifts of 0.30 K and then 0.33 K, the second round runs at 0.33
        // K and not at 0.63 K.
        const std::string base = study::read_text((cdir / file_names::kBaseInput).string());
        const std::string input = it == round.shift.end() ? base : shifted_input(base, it->second);
        if (!lay_out_case(cdir, input, case_site_text(s, aq), error)) return false;
        dirs.push_back(cdir.string());
    }
    return true;
}

// Used both for the runs started here and for the lines of the job list, so that an emitted area
// is computed with the same options as a direct one.
std::vector<std::string> case_options() {
    return study::varn_options({"--site-values=input", "--conduction=consistent"});
}

// A system's plan field, read from its case folder.
bool read_field(const fs::path& cdir, plan_field::PlanField& f, std::string& error) {
    const fs::path path = cdir / file_names::kFields;
    const plan_field::ReadStatus st = plan_field::read_plan_field(path.string(), f, error);
    // A file without a plan field has a status of its own, and its message is made here. For other
    // failures the text set by the reader stands.
    if (st == plan_field::ReadStatus::absent) error = path.string() + " holds no plan field";
    if (st != plan_field::ReadStatus::read) return false;
    // Callers size their tables and rasters from these counts, so a field without months or grid
    // points is stopped here.
    if (f.months == 0 || f.x.empty() || f.y.empty()) {
        error = path.string() + " holds an empty plan field";
        return false;
    }
    return true;
}

// The interference of the systems, each field read once and dropped.
bool measure_interference(const fs::path& dir, const std::vector<System>& systems, const Aquifer& aq, Interference& in,
                          std::string& error) {
    // Fills the table by source: each system's field is sampled at the wells of every system, its
    // own included. An entry (from, to, m) is the change that from causes at to in month m.
    for (std::size_t from = 0; from < systems.size(); ++from) {
        plan_field::PlanField f;
        if (!read_field(case_dir(dir, systems[from]), f, error)) return false;
        // The first field sets the number of months, and each later one must match it. The table
        // has one month axis, so a field with 12 periods cannot share it with one that has 4.
        if (from == 0) in = empty_interference(systems, f.months);
        if (f.months != in.months) {
            error = "system " + systems[from].name + " has " + std::to_string(f.months) + " periods a year, system " +
                    systems[0].name + " " + std::to_string(in.months) +
                    ": the fields of one aquifer must share the calendar";
            return false;
        }
        const Placement p{systems[from].east, systems[from].north, aq.azimuth};
        // Worked out once per field and passed to each sampling, as it does not depend on the
        // well.
        const auto months = field_months(f);
        for (std::size_t to = 0; to < systems.size(); ++to)
            for (std::size_t m = 0; m < in.months; ++m) {
                in.at_return[in.at(from, to, m)] = field_at(f, months, p, m, systems[to].east, systems[to].north);
                // A system without an extraction well keeps the value that empty_interference gave
                // its entries.
                if (systems[to].has_extraction())
                    in.at_extraction[in.at(from, to, m)] =
                        field_at(f, months, p, m, *systems[to].extraction_east, *systems[to].extraction_north);
            }
    }
    return true;
}

// The combined field: a first pass finds the box that holds every plan field, a second adds
// them; only the raster and one field are held at a time.
bool combine_fields(const fs::path& dir, const std::vector<System>& systems, const Aquifer& aq, Raster& r,
                    std::string& error) {
    // The months are taken from the last field read. That is enough because both ways into
    // write_outputs run measure_interference first, and it refuses fields whose months differ.
    Box box;
    std::size_t months = 0;
    for (const System& s : systems) {
        plan_field::PlanField f;
        if (!read_field(case_dir(dir, s), f, error)) return false;
        box.add(f, {s.east, s.north, aq.azimuth});
        months = f.months;
    }
    // The first system's well goes into the raster's making, so the list must not be empty.
    r = make_raster(box, months, systems[0].east, systems[0].north);
    for (const System& s : systems) {
        plan_field::PlanField f;
        if (!read_field(case_dir(dir, s), f, error)) return false;
        add_field(r, f, {s.east, s.north, aq.azimuth});
    }
    return true;
}

// The raster handed to the report's GeoTIFF writer as a plan field placed at azimuth 0: x runs
// north and y west (the left of a flow to the north) from the centre of the raster's south-east
// cell, so that every raster cell centre is a grid point and the writer's north-up cells are the
// raster's own.
bool raster_geotiff(const Raster& r, const std::string& crs, std::string& bytes, std::string& error) {
    plan_field::PlanField f;
    // The last column is the easternmost and row 0 the southernmost, which makes this the
    // south-east cell.
    const double anchor_e = r.easting(r.columns - 1), anchor_n = r.northing(0);
    for (int row = 0; row < r.rows; ++row) f.x.push_back(row * r.cell);
    // Runs through the columns from east to west while y grows from 0. Three columns of 2 m give y
    // = 0, 2, 4 for columns 2, 1, 0.
    for (int c = r.columns - 1; c >= 0; --c) f.y.push_back((r.columns - 1 - c) * r.cell);
    f.months = r.months;
    f.change.resize(r.dT.size());
    // The plan field stores x fastest, then y, then month. As y counts from the east, the column
    // is mirrored on reading. With 3 columns and 2 rows, j = 0 and i = 1 in the first month takes
    // row 1, column 2 and puts it at index 1; in the second month j = 2 and i = 1 goes to (1 * 3 +
    // 2) * 2 + 1 = 11, the last of 12.
    for (std::size_t m = 0; m < r.months; ++m)
        for (int j = 0; j < r.columns; ++j)
            for (int i = 0; i < r.rows; ++i)
                f.change[(m * static_cast<std::size_t>(r.columns) + static_cast<std::size_t>(j)) *
                             static_cast<std::size_t>(r.rows) +
                         static_cast<std::size_t>(i)] = r.dT[r.at(m, i, r.columns - 1 - j)];
    permit::MapOrientation map;
    map.east = anchor_e;
    map.north = anchor_n;
    map.flow_azimuth = 0.0;
    return report::plan_geotiff(f, map, crs, bytes, error);
}

// Stored as the comment of the NetCDF file, so that the condition under which the sum holds
// travels with the data.
const char* const kSuperposition =
    "The sum of each system's own run: the heat transport of a run is linear in the temperature change for its "
    "flow field. It stops holding where the wells' flow fields interact (no run holds its neighbours' wells), "
    "and where properties depend on temperature.";

// Writes the area's files into `out`: the combined field, its raster and outlines, the
// interference table and the page.
bool write_outputs(const fs::path& dir, const fs::path& out, const std::vector<System>& systems, const Aquifer& aq,
                   const Interference& in, const PageFacts& facts) {
    // The cases are read from dir and the files go to out; the two differ only for collect
    // --without. The NetCDF, GeoTIFF and outline contents are all made in memory before the first
    // file is written, so a failure to make one of them leaves the existing files as they were.
    Raster r;
    std::string error;
    if (!combine_fields(dir, systems, aq, r, error)) {
        std::fprintf(stderr, "varn-area: %s\n", error.c_str());
        return false;
    }
    area_fields::AreaField af;
    for (int c = 0; c < r.columns; ++c) af.easting.push_back(r.easting(c));
    for (int row = 0; row < r.rows; ++row) af.northing.push_back(r.northing(row));
    af.months = r.months;
    af.change = std::move(r.dT);  // lent to the file and given back: the raster is held once
    af.epsg = aq.crs;
    af.wkt = site::crs_wkt(aq.crs);
    for (const System& s : systems) af.systems.push_back(s.name);
    af.comment = kSuperposition;
    std::string nc;
    // Other failures here come back as false with a text; this one arrives as an exception and is
    // turned into the same form.
    try {
        nc = area_fields::area_fields_image(af);
    } catch (const NetcdfError& e) {
        std::fprintf(stderr, "varn-area: cannot make %s: %s\n", file_names::kAreaFields, e.what());
        return false;
    }
    // The raster has to be whole again before the next lines, because the GeoTIFF, the outlines
    // and the page are made from r. Between the two moves r.dT must not be read.
    r.dT = std::move(af.change);
    std::string tif, geojson;
    if (!raster_geotiff(r, aq.crs, tif, error) || !area_outlines_geojson(r, aq.crs, geojson, error)) {
        std::fprintf(stderr, "varn-area: %s\n", error.c_str());
        return false;
    }
    std::vector<SystemVerdict> verdicts;
    if (!aq.limits.empty()) {
        // One list per system in the order of systems, the order in which the interference table
        // is indexed too.
        std::vector<std::vector<double>> returned;
        for (const System& s : systems) returned.push_back(returned_change(case_dir(dir, s)));
        verdicts = area_verdicts(aq.limits, systems, in, returned);
        if (!atomic_write::write_file((out / file_names::kAreaVerdicts).string(), verdicts_csv(verdicts), error)) {
            std::fprintf(stderr, "varn-area: %s\n", error.c_str());
            return false;
        }
        std::fprintf(stderr, "varn-area: wrote %s\n", (out / file_names::kAreaVerdicts).c_str());
    }
    // The null pointer tells the page that the aquifer has no limits, which an empty list of
    // verdicts could not say.
    const std::string page = area_page(systems, aq.azimuth, r, in, facts, aq.limits.empty() ? nullptr : &verdicts);
    // The null entry stands for the interference table, whose text is made just below; the loop
    // puts it in. The other entries point at locals that outlive the loop.
    const std::pair<const char*, const std::string*> files[] = {{file_names::kAreaFields, &nc},
                                                                {file_names::kAreaRaster, &tif},
                                                                {file_names::kAreaOutlines, &geojson},
                                                                {file_names::kInterference, nullptr},
                                                                {file_names::kAreaPage, &page}};
    const std::string csv = interference_csv(in);
    // The files are replaced one after another. A failure at the third leaves the first two new
    // and the rest untouched, and the caller then reports the whole step as failed.
    for (const auto& [name, bytes] : files) {
        const fs::path path = out / name;
        if (!atomic_write::write_file(path.string(), bytes != nullptr ? *bytes : csv, error)) {
            std::fprintf(stderr, "varn-area: %s\n", error.c_str());
            return false;
        }
        std::fprintf(stderr, "varn-area: wrote %s\n", path.c_str());
    }
    std::fprintf(stderr, "varn-area: combined field on %d x %d cells of %g m\n", r.columns, r.rows, r.cell);
    return true;
}

// How a round ended.
enum class Step { final, next_round, not_settled, failed };

// Reads the cases of the current round: every run complete, the interference measured. With
// systems whose return follows the intake, compares the intakes with the round's shifts: a
// round settled is final; otherwise the next round is laid out (or, after the last, the answer
// is not final). Writes the outputs whenever no next round follows.
Step evaluate_round(const fs::path& dir, const std::vector<System>& systems, const Aquifer& aq,
                    std::vector<Round>& rounds, const std::vector<std::optional<study::Ending>>& endings,
                    std::vector<std::string>& dirs, const std::string& table_name) {
    // Both flags are gathered over all systems before anything returns, so that one pass names
    // every case that needs attention.
    bool failed = false, missing = false;
    for (std::size_t i = 0; i < systems.size(); ++i) {
        // A direct run passes the endings from its worker pool, collect passes none. Without an
        // ending the outcome is read from the case folder alone.
        const study::CaseOutcome o =
            study::read_case(case_dir(dir, systems[i]).string(), i < endings.size() ? endings[i] : std::nullopt);
        if (o.state == study::CaseState::complete) continue;
        if (o.state == study::CaseState::missing) {
            // Goes to standard output, while the diagnostics go to standard error, so a list of
            // the missing systems can be taken from the output by itself.
            std::printf("missing %s\n", systems[i].name.c_str());
            missing = true;
            continue;
        }
        failed = true;
        std::fprintf(stderr, "varn-area: %s, line %d: system %s: varn %s (result %d): %s\n", table_name.c_str(),
                     systems[i].line, systems[i].name.c_str(), o.result == 0 ? "stopped" : "refused or failed the run",
                     o.result, o.reason.empty() ? "see its log.txt" : o.reason.c_str());
    }
    // Nothing has been written up to here, so the record of the rounds still describes the round
    // that has to be completed.
    if (failed || missing) return Step::failed;
    Interference in;
    std::string error;
    if (!measure_interference(dir, systems, aq, in, error)) {
        std::fprintf(stderr, "varn-area: %s\n", error.c_str());
        return Step::failed;
    }
    // Happens in the first collect of an emitted area: run --emit lays out the first round without
    // writing a rounds file.
    if (rounds.empty()) rounds.emplace_back();
    Round& now = rounds.back();
    // The largest difference, over the systems with feedback and all months, between the intake
    // change and the shift the round ran with. If round 1 runs unshifted and the intake changes by
    // 0.30 K, moved is 0.30. If round 2 runs at 0.30 and gives 0.33, moved is 0.03, still above
    // 0.01. If round 3 runs at 0.33 and gives 0.333, moved is 0.003 and the loop has settled.
    double moved = 0.0;
    std::string worst;
    bool any_feedback = false;
    for (std::size_t s = 0; s < systems.size(); ++s) {
        if (systems[s].feedback != Feedback::spread) continue;
        any_feedback = true;
        std::vector<double> intake(in.months), shift = now.shift[systems[s].name];
        shift.resize(in.months, 0.0);
        // The zeros of the first round are stored as well. rounds_csv writes rows only for stored
        // shifts, so without this line the first round and its intakes would be missing from the
        // file, and later rounds would be read back after an empty one.
        now.shift[systems[s].name] = shift;
        for (std::size_t m = 0; m < in.months; ++m) {
            intake[m] = in.total_extraction(s, m);
            if (std::fabs(intake[m] - shift[m]) > moved) {
                moved = std::fabs(intake[m] - shift[m]);
                worst = systems[s].name;
            }
        }
        now.intake[systems[s].name] = intake;
    }
    PageFacts facts;
    facts.rounds = static_cast<int>(rounds.size());
    facts.feedback = any_feedback;
    facts.moved = moved;
    // Stays final for an area without feedback: its systems do not depend on each other's results,
    // so one round is enough.
    Step step = Step::final;
    if (any_feedback) {
        std::fprintf(stderr, "varn-area: round %d: the intakes moved by up to %.4f K (system %s)\n", facts.rounds,
                     moved, worst.c_str());
        // The count is taken before a round is added. A tenth round that still moves by 0.02 K
        // therefore ends as not settled, and no eleventh is made.
        if (moved > kSettled && facts.rounds < kMostRounds) {
            Round next;
            // Copied before push_back, which may move the vector's storage and leave the reference
            // now dangling. It must not be used after this block.
            next.shift = now.intake;
            rounds.push_back(next);
            step = Step::next_round;
        } else if (moved > kSettled) {
            step = Step::not_settled;
        }
    }
    facts.settled = step == Step::final;
    // Written before the next round's cases are laid out. A run stopped during the layout then
    // finds the new shifts in the file when it is started again, and lays out the same round.
    if (!study::write_text((dir / file_names::kFeedbackRounds).string(), rounds_csv(rounds), error)) {
        std::fprintf(stderr, "varn-area: %s\n", error.c_str());
        return Step::failed;
    }
    if (step == Step::next_round) {
        if (!lay_out_round(dir, systems, aq, rounds.back(), dirs, error)) {
            std::fprintf(stderr, "varn-area: %s\n", error.c_str());
            return Step::failed;
        }
        return step;
    }
    // For the whole area the cases and the results share one folder. A round that is not settled
    // is written too, with facts.settled false for the page.
    if (!write_outputs(dir, dir, systems, aq, in, facts)) return Step::failed;
    if (step == Step::not_settled)
        std::fprintf(stderr,
                     "varn-area: NOT FINAL: after %d rounds the intakes still moved by %.4f K (more than %g K); the "
                     "files written show the last round, not a settled answer\n",
                     facts.rounds, moved, kSettled);
    else if (any_feedback)
        std::fprintf(stderr, "varn-area: the intakes settled in %d rounds (within %g K)\n", facts.rounds, kSettled);
    return step;
}

// Follows the shell's convention for a process ended by a signal: an interrupt, signal 2, gives
// 130.
int stopped_by(int sig) {
    std::fprintf(stderr,
                 "varn-area: stopped by signal %d; the running systems were stopped and waited for; run the same "
                 "command again to resume\n",
                 sig);
    return 128 + sig;
}

// Only collect brings next_round here, because run_area goes on with its loop in that case. For a
// script both that and not_settled mean that the answer is not final.
int status_of(Step s) {
    switch (s) {
        case Step::final:
            return kAllWell;
        case Step::not_settled:
        case Step::next_round:
            return kNotFinal;
        case Step::failed:
            return kSomeFailed;
    }
    return kSomeFailed;
}

bool emit_jobs(const fs::path& dir, const std::string& varn, const std::vector<std::string>& dirs) {
    std::string jobs, error;
    // One line per case, in the order of dirs. The Slurm array is made for the same number of
    // tasks.
    for (const std::string& d : dirs) jobs += study::job_line(varn, case_options(), d) + "\n";
    const std::string script = (dir / file_names::kSlurmScript).string();
    // Slurm opens a task's output before the task runs, by its id: the area's case folders go by
    // the systems' names, so the tasks' outputs go to a folder of their own, one file per task.
    study::SlurmChoices slurm;
    // Created now because Slurm does not make missing folders for a task's output. In the patterns
    // below %a stands for the task's index in the array.
    const fs::path logs = dir / file_names::kAreaTaskLogs;
    slurm.output_pattern = (logs / "task_%a_stdout.txt").string();
    slurm.error_pattern = (logs / "task_%a_stderr.txt").string();
    std::error_code ec;
    fs::create_directories(logs, ec);
    if (ec) {
        std::fprintf(stderr, "varn-area: cannot create %s: %s\n", logs.c_str(), ec.message().c_str());
        return false;
    }
    if (!study::write_text((dir / file_names::kJobs).string(), jobs, error) ||
        !study::write_text(script, study::slurm_script(dir.string(), dirs.size(), slurm), error)) {
        std::fprintf(stderr, "varn-area: %s\n", error.c_str());
        return false;
    }
    ::chmod(script.c_str(), 0755);
    // The paths are quoted for the shell, so the printed commands can be pasted even when the area
    // folder has spaces in its name.
    std::fprintf(stderr,
                 "varn-area: %zu systems in %s; run them with\n"
                 "  parallel < %s\n"
                 "or on Slurm with\n"
                 "  sbatch %s\n"
                 "then make the area's files with\n"
                 "  varn-area collect %s\n",
                 dirs.size(), dir.c_str(), study::shell_quote((dir / file_names::kJobs).string()).c_str(),
                 study::shell_quote(script).c_str(), study::shell_quote(dir.string()).c_str());
    return true;
}

// The table, the site file, the parameter files and the presence of varn are all checked before
// the area folder is created, so a refused call leaves no trace on disk.
int run_area(const Args& a) {
    std::vector<System> systems;
    Aquifer aq;
    std::string error;
    if (!load_area(a.table, systems, aq, error)) return bad_input(error);
    const std::string varn = study::find_varn();
    if (varn.empty()) return bad_input("varn is neither beside varn-area nor on PATH; install both together");
    // Made absolute because the job list and the script may be started from another working
    // folder.
    const fs::path dir = fs::absolute(a.out).lexically_normal();
    // A line break in the path would split a line of the job list in two. Only --emit writes such
    // lists, so a direct run is not held to this.
    if (a.emit &&
        (dir.string().find_first_of("\n\r") != std::string::npos || !study::slurm_unsafe(dir.string()).empty()))
        return bad_input(dir.string() + " cannot be named in a job list");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return bad_input("cannot create the area folder " + dir.string() + ": " + ec.message());
    folder_lock::FolderLock lock;
    if (!lock_folder(dir, lock)) return kSomeFailed;
    // The table and the aquifer as the area runs them, and each system's parameter file as given.
    // The rounds of an earlier run go on only for the same systems with the same inputs.
    bool same = study::read_text((dir / file_names::kAreaTable).string()) == area_table_text(systems);
    for (const System& s : systems) {
        fs::create_directories(case_dir(dir, s), ec);
        const std::string base = study::read_text(s.input);
        const fs::path kept = case_dir(dir, s) / file_names::kBaseInput;
        // The kept copy has to be read before the next line overwrites it; afterwards it would
        // always match. Once one system differs, same stays false for the rest.
        same = same && study::read_text(kept.string()) == base;
        if (!study::write_text(kept.string(), base, error)) return bad_input(error);
    }
    // The old shifts were measured with other systems or inputs. Left in place, they would be read
    // back below and applied to the new base files.
    if (!same) fs::remove(dir / file_names::kFeedbackRounds, ec);
    if (!study::write_text((dir / file_names::kAreaTable).string(), area_table_text(systems), error) ||
        !study::write_text((dir / file_names::kSite).string(), aquifer_site_text(aq), error))
        return bad_input(error);
    if (!aq.limits.empty() && !study::write_text((dir / file_names::kAreaLimits).string(), aq.limits_text, error))
        return bad_input(error);
    // A new run starts its rounds anew, unless the same table resumes them.
    std::vector<Round> rounds = read_rounds(dir / file_names::kFeedbackRounds);
    if (rounds.empty()) rounds.emplace_back();
    std::vector<std::string> dirs;
    // Lays out the last round on record, which may be one that was interrupted. Cases whose input
    // and site file still match keep their outputs.
    if (!lay_out_round(dir, systems, aq, rounds.back(), dirs, error)) return bad_input(error);
    if (a.emit) return emit_jobs(dir, varn, dirs) ? kAllWell : kSomeFailed;

    study::StopSignals stop;
    const int jobs = a.jobs > 0 ? a.jobs : study::default_jobs();
    // Ends on a signal or on any step but next_round. evaluate_round gives next_round only below
    // kMostRounds, so the loop is bounded, and it refills dirs and rounds for the next pass.
    for (;;) {
        std::fprintf(stderr, "varn-area: round %zu: %zu systems\n", rounds.size(), systems.size());
        const study::PoolReport pool = study::run_cases(varn, case_options(), dirs, jobs, true);
        // Asked before the cases are evaluated, since runs cut short by the signal would otherwise
        // be reported as systems that failed.
        if (const int sig = study::caught_stop_signal(); sig != 0) return stopped_by(sig);
        const Step step = evaluate_round(dir, systems, aq, rounds, pool.endings, dirs, a.table);
        if (step != Step::next_round) return status_of(step);
    }
}

// The area's files without the named systems, into DIR/without_NAME..., from the cases as
// they ran.
int collect_without(const fs::path& dir, const std::vector<System>& systems, const Aquifer& aq,
                    const std::vector<Round>& rounds, const std::vector<std::string>& without,
                    const std::string& table) {
    std::string error;
    std::error_code ec;
    std::vector<System> kept;
    std::string folder = "without";
    // The folder name follows the order of the options: --without B --without A gives without_B_A,
    // a different folder from without_A_B. An unknown name is refused before anything is created.
    for (const std::string& name : without) {
        const bool known = std::any_of(systems.begin(), systems.end(), [&](const System& s) { return s.name == name; });
        if (!known) return bad_input("--without " + name + ": no such system in " + table);
        folder += "_" + name;
    }
    // Keeps the sorted order of the table, so the results are listed as they are for the whole
    // area.
    for (const System& s : systems)
        if (std::find(without.begin(), without.end(), s.name) == without.end()) kept.push_back(s);
    if (kept.empty()) return bad_input("--without leaves no system");
    // The cases of the kept systems as they ran: with feedback, at the return temperatures of
    // the whole area's last round; they are not run again without the others.
    const fs::path out = dir / folder;
    fs::create_directories(out, ec);
    if (ec) return bad_input("cannot create " + out.string() + ": " + ec.message());
    // Only the kept systems need finished cases; one that is left out may be missing or failed.
    for (const System& s : kept)
        if (!study::case_complete(case_dir(dir, s).string())) {
            std::printf("missing %s\n", s.name.c_str());
            return kSomeFailed;
        }
    // The case folders stay where they are: the fields are read from dir.
    Interference in;
    // Measured afresh among the kept systems, so that neither the rows nor the sums contain the
    // ones left out.
    if (!measure_interference(dir, kept, aq, in, error)) {
        std::fprintf(stderr, "varn-area: %s\n", error.c_str());
        return kSomeFailed;
    }
    PageFacts facts;
    facts.rounds = static_cast<int>(rounds.size());
    facts.feedback =
        std::any_of(kept.begin(), kept.end(), [](const System& s) { return s.feedback == Feedback::spread; });
    facts.settled = true;
    facts.without = without;
    if (facts.feedback)
        std::fprintf(stderr,
                     "varn-area: the systems with feedback keep the return temperatures of the whole "
                     "area's last round; they were not run again without the others\n");
    return write_outputs(dir, out, kept, aq, in, facts) ? kAllWell : kSomeFailed;
}

// Works from the copies in the area folder alone: the table, the site file and the case folders.
// The user's original table is not read again.
int collect_area(const Args& a) {
    const fs::path dir = fs::absolute(a.out).lexically_normal();
    const std::string table = (dir / file_names::kAreaTable).string();
    std::vector<System> systems;
    Aquifer aq;
    std::string error;
    std::error_code ec;
    if (!fs::is_regular_file(table, ec)) return bad_input(dir.string() + " holds no area laid out by varn-area run");
    if (!read_area_table(study::read_text(table), table, systems, error) ||
        !read_aquifer(dir / file_names::kSite, aq, error))
        return bad_input(error);
    folder_lock::FolderLock lock;
    if (!lock_folder(dir, lock)) return kSomeFailed;
    std::vector<Round> rounds = read_rounds(dir / file_names::kFeedbackRounds);

    // Leaves before evaluate_round, so a look at the area without some systems neither adds a
    // round nor changes the rounds file.
    if (!a.without.empty()) return collect_without(dir, systems, aq, rounds, a.without, table);

    std::vector<std::string> dirs;
    const Step step = evaluate_round(dir, systems, aq, rounds, {}, dirs, table);
    if (step == Step::next_round) {
        // varn is looked up only when a new job list has to name it. A settled area can therefore
        // be collected on a machine where varn is not installed.
        const std::string varn = study::find_varn();
        if (varn.empty() || !emit_jobs(dir, varn, dirs)) return kSomeFailed;
        std::fprintf(stderr, "varn-area: NOT FINAL: round %zu is laid out; run the job list again, then collect\n",
                     rounds.size());
    }
    return status_of(step);
}

}  // namespace

int area_main(int argc, char** argv) {
    Args a;
    std::string error;
    if (!parse_args(argc, argv, a, error)) {
        // The message comes first and the usage after it, both on standard error; --help prints
        // the same text to standard output and counts as success.
        std::fprintf(stderr, "varn-area: %s\n%s", error.c_str(), kUsage);
        return kBadInput;
    }
    if (a.command == "help") {
        std::fputs(kUsage, stdout);
        return kAllWell;
    }
    // parse_args lets only run, collect and help through, and help has returned above, so the
    // second branch is collect.
    return a.command == "run" ? run_area(a) : collect_area(a);
}

}  // namespace area
