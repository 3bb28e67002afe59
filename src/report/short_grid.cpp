/*
 * Writes the report's part along the flow path as text and tables for a grid with no point or just
 * one along x. With no point it names the end of the output window and stops; with one it gives
 * the temperature by depth and month, the filter mean per month and the half-widths. Everything is
 * read at x index 0.
 */
#include "report/short_grid.hpp"

#include "core/parameter_layout.hpp"
#include "core/text.hpp"
#include "texts/texts.hpp"

namespace report {

std::string short_grid_section(const ResultFile& r, std::optional<double> maxx_out, texts::Language lang) {
    using texts::T;
    std::string html = texts::say_html<T::report_along_head>(lang);
    // The number of months comes from the section; the monthly means and half-widths are indexed
    // with the same count and must be as long.
    const int months = static_cast<int>(r.section.size());
    // Has to return before the tables, which all read element 0 along x.
    if (r.x_count < 1) {
        // The window's end comes from the log's echo; the result file has no last point to show.
        std::string window = parameter_layout::row(parameter_layout::Param::maxx_out).name;
        // Without an echoed value the sentence carries the parameter's name alone; with 12.5 the
        // name is followed by " = 12.5 m".
        if (maxx_out) append(window, " = %.1f m", *maxx_out);
        html += texts::say_html<T::report_grid_empty>(lang, window, r.x_first);
        return html;
    }
    html += texts::say_html<T::report_grid_single>(lang, r.x_first, r.Gdx);
    html += texts::say_html<T::report_grid_temperature_head>(lang, r.x_first);
    // month_name counts from 1, while the arrays below count from 0.
    for (int m = 1; m <= months; ++m)
        append(html, "<th>%s</th>", ascii_html(texts::month_name(lang, m, months)).c_str());
    html += "</tr>\n";
    // One row per depth, one column per month: the section is indexed by month, then depth, then
    // x.
    for (std::size_t k = 0; k < r.z.size(); ++k) {
        append(html, "<tr><td>%.1f</td>", r.z[k]);
        for (int m = 0; m < months; ++m) append(html, "<td>%.2f</td>", r.section[m][k][0]);
        html += "</tr>\n";
    }
    append(html, "<tr><th>%s</th>", texts::say_html<T::report_grid_filter_mean>(lang).c_str());
    for (int m = 0; m < months; ++m) append(html, "<td>%.2f</td>", r.monthly_mean[m][0]);
    html += "</tr>\n</table>\n";
    html += texts::say_html<T::report_grid_widths_head>(lang, r.x_first, r.capture_halfwidth[0]);
    // + 0.0 shows a width of -0.0 as 0.0.
    for (int m = 0; m < months; ++m)
        append(html, "<tr><th>%s</th><td>%.1f</td><td>%.1f</td></tr>\n",
               ascii_html(texts::month_name(lang, m + 1, months)).c_str(), r.warm_halfwidth[m][0] + 0.0,
               r.cold_halfwidth[m][0] + 0.0);
    html += "</table>\n";
    return html;
}

}  // namespace report
