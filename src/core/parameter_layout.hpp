#pragma once
// The layout of the parameter file varn_input.txt, written once: after four header lines, one
// value per line in the order of this table, the three monthly series taking mon lines each,
// and the end marker last. The reader, varn-study and varn-report all walk this table; the log
// echo of each value is its format here. Each row also holds what every reader of a run's
// contract needs: unit, meaning, bounds and check, the fixed site value. The derived values the
// run echoes and stores follow in a second table. A new parameter is one new row (and its
// member in Gw).
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/constants.hpp"
#include "core/checked_inputs.hpp"
#include "core/output_format.hpp"

namespace parameter_layout {

// Free header lines before the first value.
inline constexpr int kHeaderLines = 4;

enum class Kind {
    integer,     // one line, a whole number ("%d"; VBY is "%ld" in the file format, kept in an int)
    real,        // one line, a real ("%lf")
    series,      // mon lines, one real per period, period 1 first
    end_marker,  // one line, must read varn::kEndMarker
};

// The values of the file, in file order. Param::X is the row of X in kRows.
enum class Param {
    year,
    mon,
    step,
    nc_y,
    Gdz,
    BCST,
    ne,
    cvs,
    cvw,
    lamb_A,
    lamb_H,
    lamb_W,
    alfa,
    H,
    A,
    nst,
    kf,
    j,
    VBY,
    zB,
    LFB,
    QB,
    TEB,
    T_BC,
    Gdx,
    minx_out,
    maxx_out,
    ACCUR,
    DT_INIT,
    DT_MIN,
    DT_MAX,
    end_marker,
};

// A unit in the three spellings its readers need.
struct Unit {
    const char* ascii;  // forms, comments of the parameter file ("-" for a number without unit)
    const char* html;   // the report's pages (character references for non-ASCII signs)
    const char* cf;     // the fields file, in the UDUNITS spelling that CF tools read ("1": no unit)
};
inline constexpr Unit kNone{"-", "&#8211;", "1"};
inline constexpr Unit kYears{"a", "years", "1"};
inline constexpr Unit kMetre{"m", "m", "m"};
inline constexpr Unit kSecond{"s", "s", "s"};
inline constexpr Unit kKelvin{"K", "K", "K"};
inline constexpr Unit kCelsius{"degC", "&#176;C", "degC"};
inline constexpr Unit kDegree{"degree", "degree", "degree"};
inline constexpr Unit kRadian{"rad", "rad", "rad"};
inline constexpr Unit kMetrePerSecond{"m/s", "m/s", "m s-1"};
inline constexpr Unit kFlowRate{"m3/s", "m&#179;/s", "m3 s-1"};
inline constexpr Unit kHeatCapacity{"J/(m3 K)", "J/(m&#179;&#183;K)", "J m-3 K-1"};
inline constexpr Unit kConductivity{"W/(m K)", "W/(m&#183;K)", "W m-1 K-1"};

// The values for which a run makes sense as given: each bound with whether it is excluded. An
// automatic 0 (Gdx) lies inside; a value that has its own rule (year, step, Gdz after its
// automatic choice) is judged by that rule besides.
struct Bounds {
    double low = -1e300, high = 1e300;
    bool low_open = false, high_open = false;
    constexpr bool contains(double v) const {
        return (low_open ? v > low : v >= low) && (high_open ? v < high : v <= high);
    }
    constexpr bool bounded_above() const { return high < 1e300; }
};
inline constexpr Bounds kAny{};
inline constexpr Bounds kPositive{0.0, 1e300, true, false};
inline constexpr Bounds kNotNegative{0.0, 1e300, false, false};

// Which check of the run refuses a value outside its bounds once the file is read.
enum class Check {
    none,                // not checked (a thickness that only shapes the section, a switch)
    own_rule,            // checked by a rule of its own (after an automatic choice, or only for one well type)
    model_value,         // a material value: refused with its value as the log prints reals ("%lf")
    integrator_setting,  // a setting of the conduction integrator: refused with its value as "%g"
};

struct Row {
    Param param;
    const char* name;  // the value's name, as the file's comments and varn-study's settings spell it
    Kind kind;
    const Unit* unit;  // of the value in the file
    const char* rule;  // what the line holds beyond its kind (ASCII, for forms and the file's comments)
    const char* echo;  // the log's echo of the value in force ("\n3 kf     %lf"); nullptr: not echoed as such
    // The member of the run record that takes the value; the one that matches kind, others null.
    int CheckedInputs::*integer_member = nullptr;
    double CheckedInputs::*real_member = nullptr;
    std::vector<double> CheckedInputs::*series_member = nullptr;
    const char* range = "";    // ASCII; the values the reader and the checks accept, for forms and people
    const char* meaning = "";  // what the value is, for the report's parameter table (HTML text)
    Bounds bounds = kAny;
    Check check = Check::none;
    // A site value: the program's fixed value (in the file's unit) that replaces the file's
    // unless --site-values=input, and its place in the report's list of site values, most
    // decisive for the plume first (1 ..); 0 for a value that is not a site value.
    double fixed = 0.0;
    int site_rank = 0;
    // The unit of the value in force, where the run converts it (alfa is used and echoed in
    // radians; the returned water is kept as its temperature); nullptr: the file's unit.
    const Unit* unit_in_force = nullptr;
    // The name of the value in the fields file, where it is stored as another quantity; nullptr:
    // the value's name.
    const char* fields_name = nullptr;
};

inline constexpr Row kRows[] = {
    {.param = Param::year,
     .name = "year",
     .kind = Kind::integer,
     .unit = &kYears,
     .rule = "simulated years; the run simulates year + 1",
     .echo = "\n3 year   %d",
     .integer_member = &CheckedInputs::year,
     .range = "0 .. 1000 (0 gives no column grid)",
     .meaning = "simulated years before the evaluated one; the run simulates year + 1",
     .check = Check::own_rule},
    {.param = Param::mon,
     .name = "mon",
     .kind = Kind::integer,
     .unit = &kNone,
     .rule = "periods per year: the length of each monthly series",
     .echo = "\n3 mon    %d",
     .integer_member = &CheckedInputs::mon,
     .range = "at least 1",
     .meaning = "periods per year (12: months)",
     .check = Check::own_rule},
    {.param = Param::step,
     .name = "step",
     .kind = Kind::integer,
     .unit = &kNone,
     .rule = "calculation steps per period; 0 = automatic",
     .echo = "\n3 step   %d",
     .integer_member = &CheckedInputs::step,
     .range = "0 .. 50; more is cut to 50",
     .meaning = "calculation steps per period",
     .check = Check::own_rule},
    {.param = Param::nc_y,
     .name = "nc_y",
     .kind = Kind::integer,
     .unit = &kYears,
     .rule = "length of the column grid in years; 0 = automatic",
     .echo = "\n3 nc_y   %d",
     .integer_member = &CheckedInputs::nc_y,
     .range = "0, or 2 .. year + 1",
     .meaning = "length of the moving column grid, in years of flow",
     .check = Check::own_rule},
    {.param = Param::Gdz,
     .name = "Gdz",
     .kind = Kind::real,
     .unit = &kMetre,
     .rule = "layer thickness; 0 = automatic",
     .echo = "\n3 Gdz    %lf",
     .real_member = &CheckedInputs::Gdz,
     .range = "0, or above 0 up to 3.0; more is cut to 3.0",
     .meaning = "layer thickness",
     .bounds = kPositive,
     .check = Check::own_rule},
    {.param = Param::BCST,
     .name = "BCST",
     .kind = Kind::integer,
     .unit = &kNone,
     .rule = "1 lets heat pass the bottom of the section",
     .echo = "\n3 BCST   %d",
     .integer_member = &CheckedInputs::BCST,
     .range = "0 or 1",
     .meaning = "lower boundary: 1 lets heat pass below the lowest layer, otherwise insulated"},
    {.param = Param::ne,
     .name = "ne",
     .kind = Kind::real,
     .unit = &kNone,
     .rule = "porosity",
     .echo = "\n3 ne     %lf",
     .real_member = &CheckedInputs::ne,
     .range = "above 0, at most 1",
     .meaning = "porosity of the aquifer",
     .bounds = {0.0, 1.0, true, false},
     .check = Check::model_value},
    {.param = Param::cvs,
     .name = "cvs",
     .kind = Kind::real,
     .unit = &kHeatCapacity,
     .rule = "volumetric heat capacity of the solid",
     .echo = "\n3 cvs    %lf",
     .real_member = &CheckedInputs::cvs,
     .range = "above 0",
     .meaning = "volumetric heat capacity of the solid matrix",
     .bounds = kPositive,
     .check = Check::model_value},
    {.param = Param::cvw,
     .name = "cvw",
     .kind = Kind::real,
     .unit = &kHeatCapacity,
     .rule = "volumetric heat capacity of water",
     .echo = "\n3 cvw    %lf",
     .real_member = &CheckedInputs::cvw,
     .range = "above 0",
     .meaning = "volumetric heat capacity of water",
     .bounds = kPositive,
     .check = Check::model_value},
    {.param = Param::lamb_A,
     .name = "lamb_A",
     .kind = Kind::real,
     .unit = &kConductivity,
     .rule = "conductivity of the unsaturated zone (site value)",
     .echo = "\n3 lamb_A %lf",
     .real_member = &CheckedInputs::lamb_A,
     .range = "0 or more",
     .meaning = "thermal conductivity of the unsaturated zone",
     .bounds = kNotNegative,
     .fixed = varn::kFixedLambA,
     .site_rank = 6},
    {.param = Param::lamb_H,
     .name = "lamb_H",
     .kind = Kind::real,
     .unit = &kConductivity,
     .rule = "conductivity of the aquifer's solid matrix",
     .echo = "\n3 lamb_H %lf",
     .real_member = &CheckedInputs::lamb_H,
     .range = "0 or more",
     .meaning = "thermal conductivity of the solid matrix of the aquifer",
     .bounds = kNotNegative,
     .check = Check::model_value},
    {.param = Param::lamb_W,
     .name = "lamb_W",
     .kind = Kind::real,
     .unit = &kConductivity,
     .rule = "conductivity of water",
     .echo = "\n3 lamb_W %lf",
     .real_member = &CheckedInputs::lamb_W,
     .range = "0 or more",
     .meaning = "thermal conductivity of water",
     .bounds = kNotNegative,
     .check = Check::model_value},
    {.param = Param::alfa,
     .name = "alfa",
     .kind = Kind::real,
     .unit = &kDegree,
     .rule = "lateral spreading angle (site value); echoed in radians",
     .echo = "\n4 alfa(r)%lf",
     .real_member = &CheckedInputs::alfa,
     .range = "above 0, below 90",
     .meaning = "lateral spreading angle of the plume",
     .bounds = {0.0, 90.0, true, true},
     .fixed = varn::kFixedAlfaDeg,
     .site_rank = 5,
     .unit_in_force = &kRadian},
    {.param = Param::H,
     .name = "H",
     .kind = Kind::real,
     .unit = &kMetre,
     .rule = "thickness of the filter section (site value)",
     .echo = "\n3 H      %lf",
     .real_member = &CheckedInputs::H,
     .range = "above 0",
     .meaning = "thickness of the filter section (aquifer thickness; the filter length LFB for a partial well)",
     .bounds = kPositive,
     .fixed = varn::kFixedH,
     .site_rank = 3},
    {.param = Param::A,
     .name = "A",
     .kind = Kind::real,
     .unit = &kMetre,
     .rule = "depth of the water table (site value)",
     .echo = "\n3 A      %lf",
     .real_member = &CheckedInputs::A,
     .range = "0 or more",
     .meaning = "depth of the water table below ground",
     .bounds = kNotNegative,
     .fixed = varn::kFixedA,
     .site_rank = 4},
    {.param = Param::nst,
     .name = "nst",
     .kind = Kind::real,
     .unit = &kMetre,
     .rule = "thickness of the zone below the filter section",
     .echo = "\n3 nst    %lf",
     .real_member = &CheckedInputs::nst,
     .range = "a thickness, 0 or more (not checked)",
     .meaning = "thickness of the ground below the filter section in the model",
     .bounds = kNotNegative},
    {.param = Param::kf,
     .name = "kf",
     .kind = Kind::real,
     .unit = &kMetrePerSecond,
     .rule = "hydraulic conductivity (site value)",
     .echo = "\n3 kf     %lf",
     .real_member = &CheckedInputs::kf,
     .range = "above 0",
     .meaning = "hydraulic conductivity of the aquifer",
     .bounds = kPositive,
     .fixed = varn::kFixedKf,
     .site_rank = 1},
    {.param = Param::j,
     .name = "j",
     .kind = Kind::real,
     .unit = &kNone,
     .rule = "hydraulic gradient (site value)",
     .echo = "\n3 j      %lf",
     .real_member = &CheckedInputs::j,
     .range = "above 0",
     .meaning = "hydraulic gradient of the regional flow",
     .bounds = kPositive,
     .fixed = varn::kFixedJ,
     .site_rank = 2},
    {.param = Param::VBY,
     .name = "VBY",
     .kind = Kind::integer,
     .unit = &kNone,
     .rule = "1 = fully penetrating well, otherwise partially penetrating",
     .echo = "\n3 VBY    %d",
     .integer_member = &CheckedInputs::VBY,
     .range = "1, or another whole number",
     .meaning = "well type: 1 fully penetrating, otherwise partially penetrating"},
    {.param = Param::zB,
     .name = "zB",
     .kind = Kind::real,
     .unit = &kMetre,
     .rule = "partially penetrating well: saturated thickness above the filter",
     .echo = "\n3 zB     %lf",
     .real_member = &CheckedInputs::zB,
     .range = "a thickness, 0 or more (not checked)",
     .meaning = "partial well: saturated thickness between the water table and the filter",
     .bounds = kNotNegative},
    {.param = Param::LFB,
     .name = "LFB",
     .kind = Kind::real,
     .unit = &kMetre,
     .rule = "partially penetrating well: filter length",
     .echo = "\n3 LFB    %lf",
     .real_member = &CheckedInputs::LFB,
     .range = "above 0 for a partially penetrating well",
     .meaning = "partial well: filter length",
     .bounds = kPositive,
     .check = Check::own_rule},
    {.param = Param::QB,
     .name = "QB",
     .kind = Kind::series,
     .unit = &kFlowRate,
     .rule = "flow rate returned by the well, per period",
     .echo = nullptr,
     .series_member = &CheckedInputs::QB,
     .range = "0 or more",
     .meaning = "flow rate returned by the well, per period",
     .check = Check::own_rule},
    {.param = Param::TEB,
     .name = "TEB",
     .kind = Kind::series,
     .unit = &kKelvin,
     .rule = "temperature change of the returned water, per period",
     .echo = nullptr,
     .series_member = &CheckedInputs::TEB,
     .range = "-100 .. 100; the returned water stays above -273.15 degC",
     .meaning = "temperature change of the returned water, per period",
     .check = Check::own_rule,
     .unit_in_force = &kCelsius,
     .fields_name = "TEB_water_temperature"},
    {.param = Param::T_BC,
     .name = "T_BC",
     .kind = Kind::series,
     .unit = &kCelsius,
     .rule = "surface temperature, per period",
     .echo = nullptr,
     .series_member = &CheckedInputs::T_BC,
     .range = "-273.15 .. 100",
     .meaning = "surface temperature, per period",
     .check = Check::own_rule},
    {.param = Param::Gdx,
     .name = "Gdx",
     .kind = Kind::real,
     .unit = &kMetre,
     .rule = "output grid spacing along the flow; 0 = automatic",
     .echo = "\n3 Gdx    %lf",
     .real_member = &CheckedInputs::Gdx,
     .range = "0, or above 0 up to the longest possible anomaly (10000)",
     .meaning = "spacing of the output grid along the flow",
     .bounds = kNotNegative,
     .check = Check::own_rule},
    {.param = Param::minx_out,
     .name = "minx_out",
     .kind = Kind::real,
     .unit = &kMetre,
     .rule = "upstream limit of the output window; 0 = automatic",
     .echo = "\n3 minx_o %lf",
     .real_member = &CheckedInputs::minx_out,
     .range = "0, or negative",
     .meaning = "upstream end of the output window",
     .check = Check::own_rule},
    {.param = Param::maxx_out,
     .name = "maxx_out",
     .kind = Kind::real,
     .unit = &kMetre,
     .rule = "downstream limit of the output window; 0 = automatic",
     .echo = "\n3 maxx_o %lf",
     .real_member = &CheckedInputs::maxx_out,
     .range = "0, or downstream of minx_out",
     .meaning = "downstream end of the output window",
     .check = Check::own_rule},
    {.param = Param::ACCUR,
     .name = "ACCUR",
     .kind = Kind::real,
     .unit = &kNone,
     .rule = "accuracy of the adaptive integrator",
     .echo = "\n3 ACCUR  %lf",
     .real_member = &CheckedInputs::ACCUR,
     .range = "above 0",
     .meaning = "accuracy the conduction integrator must reach",
     .bounds = kPositive,
     .check = Check::integrator_setting},
    {.param = Param::DT_INIT,
     .name = "DT_INIT",
     .kind = Kind::real,
     .unit = &kNone,
     .rule = "first trial step, as a fraction of the reference step",
     .echo = "\n3 DT_INIT%lf",
     .real_member = &CheckedInputs::DT_INIT,
     .range = "above 0",
     .meaning = "first trial step of the integrator, share of the reference step",
     .bounds = kPositive,
     .check = Check::integrator_setting},
    {.param = Param::DT_MIN,
     .name = "DT_MIN",
     .kind = Kind::real,
     .unit = &kNone,
     .rule = "smallest step, as a fraction of the reference step",
     .echo = "\n3 DT_MIN %lf",
     .real_member = &CheckedInputs::DT_MIN,
     .range = "above 0",
     .meaning = "smallest integrator step, share of the reference step",
     .bounds = kPositive,
     .check = Check::integrator_setting},
    {.param = Param::DT_MAX,
     .name = "DT_MAX",
     .kind = Kind::real,
     .unit = &kSecond,
     .rule = "cap of the reference step",
     .echo = "\n3 DT_MAX %lf",
     .real_member = &CheckedInputs::DT_MAX,
     .range = "above 0",
     .meaning = "upper bound of the reference step",
     .bounds = kPositive,
     .check = Check::integrator_setting},
    {.param = Param::end_marker,
     .name = "999",
     .kind = Kind::end_marker,
     .unit = &kNone,
     .rule = "end marker: must read 999",
     .echo = nullptr,
     .range = "999"},
};

inline constexpr std::size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);

