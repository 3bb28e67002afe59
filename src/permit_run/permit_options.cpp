/*
 * Defines the command line of varn-permit as one table that serves both the parser and the help
 * text. The table's handlers write straight into the caller's PermitOptions, and a separate flag
 * records whether a folder was named. parse_permit_options runs the arguments through the table
 * and then makes the one check that needs the whole line: a folder must be there unless help or
 * the version was asked for. A refusal travels back as false with its message in `error`.
 */
#include "permit_run/permit_options.hpp"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/option_table.hpp"

namespace permit_run {

namespace {

// Most threads the run's conduction takes (varn --threads).
constexpr long kMostThreads = 1024;

// Returns false after storing the message, so that a handler can refuse in a single return
// statement.
bool refuse(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// The handlers capture `o` and `have_dir` by reference, so both must outlive the returned table.
options::Table permit_table(PermitOptions& o, bool& have_dir) {
    using options::Option;
    options::Table t;
    t.form = options::ValueForm::joined;
    t.column = 20;
    t.unknown = [](const std::string& a) { return "unknown option " + a; };
    // The short form is reported under its long name, so -h gives "--help stands alone".
    t.not_alone = [](const std::string& a) { return (a == "-h" ? std::string("--help") : a) + " stands alone"; };
    // The flag is set only once a folder is accepted, so a second operand is refused whatever its
    // text, and an empty name never counts as the folder.
    t.operand = [&o, &have_dir](const std::string& a, std::string& error) {
        if (have_dir) return refuse(error, "only one project folder may be given");
        if (a.empty()) return refuse(error, "the project folder name is empty");
        o.dir = a;
        have_dir = true;
        return true;
    };
    // The exit statuses in the closing text are written out by hand and must stay in step with the
    // constants in the header. --help and --version have no help line of their own because the
    // usage block already names them.
    t.options = {
        options::text("varn-permit " VARN_VERSION " - the permit run of a groundwater heat-pump well in one command\n"
                      "\n"
                      "Usage: varn-permit [options] DIR   model run, permit checks, report and map files of DIR\n"
                      "       varn-permit -h | --help     show this text\n"
                      "       varn-permit --version       show the version\n"
                      "\n"
                      "DIR holds varn_input.txt (the parameter file) and varn_site.txt (the site file) with the lines\n"
                      "  well = E, N                  the return well, m, in the coordinate system crs\n"
                      "  crs = EPSG:NNNN              a projected system in metres\n"
                      "  flow_azimuth = DEG           where the groundwater flows to, clockwise from grid north\n"
                      "  groundwater_temperature = T  the measured groundwater temperature, degC\n"
                      "and usually limits = FILE (the authority's limits), extraction_well, receptor and boundary\n"
                      "lines, and project, applicant, consultant, permit_reference and language for the report.\n"
                      "\n"
                      "The run takes the site values kf, j, H, A, alfa and lamb_A from the parameter file (a value\n"
                      "that the model would replace stops varn-permit before the run), refuses misread lines\n"
                      "(--strict), uses the finite-volume conduction form and writes the fields file with the\n"
                      "plan field: varn --site-values=input --strict --conduction=consistent --netcdf\n"
                      "--groundwater-temperature=T. The report is varn-report's with the permit checks, the map\n"
                      "files (GeoJSON, GeoPackage, DXF, GeoTIFF of the plan field) and the limits of the site file.\n"
                      "\n"
                      "Options:\n"),
        Option("--help").alias("-h").alone().flag([&o] { o.help = true; }),
        Option("--version").alone().flag([&o] { o.version = true; }),
        Option("--lang")
            .value()
            .set([&o](const std::string& v, std::string& error) {
                // The result is stored before it is tested, so an unknown language leaves the
                // option empty; refuse runs only in that case.
                o.language = texts::parse_language(v);
                return o.language.has_value() || refuse(error, "--lang takes de or en, not " + v);
            })
            .help("--lang=de|en", "the report's language (default: the site file's language line, else en)"),
        Option("--pdf")
            .flag([&o] { o.pdf = true; })
            .help("also print the report to varn_report.pdf (headless Chromium)"),
        Option("--threads")
            .value()
            .set([&o](const std::string& v, std::string& error) {
                char* end = nullptr;
                // strtol sets errno on overflow but does not clear it on success, so a value left
                // by an earlier call would make a good number look bad.
                errno = 0;
                const long n = std::strtol(v.c_str(), &end, 10);
                // The first character must be a digit because strtol itself would accept leading
                // blanks and a sign, as in "+4". The test of *end refuses trailing text such as
                // "8x". "1024" passes, while "0" and "1025" are refused with a message that
                // repeats the bound of kMostThreads as text.
                if (v.empty() || v[0] < '0' || v[0] > '9' || errno != 0 || *end != '\0' || n < 1 || n > kMostThreads)
                    return refuse(error, "--threads needs a whole number of threads from 1 to 1024");
                // The range test above makes the value fit an int. Zero cannot be given here; it
                // remains the mark for an option left out.
                o.threads = static_cast<int>(n);
                return true;
            })
            .help("--threads=N", "share the run's conduction among N threads (default: one per processor)"),
        options::text("\n"
                      "Standard output lists the files written, one a line; standard error has one line per step\n"
                      "with the time it took, and the verdict.\n"
                      "\n"
                      "Exit status:\n"
                      "  0  every limit passes (or no limits file is named: then nothing was judged, as standard\n"
                      "     error says)\n"
                      "  1  the folder, a file, the run or the report refused or stopped; standard error says why\n"
                      "     and which files were written\n"
                      "  2  wrong usage\n"
                      "  4  everything was written, and a limit fails (standard error names it, its value and its\n"
                      "     limit)\n"
                      "\n"
                      "Documentation: README.md and docs/permit_run.md of the distribution.\n"),
    };
    return t;
}

}  // namespace

bool parse_permit_options(const std::vector<std::string>& args, PermitOptions& out, std::string& error) {
    bool have_dir = false;
    // The table is a temporary that lasts until parse returns, while `out` and `have_dir` live on.
    // After a refusal `out` may already hold some of the options.
    if (!options::parse(permit_table(out, have_dir), args, error)) return false;
    // This has to come before the folder check, or a plain --help would be refused for lacking
    // DIR.
    if (out.help || out.version) return true;
    if (!have_dir) return refuse(error, "the project folder DIR is missing");
    return true;
}

// The table is built just for its texts; its handlers need something to refer to, hence the two
// locals whose values are not used.
std::string permit_usage() {
    PermitOptions unused;
    bool have_dir = false;
    return options::help_text(permit_table(unused, have_dir));
}

}  // namespace permit_run
