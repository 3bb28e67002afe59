#pragma once
// Test support of the input room: a fresh record with its log in a scratch directory, the
// base parameter file and line edits on it.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/gw.hpp"
#include "input/read_input.hpp"
#include "core/log.hpp"
#include "support/files.hpp"

namespace inputtest {

// A fresh record whose log is log.txt in its own scratch directory.
struct LoggedGw {
    testsupport::ScratchDir dir;
    Gw gw;

    LoggedGw() { gw.log = std::fopen((dir / "log.txt").c_str(), "w"); }
    ~LoggedGw() { log_close(gw); }

    // Writes content as the parameter file and reads it.
    int read(const std::string& content) {
        testsupport::write_file(dir / "varn_input.txt", content);
        return read_input(gw, gw, gw, gw.opt, (dir / "varn_input.txt").c_str());
    }

    // The bytes written to the log; closes it first when the code under test left it open.
    std::string log() {
        log_close(gw);
        return testsupport::read_file(dir / "log.txt");
    }
};

// The base parameter file: 69 lines, twelve periods, 0.8 l/s returned 4 K colder all year into
// a fully penetrating well, every automatic choice left to the program.
inline std::string base_file() { return testsupport::read_file(VARN_TEST_CASES "/input/base.txt"); }

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The text with its line n (1-based) replaced.
inline std::string with_line(const std::string& text, int n, const std::string& line) {
    std::vector<std::string> lines = split_lines(text);
    lines.at(static_cast<std::size_t>(n - 1)) = line;
    return join_lines(lines);
}

// The text with a line inserted before line n (1-based).
inline std::string with_inserted(const std::string& text, int n, const std::string& line) {
    std::vector<std::string> lines = split_lines(text);
    lines.insert(lines.begin() + (n - 1), line);
    return join_lines(lines);
}

// The text without its line n (1-based).
inline std::string without_line(const std::string& text, int n) {
    std::vector<std::string> lines = split_lines(text);
    lines.erase(lines.begin() + (n - 1));
    return join_lines(lines);
}

inline std::string to_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Log of reading the given parameter file into a fresh record, and the result code.
struct Outcome {
    int code;
    std::string log;
};

inline Outcome read_outcome(const std::string& content) {
    LoggedGw run;
    const int code = run.read(content);
    return {code, run.log()};
}

}  // namespace inputtest
