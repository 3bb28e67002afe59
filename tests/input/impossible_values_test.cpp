#include "input/impossible_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_fixture.hpp"

using inputtest::LoggedGw;

namespace {

const std::string kPrefix = "\n0 ERROR Eingabefehler in varn_input.txt - Zeile ";

// Three periods as read from a file whose series stand on lines 26..28, 29..31 and 32..34 and
// whose output window stands on lines 36 and 37: 0.8 l/s returned 4 K colder into an aquifer
// under a mild climate, the output window left to the program.
struct Values {
    std::vector<double> QB{8e-4, 8e-4, 8e-4, 8e-4};
    std::vector<double> TEB{-4, -4, -4, -4};
    std::vector<double> T_BC{15, 2, 10, 15};
    double Gdx = 0, minx_out = 0, maxx_out = 0;
    bool strict = false;
};

ValueLines lines_of_three_periods() {
    ValueLines lines;
    lines.QB = {0, 26, 27, 28};
    lines.TEB = {0, 29, 30, 31};
    lines.T_BC = {0, 32, 33, 34};
    lines.Gdx = 35;
    lines.minx_out = 36;
    lines.maxx_out = 37;
    return lines;
}

}  // namespace

TEST(refuse_impossible_values, refuses_what_no_site_can_have_and_names_line_and_value) {
    struct Case {
        const char* name;
        void (*edit)(Values&);
        std::string message;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"ordinary values", [](Values&) {}, ""},
        // Flow rates: zero and anything below the zero threshold in magnitude is an idle well.
        {"idle periods",
         [](Values& v) {
             v.QB = {0, 0, -0.0, -1e-25};
         },
         ""},
        {"negative rate", [](Values& v) { v.QB[2] = -8e-4; },
         kPrefix + "27: QB[2] = -0.0008 darf nicht negativ sein\n"},
        {"barely negative rate", [](Values& v) { v.QB[3] = -1e-20; },
         kPrefix + "28: QB[3] = -1e-20 darf nicht negativ sein\n"},
        // Temperature changes: 100 K either way is the most a well's water can change.
        {"changes of 100 K",
         [](Values& v) {
             v.TEB = {0, 100, -100, 0};
         },
         ""},
        {"change beyond 100 K", [](Values& v) { v.TEB[3] = -100.5; },
         kPrefix + "31: TEB[3] = -100.5 - Betrag gr\xF6\xDF"
                   "er als 100 K\n"},
        {"absurd change", [](Values& v) { v.TEB[1] = 1e300; },
         kPrefix + "29: TEB[1] = 1e+300 - Betrag gr\xF6\xDF"
                   "er als 100 K\n"},
        // Surface temperatures: absolute zero itself is accepted.
        {"surface at absolute zero",
         [](Values& v) {
             v.T_BC = {0, -273.15, -273.15, -273.15};
             v.TEB = {0, 0, 0, 0};
         },
         ""},
        {"surface below absolute zero", [](Values& v) { v.T_BC[2] = -1e6; },
         kPrefix + "33: T_BC[2] = -1e+06 unter dem absoluten Nullpunkt -273.15 \xB0"
                   "C\n"},
        // Returned water below absolute zero even over the warmest surface temperature.
        {"returned water below absolute zero",
         [](Values& v) {
             v.T_BC = {0, -250, -200, -250};
             v.TEB[2] = -80;
         },
         kPrefix + "30: TEB[2] = -80 - R\xFC"
                   "ckgabewasser unter dem absoluten Nullpunkt -273.15 \xB0"
                   "C\n"},
        {"returned water at absolute zero",
         [](Values& v) {
             v.T_BC = {0, -250, -200, -250};
             v.TEB[2] = -73;
         },
         ""},
        // Output window: only a given downstream limit upstream of a given upstream limit.
        {"window in order",
         [](Values& v) {
             v.minx_out = -20;
             v.maxx_out = 300;
         },
         ""},
        {"window of no length",
         [](Values& v) {
             v.minx_out = 50;
             v.maxx_out = 50;
         },
         ""},
        {"downstream limit left to the program",
         [](Values& v) {
             v.minx_out = -20;
             v.maxx_out = 0;
         },
         ""},
        {"upstream limit left to the program", [](Values& v) { v.maxx_out = -30; }, ""},
        // minx_out plays no part in the output grid: an inverted window runs, --strict refuses it.
        {"inverted window",
         [](Values& v) {
             v.minx_out = -20;
             v.maxx_out = -30;
         },
         ""},
        {"inverted window under --strict",
         [](Values& v) {
             v.minx_out = -20;
             v.maxx_out = -30;
             v.strict = true;
         },
         kPrefix + "37: maxx_out = -30 liegt aufstrom von minx_out = -20\n"},
        // The hottest surface: water boils at 100 °C; an output spacing beyond the longest anomaly.
        {"surface at the boiling point", [](Values& v) { v.T_BC[1] = 100; }, ""},
        {"surface above the boiling point", [](Values& v) { v.T_BC[3] = 1e10; },
         kPrefix + "34: T_BC[3] = 1e+10 \xFC"
                   "ber dem Siedepunkt des Wassers 100 \xB0"
                   "C\n"},
        {"spacing of the longest anomaly", [](Values& v) { v.Gdx = 10000; }, ""},
        {"absurd spacing", [](Values& v) { v.Gdx = 1e300; },
         kPrefix + "35: Gdx = 1e+300 gr\xF6\xDF"
                   "er als die l\xE4ngste m\xF6gliche Anomalie 10000 m\n"},
        // Several faults: the first in the file's order of checks is named.
        {"negative rate before a cold surface",
         [](Values& v) {
             v.QB[3] = -1;
             v.T_BC[1] = -300;
         },
         kPrefix + "28: QB[3] = -1 darf nicht negativ sein\n"},
    };
    for (const Case& c : cases) {
        Values v;
        c.edit(v);
        LoggedGw run;
        Gw& gw = run.gw;
        gw.mon = 3;
        gw.QB = v.QB;
        gw.TEB = v.TEB;
        gw.T_BC = v.T_BC;
        gw.Gdx = v.Gdx;
        gw.minx_out = v.minx_out;
        gw.opt.strict = v.strict;
        gw.maxx_out = v.maxx_out;
        const int code = refuse_impossible_values(gw, gw, gw.opt, lines_of_three_periods());
        EXPECT_EQ(code, c.message.empty() ? 0 : 1) << c.name;
        EXPECT_NE(gw.log, nullptr) << c.name;
        EXPECT_EQ(run.log(), c.message) << c.name;
    }
}
