#include "report/key_figures.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/text.hpp"
#include "report/figures.hpp"
#include "report/parameter_table.hpp"
#include "report/side_extents.hpp"

namespace report {

namespace {

// Seconds of a year, as the run counts them.
constexpr double kYear = 31536000.0;

struct Table {
    std::string text = "name,value,unit\n";
    void row(const std::string& name, const std::string& value, const char* unit) {
        text += csv_field(spreadsheet_text(name)) + "," + csv_field(spreadsheet_text(value)) + "," +
                csv_field(spreadsheet_text(unit)) + "\n";
    }
    void number(const std::string& name, double v, const char* unit, const char* none = "none") {
        std::string t = none;
        if (std::isfinite(v)) {
            t.clear();
            append(t, "%.10g", v);
        }
        row(name, t, unit);
    }
};

// The unit of a limit, from its key's ending.
const char* limit_unit(const std::string& key) {
    if (key.ends_with("_K")) return "K";
    if (key.ends_with("_C")) return "degC";
    if (key.ends_with("_m")) return "m";
    return "";
}

// The widest 1 K outline across the flow over the months, m: twice the largest half-width of
// the rows, warm or cold.
double rows_width(const std::vector<std::vector<double>>& warm, const std::vector<std::vector<double>>& cold) {
    double w = 0.0;
    for (const auto* side : {&warm, &cold})
        for (const auto& row : *side)
            for (const double h : row) w = std::max(w, 2.0 * h);
    return w;
}

// The same from the plan field: the span across the flow of the grid points that reach 1 K in
// any month; 0 where none does.
double field_width(const plan_field::PlanField& f) {
    double lo = INFINITY, hi = -INFINITY;
    for (std::size_t m = 0; m < f.months; ++m)
        for (std::size_t j = 0; j < f.y.size(); ++j)
            for (std::size_t i = 0; i < f.x.size(); ++i)
                if (std::fabs(f.at(m, j, i)) >= kPermitThreshold) {
                    lo = std::min(lo, f.y[j]);
                    hi = std::max(hi, f.y[j]);
                }
    return hi >= lo ? hi - lo : 0.0;
}

// The month (1-based) whose outline reaches farthest downstream; 0 when none reaches 1 K.
int farthest_month(const std::vector<double>& xs, const std::vector<std::vector<double>>& warm,
                   const std::vector<std::vector<double>>& cold) {
    int month = 0;
    double reach = -INFINITY;
    for (std::size_t m = 0; m < warm.size() && m < cold.size(); ++m)
        for (std::size_t i = 0; i < xs.size() && i < warm[m].size() && i < cold[m].size(); ++i)
            if ((warm[m][i] > 0.0 || cold[m][i] > 0.0) && xs[i] > reach) {
                reach = xs[i];
                month = static_cast<int>(m + 1);
            }
    return month;
}

}  // namespace

std::string key_figures_csv(const KeyFigureSources& s) {
    const ResultFile& r = *s.result;
    Table t;
    t.number("permit_extent_1K", r.Lmax ? *r.Lmax : NAN, "m", "cannot be computed");
    const auto& warm = s.outline != nullptr ? s.outline->warm : r.warm_halfwidth;
    const auto& cold = s.outline != nullptr ? s.outline->cold : r.cold_halfwidth;
    t.number("permit_width_1K", s.plan != nullptr ? field_width(*s.plan) : rows_width(warm, cold), "m");
    t.row("outline_1K_measure",
          s.plan != nullptr      ? kPlanFieldMeasure
          : s.outline != nullptr ? kAnyLayerMeasure
                                 : kFilterMeanMeasure,
          "");
    // The worst month: the one whose 1 K extent reaches farthest downstream.
    int worst = 0;
    if (s.fields != nullptr && s.echo != nullptr && s.log != nullptr) {
        const FilterDepths d = filter_depths(*s.echo, s.log->Gdz);
        const SideExtents e = side_extents(*s.fields, d.first_row, d.last_row);
        for (std::size_t k = 0; k < s.fields->threshold.size(); ++k) {
            if (std::fabs(s.fields->threshold[k] - kPermitThreshold) > 1e-9) continue;
            const Extent& a = e.warm_any[k];
            const Extent& b = e.cold_any[k];
            worst = !std::isfinite(b.x) || (std::isfinite(a.x) && a.x >= b.x) ? a.month : b.month;
        }
    } else {
        worst = farthest_month(grid_x(r), warm, cold);
    }
    if (worst > 0)
        t.number("worst_month_1K", worst, "month");
    else
        t.row("worst_month_1K", "none", "month");
    // The fields file gives the extents at every threshold; without it the run's own two.
    if (s.fields == nullptr) {
        t.number("extent_any_layer_1K", r.Lmax ? *r.Lmax : NAN, "m", "cannot be computed");
        t.number("extent_filter_mean_1K", r.Lmax_mean ? *r.Lmax_mean : NAN, "m", "cannot be computed");
    }
    if (s.fields != nullptr)
        for (std::size_t k = 0; k < s.fields->threshold.size(); ++k) {
            std::string name;
            append(name, "extent_any_layer_%gK", s.fields->threshold[k]);
            const double a = s.fields->extent[k], b = s.fields->extent_mean[k];
            t.number(name, a > 0.0 ? a : NAN, "m", "not reached");
            name.clear();
            append(name, "extent_filter_mean_%gK", s.fields->threshold[k]);
            t.number(name, b > 0.0 ? b : NAN, "m", "not reached");
        }
    if (s.log != nullptr) {
        t.number("ellipse_length_LX", s.log->LX, "m");
        t.number("ellipse_width_LY", s.log->LY, "m");
    }
    t.number("capture_width_Bmax", r.Bmax, "m");
    // The heat the well returns to the aquifer over the year, positive when it warms it:
    // Cw Q dT t summed over the months.
    if (s.inputs != nullptr && s.inputs->shown) {
        const InputFile& in = s.inputs->file;
        const double month = in.mon > 0 ? kYear / in.mon : 0.0;
        double heat = 0.0;
        for (std::size_t m = 0; m < in.QB.size() && m < in.TEB.size(); ++m)
            heat += in.cvw * in.QB[m] * in.TEB[m] * month;
        t.number("heat_returned_year", heat * 1e-9, "GJ");
    } else {
        t.row("heat_returned_year", "none", "GJ");
    }
    // The undisturbed groundwater the changes are counted against: the mean over the filter
    // layers and the months.
    if (s.fields != nullptr && s.echo != nullptr && s.log != nullptr && !s.fields->undisturbed.empty()) {
        const FilterDepths d = filter_depths(*s.echo, s.log->Gdz);
        double sum = 0.0;
        int n = 0;
        for (const auto& month : s.fields->undisturbed)
            for (int k = d.first_row; k <= d.last_row && k < static_cast<int>(month.size()); ++k)
                if (k >= 0 && std::isfinite(month[static_cast<std::size_t>(k)])) {
                    sum += month[static_cast<std::size_t>(k)];
                    ++n;
                }
        t.number("groundwater_temperature", n > 0 ? sum / n : NAN, "degC");
    } else {
        t.row("groundwater_temperature", "none", "degC");
    }
    if (s.checks != nullptr) {
        const PermitChecks& c = *s.checks;
        if (c.doublet) {
            bool reached = false;
            for (const DoubletMonth& m : c.doublet->months) reached = reached || m.breakthrough;
            t.row("extraction_well_breakthrough", reached ? "yes" : "no", "");
        }
        for (const ReceptorVerdict& v : c.receptors) {
            t.row("receptor " + v.name + ": verdict", receptor_verdict(v), "");
            t.number("receptor " + v.name + ": distance to 1 K", v.distance_m ? *v.distance_m : NAN, "m");
        }
        for (const LimitVerdict& v : c.limits) {
            const char* unit = limit_unit(v.name);
            t.number("limit " + v.name + ": allowed", v.limit, unit);
            t.number("limit " + v.name + ": value", v.value ? *v.value : NAN, unit, v.pass ? "none" : "not measurable");
            t.row("limit " + v.name + ": verdict", v.pass ? "pass" : "fail", "");
            if (v.worst_month > 0)
                t.number("limit " + v.name + ": worst month", v.worst_month, "month");
            else
                t.row("limit " + v.name + ": worst month", "none", "month");
        }
    }
    return t.text;
}

}  // namespace report
