#pragma once
// The command line of varn-permit: the project folder, the report's language and print, the
// conduction's threads, --help and --version.
#include <optional>
#include <string>
#include <vector>

#include "texts/language.hpp"

namespace permit_run {

// Exit statuses of varn-permit.
inline constexpr int kEveryLimitPasses = 0;  // also: no limits file named
inline constexpr int kRefused = 1;           // the folder, a file, the run or the report refused or stopped
inline constexpr int kWrongUsage = 2;
inline constexpr int kLimitFails = 4;  // everything written, and a limit fails

struct PermitOptions {
    bool help = false;
    bool version = false;
    std::string dir;                          // the project folder
    std::optional<texts::Language> language;  // --lang: over the site file's language line
    bool pdf = false;                         // also print the report to PDF
    int threads = 0;                          // threads of the conduction; 0: the run's default
};

// The line shown after a wrong usage.
inline constexpr char kUsageLine[] = "usage: varn-permit [options] DIR | varn-permit --help | varn-permit --version\n";

// Parses argv (without the program name); false with `error` on wrong usage.
bool parse_permit_options(const std::vector<std::string>& args, PermitOptions& out, std::string& error);

// The help text, from the options' table.
std::string permit_usage();

}  // namespace permit_run