// Every row stands at the index of its Param, so that row(p) is a plain look-up.
constexpr bool rows_in_param_order() {
    for (std::size_t i = 0; i < kRowCount; ++i)
        if (static_cast<std::size_t>(kRows[i].param) != i) return false;
    return static_cast<std::size_t>(Param::end_marker) + 1 == kRowCount;
}
static_assert(rows_in_param_order(), "parameter rows must follow the order of Param");

constexpr const Row& row(Param p) { return kRows[static_cast<std::size_t>(p)]; }
// The log's echo format of p ("\n3 kf     %lf"); nullptr for a series or the end marker.
constexpr const char* echo_of(Param p) { return row(p).echo; }

// Value lines a row takes in a file with mon periods.
constexpr std::size_t lines_of_row(const Row& r, int mon) {
    return r.kind == Kind::series ? static_cast<std::size_t>(mon > 0 ? mon : 0) : 1;
}

// Index among the value lines (0 = the first value after the header) of the first line of p.
constexpr std::size_t first_value(Param p, int mon) {
    std::size_t index = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(p); ++i) index += lines_of_row(kRows[i], mon);
    return index;
}

// Value lines of a complete file with mon periods, end marker included.
constexpr std::size_t value_count(int mon) { return first_value(Param::end_marker, mon) + 1; }

