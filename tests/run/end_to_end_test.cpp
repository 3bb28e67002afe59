// Whole runs of the program as a user starts it, checked against the result file's layout
// and, for one small case, byte for byte against a reviewed result.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input/input_fixture.hpp"
#include "support/files.hpp"
#include "support/varn_run.hpp"

using testsupport::read_file;
using testsupport::run_varn;
using testsupport::without_timing;
using inputtest::with_line;

namespace {

const std::string kCases = std::string(VARN_TEST_CASES) + "/run/";

// The integer that follows a log entry's label, -1 when the entry is missing.
int logged_int(const std::string& log, const std::string& label) {
    const auto at = log.find(label);
    return at == std::string::npos ? -1 : std::stoi(log.substr(at + label.size()));
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

int count_values(const std::string& row) {
    std::istringstream in(row);
    int n = 0;
    for (double v; in >> v;) ++n;
    return n;
}

// Checks the block layout of a complete result file with mon months and nz layers.
void expect_complete_layout(const std::string& output, int mon, int nz) {
    const auto lines = split_lines(output);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(17 + mon * (nz + 5)));
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines.back(), "______________________END FILE________________________");
    EXPECT_NE(output.back(), '\n');
    const int x_count = std::stoi(lines[6]);
    EXPECT_EQ(std::stoi(lines[8]), nz + 1);
    EXPECT_EQ(count_values(lines[7]), x_count);
    EXPECT_EQ(count_values(lines[9]), nz + 1);
    std::vector<std::size_t> along_x;  // indices of every row that runs along the output grid
    std::size_t i = 10;
    for (int m = 1; m <= mon; ++m, ++i) {
        EXPECT_EQ(lines[i], "#    xz Temperaturmatrix f\xFCr MON = " + std::to_string(m));
        for (int k = 0; k <= nz; ++k) along_x.push_back(++i);
    }
    EXPECT_EQ(lines[i].rfind("#    Ausgabe der mittleren GW Temperaturen", 0), 0u);
    for (int m = 1; m <= mon; ++m) along_x.push_back(++i);
    i += 4;  // two extent lines, the two plan-view width lines
    EXPECT_NE(lines[i].find("Max hydraulische Breite bei Qmax"), std::string::npos);
    for (int r = 0; r <= 2 * mon; ++r) along_x.push_back(++i);
    EXPECT_EQ(i + 2, lines.size());
    for (const auto row : along_x) {
        EXPECT_EQ(count_values(lines[row]), x_count) << "line " << row + 1;
        EXPECT_EQ(lines[row].back(), ' ') << "line " << row + 1;
    }
}

}  // namespace

TEST(end_to_end, small_cooling_well_reproduces_its_reviewed_log_and_result_file) {
    const testsupport::VarnRun r = run_varn(read_file(kCases + "small_cooling_well.txt"));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "\n***\n***\n Result Heat = 0");
    EXPECT_EQ(without_timing(r.log), read_file(kCases + "small_cooling_well.expected_log"));
    EXPECT_EQ(r.result, read_file(kCases + "small_cooling_well.expected_output"));
    expect_complete_layout(r.result, 4, 7);
}

TEST(end_to_end, every_bundled_example_writes_a_complete_result_file) {
    int examples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VARN_EXAMPLES)) {
        if (entry.path().extension() != ".txt") continue;
        ++examples;
        SCOPED_TRACE(entry.path().filename().string());
        const testsupport::VarnRun r = run_varn(read_file(entry.path()));
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_TRUE(r.out.ends_with("*\n Result Heat = 0"));
        EXPECT_EQ(r.log.rfind("\n_______________________________________________\n", 0), 0u);
        EXPECT_TRUE(r.log.ends_with("\n2 SUCESS - PROGRAMM TERMINATES CORRECT"));
        EXPECT_EQ(r.log.find("nan"), std::string::npos);
        EXPECT_EQ(r.result.find("nan"), std::string::npos);
        const int mon = logged_int(r.log, "\n3 mon    ");
        const int nz = logged_int(r.log, "\n2 nz     ");
        ASSERT_TRUE(mon > 0 && nz > 0);
        expect_complete_layout(r.result, mon, nz);
    }
    EXPECT_GE(examples, 2);
}

TEST(end_to_end, one_year_simulates_two_and_writes_the_header_in_the_first) {
    const testsupport::VarnRun r = run_varn(with_line(read_file(kCases + "small_cooling_well.txt"), 5, "1   year"));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "\n**\n**\n Result Heat = 0");
    expect_complete_layout(r.result, 4, 7);
}

TEST(end_to_end, given_output_spacing_is_kept) {
    const testsupport::VarnRun r = run_varn(with_line(read_file(kCases + "small_cooling_well.txt"), 38, "5   Gdx"));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.log.find("AUTOSET gw.Gdx"), std::string::npos);
    const auto lines = split_lines(r.result);
    EXPECT_EQ(lines[2], " 5.000000   Abstand der Gitterpunkte im Grid in x Richtung m");
    EXPECT_EQ(lines[4], " -10.000000   Minimum Wert x - Aufstrom von Brunnen = 0.0");
    EXPECT_EQ(lines[7].substr(0, 24), "  -10.0    -5.0     0.0 ");
    expect_complete_layout(r.result, 4, 7);
}

TEST(end_to_end, undisturbed_aquifer_reports_both_extents_as_not_computable) {
    std::string input = read_file(kCases + "small_cooling_well.txt");
    for (int line = 26; line <= 33; ++line) input = with_line(input, line, "0");  // no flow, no temperature change
    const testsupport::VarnRun r = run_varn(input);
    EXPECT_EQ(r.exit_status, 0);
    const std::string tail =
        " -1    Max Ausbreitung der Temp.anomalie kann nicht berechnen werden >>  Berechnungsdauer vergr\xF6\xDF" "ern";
    const std::string tail_mean =
        " -1    Max Ausbreitung der Temp.anomalie (MW) kann nicht berechnen werden >>  Berechnungsdauer "
        "vergr\xF6\xDF" "ern";
    EXPECT_NE(r.result.find("\n" + tail + "\n" + tail_mean + "\n"), std::string::npos);
    EXPECT_NE(r.log.find("\n4" + tail + "\n4" + tail_mean), std::string::npos);
    expect_complete_layout(r.result, 4, 7);
}
