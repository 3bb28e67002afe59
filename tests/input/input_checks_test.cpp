/*
 * Feeds whole parameter files to the reader and checks three results together: the return code,
 * the values left in the run's state, and the log text. The tests start from one valid base file,
 * swap values by line number, and read the result into a fresh LoggedGw, so nothing carries over
 * between cases. Code 0 means the input was accepted, 1 that a value was refused, and 2 that the
 * column grid came out too short. Entries about automatic and corrected values precede the echo of
 * the parameters, and a refusal ends the log before that echo, so many expectations pin the order
 * of entries as well as their wording.
 */
#include "input/input_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "input/input_fixture.hpp"
#include "support/files.hpp"

using namespace inputtest;

namespace {

using testsupport::count_of;

// Line numbers of the base parameter file.
constexpr int kYear = 5, kStep = 7, kNcY = 8, kGdz = 9, kNe = 11, kNst = 20, kVby = 23, kLfb = 25, kGdx = 62;
constexpr int kCvs = 12, kCvw = 13, kLambH = 15, kLambW = 16, kAccur = 65, kDtInit = 66, kDtMin = 67, kDtMax = 68;

using Edits = std::vector<std::pair<int, std::string>>;

// Applies the edits one after another to the growing result, so the line numbers stay right only
// while a replacement leaves the number of lines unchanged.
std::string edited(const Edits& edits) {
    std::string text = base_file();
    for (const auto& [line, value] : edits) text = with_line(text, line, value);
    return text;
}

// The base file with every flow rate (lines 26 to 37) set to value.
std::string all_flow_rates(const std::string& value) {
    std::string text = base_file();
    for (int line = 26; line <= 37; ++line) text = with_line(text, line, value);
    return text;
}

// Plain substring search, in which an empty part counts as found. An optional text held as a null
// pointer must be tested before the call, since building a std::string from null is undefined.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The leading newline and digit tie the match to the start of a log entry. The entry is expected
// both for a step given above 50 and for an automatic search that reaches 50.
const std::string kStepLimit = "\n2 Eingabe step > 50 - Wert korrigiert auf Maximalwert 50";

}  // namespace

// Pins the complete log of an accepted run, so an entry added, dropped, reordered or formatted
// differently fails here.
TEST(complete_input, base_file_writes_settings_echo_well_type_and_plume_estimate) {
    LoggedGw run;
    ASSERT_EQ(run.read(base_file()), 0);
    // The entries marked 4 are derived values and can be checked by hand. With porosity 0.2, cv =
    // 0.2 * 4180000 + 0.8 * 2000000 = 2436000 and lamAqu = 0.2 * 0.6 + 0.8 * 2.5 = 2.12. Bmean =
    // 0.0008 / (0.00082 * 0.0037 * 4.2) = 62.78, and x0max is that width divided by 2 pi, 9.99.
    EXPECT_EQ(run.log(),
              "\n2 AUTOSET gw.step"
              "\n2 AUTOSET gw.nc_y"
              "\n2 AUTOSET gw.Gdz"
              "\n2 AUTOSET gw.Gdx"
              "\n2 AUTOSET gw.minx_out"
              "\n2 AUTOSET gw.maxx_out"
              "\n3 year   10"
              "\n3 mon    12"
              "\n3 step   11"
              "\n3 nc_y   5"
              "\n3 Gdz    0.900000"
              "\n3 BCST   0"
              "\n3 ne     0.200000"
              "\n3 cvs    2000000.000000"
              "\n3 cvw    4180000.000000"
              "\n4 cv     2436000.000000"
              "\n3 lamb_A 0.500000"
              "\n3 lamb_H 2.500000"
              "\n3 lamb_W 0.600000"
              "\n4 lamAqu 2.120000"
              "\n4 alfa(r)0.017453"
              "\n3 H      4.200000"
              "\n3 A      3.400000"
              "\n3 nst    10.000000"
              "\n3 kf     0.000820"
              "\n3 j      0.003700"
              "\n3 VBY    1"
              "\n3 zB     0.000000"
              "\n3 LFB    0.000000"
              "\n4 QBmean 0.000800"
              "\n4 TEBm   -4.000000"
              "\n4 T_BCm  10.000000"
              "\n4 Bmean  62.780551"
              "\n4 Qmax   0.000800"
              "\n4 Bmax   62.780551"
              "\n4 x0max  9.991835"
              "\n3 Gdx    0.000000"
              "\n3 minx_o 0.000000"
              "\n3 maxx_o 0.000000"
              "\n3 ACCUR  0.010000"
              "\n3 DT_INIT0.100000"
              "\n3 DT_MIN 0.001000"
              "\n3 DT_MAX 86400.000000"
              "\n2 Vollkommener Brunnen d.h L\xE4nge Filterror = Grundwasserm\xE4"
              "chtigkeit"
              "\n4 Berechnung Ingerle:  L_Ingerle = 534.000000    B_Ingerle = 81.422560     B_Brunnen = 62.780551");
    // The log shows six decimals; this compares the stored double exactly.
    EXPECT_EQ(run.gw.L_Ingerle, 534.0);
}

