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

}  // namespace testsupport
