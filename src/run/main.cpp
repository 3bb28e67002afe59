// Program entry of varn: runs the model on varn_input.txt in the working directory and
// prints the run's result code.
#include <cstdio>
#include <memory>

#include "core/gw.hpp"
#include "run/command_line.hpp"
#include "run/run_simulation.hpp"

namespace {

void print_help() {
    std::printf(
        "varn " VARN_VERSION " - temperature anomaly of an open-loop groundwater heat-pump well\n"
        "\n"
        "Usage: varn            run on varn_input.txt in the working directory\n"
        "       varn --help     show this text\n"
        "       varn --version  show the version\n"
        "\n"
        "Reads   varn_input.txt   the parameter file\n"
        "Writes  varn_output.txt  the result file (grid, monthly sections, means, extents, plan view)\n"
        "        log.txt          the coded log (0 error, 1 warning, 2 status, 3 input, 4 output)\n"
        "\n"
        "Result code (printed as \"Result Heat = N\" and returned as exit status):\n"
        "  0  complete run\n"
        "  1  a file cannot be opened or the parameter file is wrong (see log.txt)\n"
        "  2  the column grid is too short (nc_y < 2, see log.txt)\n"
        "A fatal numerical error ends the run with exit status 1 and no result line.\n"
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
            std::fprintf(stderr, "varn: %s\nusage: varn [options] | varn --help | varn --version\n", cmd.error.c_str());
            return 2;
        case CommandKind::run:
            break;
    }
    if (!cmd.options.dir.empty()) {
        std::fprintf(stderr, "varn: a run folder is not supported yet; run varn inside the folder\nusage: varn [options] | varn --help | varn --version\n");
        return 2;
    }
    // The log keeps its established entries; the chosen conduction form is told to the person.
    if (cmd.options.conduction == Conduction::consistent)
        std::fprintf(stderr, "varn: conduction form consistent (each cell's exchange divided by its own thickness and width)\n");
    // The entry owns the one record of the run.
    auto gw = std::make_unique<Gw>();
    gw->opt = cmd.options;
    const int code = run_simulation(*gw, "varn_input.txt", "varn_output.txt");
    std::printf("\n Result Heat = %d", code);
    std::fflush(stdout);
    // The exit status carries the result code, so that scripts see a failed run as failed.
    return code;
}