// The row of a name; nullptr for a name that is not a value of the file.
constexpr const Row* find(std::string_view name) {
    for (const Row& r : kRows)
        if (r.kind != Kind::end_marker && name == r.name) return &r;
    return nullptr;
}

// The prefix by which a reader finds the echo of p in the log ("3 kf     "); empty for a value
// without an echo.
constexpr std::string_view echo_prefix(Param p) {
    return echo_of(p) == nullptr ? std::string_view{} : output_format::entry_prefix(echo_of(p));
}

// The values the run derives from the parameters and echoes or stores beside them.
enum class Derived {
    cv,
    lamAqu,
    QBmean,
    TEBm,
    T_BCm,
    Bmean,
    Qmax,
    Bmax,
    x0max,
    L_Ingerle,
    B_Ingerle,
    ncol,
    ncol_up,
    nz,
    nzA,
    nzH,
    nzS,
};

struct DerivedRow {
    Derived which;
    const char* name;  // as the fields file and the log name it
    Kind kind;         // integer or real
    Param after;       // the parameter after which the echo and the fields file place it
    const Unit* unit;
    const char* meaning;  // HTML text, for the report's parameter table
    const char* echo;     // the log's echo ("\n4 cv     %lf"); nullptr: not echoed as such
    bool in_fields_file;  // stored among the fields file's parameters
};

