// The output window as the user gives it: the grid runs from its first point x_first (the
// multiple of Gdx just downstream of the upstream stagnation point) up to maxx_out; minx_out
// does not bound it. An inverted window or an empty grid runs with a warning and is refused
// only under --strict.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "input/input_fixture.hpp"
#include "support/files.hpp"
#include "support/varn_run.hpp"

using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

// Lines of the small four-period case: 38 Gdx, 39 minx_out, 40 maxx_out. Its capture width at
// the peak flow puts the upstream stagnation point near -10 m, so with Gdx 5 the first grid
// point is -5 m.
std::string small_with(const char* gdx, const char* minx, const char* maxx) {
    std::string text = read_file(VARN_TEST_CASES "/robust/small.txt");
    text = inputtest::with_line(text, 38, gdx);
    text = inputtest::with_line(text, 39, minx);
    return inputtest::with_line(text, 40, maxx);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int tokens_in(const std::string& row) {
    std::istringstream in(row);
    int n = 0;
    for (std::string t; in >> t;) ++n;
    return n;
}

}  // namespace

TEST(output_window, runs_from_the_first_grid_point_to_maxx_out_whatever_minx_out_says) {
    const struct {
        const char* name;
        const char *gdx, *minx, *maxx;
        bool strict;
        int exit_status;
        const char* first_line;  // the "Minimum Wert x" line
        const char* last_line;   // the "Maximal Wert x" line
        int count;
        const char* x_row;                  // the x vector row
        std::vector<const char*> warnings;  // parts of standard error
        const char* log_end;                // the log's last entry when refused
    } cases[] = {
        {"inverted window, grid of twelve points",
         "5",
         "100",
         "50",
         false,
         0,
         " -5.000000",
         " 50.000000",
         12,
         "   -5.0     0.0     5.0    10.0    15.0    20.0    25.0    30.0    35.0    40.0    45.0    50.0 ",
         {"line 40: maxx_out = 50 lies upstream of minx_out = 100"},
         nullptr},
        {"maxx_out on the first grid point",
         "5",
         "0",
         "-5",
         false,
         0,
         " -5.000000",
         " -5.000000",
         1,
         "   -5.0 ",
         {},
         nullptr},
        {"inverted window of one point",
         "5",
         "10",
         "-5",
         false,
         0,
         " -5.000000",
         " -5.000000",
         1,
         "   -5.0 ",
         {"line 40: maxx_out = -5 lies upstream of minx_out = 10"},
         nullptr},
        // An empty grid has no last point: the line shows x_first, every row along x is empty.
        {"maxx_out just upstream of the first point",
         "5",
         "0",
         "-6",
         false,
         0,
         " -5.000000",
         " -5.000000",
         0,
         "",
         {"line 40: maxx_out = -6 lies upstream of the first grid point x_first = -5; the output grid is empty"},
         nullptr},
        {"automatic spacing, empty grid",
         "0",
         "0",
         "-50",
         false,
         0,
         " -5.000000",
         " -5.000000",
         0,
         "",
         {"line 40: maxx_out = -50 lies upstream of the first grid point x_first = -5"},
         nullptr},
        {"inverted window and empty grid",
         "5",
         "-20",
         "-30",
         false,
         0,
         " -5.000000",
         " -5.000000",
         0,
         "",
         {"line 40: maxx_out = -30 lies upstream of minx_out = -20",
          "line 40: maxx_out = -30 lies upstream of the first grid point"},
         nullptr},
        {"inverted window under --strict",
         "5",
         "100",
         "50",
         true,
         1,
         nullptr,
         nullptr,
         0,
         nullptr,
         {},
         "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 40: maxx_out = 50 liegt aufstrom von minx_out = 100\n"},
        {"empty grid under --strict",
         "5",
         "0",
         "-6",
         true,
         1,
         nullptr,
         nullptr,
         0,
         nullptr,
         {},
         "\n0 ERROR Eingabefehler in varn_input.txt - Zeile 40: maxx_out = -6 liegt aufstrom von x_first = -5 - "
         "Ausgabegitter leer\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "varn_input.txt", small_with(c.gdx, c.minx, c.maxx));
        const auto r = run_in(dir.path(), VARN_EXE, c.strict ? "--strict" : "");
        EXPECT_EQ(r.exit_status, c.exit_status) << r.err;
        for (const char* w : c.warnings)
            EXPECT_NE(r.err.find(std::string("varn: warning: varn_input.txt, ") + w), std::string::npos) << r.err;
        const std::string result = read_file(dir / "varn_output.txt");
        if (c.log_end != nullptr) {
            EXPECT_TRUE(read_file(dir / "log.txt").ends_with(c.log_end));
            EXPECT_EQ(result, "");
            continue;
        }
        const std::vector<std::string> lines = lines_of(result);
        ASSERT_GT(lines.size(), 10u);
        EXPECT_EQ(lines[4], std::string(c.first_line) + "   Minimum Wert x - Aufstrom von Brunnen = 0.0");
        EXPECT_EQ(lines[5], std::string(c.last_line) + "   Maximal Wert x - Abstrom  von Brunnen = 0.0");
        EXPECT_EQ(std::stoi(lines[6]), c.count);
        EXPECT_EQ(lines[7], c.x_row);
        // Every row along x holds x_count values: the 12 layer rows of each of the 4 months, the
        // 4 monthly means, the capture row and the 8 half-width rows.
        const int nz1 = std::stoi(lines[8]);
        std::vector<std::size_t> rows;
        for (int m = 0; m < 4; ++m)
            for (int k = 0; k < nz1; ++k) rows.push_back(10 + m * (nz1 + 1) + 1 + k);
        const std::size_t means = 10 + 4 * (nz1 + 1) + 1;
        for (int m = 0; m < 4; ++m) rows.push_back(means + m);
        const std::size_t capture = means + 4 + 4;
        for (int i = 0; i < 9; ++i) rows.push_back(capture + i);
        for (const std::size_t row : rows) {
            ASSERT_LT(row, lines.size());
            EXPECT_EQ(tokens_in(lines[row]), c.count) << "line " << row + 1 << ": " << lines[row];
        }
        EXPECT_EQ(lines.size(), 17u + 4u * (nz1 - 1 + 5));
        EXPECT_EQ(lines.back(), "______________________END FILE________________________");

        // minx_out bounds nothing: with it far upstream, where no warning applies to it, the run
        // writes the same result file byte for byte, and the same log but for its echo line.
        const testsupport::VarnRun twin = testsupport::run_varn(small_with(c.gdx, "-1000", c.maxx));
        ASSERT_EQ(twin.exit_status, 0);
        EXPECT_TRUE(twin.result == result) << "the result file depends on minx_out";
        std::string log = testsupport::without_timing(read_file(dir / "log.txt"));
        const std::string twin_log = testsupport::without_timing(twin.log);
        const std::string echo = std::string("\n3 minx_o ") + c.minx;
        const std::size_t at = log.find(echo);
        ASSERT_NE(at, std::string::npos);
        log.replace(at, log.find('\n', at + 1) - at, "\n3 minx_o -1000.000000");
        // A minx_out of 0 is announced as the program's choice.
        if (const std::size_t autoset = log.find("\n2 AUTOSET gw.minx_out"); autoset != std::string::npos)
            log.erase(autoset, std::strlen("\n2 AUTOSET gw.minx_out"));
        EXPECT_EQ(log, twin_log);
    }
}