// Covers a step of 0 in the file, where the program picks the count itself. A larger stagnation
// distance allows a longer move per step, while lower porosity makes water move farther and so
// needs more steps.
TEST(complete_input, automatic_step_resolves_the_upstream_stagnation_point) {
    struct Case {
        const char* name;
        std::string file;
        int step;
        // True where the search ends at the maximum of 50 and the correction entry must therefore
        // appear.
        bool limited;
    };
    const std::vector<Case> cases = {
        // 10 steps move water from the well 11.1 m, above 0.8·9.99 + 3; 11 steps 10.5 m.
        {"0.8 l/s, porosity 0.2", base_file(), 11, false},
        {"0.8 l/s, porosity 0.3", edited({{kNe, "0.3"}}), 10, false},
        {"well idle all year", all_flow_rates("0"), 9, false},
        // Almost no pores: every step count moves water too far; the search ends at the limit.
        {"porosity 1e-9", edited({{kNe, "1e-9"}}), 50, true},
    };
    for (const Case& c : cases) {
        LoggedGw run;
        // A failed ASSERT leaves the whole test, so later cases do not run; the EXPECT lines below
        // let the loop go on.
        ASSERT_EQ(run.read(c.file), 0) << c.name;
        EXPECT_EQ(run.gw.step, c.step) << c.name;
        const std::string log = run.log();
        // One entry is expected however many step counts were tried on the way to the result.
        EXPECT_EQ(count_of(log, "\n2 AUTOSET gw.step"), 1) << c.name;
        EXPECT_EQ(contains(log, kStepLimit), c.limited) << c.name;
    }
}

TEST(complete_input, given_step_above_50_is_limited_with_a_status_entry) {
    LoggedGw over;
    ASSERT_EQ(over.read(edited({{kStep, "60"}})), 0);
    EXPECT_EQ(over.gw.step, 50);
    const std::string log = over.log();
    EXPECT_FALSE(contains(log, "AUTOSET gw.step"));
    // Joining the two texts demands that the correction entry stands directly before the next
    // automatic value, not merely somewhere in the log.
    EXPECT_TRUE(contains(log, kStepLimit + "\n2 AUTOSET gw.nc_y"));
    EXPECT_TRUE(contains(log, "\n3 step   50"));

    // 50 itself is within the limit, so it must pass unchanged and without a correction entry.
    LoggedGw at;
    ASSERT_EQ(at.read(edited({{kStep, "50"}})), 0);
    EXPECT_EQ(at.gw.step, 50);
    EXPECT_FALSE(contains(at.log(), kStepLimit));
}

