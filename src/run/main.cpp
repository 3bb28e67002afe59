// Program entry of varn: runs the model on varn_input.txt in the working directory and
// prints the run's result code.
#include <cstdio>
#include <cstring>

#include "core/gw.hpp"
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
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            print_help();
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("varn " VARN_VERSION "\n");
            return 0;
        }
        std::fprintf(stderr, "usage: varn [--help | --version]\n"
                             "varn takes no other arguments; it reads varn_input.txt in the working directory.\n");
        return 2;
    }
    static Gw gw;
    const int code = run_simulation(gw, "varn_input.txt", "varn_output.txt");
    std::printf("\n Result Heat = %d", code);
    std::fflush(stdout);
    // The exit status carries the result code, so that scripts see a failed run as failed.
    return code;
}
