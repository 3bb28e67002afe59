#pragma once
// The parameter file as text: which line holds which value, and a copy of the file with some
// values replaced. Only the number at the start of a value line changes; its comment, the
// header, the other lines and the line ends stay as they were.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace study {

// A name that a study may vary: one value line of the file, or a factor on a monthly series.
struct VariedName {
    std::string name;
    bool integer = false;  // the line takes a whole number
    bool factor = false;   // rate_factor or temperature_factor
};

// The names a study may vary, in the order of the file, the two factors last; nullopt for any
// other name. `mon` is not among them: it sets the length of the monthly series.
std::optional<VariedName> find_varied_name(std::string_view name);
// All of them, for messages.
std::string varied_names_list();

// The value lines of a parameter file, found as the reader finds them: after the four header
// lines every line that holds more than blanks is the next value.
struct ParameterText {
    std::vector<std::string> lines;       // the file split after each '\n' (line ends kept)
    std::vector<std::size_t> value_line;  // value_line[v]: index into lines of value v
    int mon = 0;                          // periods per year, as the file gives it
};

// Splits and checks the layout: mon is a whole number of at least 1, and the end marker 999
// stands where mon puts it. Returns false with `why` on a file that a run would reject.
bool parse_parameter_text(std::string_view text, ParameterText& out, std::string& why);

// One change of a case: a name and its value as the user wrote it.
struct Setting {
    std::string name;
    std::string value;
};

// The file text with every setting applied: a parameter's line gets the value's text; a
// factor multiplies every monthly rate (QB) or temperature change (TEB) of the base file.
std::string apply_settings(const ParameterText& base, const std::vector<Setting>& settings);

// Indices (into ParameterText::lines) of the lines that a setting of `name` changes.
std::vector<std::size_t> lines_of(const ParameterText& base, std::string_view name);

}  // namespace study
