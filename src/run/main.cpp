// Program entry of varn: runs the model on varn_input.txt in the run folder (the working
// directory unless one is named) and prints the run's result code.
#include <cstdio>

#include "run/command_line.hpp"
#include "run/run_program.hpp"

int main(int argc, char** argv) {
    const Command cmd = parse_command_line(argc, argv);
    switch (cmd.kind) {
        case CommandKind::help:
            std::fputs(varn_help().c_str(), stdout);
            return 0;
        case CommandKind::version:
            std::printf("varn " VARN_VERSION "\n");
            return 0;
        case CommandKind::usage_error:
            std::fprintf(stderr, "varn: %s\n%s", cmd.error.c_str(), kVarnUsageLine);
            return 2;
        case CommandKind::run:
            break;
    }
    return run_program(cmd.options);
}
