#pragma once
// The layout of the parameter file varn_input.txt, written once: after four header lines, one
// value per line in the order of this table, the three monthly series taking mon lines each,
// and the end marker last. The reader, varn-study and varn-report all walk this table; the log
// echo of each value is its format here. A new parameter is one new row (and its member in Gw).
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/gw.hpp"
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

struct Row {
    Param param;
    const char* name;  // the value's name, as the file's comments and varn-study's settings spell it
    Kind kind;
    const char* unit;  // ASCII; "-" for a number without unit
    const char* rule;  // what the line holds beyond its kind
    const char* echo;  // the log's echo of the value in force ("\n3 kf     %lf"); nullptr: not echoed as such
    // The member of the run record that takes the value; the one that matches kind, others null.
    int CheckedInputs::*integer_member;
    double CheckedInputs::*real_member;
    std::vector<double> CheckedInputs::*series_member;
    const char* range;  // ASCII; the values the reader and the checks accept, for forms and people
};

inline constexpr Row kRows[] = {
    {Param::year, "year", Kind::integer, "a", "simulated years; the run simulates year + 1", "\n3 year   %d", &Gw::year,
     nullptr, nullptr, "0 .. 1000 (0 gives no column grid)"},
    {Param::mon, "mon", Kind::integer, "-", "periods per year: the length of each monthly series", "\n3 mon    %d",
     &Gw::mon, nullptr, nullptr, "at least 1"},
    {Param::step, "step", Kind::integer, "-", "calculation steps per period; 0 = automatic", "\n3 step   %d", &Gw::step,
     nullptr, nullptr, "0 .. 50; more is cut to 50"},
    {Param::nc_y, "nc_y", Kind::integer, "a", "length of the column grid in years; 0 = automatic", "\n3 nc_y   %d",
     &Gw::nc_y, nullptr, nullptr, "0, or 2 .. year + 1"},
    {Param::Gdz, "Gdz", Kind::real, "m", "layer thickness; 0 = automatic", "\n3 Gdz    %lf", nullptr, &Gw::Gdz, nullptr,
     "0, or above 0 up to 3.0; more is cut to 3.0"},
    {Param::BCST, "BCST", Kind::integer, "-", "1 lets heat pass the bottom of the section", "\n3 BCST   %d", &Gw::BCST,
     nullptr, nullptr, "0 or 1"},
    {Param::ne, "ne", Kind::real, "-", "porosity", "\n3 ne     %lf", nullptr, &Gw::ne, nullptr, "above 0, at most 1"},
    {Param::cvs, "cvs", Kind::real, "J/(m3 K)", "volumetric heat capacity of the solid", "\n3 cvs    %lf", nullptr,
     &Gw::cvs, nullptr, "above 0"},
    {Param::cvw, "cvw", Kind::real, "J/(m3 K)", "volumetric heat capacity of water", "\n3 cvw    %lf", nullptr,
     &Gw::cvw, nullptr, "above 0"},
    {Param::lamb_A, "lamb_A", Kind::real, "W/(m K)", "conductivity of the unsaturated zone (site value)",
     "\n3 lamb_A %lf", nullptr, &Gw::lamb_A, nullptr, "0 or more"},
    {Param::lamb_H, "lamb_H", Kind::real, "W/(m K)", "conductivity of the aquifer's solid matrix", "\n3 lamb_H %lf",
     nullptr, &Gw::lamb_H, nullptr, "0 or more"},
    {Param::lamb_W, "lamb_W", Kind::real, "W/(m K)", "conductivity of water", "\n3 lamb_W %lf", nullptr, &Gw::lamb_W,
     nullptr, "0 or more"},
    {Param::alfa, "alfa", Kind::real, "degree", "lateral spreading angle (site value); echoed in radians",
     "\n4 alfa(r)%lf", nullptr, &Gw::alfa, nullptr, "above 0, below 90"},
    {Param::H, "H", Kind::real, "m", "thickness of the filter section (site value)", "\n3 H      %lf", nullptr, &Gw::H,
     nullptr, "above 0"},
    {Param::A, "A", Kind::real, "m", "depth of the water table (site value)", "\n3 A      %lf", nullptr, &Gw::A,
     nullptr, "0 or more"},
    {Param::nst, "nst", Kind::real, "m", "thickness of the zone below the filter section", "\n3 nst    %lf", nullptr,
     &Gw::nst, nullptr, "a thickness, 0 or more (not checked)"},
    {Param::kf, "kf", Kind::real, "m/s", "hydraulic conductivity (site value)", "\n3 kf     %lf", nullptr, &Gw::kf,
     nullptr, "above 0"},
    {Param::j, "j", Kind::real, "-", "hydraulic gradient (site value)", "\n3 j      %lf", nullptr, &Gw::j, nullptr,
     "above 0"},
    {Param::VBY, "VBY", Kind::integer, "-", "1 = fully penetrating well, otherwise partially penetrating",
     "\n3 VBY    %d", &Gw::VBY, nullptr, nullptr, "1, or another whole number"},
    {Param::zB, "zB", Kind::real, "m", "partially penetrating well: saturated thickness above the filter",
     "\n3 zB     %lf", nullptr, &Gw::zB, nullptr, "a thickness, 0 or more (not checked)"},
    {Param::LFB, "LFB", Kind::real, "m", "partially penetrating well: filter length", "\n3 LFB    %lf", nullptr,
     &Gw::LFB, nullptr, "above 0 for a partially penetrating well"},
    {Param::QB, "QB", Kind::series, "m3/s", "flow rate returned by the well, per period", nullptr, nullptr, nullptr,
     &Gw::QB, "0 or more"},
    {Param::TEB, "TEB", Kind::series, "K", "temperature change of the returned water, per period", nullptr, nullptr,
     nullptr, &Gw::TEB, "-100 .. 100; the returned water stays above -273.15 degC"},
    {Param::T_BC, "T_BC", Kind::series, "degC", "surface temperature, per period", nullptr, nullptr, nullptr, &Gw::T_BC,
     "-273.15 .. 100"},
    {Param::Gdx, "Gdx", Kind::real, "m", "output grid spacing along the flow; 0 = automatic", "\n3 Gdx    %lf", nullptr,
     &Gw::Gdx, nullptr, "0, or above 0 up to the longest possible anomaly (10000)"},
    {Param::minx_out, "minx_out", Kind::real, "m", "upstream limit of the output window; 0 = automatic",
     "\n3 minx_o %lf", nullptr, &Gw::minx_out, nullptr, "0, or negative"},
    {Param::maxx_out, "maxx_out", Kind::real, "m", "downstream limit of the output window; 0 = automatic",
     "\n3 maxx_o %lf", nullptr, &Gw::maxx_out, nullptr, "0, or downstream of minx_out"},
    {Param::ACCUR, "ACCUR", Kind::real, "-", "accuracy of the adaptive integrator", "\n3 ACCUR  %lf", nullptr,
     &Gw::ACCUR, nullptr, "above 0"},
    {Param::DT_INIT, "DT_INIT", Kind::real, "-", "first trial step, as a fraction of the reference step",
     "\n3 DT_INIT%lf", nullptr, &Gw::DT_INIT, nullptr, "above 0"},
    {Param::DT_MIN, "DT_MIN", Kind::real, "-", "smallest step, as a fraction of the reference step", "\n3 DT_MIN %lf",
     nullptr, &Gw::DT_MIN, nullptr, "above 0"},
    {Param::DT_MAX, "DT_MAX", Kind::real, "s", "cap of the reference step", "\n3 DT_MAX %lf", nullptr, &Gw::DT_MAX,
     nullptr, "above 0"},
    {Param::end_marker, "999", Kind::end_marker, "-", "end marker: must read 999", nullptr, nullptr, nullptr, nullptr,
     "999"},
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

}  // namespace parameter_layout
