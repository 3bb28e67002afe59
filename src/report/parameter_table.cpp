#include "report/parameter_table.hpp"

#include <cmath>
#include <limits>

#include "core/constants.hpp"
#include "core/text.hpp"
#include "report/svg_plot.hpp"

namespace report {

namespace {

// Unit and meaning of each echo label.
struct Described {
    const char* name;
    const char* unit;
    const char* meaning;
};
constexpr Described kDescribed[] = {
    {"year", "years", "simulated years before the evaluated one; the run simulates year + 1"},
    {"mon", "&#8211;", "periods per year (12: months)"},
    {"step", "&#8211;", "calculation steps per period"},
    {"nc_y", "years", "length of the moving column grid, in years of flow"},
    {"Gdz", "m", "layer thickness"},
    {"BCST", "&#8211;", "lower boundary: 1 lets heat pass below the lowest layer, otherwise insulated"},
    {"ne", "&#8211;", "porosity of the aquifer"},
    {"cvs", "J/(m&#179;&#183;K)", "volumetric heat capacity of the solid matrix"},
    {"cvw", "J/(m&#179;&#183;K)", "volumetric heat capacity of water"},
    {"cv", "J/(m&#179;&#183;K)", "heat capacity of the saturated aquifer, ne&#183;cvw + (1 &#8722; ne)&#183;cvs"},
    {"lamb_A", "W/(m&#183;K)", "thermal conductivity of the unsaturated zone"},
    {"lamb_H", "W/(m&#183;K)", "thermal conductivity of the solid matrix of the aquifer"},
    {"lamb_W", "W/(m&#183;K)", "thermal conductivity of water"},
    {"lamAqu", "W/(m&#183;K)", "conductivity of the saturated aquifer, ne&#183;lamb_W + (1 &#8722; ne)&#183;lamb_H"},
    {"alfa(r)", "rad", "lateral spreading angle of the plume"},
    {"H", "m", "thickness of the filter section (aquifer thickness; the filter length LFB for a partial well)"},
    {"A", "m", "depth of the water table below ground"},
    {"nst", "m", "thickness of the ground below the filter section in the model"},
    {"kf", "m/s", "hydraulic conductivity of the aquifer"},
    {"j", "&#8211;", "hydraulic gradient of the regional flow"},
    {"VBY", "&#8211;", "well type: 1 fully penetrating, otherwise partially penetrating"},
    {"zB", "m", "partial well: saturated thickness between the water table and the filter"},
    {"LFB", "m", "partial well: filter length"},
    {"QBmean", "m&#179;/s", "mean flow rate of the well over the year"},
    {"TEBm", "K", "mean temperature change of the returned water"},
    {"T_BCm", "&#176;C", "mean surface temperature"},
    {"Bmean", "m", "width of the band of well water at the mean flow (B_Brunnen)"},
    {"Qmax", "m&#179;/s", "peak flow rate"},
    {"Bmax", "m", "width of the band of well water far downstream at peak flow"},
    {"x0max", "m", "distance from the well to the upstream stagnation point at peak flow"},
    {"Gdx", "m", "spacing of the output grid along the flow"},
    {"minx_o", "m", "upstream end of the output window"},
    {"maxx_o", "m", "downstream end of the output window"},
    {"ACCUR", "&#8211;", "accuracy the conduction integrator must reach"},
    {"DT_INIT", "&#8211;", "first trial step of the integrator, share of the reference step"},
    {"DT_MIN", "&#8211;", "smallest integrator step, share of the reference step"},
    {"DT_MAX", "s", "upper bound of the reference step"},
};

const Described* described(const std::string& name) {
    for (const Described& d : kDescribed)
        if (name == d.name) return &d;
    return nullptr;
}

bool site_value(const std::string& name) {
    return name == "lamb_A" || name == "alfa(r)" || name == "H" || name == "A" || name == "kf" || name == "j";
}

double fixed_value(const std::string& name) {
    if (name == "lamb_A") return varn::kFixedLambA;
    if (name == "alfa(r)") return varn::kPi * varn::kFixedAlfaDeg / 180.0;
    if (name == "H") return varn::kFixedH;
    if (name == "A") return varn::kFixedA;
    if (name == "kf") return varn::kFixedKf;
    return varn::kFixedJ;
}

bool derived(const std::string& name) {
    for (const char* d : {"cv", "lamAqu", "QBmean", "TEBm", "T_BCm", "Bmean", "Qmax", "Bmax", "x0max"})
        if (name == d) return true;
    return false;
}

// The log's six decimals without the trailing zeros, or the integer as printed.
std::string shown(const EchoEntry& e) {
    std::string t = e.text;
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    return t;
}

std::string number(double v) {
    std::string s;
    append(s, "%g", v);
    return s;
}

std::string log_name(const std::string& name) {
    if (name == "minx_o") return "minx_out";
    if (name == "maxx_o") return "maxx_out";
    return name;
}

}  // namespace

std::vector<ParameterRow> parameter_rows(const LogEcho& echo, const RunInputs* inputs, const ResultFile& result) {
    std::vector<ParameterRow> rows;
    const EchoEntry* vby = echo.find("VBY");
    const bool partial = vby != nullptr && vby->value != 1.0;
    const bool file_sites = inputs != nullptr && inputs->shown && inputs->source == SiteSource::file;
    for (const EchoEntry& e : echo.echo) {
        const Described* d = described(e.name);
        ParameterRow row{e.name, shown(e), d ? d->unit : "", d ? d->meaning : "", "file"};
        const std::string key = log_name(e.name);
        if (derived(e.name)) {
            row.origin = "derived";
        } else if (e.name == "H" && partial) {
            row.origin = "the filter length LFB";
        } else if (site_value(e.name)) {
            const double fixed = fixed_value(e.name);
            const bool is_fixed = std::fabs(e.value - fixed) <= 5e-7 * (1.0 + std::fabs(fixed));
            row.origin = file_sites ? "file (--site-values=input)" : is_fixed ? "fixed site value" : "file";
        } else if (echo.automatic(key)) {
            row.origin = "automatic";
            if (e.name == "Gdx") {
                row.value = number(result.Gdx);
            } else if (e.name == "minx_o") {
                row.value = "&#8211;";
                row.origin = "automatic: the output grid starts at x_first = " + number(result.x_first) + " m";
            } else if (e.name == "maxx_o") {
                row.value = "&#8211;";
                row.origin = "automatic: the output grid ends at x_last = " + number(result.x_last) + " m";
            }
        }
        if (e.name == "step" && echo.step_limited) row.origin += ", limited to 50";
        if (e.name == "nc_y" && echo.nc_y_limited) row.origin += ", limited to year + 1";
        if (e.name == "Gdz" && echo.Gdz_asked) row.origin += ", limited to 3.0 from " + number(*echo.Gdz_asked);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string parameter_table(const std::vector<ParameterRow>& rows) {
    std::string html =
        "<table class=\"parameters\">\n<thead><tr><th>Name</th><th>Value as used</th><th>Unit</th>"
        "<th>Origin</th><th>Meaning</th></tr></thead>\n<tbody>\n";
    for (const ParameterRow& r : rows)
        append(html,
               "<tr><th>%s</th><td class=\"num\">%s</td><td>%s</td><td class=\"origin\">%s</td><td>%s</td></tr>\n",
               escape_xml(r.name).c_str(), r.value.c_str(), r.unit.c_str(), r.origin.c_str(), r.meaning.c_str());
    return html + "</tbody>\n</table>\n";
}

FilterDepths filter_depths(const LogEcho& echo, double Gdz, bool zones_at_input) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    FilterDepths d{nan, nan, nan, nan, echo.nzA + 1, echo.nzA + echo.nzH};
    const EchoEntry* A = echo.find("A");
    const EchoEntry* H = echo.find("H");
    const EchoEntry* zB = echo.find("zB");
    const EchoEntry* vby = echo.find("VBY");
    if (A != nullptr && H != nullptr) {
        const bool partial = vby != nullptr && vby->value != 1.0;
        d.input_top = A->value + (partial && zB != nullptr ? zB->value : 0.0);
        d.input_bottom = d.input_top + H->value;
    }
    if (zones_at_input) {
        d.model_top = d.input_top;
        d.model_bottom = d.input_bottom;
    } else if (echo.nzA >= 0 && echo.nzH >= 1 && Gdz > 0.0) {
        // Row k lies at the depth k·Gdz and reaches halfway to its neighbours.
        d.model_top = (d.first_row - 0.5) * Gdz;
        d.model_bottom = (d.last_row + 0.5) * Gdz;
    }
    return d;
}

std::string filter_depth_text(const FilterDepths& d) {
    std::string s;
    if (std::isfinite(d.model_top))
        append(s, "model %.2f to %.2f m (layer rows %d to %d)", d.model_top, d.model_bottom, d.first_row, d.last_row);
    if (std::isfinite(d.input_top))
        append(s, "%sinput %.2f to %.2f m", s.empty() ? "" : ", ", d.input_top, d.input_bottom);
    return s;
}

}  // namespace report
