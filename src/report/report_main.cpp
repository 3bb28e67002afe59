// Program entry of varn-report: turns the result file and the log of a finished varn run into
// a self-contained HTML report with its figures, and the figures as SVG files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "report/report_page.hpp"
#include "report/run_files.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: varn-report [DIR]\n"
    "       varn-report -h | --help\n"
    "       varn-report --version\n"
    "\n"
    "Reads varn_output.txt and log.txt of a finished varn run in DIR (default: the current\n"
    "directory) and writes into DIR:\n"
    "  varn_report.html               the report: key figures, the temperature section of every\n"
    "                                 month, the monthly aquifer means, the plan view\n"
    "  varn_report_section_NN.svg     the temperature section of month NN\n"
    "  varn_report_monthly_means.svg  the monthly aquifer means along the flow path\n"
    "  varn_report_plan_view.svg      the plan view of the anomaly and the capture zone\n"
    "The page needs no network and no script; the SVG files serve documents. When the run's\n"
    "varn_input.txt lies beside the outputs, the page also shows the inputs: the monthly series\n"
    "and the site values in force, and whether they are the fixed values or the file's.\n"
    "\n"
    "Exit status: 0 report written; 1 an input file is missing, incomplete or malformed, or the\n"
    "report cannot be written (nothing is written then); 2 wrong usage.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string dir = ".";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("varn-report " VARN_VERSION "\n");
        return 0;
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        if (argc == 2) std::fprintf(stderr, "varn-report: unknown option %s\n", argv[1]);
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (argc == 2) dir = argv[1];

    namespace fs = std::filesystem;
    const fs::path run = dir;
    report::ReadError err;
    report::LogFigures log;
    report::ResultFile result;
    // The log first: after a failed run it holds the reason, and the result file is empty.
    if (!report::read_log_file((run / "log.txt").string(), log, err) ||
        !report::read_result_file((run / "varn_output.txt").string(), result, err)) {
        std::fprintf(stderr, "varn-report: %s\n", report::error_text(err).c_str());
        return 1;
    }
    // Both files are written by the same run, which prints the layer thickness into each.
    if (log.Gdz != result.Gdz) {
        std::fprintf(stderr,
                     "varn-report: %s, line %d: the layer thickness Gdz = %f differs from Gdz = %f in %s: "
                     "the two files are not from the same run\n",
                     (run / "log.txt").string().c_str(), log.Gdz_line, log.Gdz, result.Gdz,
                     (run / "varn_output.txt").string().c_str());
        return 1;
    }

    std::error_code ec;
    fs::path label = fs::absolute(run, ec);
    if (ec) label = run;
    const report::RunInputs inputs = report::read_run_inputs(run);
    const auto files = report::build_report(result, log, label.lexically_normal().string(), &inputs);
    std::string error;
    if (!report::write_report(run, files, error)) {
        std::fprintf(stderr, "varn-report: %s\n", error.c_str());
        return 1;
    }
    std::printf("varn-report: wrote %s and %zu figures\n", (run / report::kReportPage).string().c_str(),
                files.size() - 1);
    return 0;
}
