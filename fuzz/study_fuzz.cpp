// Fuzz target of varn-study's inputs: the fuzzer's bytes are its arguments separated by NUL
// bytes and, after a line "@@CASES@@", a study folder's cases.csv. Accepted arguments of a sweep
// give a plan whose cases.csv must read back as the same plan; an accepted cases.csv names only
// plain folders under the study folder, each with a value for every varied name.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "study/case_plan.hpp"
#include "study/study_args.hpp"

namespace {

constexpr std::string_view kSeparator = "\n@@CASES@@\n";
// Plans up to this many cases are laid out and read back; larger ones only parsed.
constexpr std::size_t kCasesLaidOut = 4096;

void fail(const char* what) {
    std::fprintf(stderr, "study_fuzz: %s\n", what);
    std::abort();
}

void enter_scratch_dir() {
    static bool done = false;
    if (done) return;
    char dir[] = "/tmp/varn_study_fuzz_XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) fail("no scratch directory");
    done = true;
}

void write_cases(const std::string& text) {
    std::FILE* f = std::fopen("cases.csv", "wb");
    if (f == nullptr) fail("cannot write cases.csv");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void check_plan(const study::CasePlan& plan) {
    for (const study::Case& c : plan.cases) {
        if (c.name.empty() || c.name.find('/') != std::string::npos || c.name == "." || c.name == "..")
            fail("a case folder outside the study folder");
        if (c.values.size() != plan.names.size()) fail("a case without a value for every name");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_dir();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t at = text.find(kSeparator);
    std::vector<std::string> args{"varn-study"};
    std::string_view rest = text.substr(0, at);
    while (!rest.empty()) {
        const std::size_t nul = rest.find('\0');
        args.emplace_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    study::StudyArgs parsed;
    std::string error;
    if (study::parse_study_args(static_cast<int>(args.size()), argv.data(), parsed, error) && !parsed.vary.empty()) {
        std::size_t cases = 1;
        for (const study::Variation& v : parsed.vary) cases = v.values.empty() ? 0 : cases * v.values.size();
        if (cases <= kCasesLaidOut) {
            const study::CasePlan plan = study::make_plan(parsed.vary);
            if (plan.cases.size() != cases) fail("a plan with another number of cases than the lists give");
            write_cases(study::plan_csv(plan));
            study::CasePlan back;
            if (!study::read_plan(".", back, error)) fail("the plan's own cases.csv is refused");
            if (back.names != plan.names || back.cases.size() != plan.cases.size()) fail("cases.csv reads back other");
            for (std::size_t i = 0; i < plan.cases.size(); ++i)
                if (back.cases[i].name != plan.cases[i].name || back.cases[i].values != plan.cases[i].values)
                    fail("a case reads back other");
            check_plan(back);
        }
    }
    if (at != std::string_view::npos) {
        write_cases(std::string(text.substr(at + kSeparator.size())));
        study::CasePlan plan;
        if (study::read_plan(".", plan, error)) check_plan(plan);
    }
    return 0;
}
