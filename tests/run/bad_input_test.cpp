// Parameter files as users get them wrong, each run as a real process: every one ends with a
// complete run or with one code-0 entry that says what is wrong, and a result code that the
// exit status carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_fixture.hpp"
#include "support/files.hpp"
#include "support/varn_run.hpp"

using inputtest::to_crlf;
using inputtest::with_line;
using testsupport::read_file;
using testsupport::run_varn;
using testsupport::VarnRun;
using testsupport::without_timing;

namespace {

using testsupport::count_of;

// Line numbers of tests/cases/robust/small.txt: two years of four periods, two steps each.
constexpr int kYear = 5, kStep = 7, kNe = 11, kQb1 = 26, kQb2 = 27, kTeb2 = 31, kTbc1 = 34, kGdx = 38, kMinxOut = 39,
              kMaxxOut = 40, kAccur = 41, kDtInit = 42, kDtMin = 43;

constexpr int kFatal = -1;  // a fatal numerical error: exit status 1 and no result line

const std::string kInputError = "\n0 ERROR Eingabefehler in varn_input.txt - ";
const std::string kNoMarker = kInputError + "File ende 999 nicht erreicht\n";
const std::string kSuccess = "\n2 SUCESS - PROGRAMM TERMINATES CORRECT";

std::string small() { return read_file(VARN_TEST_CASES "/robust/small.txt"); }

std::string edited(std::vector<std::pair<int, std::string>> edits) {
    std::string text = small();
    for (const auto& [line, value] : edits) text = with_line(text, line, value);
    return text;
}

// The small file with every flow rate set to value.
std::string all_rates(const std::string& value) {
    return edited({{kQb1, value}, {kQb2, value}, {kQb2 + 1, value}, {kQb2 + 2, value}});
}

// Deterministic bytes of every value, line feeds and zeros included.
std::string binary_bytes() {
    std::string bytes;
    unsigned state = 12345u;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>((state >> 16) & 0xFF);
    }
    return bytes;
}

struct Case {
    const char* name;
    std::string input;
    std::string log_end;  // the log's last entry; kSuccess for a complete run
    int code;             // result code and exit status, or kFatal
};

}  // namespace

