#pragma once
// What a run computed with: the monthly series and the site values of the parameter file
// varn_input.txt beside the outputs, where the site values in force came from, the date of the
// run and the program version. The parameter file is read on its own here, the way varn reads
// it; which mode supplied the site values is told from the log's echo of the values in force.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameter_layout.hpp"
#include "texts/language.hpp"

namespace permit {

// The values of a parameter file that the report shows or checks against the log.
struct InputFile {
    int year = 0, mon = 0, VBY = 0;
    // Site values as the file gives them; alfa in degrees.
    double lamb_A = 0, alfa = 0, H = 0, A = 0, kf = 0, j = 0;
    double LFB = 0;                     // filter length of a partially penetrating well, m
    double ne = 0, cvs = 0, cvw = 0;    // porosity; heat capacities of solid and water, J/(m³·K)
    std::vector<double> QB, TEB, T_BC;  // mon values each, period 1 first
};

// Reads the text of a parameter file: four header lines, then the first item of each value
// line (a word counts as 0). False, with `problem` saying why, when the file is incomplete:
// mon below 1, too few value lines or no end marker 999 in its place.
bool parse_input_text(std::string_view text, InputFile& out, std::string& problem);

// Where the site values in force came from.
enum class SiteSource {
    fixed,    // the program's fixed values; the file gives others
    file,     // the file's own values (--site-values=input)
    same,     // the file gives the fixed values: both modes make the same run
    unknown,  // the log's echo cannot tell (a difference below its six decimals)
};

// Tells the source from the log's echo. False, with `problem` saying why, when the file cannot
// be the one the run read: its year, mon, well type, series means or site values disagree with
// the echo.
bool site_source(const InputFile& in, std::string_view log_text, SiteSource& source, std::string& problem);

// Why the parameter file cannot be shown.
enum class NotShown { shown, missing, unreadable, other_run };

struct RunInputs {
    bool shown = false;  // the parameter file was read and matches the log
    std::string note;    // why not, when it is not shown (English, for messages)
    NotShown why = NotShown::missing;
    std::string problem;  // the reader's words on what is wrong, where it says
    InputFile file;
    SiteSource source = SiteSource::unknown;
    std::string run_date;             // when log.txt was last written, UTC; empty when unknown
    std::vector<std::string> header;  // the parameter file's four header lines, UTF-8
};

// The four header lines of a parameter file as UTF-8: a line that is valid UTF-8 stays as it is,
// any other is taken as ISO-8859-1, the program's own encoding.
std::vector<std::string> header_lines(std::string_view text);

// Reads varn_input.txt and log.txt in dir. Never fails: what cannot be shown is said in `note`.
RunInputs read_run_inputs(const std::filesystem::path& dir);
// The note in `lang`, for the page (UTF-8).
std::string not_shown_note(const RunInputs& r, texts::Language lang);

// One site value: its row of the parameter table, the file's value and the fixed one.
struct SiteRow {
    const parameter_layout::Row* row;
    double file;
    const char* name() const { return row->name; }
    double fixed() const { return row->fixed; }
    // The meaning without its parenthesised note (a note on the well type is added where it holds).
    std::string meaning() const {
        const std::string_view m = row->meaning;
        return std::string(m.substr(0, m.find(" (")));
    }
};

// The site values, most decisive for the plume first.
std::vector<SiteRow> site_rows(const InputFile& in);

}  // namespace permit
