#include "report/heat_budget_table.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/text.hpp"
#include "report/first_page.hpp"

namespace report {

namespace {

// One value in MJ per metre of section width.
void cell(std::string& html, double joules) {
    if (std::isnan(joules))
        html += "<td>&#8212;</td>";
    else
        append(html, "<td>%.1f</td>", joules * 1e-6);
}

}  // namespace

std::string heat_budget_table(const FieldsFile& fields) {
    const FieldsFile::Budget& b = fields.budget;
    const std::size_t months = b.well.size();
    if (months == 0) return "";
    std::string html = "<h2>Heat budget</h2>\n";
    html +=
        "<p class=\"note\">Heat per metre of section width in MJ over each month of the final year, counted against "
        "the undisturbed ground temperature; heat into the section positive. Each term comes from its own flux; "
        "the stored heat is summed separately, so the discrepancy 100&#183;(in &#8722; out &#8722; stored) / "
        "((in + out) / 2) shows what the numerics lose or make. Well: Cw&#183;Q&#183;&#916;T&#183;t / B_Brunnen, "
        "the heat returned per metre of the band the mean flow fills; sideways also holds the well's water that "
        "the section takes in beyond that share and gives off as the flow fans out.</p>\n";
    html +=
        "<table class=\"budget\">\n<tr><th>Month</th><th>Well</th><th>Stored</th><th>Surface</th><th>Bottom</th>"
        "<th>Ends</th><th>Sideways</th><th>Layout changes</th><th>Discrepancy (%)</th></tr>\n";
    const std::vector<const std::vector<double>*> terms = {&b.well, &b.storage, &b.surface, &b.bottom,
                                                           &b.ends, &b.lateral, &b.layout};
    std::vector<double> year(terms.size(), 0.0);
    double in = 0.0, out = 0.0, stored = 0.0;
    for (std::size_t m = 0; m < months; ++m) {
        append(html, "<tr><td>%s</td>",
               escape_xml(month_name(static_cast<int>(m) + 1, static_cast<int>(months))).c_str());
        for (std::size_t t = 0; t < terms.size(); ++t) {
            const double v = (*terms[t])[m];
            cell(html, v);
            year[t] += v;
            // Heat in and out from the flux terms (all but the storage).
            if (t != 1 && !std::isnan(v)) (v > 0 ? in : out) += std::fabs(v);
        }
        if (!std::isnan(b.storage[m])) stored += b.storage[m];
        append(html, "<td>%.3f</td></tr>\n", b.discrepancy[m]);
    }
    html += "<tr><th>Year</th>";
    for (const double v : year) cell(html, v);
    const double scale = 0.5 * (in + out);
    append(html, "<th>%.3f</th></tr>\n</table>\n", scale > 0 ? 100.0 * (in - out - stored) / scale : 0.0);
    return html;
}

}  // namespace report
