// Program entry of varn-permit: the permit run of a project folder in one command (site file,
// model run, report with the permit checks and the map files), ending with the verdict.
#include <cstdio>
#include <string>
#include <vector>

#include "permit_run/permit_options.hpp"
#include "permit_run/permit_run.hpp"

int main(int argc, char** argv) {
    permit_run::PermitOptions opt;
    std::string error;
    if (!permit_run::parse_permit_options(std::vector<std::string>(argv + 1, argv + argc), opt, error)) {
        std::fprintf(stderr, "varn-permit: %s\n%s", error.c_str(), permit_run::kUsageLine);
        return permit_run::kWrongUsage;
    }
    if (opt.version) {
        std::printf("varn-permit " VARN_VERSION "\n");
        return 0;
    }
    if (opt.help) {
        std::fputs(permit_run::permit_usage().c_str(), stdout);
        return 0;
    }
    return permit_run::run_permit(opt);
}
