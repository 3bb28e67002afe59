#include "run/setup_model.hpp"

#include "input/read_input.hpp"
#include "model/build_model.hpp"
#include "core/log.hpp"

int setup_model(Gw& gw, const char* path) {
    write_log_banner(gw);
    if (const int code = read_input(gw, path)) return code;
    return build_model(gw);
}
