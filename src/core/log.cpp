#include "core/log.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void (*fatal_exit_handler)() = nullptr;

void vwrite(Gw& gw, const char* fmt, std::va_list args) {
    if (gw.log == nullptr) return;
    std::vfprintf(gw.log, fmt, args);
}

}  // namespace

void log_entry(Gw& gw, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    vwrite(gw, fmt, args);
    va_end(args);
}

void log_close(Gw& gw) {
    if (gw.log == nullptr) return;
    std::fclose(gw.log);
    gw.log = nullptr;
}

int log_error(Gw& gw, int code, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    vwrite(gw, fmt, args);
    va_end(args);
    log_close(gw);
    return code;
}

void log_fatal(Gw& gw, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    vwrite(gw, fmt, args);
    va_end(args);
    log_close(gw);
    if (fatal_exit_handler != nullptr) fatal_exit_handler();
    // exit() flushes the result file and standard output as they stand.
    std::exit(1);
}

void set_fatal_exit_handler(void (*handler)()) { fatal_exit_handler = handler; }

void write_log_banner(Gw& gw) {
    log_entry(gw, "\n_______________________________________________");
    log_entry(gw, "\n_____________  LOGFILE VARN ___________________");
    log_entry(gw, "\n_____________  TORVEK  2009 ___________________");
    log_entry(gw, "\n_______________________________________________");
    log_entry(gw, "\n CODE   O: ERROR   - PROGRAMM TERMINATION");
    log_entry(gw, "\n CODE   1: WARNING - PROBLEMS IN NUMERICAL ROUTINE");
    log_entry(gw, "\n CODE   2: MESSAGE - STATUS");
    log_entry(gw, "\n CODE   3: INPUT   - DATA");
    log_entry(gw, "\n CODE   4: OUTPUT  - DATA");
    log_entry(gw, "\n_______________________________________________");
}

void log_solver_warnings(Gw& gw, int count) {
    for (int i = 0; i < count; ++i)
        log_entry(gw, "\n1 PROBLEMS WITH ODE SOLVER - DTMIN zu gro\xDF - L\xF6" "sung vermutlich falsch");
}