// The expected lengths fit a ceiling of year + 1: three years cut the automatic length to 4, and
// ten years cut a given 12 to 11. Below that ceiling a given 7 is kept.
TEST(complete_input, column_grid_length_follows_the_simulated_years) {
    struct Case {
        const char* year;
        const char* nc_y;
        int expected;
        const char* limit_entry;  // nullptr: no limit entry
    };
    const std::vector<Case> cases = {
        {"20", "0", 5, nullptr},
        {"24", "0", 6, nullptr},
        {"3", "0", 4, "\n2 AUTOSET gw.nc_y\n2 Eingabe nc_y >> - Wert korrigiert auf Maximalwert 4"},
        {"10", "7", 7, nullptr},
        {"10", "12", 11, "\n2 AUTOSET gw.step\n2 Eingabe nc_y >> - Wert korrigiert auf Maximalwert 11"},
    };
    for (const Case& c : cases) {
        LoggedGw run;
        ASSERT_EQ(run.read(edited({{kYear, c.year}, {kNcY, c.nc_y}})), 0) << c.year;
        EXPECT_EQ(run.gw.nc_y, c.expected) << c.year;
        const std::string log = run.log();
        // An automatic entry belongs to a file value of 0 and to no other. The conversion to
        // std::string makes this a comparison of text instead of pointers.
        EXPECT_EQ(contains(log, "\n2 AUTOSET gw.nc_y"), std::string(c.nc_y) == "0") << c.year;
        if (c.limit_entry != nullptr)
            EXPECT_TRUE(contains(log, c.limit_entry)) << c.year;
        else
            EXPECT_FALSE(contains(log, "Eingabe nc_y")) << c.year;
    }
}

// The ceiling of year + 1 can push the length below the minimum of 2. Year 0 gives 1 and year -5
// gives -4, and both end the run with code 2.
TEST(complete_input, grid_shorter_than_two_years_ends_with_code_2_before_the_echo) {
    LoggedGw zero;
    EXPECT_EQ(zero.read(edited({{kYear, "0"}})), 2);
    EXPECT_NE(zero.gw.log, nullptr);
    EXPECT_EQ(zero.log(),
              "\n2 AUTOSET gw.step"
              "\n2 AUTOSET gw.nc_y"
              "\n2 Eingabe nc_y >> - Wert korrigiert auf Maximalwert 1"
              "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1");

    // Here ten years allow up to 11, so the given 1 is not corrected and fails by itself.
    LoggedGw given_one;
    EXPECT_EQ(given_one.read(edited({{kNcY, "1"}})), 2);
    EXPECT_TRUE(given_one.log().ends_with("\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1"));

    // Step and nc_y are both given, which keeps automatic entries out of the expected log.
    LoggedGw negative;
    EXPECT_EQ(negative.read(edited({{kYear, "-5"}, {kNcY, "3"}, {kStep, "12"}})), 2);
    EXPECT_EQ(negative.log(),
              "\n2 Eingabe nc_y >> - Wert korrigiert auf Maximalwert -4"
              "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = -4");
}

// Depth is nst plus A plus the filter length, which is H for a fully penetrating well and LFB
// otherwise. The base file gives 10 + 3.4 + 4.2 = 17.6 m, a twentieth is 0.88, and rounding to
// tenths gives 0.9. With nst = 54, 61.6 / 20 = 3.08 becomes 3.1 and is then cut to 3.0; the
// warning quotes the value before the cut.
TEST(complete_input, layer_thickness_is_a_twentieth_of_the_depth_at_most_3_m) {
    struct Case {
        const char* name;
        Edits edits;
        double Gdz;
        const char* warning;  // nullptr: no warning
    };
    const std::vector<Case> cases = {
        {"fully penetrating, depth 17.6 m", {}, 0.9, nullptr},
        {"partially penetrating, depth 15 m: 7.5 rounds down", {{kVby, "2"}, {kLfb, "1.6"}}, 0.7, nullptr},
        {"depth 61.6 m", {{kNst, "54"}}, 3.0, "\n1 Warning Gdz Eingabe = 3.100000 musste auf 3.0 m adaptiert werden "},
        {"depth beyond any int count",
         {{kNst, "1e12"}},
         3.0,
         "\n1 Warning Gdz Eingabe = 50000000000.379997 musste auf 3.0 m adaptiert werden "},
        {"given 3.5", {{kGdz, "3.5"}}, 3.0, "\n1 Warning Gdz Eingabe = 3.500000 musste auf 3.0 m adaptiert werden "},
        {"given 3.0", {{kGdz, "3.0"}}, 3.0, nullptr},
    };
    for (const Case& c : cases) {
        LoggedGw run;
        ASSERT_EQ(run.read(edited(c.edits)), 0) << c.name;
        // Exact equality makes the way of rounding matter: 7 / 10.0 is the same double as 0.7,
        // whereas 7 * 0.1 differs in the last bit.
        EXPECT_EQ(run.gw.Gdz, c.Gdz) << c.name;
        const std::string log = run.log();
        char echo[64];
        std::snprintf(echo, sizeof echo, "\n3 Gdz    %lf", c.Gdz);
        EXPECT_TRUE(contains(log, echo)) << c.name;
        if (c.warning != nullptr) {
            EXPECT_TRUE(contains(log, c.warning)) << c.name;
        } else {
            EXPECT_FALSE(contains(log, "Warning Gdz")) << c.name;
        }
    }
}

