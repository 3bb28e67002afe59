#include "core/log.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "core/output_format.hpp"

namespace {

void note_failure(Gw& gw) {
    if (gw.log_errno == 0) gw.log_errno = errno != 0 ? errno : EIO;
}

void vwrite(Gw& gw, const char* fmt, std::va_list args) {
    if (gw.log == nullptr) return;
    errno = 0;
    if (std::vfprintf(gw.log, fmt, args) < 0 || std::fflush(gw.log) != 0) note_failure(gw);
}

}  // namespace

void log_entry(Gw& gw, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    vwrite(gw, fmt, args);
    va_end(args);
}

int log_error(Gw& gw, int code, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::va_list copy;
    va_copy(copy, args);
    vwrite(gw, fmt, args);
    va_end(args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    va_start(args, fmt);
    gw.error_entry.assign(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(gw.error_entry.data(), gw.error_entry.size() + 1, fmt, args);
    va_end(args);
    return code;
}

bool log_close(Gw& gw) {
    if (gw.log == nullptr) return gw.log_errno == 0;
    errno = 0;
    if (std::fclose(gw.log) != 0) note_failure(gw);
    gw.log = nullptr;
    return gw.log_errno == 0;
}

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

void log_solver_warnings(Gw& gw, long count) {
    if (count > 0) gw.solver_warnings += count;
    for (long i = 0; i < count; ++i) log_entry(gw, output_format::kOdeSolverEntry);
}
