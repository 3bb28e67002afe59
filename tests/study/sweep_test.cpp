// varn-study sweep run as a real process with the real varn on a small parameter file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "study/parameter_file.hpp"
#include "study_run.hpp"

namespace {

using namespace studytest;
using testsupport::read_file;
using testsupport::ScratchDir;

// Two values of each of two parameters give 2 x 2 = 4 cases. The output folder "out" is relative,
// so it lands in the scratch directory the process is started in. The resume test replaces element
// 3, the first --vary value, by index, so the order of these arguments matters.
const std::vector<std::string> kSweep{
    "sweep", kBase, "--vary", "lamb_H=1.5,2.5", "--vary", "rate_factor=0.5,1.5", "--out", "out", "--jobs", "2"};

}  // namespace

// Checks the sweep from two sides: each case's log and result file must match those of a varn
// process started separately, and each figure in the summary row must match what is read here from
// that separate run's files.
TEST(sweep, every_row_equals_a_separate_varn_run_on_the_case_file) {
    ScratchDir dir;
    const auto r = run_study(dir.path(), kSweep);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const auto rows = read_csv(dir / "out/summary.csv");
    ASSERT_EQ(rows.size(), 5u);
    const auto& h = rows[0];
    // Fixes the names and the order of the columns; below, the figures are looked up by name
    // through this header row.
    EXPECT_EQ(h, (std::vector<std::string>{"case", "lamb_H", "rate_factor", "result", "Lmax", "Lmax_mean", "ellipse_lx",
                                           "ellipse_ly", "capture_width", "extent_2K", "extent_3K", "extent_6K",
                                           "seconds", "reason"}));
    // The parameter given last changes fastest: case 2 has lamb_H 1.5 with rate_factor 1.5, and
    // lamb_H moves to 2.5 only at case 3. Row 0 of the CSV is the header, so row k belongs to
    // values[k - 1].
    const char* values[4][2] = {{"1.5", "0.5"}, {"1.5", "1.5"}, {"2.5", "0.5"}, {"2.5", "1.5"}};
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const auto& row = rows[k];
        // Must stop the test on a mismatch, because the column indexes taken from the header are
        // used on this row without a further check.
        ASSERT_EQ(row.size(), h.size());
        EXPECT_EQ(row[0], "case_000" + std::to_string(k));
        EXPECT_EQ(row[1], values[k - 1][0]);
        EXPECT_EQ(row[2], values[k - 1][1]);

        // The same case file run by hand with the options a study uses.
        ScratchDir alone;
        // The input is the one the sweep wrote, so this comparison covers the run and the summary;
        // whether the input itself is right is checked in the next test.
        testsupport::write_file(alone / "varn_input.txt", read_file(dir / "out" / row[0] / "varn_input.txt"));
        const auto v = testsupport::run_in(alone.path(), VARN_EXE, "--site-values=input --netcdf --thresholds=1,2,3,6");
        const std::string log = read_file(alone / "log.txt");
        const std::string result = read_file(alone / "varn_output.txt");
        // The timing entry differs between any two runs, so it is cut from both logs before they
        // are compared.
        EXPECT_EQ(testsupport::without_timing(read_file(dir / "out" / row[0] / "log.txt")),
                  testsupport::without_timing(log));
        EXPECT_EQ(read_file(dir / "out" / row[0] / "varn_output.txt"), result);

        EXPECT_EQ(row[column(h, "result")], std::to_string(v.exit_status));
        // The line must not contain "Mittelwert", so that the maximum is not taken from a line
        // about the mean.
        EXPECT_EQ(row[column(h, "Lmax")], word_of_line(log, "Maximale Ausbreitung", 1, "Mittelwert"));
        // The byte FC is the Latin-1 u-umlaut. The literal is split after it because a hex escape
        // takes every hex digit that follows, and the "b" and "e" of "ber" would be read as part
        // of it.
        EXPECT_EQ(row[column(h, "Lmax_mean")], word_of_line(log,
                                                            "Mittelwert \xFC"
                                                            "ber GW",
                                                            1));
        double lx = 0, ly = 0;
        const std::string axes = log.substr(log.find("Hauptachsen"));
        // A blank in the format matches any run of white space, so the padding in the log does not
        // matter. The axes are then compared as numbers, not as text.
        ASSERT_EQ(std::sscanf(axes.c_str(), "Hauptachsen der Ausbreitungsellipse LX = %lf   LY = %lf", &lx, &ly), 2);
        EXPECT_EQ(std::strtod(row[column(h, "ellipse_lx")].c_str(), nullptr), lx);
        EXPECT_EQ(std::strtod(row[column(h, "ellipse_ly")].c_str(), nullptr), ly);
        EXPECT_EQ(row[column(h, "capture_width")], word_of_line(result, "Max hydraulische Breite", 0));
        // word_of_line returns an empty string when no line matches, so the equality above would
        // also hold if both sides had found nothing.
        EXPECT_FALSE(row[column(h, "Lmax")].empty());
        // The extents above 1 K are those of the separate run's fields file (thresholds 1, 2, 3, 6 K),
        // where it gives one; all empty without the file or ncdump.
        std::vector<std::string> extents(4, "");
        if (fs::exists(alone / "varn_fields.nc") && std::system("command -v ncdump > /dev/null") == 0) {
            const auto d = testsupport::run_in(alone.path(), "ncdump", "-v anomaly_extent varn_fields.nc");
            // The search starts at "data:" to pass over the mentions of the variable in the header
            // part of the dump. 16 is the length of "anomaly_extent =", and the list ends at the
            // next semicolon.
            std::string data = d.out.substr(d.out.find("anomaly_extent =", d.out.find("data:")) + 16);
            data = data.substr(0, data.find(';'));
            std::stringstream in(data);
            // One entry per threshold, blanks and line breaks trimmed. For example "12.5, _, -1,
            // 3" becomes "12.500000", "", "" and "3.000000": the fill mark "_" and negative values
            // count as no extent.
            for (std::string& e : extents) {
                std::getline(in, e, ',');
                e.erase(0, e.find_first_not_of(" \n"));
                e.erase(e.find_last_not_of(" \n") + 1);
                if (e == "_" || e[0] == '-') e.clear();
                // The summary gives every figure with six decimals.
                if (!e.empty()) {
                    char six[64];
                    std::snprintf(six, sizeof six, "%.6f", std::strtod(e.c_str(), nullptr));
                    e = six;
                }
            }
        }
        // The entries follow the thresholds 1, 2, 3, 6, so 2 K is at index 1; index 0, for 1 K,
        // has no column in the summary.
        EXPECT_EQ(row[column(h, "extent_2K")], extents[1]);
        EXPECT_EQ(row[column(h, "extent_3K")], extents[2]);
        EXPECT_EQ(row[column(h, "extent_6K")], extents[3]);
        EXPECT_EQ(row[column(h, "reason")], "");
    }
    // The page holds the three parts and nothing from the network.
    const std::string page = read_file(dir / "out/study.html");
    for (const char* part : {"<svg", "class=\"worst\"", "class=\"bar\"", "<table class=\"summary\">", "case_0004"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    for (const char* banned : {"<script", "src=", "<link", "url("}) EXPECT_EQ(page.find(banned), std::string::npos);
}

// Looks at the first and the last case, which hold the lower and the upper value of both
// parameters.
TEST(sweep, case_files_differ_from_the_base_only_on_the_varied_lines) {
    ScratchDir dir;
    ASSERT_EQ(run_study(dir.path(), kSweep).exit_status, 0);
    const std::vector<std::string> base = lines_of(read_file(kBase));
    // lamb_H stands on line 15, the four monthly rates on lines 26 to 29.
    for (const auto& [name, lamb, factor] : {std::tuple{"case_0001", 1.5, 0.5}, std::tuple{"case_0004", 2.5, 1.5}}) {
        const std::vector<std::string> lines = lines_of(read_file(dir / "out" / name / "varn_input.txt"));
        ASSERT_EQ(lines.size(), base.size());
        for (std::size_t i = 0; i < base.size(); ++i) {
            const bool varied = i == 14 || (i >= 25 && i <= 28);
            if (!varied) {
                EXPECT_EQ(lines[i], base[i]) << name << " line " << i + 1;
                continue;
            }
            char* rest = nullptr;
            const double v = std::strtod(lines[i].c_str(), &rest);
            const double b = std::strtod(base[i].c_str(), nullptr);
            // lamb_H replaces the value in the file, while rate_factor multiplies it: with 0.5
            // each monthly rate must be half of the base rate.
            EXPECT_DOUBLE_EQ(v, i == 14 ? lamb : b * factor) << name << " line " << i + 1;
            // The comment keeps its column.
            EXPECT_EQ(lines[i].substr(12), base[i].substr(12)) << name << " line " << i + 1;
        }
    }
}

TEST(sweep, a_second_run_resumes_and_runs_only_the_cases_without_complete_outputs) {
    ScratchDir dir;
    ASSERT_EQ(run_study(dir.path(), kSweep).exit_status, 0);
    // Kept in memory because the second run writes to the same summary path.
    const std::string first = read_file(dir / "out/summary.csv");
    // Mark every log with an old time; a case that runs again writes a new log.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const char* c : {"case_0001", "case_0002", "case_0003", "case_0004"})
        fs::last_write_time(dir / "out" / c / "log.txt", old);
    // The log stays in place, so this case shows that a log alone does not make a case complete.
    fs::remove(dir / "out/case_0003/varn_output.txt");

    const auto again = run_study(dir.path(), kSweep);
    ASSERT_EQ(again.exit_status, 0) << again.err;
    // An unchanged time stamp proves the case was skipped, since a new run would have rewritten
    // its log.
    for (const char* c : {"case_0001", "case_0002", "case_0004"})
        EXPECT_EQ(fs::last_write_time(dir / "out" / c / "log.txt"), old) << c << " ran twice";
    EXPECT_GT(fs::last_write_time(dir / "out/case_0003/log.txt"), old);
    // The time a case took is left out, as case 3 was computed again; all other columns must come
    // out the same whether a case ran or was resumed.
    EXPECT_EQ(without(read_csv(dir / "out/summary.csv"), "seconds"), without(study::parse_csv(first), "seconds"));

    // Changed values make new case files; their old outputs are not taken for the new ones.
    std::vector<std::string> changed = kSweep;
    changed[3] = "lamb_H=1.5,3.5";
    // Case 3 got a new log in the second run, so all four are set back before the third.
    for (const char* c : {"case_0001", "case_0002", "case_0003", "case_0004"})
        fs::last_write_time(dir / "out" / c / "log.txt", old);
    ASSERT_EQ(run_study(dir.path(), changed).exit_status, 0);
    // Cases 1 and 2 have lamb_H 1.5 in both sweeps and are kept. Cases 3 and 4 go from 2.5 to 3.5
    // and must run again although their outputs are complete.
    EXPECT_EQ(fs::last_write_time(dir / "out/case_0001/log.txt"), old);
    EXPECT_EQ(fs::last_write_time(dir / "out/case_0002/log.txt"), old);
    EXPECT_GT(fs::last_write_time(dir / "out/case_0003/log.txt"), old);
    EXPECT_GT(fs::last_write_time(dir / "out/case_0004/log.txt"), old);
}

TEST(sweep, a_failing_case_is_a_row_with_its_result_and_reason_and_the_sweep_goes_on) {
    ScratchDir dir;
    const auto r = run_study(dir.path(), {"sweep", kBase, "--vary", "year=0,2", "--out", "out", "--jobs", "1"});
    // The sweep's own status is 1 when a case fails; the 2 in the result column below is the
    // status of the varn process for year=0.
    EXPECT_EQ(r.exit_status, 1);
    const auto rows = read_csv(dir / "out/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    const auto& h = rows[0];
    EXPECT_EQ(rows[1][column(h, "result")], "2");
    EXPECT_NE(rows[1][column(h, "reason")].find("nc_y < 2"), std::string::npos) << rows[1][column(h, "reason")];
    // A failed case leaves its figures empty, while the case after it still runs and gets its own.
    EXPECT_EQ(rows[1][column(h, "Lmax")], "");
    EXPECT_EQ(rows[2][column(h, "result")], "0");
    EXPECT_NE(rows[2][column(h, "Lmax")], "");
    EXPECT_NE(read_file(dir / "out/study.html").find("class=\"failed\""), std::string::npos);
}
