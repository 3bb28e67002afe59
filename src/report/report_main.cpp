// Program entry of varn-report: turns the result file and the log of a finished varn run into
// a self-contained HTML report with its figures, and the figures as SVG files; on request also
// the plume as GeoJSON for a site plan.
#include <cstdio>
#include <string>
#include <vector>

#include "report/make_report.hpp"
#include "report/report_options.hpp"

int main(int argc, char** argv) {
    report::ReportOptions opt;
    std::string error;
    if (!report::parse_report_options(std::vector<std::string>(argv + 1, argv + argc), opt, error)) {
        std::fprintf(stderr, "varn-report: %s\n", error.c_str());
        std::fputs(report::report_usage().c_str(), stderr);
        return report::kWrongUsage;
    }
    if (opt.version) {
        std::printf("varn-report " VARN_VERSION "\n");
        return 0;
    }
    if (opt.help) {
        std::fputs(report::report_usage().c_str(), stdout);
        return 0;
    }
    return report::tell_report_result(report::make_report(opt));
}
