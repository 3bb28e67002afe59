#include "report/short_grid.hpp"

#include "core/parameter_layout.hpp"
#include "core/text.hpp"
#include "report/first_page.hpp"

namespace report {

std::string short_grid_section(const ResultFile& r, std::optional<double> maxx_out) {
    std::string html = "<h2 class=\"new-page\">Along the flow path</h2>\n";
    const int months = static_cast<int>(r.section.size());
    if (r.x_count < 1) {
        // The window's end comes from the log's echo; the result file has no last point to show.
        std::string window = parameter_layout::row(parameter_layout::Param::maxx_out).name;
        if (maxx_out) append(window, " = %.1f m", *maxx_out);
        append(html,
               "<p class=\"attention\">The output grid is empty: %s lies upstream of the first grid "
               "point x_first = %.1f m. The run wrote no section, no monthly means and no plan view, so there is "
               "nothing to draw along the flow path. Set maxx_out downstream of x_first to get the figures.</p>\n",
               window.c_str(), r.x_first);
        return html;
    }
    append(html,
           "<p class=\"attention\">The output grid has a single point, x = %.1f m (maxx_out lies less than one "
           "spacing Gdx = %.1f m downstream of the first grid point): no section, curve or plan view can be drawn "
           "along the flow path. The run's values at that point follow.</p>\n",
           r.x_first, r.Gdx);
    append(html, "<h3>Temperature at x = %.1f m (&#176;C) at the end of each month</h3>\n", r.x_first);
    html += "<table class=\"series\">\n<tr><th>depth (m)</th>";
    for (int m = 1; m <= months; ++m) append(html, "<th>%s</th>", ascii_html(month_name(m, months)).c_str());
    html += "</tr>\n";
    for (std::size_t k = 0; k < r.z.size(); ++k) {
        append(html, "<tr><td>%.1f</td>", r.z[k]);
        for (int m = 0; m < months; ++m) append(html, "<td>%.2f</td>", r.section[m][k][0]);
        html += "</tr>\n";
    }
    html += "<tr><th>filter-layer mean</th>";
    for (int m = 0; m < months; ++m) append(html, "<td>%.2f</td>", r.monthly_mean[m][0]);
    html += "</tr>\n</table>\n";
    append(html, "<h3>Half-widths across the flow at x = %.1f m (m)</h3>\n", r.x_first);
    append(html, "<p class=\"note\">Capture zone at peak flow: %.1f m.</p>\n", r.capture_halfwidth[0]);
    html += "<table class=\"series\">\n<tr><th></th><th>warm, 1 K</th><th>cold, 1 K</th></tr>\n";
    // + 0.0 shows a width of -0.0 as 0.0.
    for (int m = 0; m < months; ++m)
        append(html, "<tr><th>%s</th><td>%.1f</td><td>%.1f</td></tr>\n", ascii_html(month_name(m + 1, months)).c_str(),
               r.warm_halfwidth[m][0] + 0.0, r.cold_halfwidth[m][0] + 0.0);
    html += "</table>\n";
    return html;
}

}  // namespace report
