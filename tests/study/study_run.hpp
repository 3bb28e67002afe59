#pragma once
// Running varn-study as a real process, and reading what a study leaves behind.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "study/csv.hpp"
#include "study/job_list.hpp"
#include "support/files.hpp"
#include "support/varn_run.hpp"

namespace studytest {

namespace fs = std::filesystem;

inline const std::string kBase = std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt";

// varn-study with the arguments, each quoted for the shell, in `dir`.
inline testsupport::ProcessResult run_study(const fs::path& dir, const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += study::shell_quote(a) + " ";
    return testsupport::run_in(dir, VARN_STUDY_EXE, line);
}

inline std::vector<std::vector<std::string>> read_csv(const fs::path& p) {
    return study::parse_csv(testsupport::read_file(p));
}

// The column of a CSV header.
inline std::size_t column(const std::vector<std::string>& header, const std::string& name) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// The rows without one column.
inline std::vector<std::vector<std::string>> without(std::vector<std::vector<std::string>> rows,
                                                     const std::string& name) {
    if (rows.empty()) return rows;
    const std::size_t c = column(rows[0], name);
    for (auto& r : rows)
        if (c < r.size()) r.erase(r.begin() + static_cast<std::ptrdiff_t>(c));
    return rows;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return lines;
}

// Blank-separated word n (from 0) of the first line of `text` that contains `marker` and not
// `not_marker`.
inline std::string word_of_line(const std::string& text, const std::string& marker, int n,
                                const std::string& not_marker = "\x01") {
    for (const std::string& l : lines_of(text)) {
        if (l.find(marker) == std::string::npos || l.find(not_marker) != std::string::npos) continue;
        std::stringstream in(l);
        std::string w;
        for (int i = 0; i <= n; ++i) in >> w;
        return w;
    }
    return "";
}

}  // namespace studytest
