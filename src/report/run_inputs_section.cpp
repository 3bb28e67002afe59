/*
 * Builds the HTML section on a run's inputs by appending to one string in page order. First comes
 * a table naming the source of the site values, then one setting each value in force beside the
 * value in the parameter file, then the three period series as an inline SVG and again as a table
 * with their means. When the inputs are not to be shown, the section ends after its heading and a
 * note. Apart from the first, the tables are opened inside the translated head texts and closed
 * here, so a head text and the rows after it must keep the same columns.
 */
#include "report/run_inputs_section.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/constants.hpp"
#include "core/parameter_layout.hpp"
#include "report/parameter_table.hpp"
#include "report/svg_plot.hpp"
#include "texts/texts.hpp"

namespace report {

using namespace permit;  // the parameter file as read back

namespace {

using parameter_layout::Param;
using texts::T;

// Six significant digits without trailing zeros: 0.250 gives 0.25, and 1234567 gives 1.23457e+06.
std::string number(double v) {
    std::string s;
    append(s, "%g", v);
    return s;
}

std::string whole(int v) { return std::to_string(v); }

// Each period weighs the same whatever its length. The list must hold at least one value, since
// the sum is divided by its size.
double mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

// The month's short name in the page's language (ASCII HTML), or the period's number.
std::string period_name(int m, int months, texts::Language lang) {
    // Names apply only to a run of twelve periods: m = 3 of 12 steps two ids on from the first
    // name, while m = 3 of 6 gives "3".
    if (months != 12 || m < 1 || m > 12) return std::to_string(m);
    return ascii_html(texts::text(lang, static_cast<T>(static_cast<int>(T::report_month_short_1) + m - 1)));
}
// period_name reaches a name by adding m - 1 to the first id, so an id inserted among the twelve
// has to stop the build.
static_assert(static_cast<int>(T::report_month_short_12) == static_cast<int>(T::report_month_short_1) + 11,
              "the months' short names stand in order");

// The three monthly series side by side, each as points joined by lines over the periods.
std::string series_figure(const InputFile& in, texts::Language lang) {
    constexpr double kPanelWidth = 290.0, kGap = 30.0, kLeft = 60.0, kTop = 34.0, kHeight = 110.0;
    // 60 + 3 * 290 + 2 * 30 + 10 = 1000 px; the panels start at 60, 380 and 700, and the space
    // left of each holds its tick labels.
    const double width = kLeft + 3.0 * kPanelWidth + 2.0 * kGap + 10.0;
    std::string svg;
    append(svg,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"series\" width=\"%.0f\" height=\"%.0f\" "
           "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"11\" fill=\"#222\">\n",
           width, kTop + kHeight + 40.0, width, kTop + kHeight + 40.0);
    const struct {
        const std::vector<double>* v;
        std::string title;
        // Applies to the figure only: a QB of 0.002 is plotted as 2, while the table below the
        // figure prints 0.002.
        double scale;  // shown = value * scale
    } panels[] = {{&in.QB, ascii_markup(texts::text(lang, T::report_panel_rate)), 1000.0},
                  {&in.TEB, ascii_markup(texts::text(lang, T::report_panel_change)), 1.0},
                  {&in.T_BC, ascii_markup(texts::text(lang, T::report_panel_surface)), 1.0}};
    // The first series sets the count for all three panels, so the other two must hold at least as
    // many values.
    const std::size_t n = in.QB.size();
    for (int p = 0; p < 3; ++p) {
        const auto& v = *panels[p].v;
        // Starting both ends at zero keeps the zero line inside every panel, also for a series
        // wholly above or below it.
        double lo = 0.0, hi = 0.0;
        for (const double x : v) {
            lo = std::min(lo, x * panels[p].scale);
            hi = std::max(hi, x * panels[p].scale);
        }
        // A series of zeros leaves no range; the axis then runs from 0 to 1.
        if (!(hi > lo)) hi = lo + 1.0;
        const double step = nice_step(lo, hi, 3);
        // Widens the range to whole steps so that the curve stays inside the frame: -3 to 13 has
        // step 5 and becomes -5 to 15.
        lo = std::floor(lo / step) * step;
        hi = std::ceil(hi / step) * step;
        Frame f;
        f.left = kLeft + p * (kPanelWidth + kGap);
        f.top = kTop;
        f.width = kPanelWidth - 20.0;
        f.height = kHeight;
        // Half a period of margin at either end puts each point in the middle of its slot: with 12
        // periods a slot is 22.5 px wide and the first point lies 11.25 px from the frame.
        f.x0 = 0.5;
        f.x1 = static_cast<double>(n) + 0.5;
        f.y0 = lo;
        f.y1 = hi;
        append(svg, "<text x=\"%.1f\" y=\"20\" font-weight=\"bold\">%s</text>\n", f.left, panels[p].title.c_str());
        append(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#444\"/>\n",
               f.left, f.top, f.width, f.height);
        // The ticks are chosen anew on the widened range and may be coarser than step: a top of
        // 10.4 has step 2 and widens to 12, which gets ticks at 0, 5 and 10. step only sets the
        // decimals of the labels.
        for (const double t : nice_ticks(lo, hi, 3))
            append(svg,
                   "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" dy=\"0.35em\">%s</text>"
                   "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
                   f.left - 4.0, py(f, t), tick_label(t, step).c_str(), f.left, py(f, t), f.left + f.width, py(f, t));
        std::string points;
        for (std::size_t m = 0; m < n; ++m) {
            const double x = px(f, static_cast<double>(m + 1)), y = py(f, v[m] * panels[p].scale);
            append(points, "%s%.1f,%.1f", m ? " " : "", x, y);
            append(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"#1f4e9c\"/>", x, y);
            // Beyond 12 periods only every other one is labelled (1, 3, 5 and so on). Twelve
            // periods show the first byte of the month's short name, so that name must begin with
            // a plain letter, not an entity.
            if (n <= 12 || m % 2 == 0)
                append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"9\">%s</text>\n", x,
                       f.top + f.height + 13.0,
                       (n == 12 ? period_name(static_cast<int>(m) + 1, 12, lang).substr(0, 1) : std::to_string(m + 1))
                           .c_str());
        }
        append(svg, "<polyline points=\"%s\" fill=\"none\" stroke=\"#1f4e9c\" stroke-width=\"1.5\"/>\n",
               points.c_str());
    }
    return svg + "</svg>\n";
}

}  // namespace

