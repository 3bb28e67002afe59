#pragma once
// Running the varn program on a parameter file in a fresh scratch directory.
#include <string>

#include "support/files.hpp"

namespace testsupport {

struct VarnRun {
    int exit_status = -1;
    std::string out;     // standard output
    std::string log;     // log.txt
    std::string result;  // varn_output.txt
};

inline VarnRun run_varn(const std::string& input) {
    ScratchDir dir;
    write_file(dir / "varn_input.txt", input);
    const auto r = run_in(dir.path(), VARN_EXE);
    return {r.exit_status, r.out, read_file(dir / "log.txt"), read_file(dir / "varn_output.txt")};
}

// The log without its timing entry, which differs from run to run.
inline std::string without_timing(const std::string& log) {
    const std::size_t at = log.find("\n2 ZEIT FUER BERECHNUNG");
    if (at == std::string::npos) return log;
    const std::size_t next = log.find('\n', at + 1);
    return log.substr(0, at) + (next == std::string::npos ? "" : log.substr(next));
}

// Standard error without the lines of the grid warnings and the heat budget, which a run
// prints on their own whenever they apply.
inline std::string without_grid_notes(const std::string& err) {
    std::string kept;
    std::size_t at = 0;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(at, end - at);
        if (line.rfind("varn: grid: ", 0) != 0 && line.rfind("varn: heat budget of the final year", 0) != 0)
            kept += line;
        at = end;
    }
    return kept;
}

}  // namespace testsupport
