// Fuzz target: the fuzzer's bytes become varn_input.txt in a scratch directory and the whole
// run goes through run_simulation in this process, with a fresh record and fresh files each
// time. A fatal numerical stop is caught as the program entry catches it.
//
// Each run has a time cap: after kRunSeconds the step hook ends it as a fatal numerical stop
// would, so runs of many years or long calendars are reached and cut short rather than skipped.
// Inputs whose model would take much memory (many columns or layers, fine output grids) are read
// with a throwaway record and skipped, so that no single input fills the memory.
#include <unistd.h>

#include <chrono>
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

// The time cap of one run, well below libFuzzer's -timeout of 10 s.
constexpr double kRunSeconds = 1.0;
// Limits of the model's size, which sets the memory a run takes.
constexpr long long kColumnsPerYear = 2000;
constexpr long long kColumns = 4000;
constexpr double kLayers = 200;
constexpr double kGridPoints = 20000;

std::chrono::steady_clock::time_point g_deadline;

// The step hook: a run past its time cap stops here.
void stop_when_late() {
    if (std::chrono::steady_clock::now() > g_deadline) throw NumericalStop("varn_fuzz: time cap of the run reached");
}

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

// Reads the file with a throwaway record and tells whether its model would take much memory.
// Files that the reader rejects never do: the run ends in the same place.
bool large_model() {
    Gw probe;
    probe.log = std::fopen("/dev/null", "w");
    const int code = read_input(probe, probe, probe, probe.opt, "varn_input.txt");
    log_close(probe);
    if (code != 0) return false;
    const long long steps = static_cast<long long>(probe.mon) * probe.step;
    if (steps > kColumnsPerYear || steps * probe.nc_y > kColumns) return true;
    const double depth =
        std::fabs(probe.A) + std::fabs(probe.zB) + std::fabs(probe.H) + std::fabs(probe.LFB) + std::fabs(probe.nst);
    if (!(depth / probe.Gdz + probe.Gdz <= kLayers)) return true;
    if (std::fabs(probe.Gdx) >= 1e-20) {
        const double reach = std::fabs(probe.maxx_out) + probe.Bmax;
        if (!(reach / probe.Gdx <= kGridPoints)) return true;
    }
    return !(probe.Bmax <= kGridPoints);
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
    return tolerated_range(physical_range(probe, probe));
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
    if (large_model()) return 0;

    Gw gw;
    RunEnd end;
    bool cut_short = false;
    {
        RunFolder files(gw);
        set_step_hook(stop_when_late);
        g_deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(kRunSeconds));
        try {
            end = run_simulation(gw, files);
        } catch (const NumericalStop& stop) {
            cut_short = std::chrono::steady_clock::now() > g_deadline;
            end = end_after_stop(gw, files, stop);
        }
        set_step_hook(nullptr);
    }
    if (gw.log != nullptr || gw.result != nullptr) {
        std::fprintf(stderr, "varn_fuzz: a run left a file open\n");
        std::abort();
    }
    if (end.exit_status() == 0 && !cut_short) check_complete_run();
    return 0;
}
