#pragma once
// What ended a failed run, by kind: each code-0 entry of the log belongs to one kind, told by
// the fixed text the entry begins with. varn says in plain words what the kind means, and
// varn-study acts on the kind (an implausible anomaly length counts as an anomaly too long to
// measure). The entries that more than one room writes are formatted here.
#include <string_view>

enum class StopKind {
    other,                // an entry of no kind below
    cannot_open_input,    // the parameter file cannot be read
    cannot_open_output,   // the result file cannot be created
    cannot_write_output,  // the result file cannot be written
    input_refused,        // a value of the parameter file was refused
    grid,                 // the model grid cannot be laid out
    memory,               // the model needs more memory than the machine has
    output_grid,          // the output grid would have too many points
    not_finite,           // the temperatures stopped being finite numbers
    implausible_length,   // a fatal stop: the anomaly is implausibly long
    interpolation,        // a fatal stop: an internal interpolation error
    integrator_budget,    // the integrator spent its trial steps on one interval
};

// The kind of a code-0 entry, as the log holds it (ISO-8859-1, with or without its line
// breaks and its code digit).
StopKind stop_kind_of(std::string_view entry);

// What the kind means, in plain words for the terminal.
const char* stop_meaning(StopKind kind);

namespace stop_entry {

// The fatal stop on an implausible anomaly length (m).
inline constexpr char kImplausibleLength[] = "\n0 L\xE4nge der Temperaturanomalie unrealistisch = %lf";

// The integrator gave up an interval after kHeunTrialBudget trial steps: the budget (%ld), then
// where it happened (%s, one of the texts below, the month's one formatted with year and month).
inline constexpr char kIntegratorBudget[] =
    "\n0 Fehler bei Berechnung: Integrator braucht mehr als %ld Versuchsschritte %s - ACCUR, DT_MIN und DT_INIT "
    "pr\xFC"
    "fen\n";
inline constexpr char kBudgetInPrerun[] = "f\xFCr einen Rechenschritt im Vorlauf der Bodentemperatur";
inline constexpr char kBudgetInMonth[] = "f\xFCr einen Rechenschritt in Jahr %d Monat %d";
inline constexpr char kBudgetInPlanView[] = "in der Draufsicht";

}  // namespace stop_entry