// In the order in which the echo and the fields file place them.
inline constexpr DerivedRow kDerivedRows[] = {
    {Derived::cv, "cv", Kind::real, Param::cvw, &kHeatCapacity,
     "heat capacity of the saturated aquifer, ne&#183;cvw + (1 &#8722; ne)&#183;cvs", output_format::kCvEntry, true},
    {Derived::lamAqu, "lamAqu", Kind::real, Param::lamb_W, &kConductivity,
     "conductivity of the saturated aquifer, ne&#183;lamb_W + (1 &#8722; ne)&#183;lamb_H", output_format::kLamAquEntry,
     false},
    {Derived::QBmean, "QBmean", Kind::real, Param::T_BC, &kFlowRate, "mean flow rate of the well over the year",
     output_format::kQBmeanEntry, true},
    {Derived::TEBm, "TEBm", Kind::real, Param::T_BC, &kKelvin, "mean temperature change of the returned water",
     output_format::kTEBmEntry, true},
    {Derived::T_BCm, "T_BCm", Kind::real, Param::T_BC, &kCelsius, "mean surface temperature",
     output_format::kT_BCmEntry, true},
    {Derived::Bmean, "Bmean", Kind::real, Param::T_BC, &kMetre,
     "width of the band of well water at the mean flow (B_Brunnen)", output_format::kBmeanEntry, true},
    {Derived::Qmax, "Qmax", Kind::real, Param::T_BC, &kFlowRate, "peak flow rate", output_format::kQmaxEntry, false},
    {Derived::Bmax, "Bmax", Kind::real, Param::T_BC, &kMetre,
     "width of the band of well water far downstream at peak flow", output_format::kBmaxEntry, true},
    {Derived::x0max, "x0max", Kind::real, Param::T_BC, &kMetre,
     "distance from the well to the upstream stagnation point at peak flow", output_format::kX0maxEntry, false},
    {Derived::L_Ingerle, "L_Ingerle", Kind::real, Param::T_BC, &kMetre,
     "length of the plume by the heat balance estimate", nullptr, true},
    {Derived::B_Ingerle, "B_Ingerle", Kind::real, Param::T_BC, &kMetre,
     "width of the plume by the heat balance estimate", nullptr, true},
    {Derived::ncol, "ncol", Kind::integer, Param::VBY, &kNone, "columns of the model", nullptr, true},
    {Derived::ncol_up, "ncol_up", Kind::integer, Param::VBY, &kNone, "columns upstream of the well", nullptr, true},
    {Derived::nz, "nz", Kind::integer, Param::VBY, &kNone, "layers of the section", nullptr, true},
    {Derived::nzA, "nzA", Kind::integer, Param::VBY, &kNone, "layers above the water table", nullptr, true},
    {Derived::nzH, "nzH", Kind::integer, Param::VBY, &kNone, "layers of the filter section", nullptr, true},
    {Derived::nzS, "nzS", Kind::integer, Param::VBY, &kNone, "layers below the filter section", nullptr, true},
};

