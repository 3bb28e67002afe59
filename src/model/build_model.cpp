#include "model/build_model.hpp"

#include "model/column_geometry.hpp"
#include "model/ground_temperature.hpp"
#include "model/model_grid.hpp"
#include "core/constants.hpp"
#include "core/log.hpp"
#include "core/stop_kind.hpp"

int build_model(Gw& gw) {
    if (const int code = grid_counts(gw)) return code;
    if (const int code = layer_counts(gw)) return code;
    if (const int code = allocate_model(gw, physical_memory_bytes())) return code;
    fill_coefficients(gw);
    if (!ground_temperature(gw))
        return log_error(gw, 1, stop_entry::kIntegratorBudget, varn::kHeunTrialBudget, stop_entry::kBudgetInPrerun);
    return column_geometry(gw);
}
