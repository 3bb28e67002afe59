#include "report/report_page.hpp"

#include "core/file_names.hpp"
#include "report/figures.hpp"
#include "report/svg_plot.hpp"

namespace report {

namespace {

constexpr const char* kStyle =
    "body{font-family:sans-serif;color:#222;margin:24px auto;max-width:980px;padding:0 12px}\n"
    "h1{font-size:22px}\n"
    "h2{font-size:18px;margin-top:32px;border-bottom:1px solid #ccc;padding-bottom:4px}\n"
    "table.key{border-collapse:collapse}\n"
    "table.key th,table.key td{padding:4px 10px;border-bottom:1px solid #e4e4e4;text-align:left;"
    "vertical-align:top}\n"
    "table.key th{font-weight:normal}\n"
    "table.key td.value{font-weight:bold;white-space:nowrap}\n"
    "figure{margin:16px 0}\n"
    "figcaption,.note{font-size:13px;color:#555}\n"
    "svg{max-width:100%;height:auto}\n"
    "table.extents{border-collapse:collapse}\n"
    "table.extents th,table.extents td{padding:4px 12px;border-bottom:1px solid #e4e4e4;text-align:right}\n";

void key_row(std::string& html, const char* label, const std::string& value, const std::string& note) {
    append(html, "<tr><th>%s</th><td class=\"value\">%s</td><td class=\"note\">%s</td></tr>\n", label, value.c_str(),
           note.c_str());
}

std::string metres(double v) {
    std::string s;
    append(s, "%.2f m", v);
    return s;
}

std::string extent_text(const std::optional<double>& v) {
    return v ? metres(*v) : std::string("cannot be computed");
}

void key_figures(std::string& html, const ResultFile& r, const LogFigures& log) {
    const std::string no_extent =
        "; <em>cannot be computed</em> when no month reached 1 K or the anomaly reached the end of the model: "
        "the run advises a longer simulated period";
    html += "<table class=\"key\">\n";
    key_row(html, "Extent of the 1 K anomaly (Lmax)", extent_text(r.Lmax),
            r.Lmax ? "largest distance downstream of the well at which any filter layer differs from the undisturbed "
                     "aquifer by 1 K or more, over the months of the final year"
                   : "largest distance at which any filter layer differs by 1 K or more" + no_extent);
    key_row(html, "Extent of the 1 K anomaly, filter-layer mean (Lmax_mean)", extent_text(r.Lmax_mean),
            r.Lmax_mean ? "the same for the mean over the filter layers (the screened aquifer thickness)"
                        : "the same for the mean over the filter layers" + no_extent);
    std::string axes;
    append(axes, "%.2f m &#215; %.2f m", log.LX, log.LY);
    key_row(html, "Ellipse axes LX &#215; LY", axes,
            "main axes of the ellipse that stands for the anomaly: along and across the flow");
    key_row(html, "Width of the capture zone at peak flow (Bmax)", metres(r.Bmax),
            "width of the band of well water far downstream at the peak pumping rate");
    std::string plume;
    append(plume, "%.0f m long, %.2f m wide", log.L_Ingerle, log.B_Ingerle);
    key_row(html, "Plume estimate (L_Ingerle, B_Ingerle)", plume,
            "heat-balance estimate: flow path after which the mean plume is within 1 K of the undisturbed "
            "temperature, and its width there");
    std::string value;
    append(value, "%d", log.step);
    key_row(html, "Calculation steps per month (step)", value, "");
    value.clear();
    append(value, "%d years", log.nc_y);
    key_row(html, "Length of the column grid (nc_y)", value, "");
    key_row(html, "Layer thickness (Gdz)", metres(log.Gdz), "");
    key_row(html, "Output grid spacing (Gdx)", metres(r.Gdx), "");
    value.clear();
    append(value, "x %.1f to %.1f m, %d points; depth 0 to %.1f m, %d rows", r.x_first, r.x_last, r.x_count,
           grid_z(r).back(), r.nz + 1);
    key_row(html, "Output grid", value, "");
    value.clear();
    append(value, "%zu", r.section.size());
    key_row(html, "Months of the final year", value, "");
    html += "</table>\n";
}

void add_figure(std::string& html, std::vector<ReportFile>& files, const char* css_class, const std::string& id,
                const std::string& file, const std::string& svg, const std::string& caption) {
    append(html, "<figure class=\"%s\" id=\"%s\">\n", css_class, id.c_str());
    html += svg;
    append(html, "<figcaption>%s &#8212; also as <a href=\"%s\">%s</a></figcaption>\n</figure>\n", caption.c_str(),
           file.c_str(), file.c_str());
    files.push_back({file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg});
}

std::string extent_cell(double v) {
    if (!(v > 0.0)) return "not reached or cannot be computed";
    return metres(v);
}

// The extents of the anomaly for every threshold of the fields file.
void extents_table(std::string& html, const FieldsFile& fields) {
    html += "<table class=\"extents\">\n<tr><th>threshold</th><th>extent, any layer</th>"
            "<th>extent, filter-layer mean</th></tr>\n";
    for (std::size_t t = 0; t < fields.threshold.size(); ++t)
        append(html, "<tr><td>%g K</td><td>%s</td><td>%s</td></tr>\n", fields.threshold[t],
               extent_cell(fields.extent[t]).c_str(), extent_cell(fields.extent_mean[t]).c_str());
    html += "</table>\n";
    html += "<p class=\"note\">Largest distance downstream of the well at which the groundwater differs from the "
            "undisturbed aquifer by the threshold or more, warmer or colder, over the months of the final year.</p>\n";
}

void absolute_sections(std::string& html, std::vector<ReportFile>& files, const ResultFile& result) {
    html += "<p class=\"note\">Vertical section through the well along the flow, at the end of each month of the "
            "final simulated year. One colour scale serves all months. Grey marks grid points beyond the last model "
            "column.</p>\n";
    html += "<p class=\"note hint\">These are absolute temperatures. Run <code>varn --netcdf</code> to get "
            "<code>varn_fields.nc</code> beside the results: the report then draws the change against the "
            "undisturbed ground with labelled isotherms of 1 K and the other thresholds, marks the filter section "
            "and lists the extent for every threshold.</p>\n";
    const ColourRange range = section_colour_range(result);
    for (int m = 1; m <= static_cast<int>(result.section.size()); ++m) {
        char file[64];
        std::snprintf(file, sizeof file, file_names::kSectionFigure, m);
        std::string caption;
        append(caption, "Month %d", m);
        add_figure(html, files, "section", "month-" + std::to_string(m), file, section_figure(result, m, range),
                   caption);
    }
}

void change_sections(std::string& html, std::vector<ReportFile>& files, const ResultFile& result,
                     const LogFigures& log, const FieldsFile& fields, double x_end) {
    html += "<p class=\"note\">Vertical section through the well along the flow, at the end of each month of the "
            "final simulated year: the change of the groundwater temperature against the undisturbed ground, red "
            "warmer, blue colder, white unchanged. One colour scale serves all months. The lines are the isotherms "
            "of the thresholds (solid: 1 K); the dashed lines and the bar at the well mark the filter section.</p>\n";
    const double limit = change_limit(fields);
    for (int m = 1; m <= static_cast<int>(fields.change.size()); ++m) {
        char file[64];
        std::snprintf(file, sizeof file, file_names::kSectionFigure, m);
        std::string caption;
        append(caption, "Month %d", m);
        add_figure(html, files, "section", "month-" + std::to_string(m), file,
                   change_section_figure(fields, log, m, x_end, limit), caption);
    }
    if (x_end < result.x_last)
        append(html, "<p class=\"note\">x shown up to %.1f m of the grid's %.1f m: a margin after the largest "
                     "extent.</p>\n", x_end, result.x_last);
}

}  // namespace

std::vector<ReportFile> build_report(const ResultFile& result, const LogFigures& log, const std::string& run_label,
                                     const FieldsFile* fields, const MapOrientation* map, const RunInputs* inputs) {
    std::vector<ReportFile> files;
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    append(html, "<title>varn report: %s</title>\n", escape_xml(run_label).c_str());
    append(html, "<style>\n%s</style>\n</head>\n<body>\n", kStyle);
    html += "<h1>varn report</h1>\n";
    append(html, "<p>Run in <code>%s</code></p>\n", escape_xml(run_label).c_str());

    html += "<h2>Key figures</h2>\n";
    key_figures(html, result, log);
    // The fields file tells how the run was made; the log keeps its established entries only.
    if (fields != nullptr && !fields->conduction.empty())
        html += fields->conduction == "consistent"
                    ? "<p class=\"note\">Conduction form: <strong>consistent</strong> (each cell's exchange divided by "
                      "its own thickness and width, varn --conduction=consistent).</p>\n"
                    : "<p class=\"note\">Conduction form: <strong>specified</strong> (the model's established form).</p>\n";
    if (inputs != nullptr) html += run_inputs_section(*inputs);

    const double x_end = fields != nullptr ? along_flow_end(result, *fields) : result.x_last;
    if (fields != nullptr) {
        html += "<h2>Extent of the anomaly per threshold</h2>\n";
        extents_table(html, *fields);
        html += "<h2>Temperature change along the flow path</h2>\n";
        change_sections(html, files, result, log, *fields, x_end);
    } else {
        html += "<h2>Temperature sections along the flow path</h2>\n";
        absolute_sections(html, files, result);
    }

    html += "<h2>Monthly aquifer mean temperature along the flow path</h2>\n";
    html += "<p class=\"note\">Mean over the filter layers (the aquifer thickness that the well screens), one line per "
            "month of the final year.</p>\n";
    add_figure(html, files, "means", "means", file_names::kMeansFigure, means_figure(result, x_end),
               "Monthly means");

    html += "<h2>Plan view</h2>\n";
    html += "<p class=\"note\">Seen from above, the flow from left to right. The filled areas are the envelope of the "
            "anomaly over the final year: at each x the largest half-width of the warm and of the cold part, "
            "mirrored about the flow axis. The thin lines are the single months; the black line is the capture zone "
            "at peak flow. One metre has the same length in x and in y.</p>\n";
    add_figure(html, files, "plan", "plan", file_names::kPlanFigure, plan_figure(result, map), "Plan view");

    html += "</body>\n</html>\n";
    files.push_back({file_names::kReportPage, std::move(html)});
    return files;
}

bool write_report(const std::filesystem::path& dir, const std::vector<ReportFile>& files, std::string& error,
                  RenameFn rename_fn) {
    return write_all_or_nothing(dir, files, error, rename_fn);
}

}  // namespace report
