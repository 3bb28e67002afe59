/*
 * Checks the readers of a run's result file and log against one fixture case. The read functions
 * take a path and the parse functions take text already in memory; both fill a struct of figures
 * and, on failure, a ReadError. Tests of variants load the fixture, edit its text and read the
 * result, so they depend on the exact wording and spacing of the fixture files.
 */
#include "permit/run_files.hpp"

#include <gtest/gtest.h>

#include "support/files.hpp"

namespace {

const std::string kCases = std::string(VARN_TEST_CASES) + "/report/";

}  // namespace

TEST(read_result_file, reads_every_block_of_a_complete_file) {
    permit::ResultFile r;
    permit::ReadError err;
    ASSERT_TRUE(permit::read_result_file(kCases + "varn_output.txt", r, err)) << permit::error_text(err);
    EXPECT_EQ(r.Gdx, 5.0);
    EXPECT_EQ(r.Gdz, 1.5);
    EXPECT_EQ(r.x_first, -5.0);
    EXPECT_EQ(r.x_last, 15.0);
    // The count follows from the window and the spacing: (15 - (-5)) / 5 + 1 = 5.
    EXPECT_EQ(r.x_count, 5);
    EXPECT_EQ(r.nz, 3);
    EXPECT_EQ(r.x, (std::vector<double>{-5.0, 0.0, 5.0, 10.0, 15.0}));
    // nz counts steps, not levels: 3 steps of 1.5 give the four values 0 to 4.5.
    EXPECT_EQ(r.z, (std::vector<double>{0.0, 1.5, 3.0, 4.5}));
    // Indexed by block, then z level, then x point, here 2 by 4 by 5. The size is asserted because
    // indexing past the end of a shorter vector is undefined.
    ASSERT_EQ(r.section.size(), 2u);
    ASSERT_EQ(r.section[0].size(), 4u);
    EXPECT_EQ(r.section[0][2], (std::vector<double>{10.2, 14.2, 12.6, 11.1, 10.2}));
    EXPECT_EQ(r.section[1][3], (std::vector<double>{10.2, 8.1, 9.2, 9.9, 0.0}));
    ASSERT_EQ(r.monthly_mean.size(), 2u);
    EXPECT_EQ(r.monthly_mean[1], (std::vector<double>{10.15, 7.3, 8.8, 9.75, 0.0}));
    ASSERT_TRUE(r.Lmax.has_value());
    EXPECT_EQ(*r.Lmax, 12.5);
    EXPECT_FALSE(r.Lmax_mean.has_value());  // the "kann nicht berechnen werden" line with -1
    EXPECT_EQ(r.LY, 4.2);
    EXPECT_EQ(r.Bmax, 6.3);
    EXPECT_EQ(r.capture_halfwidth, (std::vector<double>{0.6, 1.6, 2.4, 2.8, 3.0}));
    ASSERT_EQ(r.warm_halfwidth.size(), 2u);
    EXPECT_EQ(r.warm_halfwidth[0], (std::vector<double>{0.0, 1.2, 2.1, 1.0, 0.0}));
    EXPECT_EQ(r.cold_halfwidth[1], (std::vector<double>{0.0, 1.5, 2.1, 0.0, 0.0}));
}

TEST(read_result_file, tolerates_windows_line_breaks_and_one_final_line_break) {
    std::string text = testsupport::read_file(kCases + "varn_output.txt");
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& t : {crlf, text + "\n"}) {
        permit::ResultFile r;
        permit::ReadError err;
        EXPECT_TRUE(permit::parse_result_text(t, "varn_output.txt", r, err)) << permit::error_text(err);
        EXPECT_EQ(r.section.size(), 2u);
    }
}

TEST(read_result_file, takes_the_value_of_both_extent_lines_and_the_failure_of_both) {
    std::string text = testsupport::read_file(kCases + "varn_output.txt");
    // The fixture has a number on the first extent line and the failure on the mean line; here the
    // two are exchanged. The literals are split because a hex escape takes in every hex digit
    // after it: without the break, \xDF would swallow the e that follows.
    const std::string none =
        " -1    Max Ausbreitung der Temp.anomalie kann nicht berechnen werden >>  Berechnungsdauer vergr\xF6\xDF"
        "ern";
    const std::string mean =
        " 7.250000    Maximale Ausbreitung der Temperaturanomalie in m f\xFC"
        "r dT >= 1\xB0"
        "C - Mittelwert \xFC"
        "ber GW M\xE4"
        "chtigkeit";
    // a is where the extent entry starts, b the end of its line, c the end of the next line. Both
    // lines are cut out, and the line break at c stays to close the new mean line. This needs
    // 12.500000 to occur first on the extent line.
    const std::size_t a = text.find(" 12.500000");
    const std::size_t b = text.find('\n', a);
    const std::size_t c = text.find('\n', b + 1);
    text = text.substr(0, a) + none + "\n" + mean + text.substr(c);
    permit::ResultFile r;
    permit::ReadError err;
    ASSERT_TRUE(permit::parse_result_text(text, "varn_output.txt", r, err)) << permit::error_text(err);
    EXPECT_FALSE(r.Lmax.has_value());
    ASSERT_TRUE(r.Lmax_mean.has_value());
    EXPECT_EQ(*r.Lmax_mean, 7.25);
}

