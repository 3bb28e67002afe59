// Whole runs of the program as a user starts it, checked against the result file's layout
// and, for one small case, byte for byte against a reviewed result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "input/input_fixture.hpp"
#include "support/files.hpp"
#include "support/varn_run.hpp"

using inputtest::with_line;
using testsupport::read_file;
using testsupport::run_varn;
using testsupport::without_timing;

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

namespace {

// A bundled example with the numbers an engineer reads from its log, and its result file's
// size and FNV-1a checksum, which pin every other byte of it.
struct Example {
    const char* file;
    const char* Bmax;       // the log's width line
    const char* Lmax;       // the log's 1 K extent line, up to the text
    const char* Lmax_mean;  // the same for the filter-layer mean
    const char* axes;       // the log's ellipse line
    std::size_t result_size;
    std::uint64_t result_fnv1a;
};

const Example kExamples[] = {
    {"varn_input.txt", "\n4 Bmax   70.628119\n", "\n4 221.984513    Maximale Ausbreitung",
     "\n4 216.576761    Maximale Ausbreitung",
     "\n4 Hauptachsen der Ausbreitungsellipse LX = 225.000000   LY = 64.112854  \n", 1143254, 0x0bd93a75c7c9e06aULL},
    {"cooling_well_input.txt", "\n4 Bmax   131.839156\n", "\n4 188.712034    Maximale Ausbreitung",
     "\n4 184.480116    Maximale Ausbreitung",
     "\n4 Hauptachsen der Ausbreitungsellipse LX = 200.000000   LY = 60.000000  \n", 1058115, 0xde94c8c864506e9aULL},
};

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// The number that follows label in text, as the report prints lengths: "%.2f m".
std::string metres_after(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return "missing " + label;
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.2f m", std::stod(text.substr(at + label.size())));
    return shown;
}

// Names the example in the test's name instead of its bytes.
void PrintTo(const Example& e, std::ostream* os) { *os << e.file; }

class bundled_example : public testing::TestWithParam<Example> {};

}  // namespace

// Each example runs once: the run's files are pinned, and varn-report then turns the same run
// directory into a page that shows the run's key numbers.
TEST_P(bundled_example, pins_its_extents_widths_and_result_file_and_reports_them) {
    const Example& e = GetParam();
    testsupport::ScratchDir dir;
    testsupport::write_file(dir / "varn_input.txt", read_file(std::string(VARN_EXAMPLES) + "/" + e.file));
    const auto run = testsupport::run_in(dir.path(), VARN_EXE);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("*\n Result Heat = 0"));
    const std::string log = read_file(dir / "log.txt");
    const std::string result = read_file(dir / "varn_output.txt");
    EXPECT_TRUE(log.ends_with("\n2 SUCESS - PROGRAMM TERMINATES CORRECT"));
    for (const char* line : {e.Bmax, e.Lmax, e.Lmax_mean, e.axes}) EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(result.size(), e.result_size);
    EXPECT_EQ(fnv1a(result), e.result_fnv1a);
    const int mon = logged_int(log, "\n3 mon    ");
    const int nz = logged_int(log, "\n2 nz     ");
    ASSERT_TRUE(mon > 0 && nz > 0);
    expect_complete_layout(result, mon, nz);

    const auto report = testsupport::run_in(dir.path(), VARN_REPORT_EXE);
    ASSERT_EQ(report.exit_status, 0) << report.err;
    const std::string page = read_file(dir / "varn_report.html");
    ASSERT_FALSE(page.empty());
    // The pinned lines were found in the log, so their numbers are the run's.
    for (const std::string& shown :
         {metres_after(log, "\n4 Bmax   "), metres_after(e.Lmax, "\n4 "), metres_after(e.Lmax_mean, "\n4 "),
          metres_after(log, "LY = ") + " &#215; " + metres_after(log, "LX = ")})
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(end_to_end, bundled_example, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& info) {
                             std::string name = info.param.file;
                             name.resize(name.find('.'));
                             return name;
                         });

TEST(end_to_end, every_bundled_example_has_its_pinned_numbers) {
    for (const auto& entry : std::filesystem::directory_iterator(VARN_EXAMPLES)) {
        if (entry.path().extension() != ".txt") continue;
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(
            std::any_of(std::begin(kExamples), std::end(kExamples), [&](const Example& e) { return name == e.file; }))
            << name << " runs in no test: add its numbers to kExamples";
    }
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
        " -1    Max Ausbreitung der Temp.anomalie kann nicht berechnen werden >>  Berechnungsdauer vergr\xF6\xDF"
        "ern";
    const std::string tail_mean =
        " -1    Max Ausbreitung der Temp.anomalie (MW) kann nicht berechnen werden >>  Berechnungsdauer "
        "vergr\xF6\xDF"
        "ern";
    EXPECT_NE(r.result.find("\n" + tail + "\n" + tail_mean + "\n"), std::string::npos);
    EXPECT_NE(r.log.find("\n4" + tail + "\n4" + tail_mean), std::string::npos);
    expect_complete_layout(r.result, 4, 7);
}
