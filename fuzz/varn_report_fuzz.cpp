// Fuzz target of varn-report's reader and figures: the fuzzer's bytes are a result file and a
// log, split at the first separator line "@@LOG@@" (without one, the bytes are tried as either
// file). Whatever both readers accept is drawn into a whole report in memory, with and without
// a map orientation; no figure may then hold a number that is not one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/report_page.hpp"
#include "permit/run_files.hpp"

namespace {

constexpr std::string_view kSeparator = "\n@@LOG@@\n";

void check_report(const permit::ResultFile& result, const permit::LogFigures& log) {
    const permit::MapOrientation map{500000.0, 5400000.0, 37.0};
    for (const permit::MapOrientation* m : {static_cast<const permit::MapOrientation*>(nullptr), &map})
        for (const auto& f : report::build_report(result, log, "fuzz", nullptr, m))
            for (const char* bad : {"nan", "inf"})
                if (f.content.find(bad) != std::string::npos) {
                    std::fprintf(stderr, "varn_report_fuzz: %s holds \"%s\"\n", f.name.c_str(), bad);
                    std::abort();
                }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    permit::ResultFile result;
    permit::LogFigures log;
    permit::ReadError err;
    const std::size_t at = text.find(kSeparator);
    if (at == std::string_view::npos) {
        permit::parse_result_text(text, "varn_output.txt", result, err);
        permit::parse_log_text(text, "log.txt", log, err);
        return 0;
    }
    const bool result_ok = permit::parse_result_text(text.substr(0, at), "varn_output.txt", result, err);
    const bool log_ok = permit::parse_log_text(text.substr(at + kSeparator.size()), "log.txt", log, err);
    if (result_ok && log_ok) check_report(result, log);
    return 0;
}