TEST(read_log_file, reads_the_echo_the_ellipse_axes_and_the_plume_estimate) {
    permit::LogFigures log;
    permit::ReadError err;
    ASSERT_TRUE(permit::read_log_file(kCases + "log.txt", log, err)) << permit::error_text(err);
    EXPECT_EQ(log.step, 11);
    EXPECT_EQ(log.nc_y, 3);
    EXPECT_EQ(log.Gdz, 1.5);
    EXPECT_EQ(log.Gdz_line, 21);
    EXPECT_EQ(log.LX, 10.0);
    EXPECT_EQ(log.LY, 4.2);
    EXPECT_EQ(log.L_Ingerle, 534.0);
    EXPECT_EQ(log.B_Ingerle, 81.4);
}

struct LogFault {
    const char* name;
    std::string from, to;  // first occurrence of `from` replaced by `to`
    int line;
    const char* message;
};

TEST(read_log_file, rejects_a_log_without_what_the_report_needs) {
    const std::string text = testsupport::read_file(kCases + "log.txt");
    // A line break at the start of `from` ties the match to the start of a line. 1l ends in a
    // letter, so a reader that stopped at the first non-digit would accept it as 1. The unfinished
    // run loses its whole line, which leaves the log one line shorter: 66 there, 67 for the axes.
    const LogFault faults[] = {
        {"axes missing", "\n4 Hauptachsen", "\n4 Haupt", 67, "no entry for the ellipse axes"},
        {"step not a number", "3 step   11", "3 step   1l", 19, "malformed entry"},
        {"run did not finish", "\n2 SUCESS - PROGRAMM TERMINATES CORRECT", "", 66, "did not finish"},
        {"error entry", "\n2 nz     3", "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1", 60,
         "the run ended with an error"},
    };
    for (const LogFault& f : faults) {
        std::string t = text;
        const std::size_t at = t.find(f.from);
        // replace throws std::out_of_range for npos, so a fixture without the text has to end the
        // test here.
        ASSERT_NE(at, std::string::npos) << f.name;
        t.replace(at, f.from.size(), f.to);
        permit::LogFigures log;
        permit::ReadError err;
        EXPECT_FALSE(permit::parse_log_text(t, "log.txt", log, err)) << f.name;
        EXPECT_EQ(err.line, f.line) << f.name;
        EXPECT_NE(err.what.find(f.message), std::string::npos) << f.name << ": " << err.what;
    }
}

namespace {

// The fixture with its output grid stretched: spacing, first and last point and the x row.
std::string stretched_grid(const std::string& gdx, const std::string& first, const std::string& last,
                           const std::string& row) {
    std::string text = testsupport::read_file(kCases + "varn_output.txt");
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    // The blank before the number and the word after it tie the match to one line; a bare 5.000000
    // would also be found inside -5.000000 and 15.000000.
    replace(" 5.000000   Abstand", " " + gdx + "   Abstand");
    replace(" -5.000000   Minimum", " " + first + "   Minimum");
    replace(" 15.000000   Maximal", " " + last + "   Maximal");
    replace("   -5.0     0.0     5.0    10.0    15.0 ", row);
    return text;
}

}  // namespace

// A fast flow (a large kf with --site-values=input) sends the automatic output window thousands
// of km downstream: the reader takes every position varn's grid can reach (its most points at the
// widest spacing) and refuses only what lies beyond.
TEST(read_result_file, takes_positions_along_the_flow_as_far_as_the_output_grid_can_reach) {
    // The first grid still has (1500000 + 500000) / 500000 + 1 = 5 points, so the fixture's five
    // values per row keep fitting. In the second the last position, 1.5e9, lies beyond the 1e9
    // named in the error.
    const struct {
        std::string text;
        bool read;
    } cases[] = {
        {stretched_grid("500000.000000", "-500000.000000", "1500000.000000",
                        " -500000.0       0.0  500000.0 1000000.0 1500000.0 "),
         true},
        {stretched_grid("500000.000000", "-500000000.000000", "1500000000.000000",
                        " -500000000.0 0.0 500000000.0 1000000000.0 1500000000.0 "),
         false},
    };
    for (const auto& c : cases) {
        testsupport::ScratchDir dir;
        testsupport::write_file(dir / "varn_output.txt", c.text);
        permit::ResultFile r;
        permit::ReadError err;
        EXPECT_EQ(permit::read_result_file((dir / "varn_output.txt").string(), r, err), c.read)
            << permit::error_text(err);
        if (c.read) {
            EXPECT_EQ(r.x_last, 1500000.0);
            EXPECT_EQ(r.x.back(), 1500000.0);
        } else {
            EXPECT_NE(permit::error_text(err).find("outside \u00b11e+09"), std::string::npos)
                << permit::error_text(err);
        }
    }
}
