#include "run/run_program.hpp"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/file_names.hpp"
#include "core/gw.hpp"
#include "run/command_line.hpp"
#include "run/fields_output.hpp"
#include "run/run_simulation.hpp"

namespace {

// The run folder becomes the working directory, so that the run's files and relative file
// names of the options all lie in it. A folder that cannot be entered stops here, before any
// file is touched, like any other mistake on the command line.
bool enter_run_folder(const std::string& dir) {
    if (dir.empty()) return true;
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    if (!ec) return true;
    std::fprintf(stderr, "varn: cannot run in folder %s: %s\n%s", dir.c_str(), ec.message().c_str(), kVarnUsageLine);
    return false;
}

}  // namespace

int run_program(const RunOptions& options) {
    if (!enter_run_folder(options.dir)) return 2;
    if (const std::string why = prepare_fields_file(options, file_names::kInput, file_names::kLog, file_names::kResult);
        !why.empty()) {
        std::fprintf(stderr, "varn: %s\n", why.c_str());
        return 2;
    }
    // A file-size limit makes a write fail with its reason instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The log keeps its established entries; the chosen conduction form is told to the person.
    if (options.conduction == Conduction::consistent)
        std::fprintf(stderr,
                     "varn: conduction form consistent (a finite-volume heat balance: conductivities harmonic over the "
                     "centre distance, each cell by its own heat capacity and size)\n");
    // The entry owns the one record of the run; the files are closed before it goes.
    auto gw = std::make_unique<Gw>();
    gw->opt = options;
    RunEnd end;
    {
        RunFolder files(*gw);
        try {
            end = run_simulation(*gw, files);
        } catch (const NumericalStop& stop) {
            end = end_after_stop(*gw, files, stop);
        }
    }
    // The log may hold thousands of the integrator's warnings; the person at the terminal is told
    // once, before the line that says how the run ended.
    if (gw->solver_warnings > 0)
        std::fprintf(stderr,
                     "varn: warning: the integrator needed a step below DT_MIN %ld times; log.txt holds a warning "
                     "\"PROBLEMS WITH ODE SOLVER\" for each, and the result may be wrong there (a smaller DT_MIN lets "
                     "it take the step)\n",
                     gw->solver_warnings);
    report_run_end(end, terminal_stream(options));
    // The exit status carries the result code, so that scripts see a failed run as failed.
    return end.exit_status();
}