TEST(complete_input, values_the_model_cannot_use_end_the_run_before_the_echo) {
    // Some literals are split after a byte such as \xDF because a hex escape takes in all hex
    // digits that follow; without the split, the e of "er" would become part of the escape.
    const std::vector<std::pair<Edits, std::string>> cases = {
        {{{kStep, "-1"}}, "\n0 ERROR Eingabefehler in varn_input.txt - step = -1 muss positiv sein\n"},
        {{{kGdz, "-0.5"}}, "\n0 ERROR Eingabefehler in varn_input.txt - Gdz = -0.500000 muss positiv sein\n"},
        // Automatic thickness of a section with no depth: filter length 0 and nst = -A.
        {{{kVby, "2"}, {kLfb, "0"}, {kNst, "-3.4"}},
         "\n0 ERROR Eingabefehler in varn_input.txt - Gdz = 0.000000 muss positiv sein\n"},
        {{{kGdx, "-5"}}, "\n0 ERROR Eingabefehler in varn_input.txt - Gdx = -5.000000 darf nicht negativ sein\n"},
        {{{kYear, "1001"}},
         "\n0 ERROR Eingabefehler in varn_input.txt - year = 1001 zu gro\xDF - h\xF6"
         "chstens 1000\n"},
        {{{kNe, "0"}},
         "\n0 ERROR Eingabefehler in varn_input.txt - ne = 0.000000 muss gr\xF6\xDF"
         "er als 0 und h\xF6"
         "chstens 1 sein\n"},
        {{{kNe, "-0.2"}},
         "\n0 ERROR Eingabefehler in varn_input.txt - ne = -0.200000 muss gr\xF6\xDF"
         "er als 0 und h\xF6"
         "chstens 1 sein\n"},
        {{{kNe, "1.5"}},
         "\n0 ERROR Eingabefehler in varn_input.txt - ne = 1.500000 muss gr\xF6\xDF"
         "er als 0 und h\xF6"
         "chstens 1 sein\n"},
        {{{kVby, "0"}, {kLfb, "-1"}},
         "\n0 ERROR Eingabefehler in varn_input.txt - LFB = -1.000000 muss f\xFCr einen unvollkommenen Brunnen positiv "
         "sein\n"},
        // A word for the well type reads as 0, a partially penetrating well, and the filter length is 0.
        {{{kVby, "eins"}},
         "\n0 ERROR Eingabefehler in varn_input.txt - LFB = 0.000000 muss f\xFCr einen unvollkommenen Brunnen positiv "
         "sein\n"},
        {{{kCvs, "0"}}, "\n0 ERROR Eingabefehler in varn_input.txt - cvs = 0.000000 muss positiv sein\n"},
        {{{kCvs, "-2e6"}}, "\n0 ERROR Eingabefehler in varn_input.txt - cvs = -2000000.000000 muss positiv sein\n"},
        {{{kCvw, "0"}}, "\n0 ERROR Eingabefehler in varn_input.txt - cvw = 0.000000 muss positiv sein\n"},
        {{{kCvw, "-4.18e6"}}, "\n0 ERROR Eingabefehler in varn_input.txt - cvw = -4180000.000000 muss positiv sein\n"},
        {{{kLambH, "-1"}}, "\n0 ERROR Eingabefehler in varn_input.txt - lamb_H = -1.000000 darf nicht negativ sein\n"},
        {{{kLambW, "-0.6"}},
         "\n0 ERROR Eingabefehler in varn_input.txt - lamb_W = -0.600000 darf nicht negativ sein\n"},
        {{{kAccur, "0"}}, "\n0 ERROR Eingabefehler in varn_input.txt - ACCUR = 0 muss positiv sein\n"},
        {{{kAccur, "-0.01"}}, "\n0 ERROR Eingabefehler in varn_input.txt - ACCUR = -0.01 muss positiv sein\n"},
        {{{kDtInit, "0"}}, "\n0 ERROR Eingabefehler in varn_input.txt - DT_INIT = 0 muss positiv sein\n"},
        {{{kDtMin, "0"}}, "\n0 ERROR Eingabefehler in varn_input.txt - DT_MIN = 0 muss positiv sein\n"},
        {{{kDtMin, "-0.001"}}, "\n0 ERROR Eingabefehler in varn_input.txt - DT_MIN = -0.001 muss positiv sein\n"},
        {{{kDtMax, "0"}}, "\n0 ERROR Eingabefehler in varn_input.txt - DT_MAX = 0 muss positiv sein\n"},
    };
    for (const auto& [edits, message] : cases) {
        LoggedGw run;
        EXPECT_EQ(run.read(edited(edits)), 1) << message;
        EXPECT_NE(run.gw.log, nullptr) << message;
        const std::string log = run.log();
        // Guards the subtraction below. With a log shorter than the message the unsigned
        // difference would wrap around and substr would throw.
        ASSERT_GE(log.size(), message.size()) << message;
        EXPECT_EQ(log.substr(log.size() - message.size()), message);
        // Exactly one error entry, so a refused file names a single fault and the run does not go
        // on to report others.
        EXPECT_EQ(count_of(log, "\n0 "), 1) << message;
        EXPECT_FALSE(contains(log, "\n3 year")) << message;
    }
}

