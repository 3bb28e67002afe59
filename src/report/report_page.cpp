#include "report/report_page.hpp"

#include <fstream>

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
    "svg{max-width:100%;height:auto}\n";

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

}  // namespace

std::vector<ReportFile> build_report(const ResultFile& result, const LogFigures& log, const std::string& run_label,
                                     const RunInputs* inputs) {
    std::vector<ReportFile> files;
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    append(html, "<title>varn report: %s</title>\n", escape_xml(run_label).c_str());
    append(html, "<style>\n%s</style>\n</head>\n<body>\n", kStyle);
    html += "<h1>varn report</h1>\n";
    append(html, "<p>Run in <code>%s</code></p>\n", escape_xml(run_label).c_str());

    html += "<h2>Key figures</h2>\n";
    key_figures(html, result, log);
    if (inputs != nullptr) html += run_inputs_section(*inputs);

    html += "<h2>Temperature sections along the flow path</h2>\n";
    html += "<p class=\"note\">Vertical section through the well along the flow, at the end of each month of the "
            "final simulated year. One colour scale serves all months. Grey marks grid points beyond the last model "
            "column.</p>\n";
    const ColourRange range = section_colour_range(result);
    for (int m = 1; m <= static_cast<int>(result.section.size()); ++m) {
        char file[64];
        std::snprintf(file, sizeof file, "varn_report_section_%02d.svg", m);
        std::string caption;
        append(caption, "Month %d", m);
        add_figure(html, files, "section", "month-" + std::to_string(m), file, section_figure(result, m, range),
                   caption);
    }

    html += "<h2>Monthly aquifer mean temperature along the flow path</h2>\n";
    html += "<p class=\"note\">Mean over the filter layers (the aquifer thickness that the well screens), one line per "
            "month of the final year.</p>\n";
    add_figure(html, files, "means", "means", "varn_report_monthly_means.svg", means_figure(result),
               "Monthly means");

    html += "<h2>Plan view</h2>\n";
    html += "<p class=\"note\">Seen from above, the flow from left to right. For each month the half-widths of the "
            "warm and of the cold part of the anomaly, mirrored about the flow axis, and the half-width of the "
            "capture zone at peak flow. One metre has the same length in x and in y.</p>\n";
    add_figure(html, files, "plan", "plan", "varn_report_plan_view.svg", plan_figure(result), "Plan view");

    html += "</body>\n</html>\n";
    files.push_back({kReportPage, std::move(html)});
    return files;
}

bool write_report(const std::filesystem::path& dir, const std::vector<ReportFile>& files, std::string& error) {
    namespace fs = std::filesystem;
    std::vector<fs::path> written;
    auto discard = [&written](std::size_t from) {
        std::error_code ec;
        for (std::size_t i = from; i < written.size(); ++i) fs::remove(written[i], ec);
    };
    for (const ReportFile& f : files) {
        const fs::path tmp = dir / (f.name + ".tmp");
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (out) written.push_back(tmp);
        out << f.content;
        out.close();
        if (!out) {
            error = "cannot write " + tmp.string();
            discard(0);
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        fs::rename(written[i], dir / files[i].name, ec);
        if (ec) {
            error = "cannot rename " + written[i].string() + ": " + ec.message();
            discard(i);
            return false;
        }
    }
    return true;
}

}  // namespace report
