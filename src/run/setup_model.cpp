#include "run/setup_model.hpp"

#include "core/log.hpp"
#include "model/build_model.hpp"

int setup_model(Gw& gw, const ParameterFile& input) {
    write_log_banner(gw);
    if (const int code = read_input(gw, input)) return code;
    return build_model(gw);
}
