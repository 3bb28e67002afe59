/*
 * Sets up a run's model and turns what the model code reports into log entries and a result code.
 * The banner, the input, the build and the optional temperature offset follow in that order, and
 * the first nonzero code ends the setup. Builds and checks hand back plain records of counts,
 * notes and a fault, which are written to the log here. The run also uses the fault and note
 * writers later, for the transport preparation and the plan view.
 */
#include "run/setup_model.hpp"

#include "core/constants.hpp"
#include "core/log.hpp"
#include "core/output_format.hpp"
#include "core/stop_kind.hpp"
#include "model/ground_temperature.hpp"

namespace {

constexpr double kBytesPerMB = 1024.0 * 1024.0;

}  // namespace

int setup_model(Gw& gw, const ParameterFile& input) {
    write_log_banner(gw);
    if (const int code = read_input(gw, gw, gw, gw.opt, input)) return code;
    if (const int code = log_model_build(gw, build_model(gw, gw, gw, gw.opt))) return code;
    // A measured groundwater temperature: one offset on every surface temperature, taken from
    // the pre-run's own annual mean, since the undisturbed field moves with its boundaries.
    if (gw.opt.groundwater_temperature_given) {
        const double mean = undisturbed_filter_annual_mean(gw, gw);
        // With 12 degC given and a mean of 10.5 the offset is +1.5 K; run_simulation gets the mean
        // back as given minus offset, so the sign matters there.
        gw.T_offset = gw.opt.groundwater_temperature - mean;
        log_entry(gw, "\n2 Grundwassertemperatur vorgegeben = %lf  T_BC verschoben um %lf K",
                  gw.opt.groundwater_temperature, gw.T_offset);
    }
    return 0;
}

int log_model_build(Gw& gw, const ModelBuild& build) {
    // The two flags tell how far the build came, so a failed one still logs the sizes it reached
    // before its fault entry.
    if (build.layers_counted) {
        log_entry(gw, output_format::kNzAEntry, gw.nzA);
        log_entry(gw, output_format::kNzHEntry, gw.nzH);
        log_entry(gw, output_format::kNzSEntry, gw.nzS);
        log_entry(gw, output_format::kNzpuEntry, gw.nzpu);
        log_entry(gw, output_format::kNzEntry, gw.nz);
    }
    if (build.allocated) {
        log_entry(gw, "\n2 Elemente in Richtung x =%d  z = %d  Anzahl Berechnungsschritte step = %d", gw.ncol, gw.nz,
                  gw.nstep_year);
        log_entry(gw, "\n2 Elemente in Matrix x-z =%d  x-step=%d", gw.ncol * gw.nz, gw.ncol * gw.nstep_year);
    }
    log_notes(gw, build.notes);
    return log_setup_fault(gw, build.check);
}

int log_setup_fault(Gw& gw, const SetupCheck& check) {
    switch (check.fault) {
        case SetupFault::none:
            return 0;
        case SetupFault::storage:
            // 3221225472 bytes print as 3072 MB.
            return log_error(gw, 1, "\n0 Fehler Speicherbedarf zu gro\xDF = %.0lf MB\n", check.bytes / kBytesPerMB);
        case SetupFault::no_filter_layer:
            return log_error(gw, 1, "\n0 Fehler im Grid Festlegung gw.nzH < 1    = %d\n", gw.nzH);
        case SetupFault::negative_zone:
            return log_error(gw, 1, "\n0 Fehler im Grid Festlegung Schichtanzahl < 0    nzA = %d  nzS = %d\n", gw.nzA,
                             gw.nzS);
        case SetupFault::integrator_budget:
            return log_error(gw, 1, stop_entry::kIntegratorBudget, varn::kHeunTrialBudget, stop_entry::kBudgetInPrerun);
        case SetupFault::upstream_columns:
            return log_error(gw, 1, "\n0 Fehler im Grid Festlegung gw.ncol_up > gw.ncol    = %d > %d\n", gw.ncol_up,
                             gw.ncol);
    }
    // Reached only by a value outside the listed faults: it ends the run without a log entry of
    // its own.
    return 1;
}

void log_notes(Gw& gw, const ModelNotes& notes) {
    for (const ModelNotes::Run& run : notes.runs()) {
        switch (run.kind) {
            case NoteKind::solver_warning:
                log_solver_warnings(gw, static_cast<int>(run.count));
                break;
            case NoteKind::plan_view_fault:
                // A run of 3 equal notes gives 3 entries, in the order recorded.
                for (long i = 0; i < run.count; ++i) log_entry(gw, output_format::kPlanViewFaultEntry);
                break;
        }
    }
}