// Counterpart to the refusals: porosity 1 and conductivity 0 lie inside their ranges, as does year
// 1000, while 1001 is refused. The given step of 11 keeps the automatic step search out of the
// first case.
TEST(complete_input, material_values_at_their_limits_are_accepted) {
    // Water only (porosity 1), no conduction in the aquifer, the longest simulation; first and
    // smallest integrator steps of any positive size.
    const std::vector<Edits> cases = {
        {{kNe, "1"}, {kLambH, "0"}, {kLambW, "0"}, {kStep, "11"}, {kYear, "1000"}},
        {{kDtMin, "1e-300"}},
        {{kDtInit, "1e-7"}, {kDtMin, "1e-12"}},
    };
    for (const Edits& edits : cases) {
        LoggedGw run;
        EXPECT_EQ(run.read(edited(edits)), 0);
        EXPECT_FALSE(contains(run.log(), "\n0 "));
    }
}

// A spacing of -5 is refused as negative, but -1e-30 is so close to zero that it counts as not
// given and is chosen automatically.
TEST(complete_input, output_spacing_below_the_zero_threshold_stays_automatic) {
    LoggedGw run;
    ASSERT_EQ(run.read(edited({{kGdx, "-1e-30"}})), 0);
    EXPECT_TRUE(contains(run.log(), "\n2 AUTOSET gw.Gdx"));
}

// The filter length of 1.6 is needed because a partially penetrating well with a length of 0 or
// less is refused before its type is reported.
TEST(complete_input, any_well_type_but_1_is_reported_as_partially_penetrating) {
    LoggedGw run;
    ASSERT_EQ(run.read(edited({{kVby, "0"}, {kLfb, "1.6"}})), 0);
    const std::string log = run.log();
    // The expected text runs on into the next entry, so the report of the well type must come
    // directly before the plume estimate.
    EXPECT_TRUE(contains(log,
                         "\n2 Unvollkommener Brunnen: L\xE4nge Filterrohr = H; Flurabstand A, Stauer S adaptiert"
                         "\n4 Berechnung Ingerle:"));
    EXPECT_FALSE(contains(log, "\n2 Vollkommener"));
}
