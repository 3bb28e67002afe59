#include "input/input_checks.hpp"

#include <climits>
#include <cmath>

#include "core/constants.hpp"
#include "core/output_format.hpp"
#include "core/parameter_layout.hpp"
#include "core/text.hpp"
#include "input/bound_faults.hpp"
#include "model/plume_estimate.hpp"
#include "model/travel_distance.hpp"
#include "numerics/scalar.hpp"
#include "core/log.hpp"

namespace {

using parameter_layout::Param;
using parameter_layout::row;
using varn::kTiny;

// Automatic steps per period: the first count from 10 upward at which water leaving the well
// at peak flow moves at most 0.8·x0max + 3 m in one calculation step, so that the columns near
// the well resolve the upstream stagnation point. Counts above the step limit all end as the
// limit, so the search stops once it passes it (in an aquifer with almost no pores it would go on
// for millions of counts).
int automatic_step(const CheckedInputs& in, double Qmax, double x0max) {
    int step = 9;
    const double target = 0.8 * x0max + 3;
    if (100 * x0max > target) {
        double d;
        do {
            ++step;
            d = travel_distance(in, Qmax, 0, (varn::kSecondsPerYear / in.mon) / step);
        } while (d > target && step <= varn::kMaxStep);
    }
    return step;
}

// Automatic layer thickness: a twentieth of the depth from the surface to the bottom of the
// section, rounded to 0.1 m (an exact half rounds down).
double automatic_gdz(const CheckedInputs& in) {
    const double depth10 = ((in.H + in.A) + in.nst) * 10;
    // A depth beyond any int count of decimetres gives a thickness far above the limit; it is
    // kept unrounded so that the limit's warning shows it.
    if (!(std::fabs(depth10 / 20) < INT_MAX)) return depth10 / 20 / 10;
    return round_ratio(depth10, 20) / 10.0;
}

// Values that leave the model without meaning or without an end: a simulation longer than any
// well's life, a porosity outside (0, 1], a partially penetrating well without a filter
// length, heat capacities that are not positive, negative
// conductivities, and integrator settings that are not positive.
// Each writes one code-0 entry and gives 1; 0 when every value is usable.
int check_model_values(const CheckedInputs& in, RunState& run) {
    const char* const prefix = "\n0 ERROR Eingabefehler in varn_input.txt - ";
    if (in.year > varn::kMaxYears)
        return log_error(run, 1,
                         "%s%s = %d zu gro\xDF - h\xF6"
                         "chstens %d\n",
                         prefix, row(Param::year).name, in.year, varn::kMaxYears);
    using parameter_layout::Check;
    // A material value or an integrator setting outside the bounds of its row.
    const auto refused = [&in, &run, prefix](const parameter_layout::Row& r) {
        const double v = in.*r.real_member;
        if (r.bounds.contains(v)) return 0;
        std::string shown;
        if (r.check == Check::model_value)
            append(shown, "%lf", v);
        else
            append(shown, "%g", v);
        return log_error(run, 1, "%s%s = %s%s\n", prefix, r.name, shown.c_str(), bound_fault(r).c_str());
    };
    // The porosity first and the filter length of a partial well next, then the other values in
    // the file's order: the order in which the log has always named the first fault.
    if (const int code = refused(row(Param::ne))) return code;
    // A partially penetrating well screens its filter length: without one it returns no water.
    if (!fully_penetrating(in) && !(in.LFB > 0))
        return log_error(run, 1, "%s%s = %lf muss f\xFCr einen unvollkommenen Brunnen positiv sein\n", prefix,
                         row(Param::LFB).name, in.LFB);
    for (const parameter_layout::Row& r : parameter_layout::kRows)
        if (r.param != Param::ne && (r.check == Check::model_value || r.check == Check::integrator_setting))
            if (const int code = refused(r)) return code;
    // Small first and smallest steps are ordinary: the integrator's trial budget bounds the work.
    return 0;
}

// The echo of every value in force, in the order of the parameter table, with the derived
// values after the ones they are made of.
void write_echo(const CheckedInputs& in, const Model& model, RunState& run, double Qmax, double x0max) {
    using parameter_layout::Derived;
    const auto derived = [&in, &model, Qmax, x0max](Derived d) {
        switch (d) {
            case Derived::cv:
                return in.cv;
            case Derived::lamAqu:
                // Conductivity of the saturated aquifer: water and solid weighted by the porosity.
                return in.ne * in.lamb_W + (1 - in.ne) * in.lamb_H;
            case Derived::QBmean:
                return in.QBmean;
            case Derived::TEBm:
                return in.TEBm;
            case Derived::T_BCm:
                return in.T_BCm;
            case Derived::Bmean:
                return model.Bmean;
            case Derived::Qmax:
                return Qmax;
            case Derived::Bmax:
                return model.Bmax;
            case Derived::x0max:
                return x0max;
            default:
                return 0.0;
        }
    };
    for (const parameter_layout::Row& row : parameter_layout::kRows) {
        if (row.kind == parameter_layout::Kind::integer) log_entry(run, row.echo, in.*row.integer_member);
        if (row.kind == parameter_layout::Kind::real) log_entry(run, row.echo, in.*row.real_member);
        for (const parameter_layout::DerivedRow& d : parameter_layout::kDerivedRows)
            if (d.after == row.param && d.echo != nullptr) log_entry(run, d.echo, derived(d.which));
    }
}

// Capture widths: the width of the band of groundwater that the well's water fills, at the
// mean and at the peak flow, and the distance from the well to the upstream stagnation point.
struct PeakFlow {
    double Qmax = 0;   // largest monthly rate, at least 0 (m³/s)
    double x0max = 0;  // stagnation distance at Qmax (m)
};

// Source: Javandel & Tsang (1986), Ground Water 24(5), 616-625: far downstream the capture
// zone is Q/(kf·j·H) wide, and the stagnation point lies a 2·pi-th of that upstream of the well.
PeakFlow set_capture_widths(const CheckedInputs& in, Model& model) {
    model.Bmean = ((in.QBmean / in.kf) / in.H) / in.j;
    PeakFlow peak;
    for (int m = 1; m <= in.mon; ++m) peak.Qmax = max2(peak.Qmax, in.QB[m]);
    model.Bmax = peak.Qmax / (in.kf * (in.j * in.H));
    peak.x0max = model.Bmax / varn::kTwoPi;
    return peak;
}

// Steps per period: the automatic choice when the file gives 0, then the limit.
void set_steps(CheckedInputs& in, RunState& run, const PeakFlow& peak) {
    if (in.step == 0) {
        in.step = automatic_step(in, peak.Qmax, peak.x0max);
        log_entry(run, output_format::kAutosetStepEntry);
    }
    if (in.step > varn::kMaxStep) {
        // The log text spells the limit out; the assertion keeps text and constant in step.
        static_assert(varn::kMaxStep == 50, "the step limit is written in the log text");
        log_entry(run, output_format::kStepLimitEntry);
        in.step = varn::kMaxStep;
    }
}

// Length of the column grid in years: the automatic choice when the file gives 0, then the
// limit (the grid cannot be longer than the simulated time). Returns 2 after the grid error
// when fewer than two years remain.
int set_grid_years(CheckedInputs& in, RunState& run) {
    if (in.nc_y == 0) {
        const int c = in.year / 4;
        in.nc_y = c > 4 ? c : 5;
        log_entry(run, output_format::kAutosetNcYEntry);
    }
    if (static_cast<long long>(in.nc_y) > static_cast<long long>(in.year) + 1) {
        log_entry(run, output_format::kNcYLimitEntry, in.year + 1);
        in.nc_y = in.year + 1;
    }
    if (in.nc_y < 2) return log_error(run, 2, "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = %d", in.nc_y);
    return 0;
}

// Layer thickness: the automatic choice when the file gives 0, then the limit.
void set_layer_thickness(CheckedInputs& in, RunState& run) {
    if (std::fabs(in.Gdz) < kTiny) {
        log_entry(run, output_format::kAutosetGdzEntry);
        in.Gdz = automatic_gdz(in);
    }
    if (in.Gdz > varn::kMaxGdz) {
        static_assert(varn::kMaxGdz == 3.0, "the layer-thickness limit is written in the log text");
        log_entry(run, output_format::kGdzLimitEntry, in.Gdz);
        in.Gdz = varn::kMaxGdz;
    }
}

// Values the grid cannot work with: no steps per period, no layer thickness, or an output
// spacing that would never reach the end of the output window.
int check_grid_values(const CheckedInputs& in, RunState& run) {
    if (in.step <= 0)
        return log_error(run, 1, "\n0 ERROR Eingabefehler in varn_input.txt - step = %d muss positiv sein\n", in.step);
    if (!(in.Gdz > 0))
        return log_error(run, 1, "\n0 ERROR Eingabefehler in varn_input.txt - Gdz = %lf muss positiv sein\n", in.Gdz);
    if (in.Gdx <= -kTiny)
        return log_error(run, 1, "\n0 ERROR Eingabefehler in varn_input.txt - Gdx = %lf darf nicht negativ sein\n",
                         in.Gdx);
    return 0;
}

// The output grid's values left at 0 are chosen later, from the column geometry and the
// anomaly's extent.
void announce_output_grid(const CheckedInputs& in, RunState& run) {
    if (std::fabs(in.Gdx) < kTiny) log_entry(run, output_format::kAutosetGdxEntry);
    if (std::fabs(in.minx_out) < kTiny) log_entry(run, output_format::kAutosetMinxEntry);
    if (std::fabs(in.maxx_out) < kTiny) log_entry(run, output_format::kAutosetMaxxEntry);
}

void write_well_type(const CheckedInputs& in, RunState& run) {
    if (fully_penetrating(in))
        log_entry(run, output_format::kFullWellEntry);
    else
        log_entry(run, output_format::kPartialWellEntry);
}

// Length and width of the plume by the heat balance of plume_estimate, for the mean flow
// returned at the mean temperature change over the mean surface temperature.
void estimate_plume(CheckedInputs& in, const Model& model, RunState& run) {
    const PlumeEstimate plume =
        ingerle_plume(in.QBmean, in.T_BCm + in.TEBm, in.T_BCm, in.alfa, in.kf, in.H, in.j, in.A, in.lamb_A, in.cvw);
    in.L_Ingerle = plume.length;
    in.B_Ingerle = plume.width;
    log_entry(run, output_format::kPlumeEntry, in.L_Ingerle, in.B_Ingerle, model.Bmean);
}

}  // namespace

int complete_input(CheckedInputs& in, Model& model, RunState& run) {
    const PeakFlow peak = set_capture_widths(in, model);
    set_steps(in, run, peak);
    if (const int code = set_grid_years(in, run)) return code;
    set_layer_thickness(in, run);
    if (const int code = check_grid_values(in, run)) return code;
    if (const int code = check_model_values(in, run)) return code;
    announce_output_grid(in, run);
    write_echo(in, model, run, peak.Qmax, peak.x0max);
    write_well_type(in, run);
    estimate_plume(in, model, run);
    return 0;
}
