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
using inputtest::with_inserted;
using inputtest::with_line;
using inputtest::without_line;
using testsupport::read_file;
using testsupport::run_varn;
using testsupport::VarnRun;
using testsupport::without_timing;

namespace {

using testsupport::count_of;

// Line numbers of tests/cases/robust/small.txt: two years of four periods, two steps each.
constexpr int kYear = 5, kMon = 6, kStep = 7, kNcY = 8, kGdz = 9, kNe = 11, kCvs = 12, kCvw = 13, kLambH = 15,
              kLambW = 16, kNst = 20, kVby = 23, kLfb = 25, kQb1 = 26, kQb2 = 27, kTeb1 = 30, kTeb2 = 31, kTbc1 = 34,
              kGdx = 38, kMinxOut = 39, kMaxxOut = 40, kAccur = 41, kDtInit = 42, kDtMin = 43, kDtMax = 44,
              kMarker = 45;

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
    const std::string long_comment(5000, 'x');
    const std::vector<Case> cases = {
        // Missing and surplus value lines shift every later value onto the end marker.
        {"missing int", without_line(small(), kStep), kNoMarker, 1},
        {"missing long", without_line(small(), kVby), kNoMarker, 1},
        {"missing real", without_line(small(), kNe), kNoMarker, 1},
        {"missing series element", without_line(small(), kQb2), kNoMarker, 1},
        {"missing end marker", without_line(small(), kMarker), kNoMarker, 1},
        {"surplus int", with_inserted(small(), kStep, "2"), kNoMarker, 1},
        {"surplus long", with_inserted(small(), kVby, "1"), kNoMarker, 1},
        {"surplus real", with_inserted(small(), kNe, "0.2"), kNoMarker, 1},
        {"surplus series element", with_inserted(small(), kQb2, "8e-4"), kNoMarker, 1},
        {"surplus end marker after the end", small() + "999\n", kSuccess, 0},
        // A word where a number belongs leaves the value 0.
        {"word for an int (year)", edited({{kYear, "zwei"}}), "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1", 2},
        {"word for an int (mon)", edited({{kMon, "vier"}}),
         kInputError + "Zeile 6: mon = 0 muss mindestens 1 sein\n", 1},
        {"word for an int (step: automatic)", edited({{kStep, "zwei"}}), kSuccess, 0},
        {"word for a long (VBY: partially penetrating, no filter)", edited({{kVby, "eins"}}),
         kInputError + "LFB = 0.000000 muss f\xFCr einen unvollkommenen Brunnen positiv sein\n", 1},
        {"word for a real", edited({{kNe, "Porositaet"}}),
         kInputError + "ne = 0.000000 muss gr\xF6\xDF" "er als 0 und h\xF6" "chstens 1 sein\n", 1},
        {"word for a series element (idle period)", edited({{kQb2, "aus"}}), kSuccess, 0},
        {"word for the end marker", edited({{kMarker, "ende"}}), kNoMarker, 1},
        // Calendar and grid.
        {"mon 0", edited({{kMon, "0"}}), kInputError + "Zeile 6: mon = 0 muss mindestens 1 sein\n", 1},
        {"mon negative", edited({{kMon, "-4"}}), kInputError + "Zeile 6: mon = -4 muss mindestens 1 sein\n", 1},
        {"huge mon", edited({{kMon, "2000000000"}}), kNoMarker, 1},
        {"mon beyond int", edited({{kMon, "99999999999"}}),
         kInputError + "Zeile 6: Ganzzahl au\xDF" "erhalb des Wertebereichs\n", 1},
        {"step negative", edited({{kStep, "-2"}}), kInputError + "step = -2 muss positiv sein\n", 1},
        {"Gdz negative", edited({{kGdz, "-1"}}), kInputError + "Gdz = -1.000000 muss positiv sein\n", 1},
        {"year 0", edited({{kYear, "0"}}), "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1", 2},
        {"year negative", edited({{kYear, "-3"}}), "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = -2", 2},
        {"year too large", edited({{kYear, "5000"}}), kInputError + "year = 5000 zu gro\xDF - h\xF6" "chstens 1000\n",
         1},
        {"nc_y 1", edited({{kNcY, "1"}}), "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1", 2},
        {"filter section thinner than half a layer", edited({{kVby, "0"}, {kLfb, "0.2"}, {kGdz, "0.5"}}),
         "\n0 Fehler im Grid Festlegung gw.nzH < 1    = 0\n", 1},
        {"short calendar with a strong well", edited({{kStep, "1"}, {kQb1, "1"}, {kQb2, "1"}}),
         "\n0 Fehler im Grid Festlegung gw.ncol_up > gw.ncol    = 50 > 8\n", 1},
        {"negative layer thickness below the filter", edited({{kNst, "-30"}}),
         "\n0 Fehler im Grid Festlegung Schichtanzahl < 0    nzA = 3  nzS = -30\n", 1},
        // Materials.
        {"porosity 0", edited({{kNe, "0"}}),
         kInputError + "ne = 0.000000 muss gr\xF6\xDF" "er als 0 und h\xF6" "chstens 1 sein\n", 1},
        {"porosity negative", edited({{kNe, "-0.2"}}),
         kInputError + "ne = -0.200000 muss gr\xF6\xDF" "er als 0 und h\xF6" "chstens 1 sein\n", 1},
        {"solid heat capacity 0", edited({{kCvs, "0"}}), kInputError + "cvs = 0.000000 muss positiv sein\n", 1},
        {"solid heat capacity negative", edited({{kCvs, "-2e6"}}),
         kInputError + "cvs = -2000000.000000 muss positiv sein\n", 1},
        {"water heat capacity 0", edited({{kCvw, "0"}}), kInputError + "cvw = 0.000000 muss positiv sein\n", 1},
        {"water heat capacity negative", edited({{kCvw, "-4.18e6"}}),
         kInputError + "cvw = -4180000.000000 muss positiv sein\n", 1},
        {"zero conductivities", edited({{kLambH, "0"}, {kLambW, "0"}}), kSuccess, 0},
        {"negative conductivity", edited({{kLambW, "-0.6"}}),
         kInputError + "lamb_W = -0.600000 darf nicht negativ sein\n", 1},
        // Flow rates: the well returns water, so a negative rate is no rate at all.
        {"all rates zero", all_rates("0"), kSuccess, 0},
        {"negative rates", all_rates("-8e-4"), kInputError + "Zeile 26: QB[1] = -0.0008 darf nicht negativ sein\n", 1},
        {"one negative rate", edited({{kQb2, "-8e-4"}}),
         kInputError + "Zeile 27: QB[2] = -0.0008 darf nicht negativ sein\n", 1},
        // Temperatures no site can have, and an output window that ends before it begins.
        {"surface far below absolute zero", edited({{kTbc1, "-1e6"}}),
         kInputError + "Zeile 34: T_BC[1] = -1e+06 unter dem absoluten Nullpunkt -273.15 \xB0" "C\n", 1},
        {"absurd temperature change", edited({{kTeb2, "-1e300"}}),
         kInputError + "Zeile 31: TEB[2] = -1e+300 - Betrag gr\xF6\xDF" "er als 100 K\n", 1},
        {"inverted output window", edited({{kMinxOut, "-20"}, {kMaxxOut, "-50"}}),
         kInputError + "Zeile 40: maxx_out = -50 liegt aufstrom von minx_out = -20\n", 1},
        // Integrator settings and output grid.
        {"ACCUR 0", edited({{kAccur, "0"}}), kInputError + "ACCUR = 0 muss positiv sein\n", 1},
        {"ACCUR negative", edited({{kAccur, "-0.01"}}), kInputError + "ACCUR = -0.01 muss positiv sein\n", 1},
        {"DT_INIT 0", edited({{kDtInit, "0"}}), kInputError + "DT_INIT = 0 muss positiv sein\n", 1},
        {"DT_MIN 0", edited({{kDtMin, "0"}}), kInputError + "DT_MIN = 0 muss positiv sein\n", 1},
        {"DT_MAX 0", edited({{kDtMax, "0"}}), kInputError + "DT_MAX = 0 muss positiv sein\n", 1},
        // Small first and smallest steps are ordinary settings.
        {"DT_MIN 1e-5", edited({{kDtMin, "1e-5"}}), kSuccess, 0},
        {"DT_MIN tiny", edited({{kDtMin, "1e-300"}}), kSuccess, 0},
        {"DT_INIT and DT_MIN tiny", edited({{kDtInit, "1e-12"}, {kDtMin, "1e-300"}}), kSuccess, 0},
        // An accuracy below the rounding of the temperatures with a tiny smallest step: the
        // integrator halves towards steps that change nothing and spends its budget in the
        // ground-temperature pre-run.
        {"integrator budget spent", edited({{kAccur, "1e-300"}, {kDtMin, "1e-300"}}),
         "\n0 Fehler bei Berechnung: Integrator braucht mehr als 1000000 Versuchsschritte f\xFCr einen "
         "Rechenschritt im Vorlauf der Bodentemperatur - ACCUR, DT_MIN und DT_INIT pr\xFC" "fen\n",
         1},
        {"output spacing tiny", edited({{kGdx, "1e-12"}}),
         "\n0 Fehler im Ausgabegitter: Gdx = 1e-12  maxx_out = 906.373  Bmax = 62.7806 - mehr als 100000 Punkte\n",
         1},
        // Values that are no finite numbers.
        {"nan", edited({{kNe, "nan"}}), kInputError + "Zeile 11: Wert ist keine endliche Zahl\n", 1},
        {"infinite", edited({{kGdz, "inf"}}), kInputError + "Zeile 9: Wert ist keine endliche Zahl\n", 1},
        {"overflowing real", edited({{kTeb1, "-1e400"}}), kInputError + "Zeile 30: Wert ist keine endliche Zahl\n",
         1},
        // Whole files.
        {"5000-character comment", edited({{kNe, "0.2 " + long_comment}}), kSuccess, 0},
        {"5000-character header line", with_line(small(), 2, long_comment), kSuccess, 0},
        {"empty file", "", kNoMarker, 1},
        {"binary file", binary_bytes(), kNoMarker, 1},
        {"CRLF line ends", to_crlf(small()), kSuccess, 0},
        // Found by fuzzing: a heat capacity of 2 J/(m³·K) and a smallest step that accepts every
        // step make the conduction blow up.
        {"unstable conduction", read_file(VARN_TEST_CASES "/robust/fuzz_unstable_conduction.txt"),
         "\n0 Fehler bei Berechnung: Temperaturen nicht endlich in Jahr 1 Monat 1 - ACCUR, DT_MIN und Stoffwerte "
         "pr\xFC" "fen\n",
         1},
        // Steps forced at a smallest step beyond the stable one: finite, but far outside the
        // temperatures the section is made of (it used to end with 1e29 degrees and success).
        {"unstable smallest step", read_file(VARN_TEST_CASES "/robust/unstable_smallest_step.txt"),
         "\n0 Fehler bei Berechnung: Temperatur -3.82128e+20 \xB0" "C in Jahr 1 Monat 21 au\xDF" "erhalb des m\xF6"
         "glichen Bereichs 6 bis 22 \xB0" "C - Integrator instabil: DT_MIN = 0.1 zu gro\xDF" " f\xFC" "r ACCUR = 0.001\n",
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