TEST(bad_input, every_file_ends_in_a_complete_run_or_one_error_entry_with_its_code) {
    // One file per way a run can end; the messages of each check and of the reader are tested
    // row by row in the input, model and numerics rooms.
    const std::vector<Case> cases = {
        // The reader: a file that is no parameter file at all.
        {"binary file", binary_bytes(), kNoMarker, 1},
        // The input checks, here reached through a word that reads as 0.
        {"word for a real", edited({{kNe, "Porositaet"}}),
         kInputError + "ne = 0.000000 muss gr\xF6\xDF"
                       "er als 0 und h\xF6"
                       "chstens 1 sein\n",
         1},
        // The column grid: code 2.
        {"year 0", edited({{kYear, "0"}}), "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1", 2},
        // The model's set-up.
        {"short calendar with a strong well", edited({{kStep, "1"}, {kQb1, "1"}, {kQb2, "1"}}),
         "\n0 Fehler im Grid Festlegung gw.ncol_up > gw.ncol    = 50 > 8\n", 1},
        // Flow rates: the well returns water, so a negative rate is no rate at all.
        {"all rates zero", all_rates("0"), kSuccess, 0},
        {"negative rates", all_rates("-8e-4"), kInputError + "Zeile 26: QB[1] = -0.0008 darf nicht negativ sein\n", 1},
        {"one negative rate", edited({{kQb2, "-8e-4"}}),
         kInputError + "Zeile 27: QB[2] = -0.0008 darf nicht negativ sein\n", 1},
        // Temperatures no site can have, and an output window that ends before it begins.
        {"surface far below absolute zero", edited({{kTbc1, "-1e6"}}),
         kInputError + "Zeile 34: T_BC[1] = -1e+06 unter dem absoluten Nullpunkt -273.15 \xB0"
                       "C\n",
         1},
        {"absurd temperature change", edited({{kTeb2, "-1e300"}}),
         kInputError + "Zeile 31: TEB[2] = -1e+300 - Betrag gr\xF6\xDF"
                       "er als 100 K\n",
         1},
        // minx_out plays no part in the output grid: the run completes (empty grid, with a warning).
        {"inverted output window", edited({{kMinxOut, "-20"}, {kMaxxOut, "-50"}}), kSuccess, 0},
        // Small first and smallest steps are ordinary settings.
        {"DT_MIN 1e-5", edited({{kDtMin, "1e-5"}}), kSuccess, 0},
        {"DT_MIN tiny", edited({{kDtMin, "1e-300"}}), kSuccess, 0},
        {"DT_INIT and DT_MIN tiny", edited({{kDtInit, "1e-12"}, {kDtMin, "1e-300"}}), kSuccess, 0},
        // An accuracy below the rounding of the temperatures with a tiny smallest step: the
        // integrator halves towards steps that change nothing and spends its budget in the
        // ground-temperature pre-run.
        {"integrator budget spent", edited({{kAccur, "1e-300"}, {kDtMin, "1e-300"}}),
         "\n0 Fehler bei Berechnung: Integrator braucht mehr als 1000000 Versuchsschritte f\xFCr einen "
         "Rechenschritt im Vorlauf der Bodentemperatur - ACCUR, DT_MIN und DT_INIT pr\xFC"
         "fen\n",
         1},
        // The output grid, checked after the simulation.
        {"output spacing tiny", edited({{kGdx, "1e-12"}}),
         "\n0 Fehler im Ausgabegitter: Gdx = 1e-12  maxx_out = 906.373  Bmax = 62.7806 - mehr als 100000 Punkte\n", 1},
        // Found by fuzzing: a heat capacity of 2 J/(m³·K) and a smallest step that accepts every
        // step make the conduction blow up.
        {"unstable conduction", read_file(VARN_TEST_CASES "/robust/fuzz_unstable_conduction.txt"),
         "\n0 Fehler bei Berechnung: Temperaturen nicht endlich in Jahr 1 Monat 1 - ACCUR, DT_MIN und Stoffwerte "
         "pr\xFC"
         "fen\n",
         1},
        // Steps forced at a smallest step beyond the stable one: finite, but far outside the
        // temperatures the section is made of (it used to end with 1e29 degrees and success).
        {"unstable smallest step", read_file(VARN_TEST_CASES "/robust/unstable_smallest_step.txt"),
         "\n0 Fehler bei Berechnung: Temperatur -3.82128e+20 \xB0"
         "C in Jahr 1 Monat 21 au\xDF"
         "erhalb des m\xF6"
         "glichen Bereichs 6 bis 22 \xB0"
         "C - Integrator instabil: DT_MIN = 0.1 zu gro\xDF"
         " f\xFC"
         "r ACCUR = 0.001\n",
         1},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VarnRun r = run_varn(c.input);
        if (c.code == kFatal) {
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_EQ(r.out.find("Result Heat"), std::string::npos);
        } else {
            EXPECT_EQ(r.exit_status, c.code);
            EXPECT_TRUE(r.out.ends_with("\n Result Heat = " + std::to_string(c.code))) << r.out;
        }
        EXPECT_TRUE(r.log.ends_with(c.log_end)) << r.log.substr(r.log.size() > 400 ? r.log.size() - 400 : 0);
        // No run, complete or refused, prints a value that is not a number.
        for (const char* bad : {"nan", "inf"}) {
            EXPECT_EQ(r.log.find(bad), std::string::npos) << bad;
            EXPECT_EQ(r.result.find(bad), std::string::npos) << bad;
            EXPECT_EQ(r.out.find(bad), std::string::npos) << bad;
        }
        if (c.code == 0) {
            EXPECT_EQ(count_of(r.log, "\n0 "), 0);
        } else {
            EXPECT_EQ(count_of(r.log, "\n0 "), 1);
        }
    }
}