// The label of an echo format, as the log shows it before the value ("alfa(r)" of
// "\n4 alfa(r)%lf"): the text after the entry's code, without the blanks that pad it.
constexpr std::string_view echo_label(const char* echo) {
    if (echo == nullptr) return {};
    std::string_view p = output_format::entry_prefix(echo);
    p.remove_prefix(p.size() < 2 ? p.size() : 2);
    while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
    return p;
}

// The unit of the value in force (as the run uses, echoes and stores it).
constexpr const Unit& unit_in_force(const Row& r) { return r.unit_in_force ? *r.unit_in_force : *r.unit; }

// The name under which the fields file stores the value.
constexpr const char* fields_name(const Row& r) { return r.fields_name ? r.fields_name : r.name; }

// A site value: one that the program's fixed value replaces unless the file's are asked for.
constexpr bool site_value(const Row& r) { return r.site_rank > 0; }

// A value of the file (in the file's unit) as the run uses it: an angle in degrees turns into
// radians with the model's pi.
constexpr double in_force(const Row& r, double file_value) {
    return r.unit == &kDegree && &unit_in_force(r) == &kRadian ? (varn::kPi * file_value) / 180 : file_value;
}

// The row of an echo label ("alfa(r)"), nullptr for a label that is not a parameter's.
constexpr const Row* find_echo(std::string_view label) {
    for (const Row& r : kRows)
        if (r.echo != nullptr && echo_label(r.echo) == label) return &r;
    return nullptr;
}
constexpr const DerivedRow* find_derived_echo(std::string_view label) {
    for (const DerivedRow& d : kDerivedRows)
        if (d.echo != nullptr && echo_label(d.echo) == label) return &d;
    return nullptr;
}

