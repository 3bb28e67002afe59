#include "model/build_model.hpp"

#include "model/column_geometry.hpp"
#include "model/ground_temperature.hpp"
#include "model/model_grid.hpp"
#include "core/constants.hpp"
#include "core/log.hpp"

int build_model(Gw& gw) {
    if (const int code = grid_counts(gw)) return code;
    if (const int code = layer_counts(gw)) return code;
    if (const int code = allocate_model(gw, physical_memory_bytes())) return code;
    fill_coefficients(gw);
    if (!ground_temperature(gw))
        return log_error(gw, 1,
                         "\n0 Fehler bei Berechnung: Integrator braucht mehr als %ld Versuchsschritte f\xFCr einen "
                         "Rechenschritt im Vorlauf der Bodentemperatur - ACCUR, DT_MIN und DT_INIT pr\xFC" "fen\n",
                         varn::kHeunTrialBudget);
    return column_geometry(gw);
}
