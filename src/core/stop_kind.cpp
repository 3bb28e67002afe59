/*
 * Turns a log entry into the kind of stop it reports, and a kind into words for the terminal. Both
 * lookups walk one table, the first matching the start of the entry's text, the second the kind. A
 * kind without a row, such as other, gets the general sentence at the end of stop_meaning.
 */
#include "core/stop_kind.hpp"

#include "core/output_format.hpp"

namespace {

struct Family {
    StopKind kind;
    // A view that owns nothing, so the text behind it has to outlive the table, as a string
    // literal does.
    std::string_view begins;  // the fixed text every entry of the kind begins with
    const char* meaning;
};

// const, not constexpr: substr of a constant array is not a constant expression under the
// sanitizers (GCC 12, -fsanitize=undefined).
const Family kFamilies[] = {
    {StopKind::cannot_open_input, "CANNOT OPEN INPUT FILE", "the parameter file cannot be read"},
    {StopKind::cannot_open_output, "CANNOT OPEN OUTPUT FILE", "the result file cannot be created"},
    {StopKind::cannot_write_output, "CANNOT WRITE OUTPUT FILE", "the result file cannot be written"},
    {StopKind::input_refused, "ERROR Eingabefehler", "the parameter file was refused"},
    {StopKind::grid, "Fehler im Grid Festlegung", "the model grid cannot be laid out with these parameters"},
    {StopKind::memory, "Fehler Speicherbedarf", "the model needs more memory than this machine has"},
    {StopKind::output_grid, "Fehler im Ausgabegitter", "the output grid would have too many points"},
    {StopKind::not_finite, "Fehler bei Berechnung: Temperaturen nicht endlich",
     "the temperatures stopped being finite numbers (check ACCUR, DT_MIN and the material values)"},
    {StopKind::implausible_length, output_format::entry_prefix(stop_entry::kImplausibleLength).substr(2),
     "the run stopped: the anomaly's length is implausible, a sign of a numerical failure"},
    {StopKind::interpolation, "Fehler bei Berechnung Interpolation",
     "the run stopped on an internal interpolation error"},
    {StopKind::integrator_budget, output_format::entry_prefix(stop_entry::kIntegratorBudget).substr(2),
     "the run ended with an error"},
};

}  // namespace

// For "\n0 Fehler im Ausgabegitter" the line break, one 0 and the blank are dropped, and the rest
// matches output_grid. An entry that is empty or holds nothing more than these yields other.
StopKind stop_kind_of(std::string_view entry) {
    // The entry's own text: after its line breaks, its code digit and the blanks that follow.
    const std::size_t begin = entry.find_first_not_of('\n');
    if (begin == std::string_view::npos) return StopKind::other;
    entry.remove_prefix(begin);
    if (!entry.empty() && entry.front() == '0') entry.remove_prefix(1);
    const std::size_t text = entry.find_first_not_of(' ');
    if (text == std::string_view::npos) return StopKind::other;
    entry.remove_prefix(text);
    // substr shortens itself to what the entry has, so an entry shorter than a row's text compares
    // unequal and does not throw.
    for (const Family& f : kFamilies)
        if (entry.substr(0, f.begins.size()) == f.begins) return f.kind;
    return StopKind::other;
}

const char* stop_meaning(StopKind kind) {
    for (const Family& f : kFamilies)
        if (f.kind == kind) return f.meaning;
    return "the run ended with an error";
}
