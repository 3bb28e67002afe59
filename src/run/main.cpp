// Program entry of varn: runs the model on varn_input.txt in the run folder (the working
// directory unless one is named) and prints the run's result code.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/file_names.hpp"
#include "core/gw.hpp"
#include "run/command_line.hpp"
#include "run/fields_output.hpp"
#include "run/run_simulation.hpp"

namespace {

constexpr const char* kUsageLine = "usage: varn [options] [DIR] | varn --help | varn --version\n";

void print_help() {
    std::printf("varn " VARN_VERSION
                " - temperature anomaly of an open-loop groundwater heat-pump well\n"
                "\n"
                "Usage: varn [options] [DIR]  run on DIR/varn_input.txt (default: the working directory)\n"
                "       varn -h | --help      show this text\n"
                "       varn --version        show the version\n"
                "\n"
                "Options:\n"
                "  --site-values=fixed   kf, j, H, A, alfa and lamb_A take the program's fixed values,\n"
                "                        whatever the file holds (the default; a note on standard error\n"
                "                        names each file value that is replaced)\n"
                "  --site-values=input   the six site values come from the parameter file, after checks\n"
                "  --strict              a value line that is misread (a word, a decimal comma, a letter\n"
                "                        in a number) is an input error instead of a warning\n"
                "  --netcdf[=FILE]       also write the fields file (NetCDF-4, CF-1.8), default varn_fields.nc\n"
                "  --thresholds=LIST     extents in the fields file at these deviations, K (default 1,2,3,6)\n"
                "  --conduction=specified  conduction between cells divided by the summed size of the pair\n"
                "                        (the default, the model's established form)\n"
                "  --conduction=consistent a finite-volume heat balance: conductivities in series between\n"
                "                        cell centres, each cell by its own heat capacity and size, the\n"
                "                        zones at their input depths (for a physics review)\n"
                "  --plan-spacing=M      with --conduction=consistent: the spacing in metres of the plan\n"
                "                        field at filter depth (default: automatic, about 20000 cells)\n"
                "  --groundwater-temperature=T  the measured groundwater temperature, degC: every surface\n"
                "                        temperature T_BC is shifted by one offset so that the undisturbed\n"
                "                        filter layers have T as their annual mean (changes stay the same)\n"
                "  --threads=N           share the conduction among N threads (default: one per processor\n"
                "                        available); the results are the same bytes for any N\n"
                "A relative --netcdf=FILE name is taken in the run folder DIR.\n"
                "\n"
                "In the run folder:\n"
                "Reads   varn_input.txt   the parameter file\n"
                "Writes  varn_output.txt  the result file (grid, monthly sections, means, extents, plan view)\n"
                "        log.txt          the coded log (0 error, 1 warning, 2 status, 3 input, 4 output)\n"
                "\n"
                "Result code (printed as \"Result Heat = N\" and returned as exit status):\n"
                "  0  complete run\n"
                "  1  a file cannot be opened or written, the parameter file is wrong, or another\n"
                "     run holds the folder (see log.txt and the line on standard error)\n"
                "  2  the column grid is too short (nc_y < 2, see log.txt)\n"
                "  3  the run is complete but the fields file could not be written (see standard error)\n"
                "A fatal numerical error ends the run with exit status 1 and no result line.\n"
                "Wrong usage, or a run folder that cannot be entered, ends with exit status 2, no result\n"
                "line and no file touched.\n"
                "\n"
                "Documentation: README.md of the distribution.\n");
}

}  // namespace

int main(int argc, char** argv) {
    const Command cmd = parse_command_line(argc, argv);
    switch (cmd.kind) {
        case CommandKind::help:
            print_help();
            return 0;
        case CommandKind::version:
            std::printf("varn " VARN_VERSION "\n");
            return 0;
        case CommandKind::usage_error:
            std::fprintf(stderr, "varn: %s\n%s", cmd.error.c_str(), kUsageLine);
            return 2;
        case CommandKind::run:
            break;
    }
    // The run folder becomes the working directory, so that the run's files and relative
    // file names of the options all lie in it. A folder that cannot be entered stops here,
    // before any file is touched, like any other mistake on the command line.
    if (!cmd.options.dir.empty()) {
        std::error_code ec;
        std::filesystem::current_path(cmd.options.dir, ec);
        if (ec) {
            std::fprintf(stderr, "varn: cannot run in folder %s: %s\n%s", cmd.options.dir.c_str(), ec.message().c_str(),
                         kUsageLine);
            return 2;
        }
    }
    if (const std::string why =
            prepare_fields_file(cmd.options, file_names::kInput, file_names::kLog, file_names::kResult);
        !why.empty()) {
        std::fprintf(stderr, "varn: %s\n", why.c_str());
        return 2;
    }
    // A file-size limit makes a write fail with its reason instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The log keeps its established entries; the chosen conduction form is told to the person.
    if (cmd.options.conduction == Conduction::consistent)
        std::fprintf(stderr,
                     "varn: conduction form consistent (a finite-volume heat balance: conductivities harmonic over the "
                     "centre distance, each cell by its own heat capacity and size)\n");
    // The entry owns the one record of the run; the files are closed before it goes.
    auto gw = std::make_unique<Gw>();
    gw->opt = cmd.options;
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
    report_run_end(end);
    // The exit status carries the result code, so that scripts see a failed run as failed.
    return end.exit_status();
}
