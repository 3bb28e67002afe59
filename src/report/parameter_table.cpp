#include "report/parameter_table.hpp"

#include <cmath>
#include <limits>

#include "core/parameter_layout.hpp"
#include "core/text.hpp"
#include "report/svg_plot.hpp"

namespace report {

namespace {

using parameter_layout::DerivedRow;
using parameter_layout::Param;
using parameter_layout::Row;

// The log's six decimals without the trailing zeros, or the integer as printed.
std::string shown(const EchoEntry& e) {
    std::string t = e.text;
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    return t;
}

// The echo of a parameter in the log, by the label its echo format gives it.
const EchoEntry* echo_of(const LogEcho& echo, Param p) {
    return echo.find(parameter_layout::echo_label(parameter_layout::echo_of(p)));
}

std::string number(double v) {
    std::string s;
    append(s, "%g", v);
    return s;
}

}  // namespace

std::vector<ParameterRow> parameter_rows(const LogEcho& echo, const RunInputs* inputs, const ResultFile& result) {
    std::vector<ParameterRow> rows;
    const EchoEntry* vby = echo_of(echo, Param::VBY);
    const bool partial = vby != nullptr && vby->value != 1.0;
    const bool file_sites = inputs != nullptr && inputs->shown && inputs->source == SiteSource::file;
    for (const EchoEntry& e : echo.echo) {
        const Row* p = parameter_layout::find_echo(e.name);
        const DerivedRow* d = p == nullptr ? parameter_layout::find_derived_echo(e.name) : nullptr;
        ParameterRow row{e.name, shown(e),
                         p   ? parameter_layout::unit_in_force(*p).html
                         : d ? d->unit->html
                             : "",
                         p   ? p->meaning
                         : d ? d->meaning
                             : "",
                         "file"};
        // The end marker stands for a value that is not a parameter of the file.
        const Param param = p ? p->param : Param::end_marker;
        if (d != nullptr) {
            row.origin = "derived";
        } else if (param == Param::H && partial) {
            row.origin = "the filter length LFB";
        } else if (p != nullptr && parameter_layout::site_value(*p)) {
            const double fixed = parameter_layout::in_force(*p, p->fixed);
            const bool is_fixed = std::fabs(e.value - fixed) <= 5e-7 * (1.0 + std::fabs(fixed));
            row.origin = file_sites ? "file (--site-values=input)" : is_fixed ? "fixed site value" : "file";
        } else if (p != nullptr && echo.automatic(p->name)) {
            row.origin = "automatic";
            if (param == Param::Gdx) {
                row.value = number(result.Gdx);
            } else if (param == Param::minx_out) {
                row.value = "&#8211;";
                row.origin = "automatic: the output grid starts at x_first = " + number(result.x_first) + " m";
            } else if (param == Param::maxx_out) {
                row.value = "&#8211;";
                row.origin = "automatic: the output grid ends at x_last = " + number(result.x_last) + " m";
            }
        }
        if (param == Param::step && echo.step_limited) row.origin += ", limited to 50";
        if (param == Param::nc_y && echo.nc_y_limited) row.origin += ", limited to year + 1";
        if (param == Param::Gdz && echo.Gdz_asked) row.origin += ", limited to 3.0 from " + number(*echo.Gdz_asked);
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
    const EchoEntry* A = echo_of(echo, Param::A);
    const EchoEntry* H = echo_of(echo, Param::H);
    const EchoEntry* zB = echo_of(echo, Param::zB);
    const EchoEntry* vby = echo_of(echo, Param::VBY);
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
