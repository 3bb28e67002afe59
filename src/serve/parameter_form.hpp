#pragma once
// The parameter file as the web page's form sees it: the four header lines and the value lines
// in the order of the core parameter table, each line split into the number and what stands
// around it (spacing and the comment), so that a file read and written again is the same bytes
// and a changed value keeps its line's comment in its column.
#include <map>
#include <string>
#include <vector>

namespace serve {

// One line of the file: its text without the line end, and the line end it had ("\n", "\r\n",
// or "" for a last line without one).
struct TextLine {
    std::string text;
    std::string end;
};

// A value line: leading blanks, the value as written, the rest of the line (blanks and comment).
struct ValueLine {
    std::string lead;
    std::string value;
    std::string tail;
    std::string end;
};

struct ParameterFile {
    std::vector<TextLine> header;   // the free header lines
    std::vector<ValueLine> values;  // every value line, the end marker's included
    std::string rest;               // whatever follows the end marker's line, as it was
    int mon = 0;                    // periods per year: the length of each monthly series
};

// The most periods the form shows as a table.
inline constexpr int kMaxFormPeriods = 1000;

// Reads a parameter file for the form. False with `why` and the file line (1 = first line) when
// the file ends early, a value line is empty, or mon is no whole number from 1 to
// kMaxFormPeriods. The values themselves are judged by varn when the run starts.
bool read_parameter_file(const std::string& text, ParameterFile& file, std::string& why, long& line);

// The file's bytes: read_parameter_file and write_parameter_file give back the text they read.
std::string write_parameter_file(const ParameterFile& file);

// What a form sends: the header lines (empty: keep the template's) and, by the table's names,
// one value per row, or mon values for a monthly series.
struct FormValues {
    std::vector<std::string> header;
    std::map<std::string, std::vector<std::string>> values;
};

// The file the form makes from the template it was filled from: every line the form did not
// change stays as it was; a changed value replaces the number and keeps the comment's column; a
// series that grew with mon gets new lines of the same kind. False with `why` and the `field`
// whose value cannot stand on a line of the file (missing, empty, blanks inside, too long).
bool fill_parameter_file(const ParameterFile& templ, const FormValues& form, std::string& text, std::string& why,
                         std::string& field);

// The table of parameters for the form, as JSON: name, kind, unit, meaning and accepted range.
std::string parameters_json();

// A read file as JSON for the form: {"mon": .., "header": [..], "values": {"year": "10", "QB": [..]}}.
std::string parameter_file_json(const ParameterFile& file);

// The parameter of a file line (1 = first line) of a file with mon periods, and for a monthly
// series its period (1 = first; 0 for a single value). False for a header line or a line past
// the end marker.
bool field_of_line(long line, int mon, std::string& name, int& period);

}  // namespace serve