std::string run_inputs_section(const RunInputs& inputs, texts::Language lang) {
    const auto words = [lang](T id) { return ascii_markup(texts::text(lang, id)); };
    std::string html = texts::say_html<T::report_inputs_head>(lang);
    // Inserts its arguments as they are, so callers pass text that is already valid HTML.
    const auto row = [&html](const std::string& label, const std::string& value, const std::string& note) {
        append(html, "<tr><th>%s</th><td class=\"value\">%s</td><td class=\"note\">%s</td></tr>\n", label.c_str(),
               value.c_str(), note.c_str());
    };
    if (!inputs.shown) {
        append(html, "<p class=\"note\">%s</p>\n", ascii_html(not_shown_note(inputs, lang)).c_str());
        return html;
    }
    html += "<table class=\"key\">\n";
    const InputFile& in = inputs.file;
    // The defaults serve the fixed case; the case `same` keeps the fixed source text and changes
    // only the explanation.
    T source = T::report_inputs_source_fixed, how = T::report_inputs_how_fixed;
    switch (inputs.source) {
        case SiteSource::fixed:
            break;
        case SiteSource::file:
            source = T::report_inputs_source_file;
            how = T::report_inputs_how_file;
            break;
        case SiteSource::same:
            how = T::report_inputs_how_same;
            break;
        case SiteSource::unknown:
            source = T::report_inputs_source_unknown;
            how = T::report_inputs_how_unknown;
            break;
    }
    row(words(T::report_inputs_site_values), words(source), words(how));
    row(words(T::report_inputs_years), whole(in.year), words(T::report_inputs_years_note));
    html += "</table>\n";

    html += texts::say_html<T::report_inputs_in_force_head>(lang);
    const bool from_file = inputs.source == SiteSource::file;
    for (const SiteRow& r : site_rows(in)) {
        // A partially penetrating well screens its filter length in either mode.
        const bool filter_length = r.row->param == Param::H && in.VBY != 1;
        // The filter length takes precedence over the source of the site values; otherwise the
        // file's value counts only when the source is the file.
        const double in_force = filter_length ? in.LFB : from_file ? r.file : r.fixed();
        // With an unknown source the value in force is shown as "?", but the filter length comes
        // from LFB in any case and stays a number. The file's own value is printed beside it
        // either way.
        const std::string used = inputs.source == SiteSource::unknown && !filter_length ? "?" : number(in_force);
        // The meaning without its parenthesised note (a note on the well type is added where it holds).
        std::string meaning = parameter_meaning(*r.row, lang);
        // A meaning without " (" is kept whole, because substr then runs to the end. The filter
        // note is added after the cut so that it cannot be cut away.
        meaning = meaning.substr(0, meaning.find(" ("));
        if (filter_length) meaning += words(T::report_inputs_filter_length);
        const std::string unit = unit_html(*r.row->unit, lang);
        append(html, "<tr><th>%s</th><td class=\"value\">%s %s</td><td>%s %s</td><td class=\"note\">%s</td></tr>\n",
               r.name(), used.c_str(), unit.c_str(), number(r.file).c_str(), unit.c_str(), meaning.c_str());
    }
    html += "</table>\n";

    html += texts::say_html<T::report_inputs_series_head>(lang);
    html += series_figure(in, lang);
    html += texts::say_html<T::report_inputs_series_table_head>(lang);
    // Values appear here unscaled, as read from the file. The names follow in.mon, whereas the
    // figure goes by the length of the series.
    for (std::size_t m = 0; m < in.QB.size(); ++m)
        append(html, "<tr><th>%s</th><td>%s</td><td>%s</td><td>%s</td></tr>\n",
               period_name(static_cast<int>(m) + 1, in.mon, lang).c_str(), number(in.QB[m]).c_str(),
               number(in.TEB[m]).c_str(), number(in.T_BC[m]).c_str());
    append(html, "<tr><th>%s</th><td>%s</td><td>%s</td><td>%s</td></tr>\n", words(T::report_inputs_mean).c_str(),
           number(mean(in.QB)).c_str(), number(mean(in.TEB)).c_str(), number(mean(in.T_BC)).c_str());
    html += "</table>\n";
    return html;
}

}  // namespace report
