#include "run/run_end.hpp"

#include <cstdio>

#include "core/text.hpp"

namespace {

// The families of code-0 entries, by a mark that the entry holds, and what they mean.
struct Family {
    const char* mark;
    const char* meaning;
};

constexpr Family kFamilies[] = {
    {"CANNOT OPEN INPUT FILE", "the parameter file cannot be read"},
    {"CANNOT OPEN OUTPUT FILE", "the result file cannot be created"},
    {"CANNOT WRITE OUTPUT FILE", "the result file cannot be written"},
    {"Eingabefehler", "the parameter file was refused"},
    {"Fehler im Grid Festlegung", "the model grid cannot be laid out with these parameters"},
    {"Speicherbedarf", "the model needs more memory than this machine has"},
    {"Ausgabegitter", "the output grid would have too many points"},
    {"nicht endlich", "the temperatures stopped being finite numbers (check ACCUR, DT_MIN and the material values)"},
    {"unrealistisch", "the run stopped: the anomaly's length is implausible, a sign of a numerical failure"},
    {"Interpolation", "the run stopped on an internal interpolation error"},
};

// The entry's text without its line breaks, its code digit and the blanks around it, with
// the ISO-8859-1 bytes of the log turned into UTF-8.
std::string entry_text(const std::string& entry) {
    std::size_t begin = entry.find_first_not_of("\n ");
    if (begin != std::string::npos && entry[begin] == '0') begin = entry.find_first_not_of(' ', begin + 1);
    if (begin == std::string::npos) return "";
    const std::size_t end = entry.find_last_not_of("\n ");
    std::string text = entry.substr(begin, end - begin + 1);
    for (char& c : text)
        if (c == '\n') c = ' ';
    return latin1_to_utf8(text);
}

}  // namespace

std::string reason_of_entry(const std::string& entry, const std::string& log_name) {
    const char* meaning = "the run ended with an error";
    for (const Family& f : kFamilies) {
        if (entry.find(f.mark) != std::string::npos) {
            meaning = f.meaning;
            break;
        }
    }
    return reason_with_entry(meaning, entry, log_name);
}

std::string reason_with_entry(const std::string& reason, const std::string& entry, const std::string& log_name) {
    if (entry.empty()) return reason;
    return reason + " - " + log_name + ": \"" + entry_text(entry) + "\"";
}

void report_run_end(const RunEnd& end) {
    if (end.code != 0 || end.stopped) {
        std::fprintf(stderr, "varn: %s\n", end.why.empty() ? "the run failed" : end.why.c_str());
        std::fflush(stderr);
    }
    if (end.stopped) return;
    std::printf("\n Result Heat = %d", end.code);
    std::fflush(stdout);
}