// The site values in the order of their rank.
constexpr std::size_t kSiteValueCount = [] {
    std::size_t n = 0;
    for (const Row& r : kRows) n += site_value(r) ? 1 : 0;
    return n;
}();
constexpr std::array<Param, kSiteValueCount> site_values_by_rank() {
    std::array<Param, kSiteValueCount> out{};
    for (const Row& r : kRows)
        if (site_value(r)) out[static_cast<std::size_t>(r.site_rank - 1)] = r.param;
    return out;
}

// Every site value has a rank of its own, from 1 to their count.
constexpr bool site_ranks_complete() {
    for (std::size_t rank = 1; rank <= kSiteValueCount; ++rank) {
        int holders = 0;
        for (const Row& r : kRows) holders += r.site_rank == static_cast<int>(rank) ? 1 : 0;
        if (holders != 1) return false;
    }
    return true;
}
static_assert(site_ranks_complete(), "site values need the ranks 1 .. their count, each once");

// The echo of a derived value prints a real; a derived whole number is stored, not echoed.
constexpr bool derived_echoes_are_reals() {
    for (const DerivedRow& d : kDerivedRows)
        if (d.kind != Kind::real && d.echo != nullptr)
            return false;  // kind first: the sanitized build cannot fold an echo's address
    return true;
}
static_assert(derived_echoes_are_reals(), "a derived value with an echo must be a real");

}  // namespace parameter_layout
