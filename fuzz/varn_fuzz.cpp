// Fuzz target: the fuzzer's bytes become varn_input.txt in a scratch directory and the whole
// run goes through run_simulation in this process, with a fresh record and fresh files each
// time. A fatal numerical stop is caught as the program entry catches it.
//
// Inputs that would make one run slow (many years, long calendars, many columns or layers,
// fine output grids, tiny integrator steps) are read with a throwaway record and skipped, so
// the fuzzer spends its time in the reader, the checks, the set-up, the transport and the
// plan view rather than in one long run.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/gw.hpp"
#include "input/read_input.hpp"
#include "core/log.hpp"
#include "model/field_range.hpp"
#include "run/run_simulation.hpp"
#include "run/setup_model.hpp"

namespace {

// Limits of a fast run.
constexpr int kYears = 3;
constexpr int kMonths = 12;
constexpr int kStepsPerYear = 48;
constexpr int kColumns = 200;
constexpr double kLayers = 40;
constexpr double kGridPoints = 2000;
constexpr double kIntegratorParts = 1e4;
constexpr double kAccuracy = 1e-8;

void enter_scratch_dir() {
    static bool done = false;
    if (done) return;
    char dir[] = "/tmp/varn_fuzz_XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        std::perror("varn_fuzz: scratch directory");
        std::abort();
    }
    done = true;
}

bool write_input(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen("varn_input.txt", "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Reads the file with a throwaway record and tells whether a full run would be slow. Files
// that the reader rejects are never slow: the run ends in the same place.
bool slow_run() {
    Gw probe;
    probe.log = std::fopen("/dev/null", "w");
    const int code = read_input(probe, "varn_input.txt");
    log_close(probe);
    if (code != 0) return false;
    if (probe.year > kYears || probe.mon > kMonths) return true;
    const long long steps = static_cast<long long>(probe.mon) * probe.step;
    if (steps > kStepsPerYear || steps * probe.nc_y > kColumns) return true;
    const double depth = std::fabs(probe.A) + std::fabs(probe.zB) + std::fabs(probe.H) + std::fabs(probe.LFB) +
                         std::fabs(probe.nst);
    if (!(depth / probe.Gdz + probe.Gdz <= kLayers)) return true;
    if (std::fabs(probe.Gdx) >= 1e-20) {
        const double reach = std::fabs(probe.maxx_out) + probe.Bmax;
        if (!(reach / probe.Gdx <= kGridPoints)) return true;
    }
    if (!(probe.Bmax <= kGridPoints)) return true;
    const double dt_step = (31536000.0 / probe.mon) / probe.step;
    const double dt_ref = dt_step > probe.DT_MAX ? probe.DT_MAX : dt_step;
    const double smallest = std::fmin(probe.DT_INIT, probe.DT_MIN) * dt_ref;
    if (!(dt_step / smallest <= kIntegratorParts) || !(probe.ACCUR >= kAccuracy)) return true;
    return false;
}

std::string slurp(const char* path) {
    std::string text;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

// The temperatures a complete run of the file may print: the set-up of the same file with a
// throwaway record gives the physical range, widened by the margin the run's own check allows.
TemperatureRange printable_temperatures() {
    Gw probe;
    probe.log = std::fopen("/dev/null", "w");
    const int code = setup_model(probe, open_parameter_file("varn_input.txt"));
    log_close(probe);
    if (code != 0) {
        std::fprintf(stderr, "varn_fuzz: the set-up fails for a file whose run succeeded\n");
        std::abort();
    }
    return tolerated_range(physical_range(probe));
}

// The numbers of a data row; false for a line that holds anything else (a heading, or text
// after a number).
bool parse_row(const std::string& line, std::vector<double>& values) {
    values.clear();
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (end == w.c_str() || *end != '\0') return false;
        values.push_back(v);
    }
    return true;
}

// The data rows after each heading "#    ..." (the monthly section matrices and the monthly
// means) lie in the allowed range, give or take the rounding of their two decimals.
void check_printed_temperatures(const std::string& result, const TemperatureRange& allowed) {
    constexpr double kPrintRounding = 0.005;
    std::istringstream lines(result);
    std::string line;
    std::vector<double> values;
    bool in_block = false;
    while (std::getline(lines, line)) {
        if (line.starts_with("#")) {
            in_block = true;
            continue;
        }
        if (!in_block) continue;
        if (!parse_row(line, values)) {
            in_block = false;
            continue;
        }
        for (const double v : values) {
            // A printed 0.00 stands for a grid point beyond the last column, not for a temperature.
            if (v == 0.0 || (v >= allowed.low - kPrintRounding && v <= allowed.high + kPrintRounding)) continue;
            std::fprintf(stderr, "varn_fuzz: complete run prints %g degrees C, outside %g .. %g\n", v, allowed.low,
                         allowed.high);
            std::abort();
        }
    }
}

// A complete run must not report a value that is not a number, nor print a section or a
// monthly mean temperature outside the range that ground, surface and returned water span.
void check_complete_run() {
    for (const char* path : {"varn_output.txt", "log.txt"}) {
        const std::string text = slurp(path);
        for (const char* bad : {"nan", "inf"}) {
            if (text.find(bad) != std::string::npos) {
                std::fprintf(stderr, "varn_fuzz: complete run writes \"%s\" to %s\n", bad, path);
                std::abort();
            }
        }
    }
    check_printed_temperatures(slurp("varn_output.txt"), printable_temperatures());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_dir();
    if (!write_input(data, size)) return 0;
    if (slow_run()) return 0;

    Gw gw;
    RunEnd end;
    {
        RunFolder files(gw);
        try {
            end = run_simulation(gw, files);
        } catch (const NumericalStop& stop) {
            end = end_after_stop(gw, files, stop);
        }
    }
    if (gw.log != nullptr || gw.result != nullptr) {
        std::fprintf(stderr, "varn_fuzz: a run left a file open\n");
        std::abort();
    }
    if (end.exit_status() == 0) check_complete_run();
    return 0;
}
