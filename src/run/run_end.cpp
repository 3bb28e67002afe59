/*
 * Puts the end of a run into words for the terminal: a log entry is reduced to one clean line,
 * joined to its reason, and printed ahead of the result line.
 */
#include "run/run_end.hpp"

#include <cstdio>

#include "core/output_format.hpp"
#include "core/stop_kind.hpp"
#include "core/text.hpp"

namespace {

// The entry's text without its line breaks, its code digit and the blanks around it, with
// the ISO-8859-1 bytes of the log turned into UTF-8.
std::string entry_text(const std::string& entry) {
    std::size_t begin = entry.find_first_not_of("\n ");
    // Only a leading 0 counts as the code digit: "\n0 no water\n" becomes "no water", and an entry
    // holding nothing else gives an empty text.
    if (begin != std::string::npos && entry[begin] == '0') begin = entry.find_first_not_of(' ', begin + 1);
    if (begin == std::string::npos) return "";
    const std::size_t end = entry.find_last_not_of("\n ");
    std::string text = entry.substr(begin, end - begin + 1);
    // Inner line breaks become blanks, so the reason stays on one line.
    for (char& c : text)
        if (c == '\n') c = ' ';
    return latin1_to_utf8(text);
}

}  // namespace

std::string reason_of_entry(const std::string& entry, const std::string& log_name) {
    return reason_with_entry(stop_meaning(stop_kind_of(entry)), entry, log_name);
}

std::string reason_with_entry(const std::string& reason, const std::string& entry, const std::string& log_name) {
    if (entry.empty()) return reason;
    return reason + " - " + log_name + ": \"" + entry_text(entry) + "\"";
}

void report_run_end(const RunEnd& end, std::FILE* out) {
    if (end.code != 0 || end.stopped) {
        std::fprintf(stderr, "varn: %s\n", end.why.empty() ? "the run failed" : end.why.c_str());
        std::fflush(stderr);
    }
    // A stopped run ends here, after its reason, without a result line.
    if (end.stopped) return;
    std::fprintf(out, output_format::kResultHeatLine, end.code);
    std::fflush(out);
}
