/*
 * Writes the monthly heat budget as an HTML table and closes it with a year row summed from the
 * months. While the month rows are written, one pass also gathers the heat that entered, left and
 * was stored, from which the year's discrepancy is computed afresh instead of being averaged from
 * the monthly ones.
 */
#include "report/heat_budget_table.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/text.hpp"
#include "report/first_page.hpp"
#include "texts/texts.hpp"

namespace report {

namespace {

// One value in MJ per metre of section width.
void cell(std::string& html, double joules) {
    if (std::isnan(joules))
        html += "<td class=\"num\">&#8212;</td>";
    else
        append(html, "<td class=\"num\">%.1f</td>", joules * 1e-6);
}

}  // namespace

std::string heat_budget_table(const FieldsFile& fields, texts::Language lang) {
    using texts::T;
    const FieldsFile::Budget& b = fields.budget;
    // The well term sets the number of months; the other terms and the discrepancy are read with
    // the same index, so they must be at least as long.
    const std::size_t months = b.well.size();
    if (months == 0) return "";
    std::string html;
    append(html, "<h2>%s</h2>\n<p class=\"note\">%s</p>\n", texts::say_html<T::front_heat_budget>(lang).c_str(),
           texts::say_html<T::front_heat_budget_note>(lang).c_str());
    html += "<table class=\"budget\">\n<thead><tr>";
    for (const T head :
         {T::front_budget_month, T::front_budget_well, T::front_budget_stored, T::front_budget_surface,
          T::front_budget_bottom, T::front_budget_ends, T::front_budget_sideways, T::front_budget_layout})
        append(html, "<th>%s</th>", ascii_markup(texts::text(lang, head)).c_str());
    append(html, "<th>%s</th></tr></thead>\n", texts::say_html<T::front_budget_discrepancy>(lang).c_str());
    // Same order as the headings above; storage must stay at index 1, which the loop below leaves
    // out of the fluxes.
    const std::vector<const std::vector<double>*> terms = {&b.well, &b.storage, &b.surface, &b.bottom,
                                                           &b.ends, &b.lateral, &b.layout};
    std::vector<double> year(terms.size(), 0.0);
    double in = 0.0, out = 0.0, stored = 0.0;
    for (std::size_t m = 0; m < months; ++m) {
        append(html, "<tr><td>%s</td>",
               ascii_html(texts::month_name(lang, static_cast<int>(m) + 1, static_cast<int>(months))).c_str());
        for (std::size_t t = 0; t < terms.size(); ++t) {
            const double v = (*terms[t])[m];
            cell(html, v);
            // A NaN month carries into the sum, so that term's year cell shows a dash, while the
            // in, out and stored totals skip it.
            year[t] += v;
            // Heat in and out from the flux terms (all but the storage).
            if (t != 1 && !std::isnan(v)) (v > 0 ? in : out) += std::fabs(v);
        }
        if (!std::isnan(b.storage[m])) stored += b.storage[m];
        append(html, "<td class=\"num\">%.3f</td></tr>\n", b.discrepancy[m]);
    }
    append(html, "<tr class=\"year\"><th>%s</th>", ascii_markup(texts::text(lang, T::front_budget_year)).c_str());
    for (const double v : year) cell(html, v);
    // The imbalance is taken relative to the mean of heat in and out: 300 in, 100 out and 198
    // stored leave 2 over a scale of 200, printed as 1.000 percent. Without any flux the scale is
    // 0 and 0.000 is printed, avoiding a division by zero.
    const double scale = 0.5 * (in + out);
    append(html, "<th class=\"num\">%.3f</th></tr>\n</table>\n", scale > 0 ? 100.0 * (in - out - stored) / scale : 0.0);
    return html;
}

}  // namespace report