TEST(bad_input, crlf_file_reads_like_the_same_file_with_lf_ends) {
    const VarnRun lf = run_varn(small());
    const VarnRun crlf = run_varn(to_crlf(small()));
    ASSERT_EQ(lf.exit_status, 0);
    EXPECT_EQ(crlf.exit_status, 0);
    EXPECT_EQ(without_timing(crlf.log), without_timing(lf.log));
    EXPECT_EQ(crlf.result, lf.result);
    EXPECT_GT(lf.result.size(), 1000u);
}

TEST(bad_input, long_comment_and_header_lines_read_like_short_ones) {
    const std::string long_comment(5000, 'x');
    const VarnRun plain = run_varn(small());
    const VarnRun commented = run_varn(with_line(edited({{kNe, "0.2 " + long_comment}}), 2, long_comment));
    ASSERT_EQ(plain.exit_status, 0);
    EXPECT_EQ(without_timing(commented.log), without_timing(plain.log));
    EXPECT_EQ(commented.result, plain.result);
}

TEST(bad_input, a_regional_flow_too_weak_for_the_well_is_refused_for_that_reason) {
    // j = 1e-6 with the site values from the file: the peak rate's capture width is 261 km, and
    // the output grid at the automatic spacing cannot hold it. The log keeps its entry; the
    // terminal says why.
    testsupport::ScratchDir dir;
    const std::string input = read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt");
    const std::string j_line = "0.0037      j ";
    const std::size_t at = input.find(j_line);
    ASSERT_NE(at, std::string::npos);
    testsupport::write_file(dir / "varn_input.txt",
                            input.substr(0, at) + "0.000001    j " + input.substr(at + j_line.size()));
    const auto run = testsupport::run_in(dir.path(), VARN_EXE, "--site-values=input");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("varn: the regional flow is too weak to carry the well's water: at kf*j = 8.2e-10 m/s the "
                           "peak rate fills a band 2.613e+05 m wide"),
              std::string::npos)
        << run.err;
    EXPECT_NE(
        read_file(dir / "log.txt").find("\n0 Fehler im Ausgabegitter: Gdx = 1  maxx_out = 222.318  Bmax = 261324"),
        std::string::npos);
    // The same well in the example's flow runs.
    testsupport::write_file(dir / "varn_input.txt", input);
    EXPECT_EQ(testsupport::run_in(dir.path(), VARN_EXE, "--site-values=input").exit_status, 0);
}

TEST(grid_warnings, the_steps_asked_for_at_high_flow_are_called_a_lower_bound) {
    // j = 0.5: the coarse columns stretch the 1 K extent to about 157 m, where a fine grid gives
    // about 12 m; columns of a tenth of the stretched extent do not resolve the plume.
    testsupport::ScratchDir dir;
    const std::string input = read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt");
    const std::string j_line = "0.0037      j ";
    const std::size_t at = input.find(j_line);
    ASSERT_NE(at, std::string::npos);
    std::string changed = input.substr(0, at) + "0.5         j " + input.substr(at + j_line.size());
    const std::size_t years = changed.find("10          year ");
    ASSERT_NE(years, std::string::npos);
    changed.replace(years, 2, "3 ");  // three years show it as well as ten
    testsupport::write_file(dir / "varn_input.txt", changed);
    const auto run = testsupport::run_in(dir.path(), VARN_EXE, "--site-values=input");
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::size_t line = run.err.find("varn: grid: columns up to ");
    ASSERT_NE(line, std::string::npos) << run.err;
    const std::string text = run.err.substr(line, run.err.find('\n', line) - line);
    EXPECT_NE(text.find("calculation steps a year (mon times step) at least are needed to resolve it (a lower bound"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("would resolve"), std::string::npos) << text;
}
