#include "report/first_page.hpp"

#include <cmath>

#include "core/text.hpp"
#include "report/parameter_table.hpp"
#include "report/side_extents.hpp"
#include "report/svg_plot.hpp"

namespace report {

namespace {

// The threshold that permits ask about, K.
constexpr double kPermitThreshold = 1.0;

std::string metres(double v) {
    std::string s;
    append(s, "%.2f m", v);
    return s;
}

void row(std::string& html, const char* css, const std::string& label, const std::string& value,
         const std::string& note) {
    append(html, "<tr%s><th>%s</th><td class=\"value\">%s</td><td class=\"note\">%s</td></tr>\n", css, label.c_str(),
           value.c_str(), note.c_str());
}

std::string extent_value(const Extent& e, int months) {
    if (!std::isfinite(e.x)) return "not reached";
    std::string s = metres(e.x);
    if (e.to_end) s = "beyond " + s;
    if (e.month > 0) append(s, " <span class=\"month\">(%s)</span>", month_name(e.month, months).c_str());
    return s;
}

// A warm or cold extent read off the sections, which an output grid of fewer than two points
// does not give.
std::string side_value(const Extent& e, int months, const FieldsFile& fields) {
    return fields.x.size() < 2 ? "no section along x" : extent_value(e, months);
}

}  // namespace

std::string month_name(int m, int months) {
    static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    if (months == 12 && m >= 1 && m <= 12) return kNames[m - 1];
    return "period " + std::to_string(m);
}

std::string title_block(const RunInputs* inputs, const std::string& run_label) {
    std::string html = "<header class=\"title\">\n<h1>Temperature anomaly of a groundwater heat-pump well</h1>\n";
    if (inputs != nullptr && inputs->shown && !inputs->header.empty()) {
        html += "<div class=\"project\">\n";
        for (const std::string& line : inputs->header)
            append(html, "<p>%s</p>\n", line.empty() ? "&#160;" : ascii_html(line).c_str());
        html += "</div>\n";
    } else {
        html +=
            "<p class=\"note\">The parameter file's header lines (project and site) cannot be shown: "
            "the run's varn_input.txt is not beside its outputs or is not the file the run read.</p>\n";
    }
    html += "<table class=\"ident\">\n";
    append(html, "<tr><th>Run folder</th><td><code>%s</code></td></tr>\n", escape_xml(run_label).c_str());
    const std::string date = inputs != nullptr && !inputs->run_date.empty() ? inputs->run_date : "unknown";
    append(html,
           "<tr><th>Date of the run</th><td>%s <span class=\"note\">(when log.txt was last written: the "
           "run's files record no date)</span></td></tr>\n",
           date.c_str());
    html += "<tr><th>Program</th><td>varn " VARN_VERSION
            " <span class=\"note\">(the version of this varn-report, "
            "built and released with varn)</span></td></tr>\n";
    html += "</table>\n</header>\n";
    return html;
}

std::string key_figure_box(const ResultFile& r, const LogFigures& log, const LogEcho& echo, const FieldsFile* fields) {
    const int months = static_cast<int>(r.section.size());
    std::string html = "<section class=\"key-box\">\n<h2>Key figures</h2>\n<table class=\"key\">\n";
    const std::string permit = r.Lmax ? metres(*r.Lmax) : std::string("cannot be computed");
    row(html, " class=\"permit\"", "Permit figure: extent of the 1 K anomaly (Lmax)", permit,
        r.Lmax ? "The largest distance downstream of the well at which any filter layer differs from the undisturbed "
                 "groundwater by 1 K or more, warmer or colder, at any month end of the final year. It is the permit "
                 "figure because it is the farthest reach of 1 K that the model computes: the filter-layer mean "
                 "below averages a warm or cold layer away, LX is a length on the output grid that includes the "
                 "part upstream of the well, and the plan outline is drawn from LX."
               : "No month reached 1 K, or the anomaly reached the end of the model: simulate more years.");
    row(html, "", "Extent of the filter-layer mean (Lmax_mean)",
        r.Lmax_mean ? metres(*r.Lmax_mean) : "cannot be computed", "the same for the mean over the filter layers");
    if (fields != nullptr) {
        const FilterDepths d = filter_depths(echo, log.Gdz);
        const SideExtents s = side_extents(*fields, d.first_row, d.last_row);
        for (std::size_t t = 0; t < fields->threshold.size(); ++t) {
            if (std::fabs(fields->threshold[t] - kPermitThreshold) > 1e-9) continue;
            row(html, "", "Warm anomaly, 1 K, any filter layer", side_value(s.warm_any[t], months, *fields),
                "warmer than undisturbed by 1 K or more (month of the largest reach); read off the sections on the "
                "output grid, so within one grid spacing of Lmax");
            row(html, "", "Cold anomaly, 1 K, any filter layer", side_value(s.cold_any[t], months, *fields),
                "colder than undisturbed by 1 K or more");
        }
    } else {
        row(html, "", "Warm and cold anomaly apart", "&#8211;", "need the fields file: run <code>varn --netcdf</code>");
    }
    std::string axes;
    append(axes, "%.2f m &#215; %.2f m", log.LX, log.LY);
    row(html, "", "Width across the flow LY (and length LX)", axes,
        "axes of the ellipse that stands for the 1 K anomaly of the filter-layer mean");
    row(html, "", "Capture width at peak flow (Bmax)", metres(r.Bmax),
        "width of the band of well water far downstream at the peak flow rate");
    std::string plume;
    append(plume, "%.0f m &#215; %.2f m", log.L_Ingerle, log.B_Ingerle);
    row(html, "", "Heat-balance estimate (L_Ingerle &#215; B_Ingerle)", plume,
        "flow path after which the mean plume is within 1 K of the undisturbed temperature, and its width there");
    html += "</table>\n";
    if (fields != nullptr && !fields->threshold.empty()) {
        const FilterDepths d = filter_depths(echo, log.Gdz);
        const SideExtents s = side_extents(*fields, d.first_row, d.last_row);
        html +=
            "<table class=\"extents\">\n<tr><th>Threshold</th><th>Any layer</th><th>Filter-layer mean</th>"
            "<th>Warm, any layer</th><th>Cold, any layer</th></tr>\n";
        for (std::size_t t = 0; t < fields->threshold.size(); ++t) {
            const double a = fields->extent[t], b = fields->extent_mean[t];
            append(html, "<tr><td>%g K</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>\n", fields->threshold[t],
                   a > 0.0 ? metres(a).c_str() : "not reached", b > 0.0 ? metres(b).c_str() : "not reached",
                   side_value(s.warm_any[t], months, *fields).c_str(),
                   side_value(s.cold_any[t], months, *fields).c_str());
        }
        html +=
            "</table>\n<p class=\"note\">Extents at every threshold of the run, largest over the month ends of the "
            "final year: the first two as the model measures them, the warm and cold ones read off the sections."
            "</p>\n";
    }
    return html + "</section>\n";
}

std::string warnings_box(const LogEcho& echo) {
    std::string html = "<section class=\"warnings\">\n<h2>Warnings of the log</h2>\n";
    if (echo.warnings.empty()) return html + "<p>The log holds no warning (no entry with code 1).</p>\n</section>\n";
    append(html,
           "<p class=\"attention\">The log holds %d warning%s (code 1). Read what they mean before using the "
           "figures.</p>\n<table class=\"warn\">\n<tr><th>Count</th><th>Entry</th><th>Meaning</th></tr>\n",
           echo.warning_total, echo.warning_total == 1 ? "" : "s");
    for (const WarningKind& k : echo.warnings)
        append(html, "<tr><td class=\"num\">%d</td><td><code>%s</code></td><td>%s</td></tr>\n", k.count,
               escape_xml(k.entry).c_str(), escape_xml(k.meaning).c_str());
    return html + "</table>\n</section>\n";
}

}  // namespace report
