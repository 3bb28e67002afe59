#pragma once
// The command line of varn: options, an optional run folder, --help and --version.
#include <string>

#include "core/run_options.hpp"

enum class CommandKind { run, help, version, usage_error };

struct Command {
    CommandKind kind = CommandKind::run;
    RunOptions options;
    std::string error;  // what was wrong, for usage_error
};

// Reads argv[1..argc-1]. Options may stand in any order before or after the one folder.
Command parse_command_line(int argc, const char* const* argv);

// The help text, from the options' table, and the one line shown after a wrong usage.
std::string varn_help();
extern const char* const kVarnUsageLine;
