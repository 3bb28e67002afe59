/*
 * Builds the HTML report of a run as one string, together with the SVG figures, and returns them
 * as a list of named files in memory. build_report first settles the language and filter depths,
 * then appends the sections in reading order: verdicts and identity, key figures and warnings,
 * parameters, monthly sections, means, heat budget, plan view and permit checks. Each figure
 * passes through add_figure, which puts it both into the page and into the list. Optional inputs
 * arrive as pointers, and a null one drops or simplifies its part of the page. Only write_report
 * touches the disk.
 */
#include "report/heat_budget_table.hpp"
#include "report/report_page.hpp"

#include <cmath>

#include "core/file_names.hpp"
#include "permit/side_extents.hpp"
#include "report/figures.hpp"
#include "report/first_page.hpp"
#include "report/grid_warnings.hpp"
#include "report/parameter_table.hpp"
#include "report/short_grid.hpp"
#include "report/svg_plot.hpp"

namespace report {

namespace {

// Embedded in the page, so the report needs no separate stylesheet. Order matters: the print block
// follows the screen rules it overrides, and at equal specificity the later rule wins, so
// "table.ident th" is 11em wide on screen but auto on paper. Two section figures of 49% fit side
// by side. The class names must match the markup, for instance "section", "note" and "new-page"
// written further down.
constexpr const char* kStyle =
    "body{font-family:sans-serif;color:#222;margin:24px auto;max-width:1000px;padding:0 12px;font-size:15px}\n"
    "h1{font-size:22px;margin-bottom:6px}\n"
    "h2{font-size:18px;margin-top:28px;border-bottom:1px solid #ccc;padding-bottom:4px}\n"
    "h3{font-size:15px;margin-top:18px}\n"
    "div.project{border-left:4px solid #555;padding:2px 10px;margin:8px 0 12px}\n"
    "div.project p{margin:2px 0;font-weight:bold}\n"
    "table{border-collapse:collapse}\n"
    "table.key th,table.key td,table.ident th,table.ident td,table.parameters th,table.parameters td,"
    "table.warn th,table.warn td,table.series th,table.series td,table.extents th,table.extents td"
    "{padding:3px 8px;border-bottom:1px solid #e4e4e4;text-align:left;vertical-align:top}\n"
    "table.key th,table.ident th,table.parameters tbody th{font-weight:normal}\n"
    "table.key td.value{font-weight:bold;white-space:nowrap}\n"
    "table.key tr.permit th,table.key tr.permit td.value{font-weight:bold;font-size:17px}\n"
    "table.key tr.permit{background:#fff4d6}\n"
    "section.key-box{border:2px solid #444;padding:4px 12px 8px;margin:12px 0}\n"
    "section.key-box h2{margin-top:6px}\n"
    "td.num{text-align:right;white-space:nowrap}\n"
    // The first page: the verdicts, the identity, the points; the heat budget's numbers in cells
    // with room between them, right-aligned, so that two never run together.
    "section.verdicts{border:2px solid #444;padding:2px 12px 6px;margin:8px 0}\n"
    "section.verdicts h2{margin-top:4px}\n"
    "table.verdicts th,table.verdicts td,table.points th,table.points td{padding:2px 8px;"
    "border-bottom:1px solid #e4e4e4;text-align:left;vertical-align:top}\n"
    "table.verdicts td.num,table.points td.num{text-align:right}\n"
    "table.verdicts{width:100%}table.verdicts td:first-child{width:38%}table.verdicts td.verdict{white-space:nowrap}\n"
    "table.verdicts tr.fail td{color:#b2182b}\n"
    "table.verdicts tr.pass td.verdict{color:#1a7a1a}\n"
    "table.ident div.project{margin:0;padding:0 8px}\n"
    "table.ident th{width:11em}\n"
    "p.verdicts-none{border:2px solid #444;padding:4px 12px;margin:8px 0}\n"
    "section.location table.ident{margin-top:6px}\n"
    "table.budget th,table.budget td{padding:2px 0 2px 14px;border-bottom:1px solid #e4e4e4;text-align:right;"
    "white-space:nowrap;font-variant-numeric:tabular-nums}\n"
    "table.budget th:first-child,table.budget td:first-child{text-align:left;padding-left:0}\n"
    "thead{display:table-header-group}\n"
    "table.extents td{text-align:right}\n"
    "table.parameters{font-size:13px}\n"
    "table.series{font-size:13px}table.series td{text-align:right}\n"
    ".attention{color:#8a1c00;font-weight:bold}\n"
    "figure{margin:12px 0}\n"
    "figure.section{display:inline-block;width:49%;margin:4px 0;vertical-align:top}\n"
    "figcaption,.note{font-size:13px;color:#555}\n"
    "svg{max-width:100%;height:auto}\n"
    "code{overflow-wrap:anywhere}\n"
    "@page{size:A4 portrait;margin:12mm 11mm}\n"
    "@media print{\n"
    " body{max-width:none;margin:0;padding:0;font-size:10pt}\n"
    " h1{font-size:16pt}h2{font-size:13pt;margin-top:14px}h3{font-size:11pt}\n"
    " h2,h3{break-after:avoid;page-break-after:avoid}\n"
    " figure,tr,section.key-box table,table.ident,div.project,p.note{break-inside:avoid;page-break-inside:avoid}\n"
    " .new-page{break-before:page;page-break-before:always}\n"
    " table.parameters,table.series,table.warn,table.extents,table.budget{font-size:8pt}\n"
    " table.verdicts,table.points,table.ident{font-size:9pt}\n"
    " table.ident th{white-space:nowrap;width:auto}\n"
    " section.key-box,section.verdicts,p.verdicts-none{margin:6px 0}\n"
    " section.location table.ident{margin-top:2px}\n"
    " table.key{font-size:9pt}table.key tr.permit th,table.key tr.permit td.value{font-size:11pt}\n"
    " figcaption,.note{font-size:8pt}\n"
    " figure.section figcaption{display:none}\n"
    " a{color:inherit;text-decoration:none}\n"
    "}\n"
    "table.data{border-collapse:collapse}\n"
    "table.data th,table.data td{padding:4px 10px;border-bottom:1px solid #e4e4e4;text-align:right}\n"
    "table.data tr.fail td{color:#b2182b}\n";

using texts::Language;
using texts::T;

// A page text in the page's language, as ASCII HTML.
template <T id, class... A>
std::string page_text(Language lang, const A&... args) {
    // The text is picked at compile time by its id, and the arguments fill its gaps. Free text,
    // such as the page title or the plan field's note, is passed through ascii_html by the caller
    // before it comes in here.
    return texts::say_html<id>(lang, args...);
}

// Adds one figure in two places: inline in the page and as a file of its own, which the caption
// links to. The caption and the SVG go in as they are, so the caption must already be HTML. The id
// becomes the figure's anchor and must be unique within the page.
void add_figure(std::string& html, std::vector<ReportFile>& files, const char* css_class, const std::string& id,
                const std::string& file, const std::string& svg, const std::string& caption, Language lang) {
    append(html, "<figure class=\"%s\" id=\"%s\">\n", css_class, id.c_str());
    html += svg;
    append(html, "<figcaption>%s &#8212; %s <a href=\"%s\">%s</a></figcaption>\n</figure>\n", caption.c_str(),
           page_text<T::front_also_as>(lang).c_str(), file.c_str(), file.c_str());
    // The XML declaration belongs only to the standalone file; inside an HTML body it would not be
    // valid markup.
    files.push_back({file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg});
}

// Used when there is no fields file: one figure per month with the temperatures themselves. It
// gives its figures the same file names and anchors as change_sections, so a report may call only
// one of the two.
void absolute_sections(std::string& html, std::vector<ReportFile>& files, const ResultFile& result,
                       const LogFigures& log, Language lang) {
    append(html, "<p class=\"note\">%s</p>\n", page_text<T::front_sections_absolute_note>(lang).c_str());
    append(html, "<p class=\"note hint\">%s</p>\n", page_text<T::front_sections_absolute_hint>(lang).c_str());
    // One colour range is worked out before the loop and handed to every month, so the same colour
    // means the same temperature in all the figures.
    const ColourRange range = section_colour_range(result);
    for (int m = 1; m <= static_cast<int>(result.section.size()); ++m) {
        char file[64];
        // The name is a printf pattern filled with the month, which counts from 1 as in the
        // anchors "month-1", "month-2". The size argument keeps a long name from running past the
        // buffer by cutting it.
        std::snprintf(file, sizeof file, file_names::kSectionFigure, m);
        const std::string caption = ascii_html(texts::month_name(lang, m, static_cast<int>(result.section.size())));
        add_figure(html, files, "section", "month-" + std::to_string(m), file,
                   section_figure(result, m, range, &log, lang), caption, lang);
    }
}

// The counterpart of absolute_sections for runs with a fields file: it draws the change against
// the undisturbed ground. The number of months comes from fields.change here, not from
// result.section.
void change_sections(std::string& html, std::vector<ReportFile>& files, const ResultFile& result, const LogFigures& log,
                     const FieldsFile& fields, double x_end, Language lang) {
    append(html, "<p class=\"note\">%s</p>\n", page_text<T::front_sections_change_note>(lang).c_str());
    // The limit is taken once from the whole fields file, so that all months share a scale and can
    // be compared by eye.
    const double limit = change_limit(fields);
    for (int m = 1; m <= static_cast<int>(fields.change.size()); ++m) {
        char file[64];
        std::snprintf(file, sizeof file, file_names::kSectionFigure, m);
        const std::string caption = ascii_html(texts::month_name(lang, m, static_cast<int>(fields.change.size())));
        add_figure(html, files, "section", "month-" + std::to_string(m), file,
                   change_section_figure(fields, log, m, x_end, limit, lang), caption, lang);
    }
    // Tells the reader when the figures stop short of the model's end. With x_end at 200 and
    // x_last at 500 the note names both distances; when they are equal there is nothing to explain
    // and no note.
    if (x_end < result.x_last)
        append(html, "<p class=\"note\">%s</p>\n", page_text<T::front_x_shown>(lang, x_end, result.x_last).c_str());
}

}  // namespace

// The result, the log figures and the run label are required; every pointer may be null. Without
// fields the page shows absolute temperatures and no heat budget, without checks it has no marks
// and no permit sections, and without front it falls back to a default FrontFacts, which also sets
// the language. Nothing passed in is changed.
std::vector<ReportFile> build_report(const ResultFile& result, const LogFigures& log_in, const std::string& run_label,
                                     const FieldsFile* fields, const MapOrientation* map, const RunInputs* inputs,
                                     const LogEcho* echo_in, const PermitChecks* checks, bool monthly_outlines,
                                     const plan_field::PlanField* plan, const FrontFacts* front_in,
                                     const ThresholdRows* outline_1k) {
    const FrontFacts front = front_in != nullptr ? *front_in : FrontFacts{};
    const texts::Language lang = front.lang;
    std::vector<ReportFile> files;
    const LogEcho echo = echo_in != nullptr ? *echo_in : LogEcho{};
    // The filter section as the input gives it, for every figure that draws the model's.
    LogFigures log = log_in;
    // The depths must be in log before the first figure is made, because the key figures and all
    // section figures read them from there. The input depths are set for every run, the model
    // depths only when the zones lie at the input's depths.
    const bool zones_at_input = zones_at_input_depths(result, fields);
    const FilterDepths depths = filter_depths(echo, log.Gdz, zones_at_input);
    log.filter_input_top = depths.input_top;
    log.filter_input_bottom = depths.input_bottom;
    if (zones_at_input) {
        log.filter_model_top = depths.model_top;
        log.filter_model_bottom = depths.model_bottom;
    }

    std::string html;
    append(html, "<!DOCTYPE html>\n<html lang=\"%s\">\n<head>\n<meta charset=\"utf-8\">\n",
           lang == texts::Language::de ? "de" : "en");
    // The first header line of the run's input serves as title if the inputs are shown and that
    // line is not blank; otherwise the run label does. The test for an empty header has to come
    // before header[0] is read.
    const std::string title =
        inputs != nullptr && inputs->shown && !inputs->header.empty() && !inputs->header[0].empty() ? inputs->header[0]
                                                                                                    : run_label;
    append(html, "<title>%s</title>\n", page_text<T::front_page_title>(lang, ascii_html(title)).c_str());
    // The style text goes in as an argument, not as the format, because it contains percent signs
    // such as "width:49%".
    append(html, "<style>\n%s</style>\n</head>\n<body>\n", kStyle);

    // The first page: the verdicts before anything else, then who and where, then the figures.
    const int months = static_cast<int>(result.section.size());
    append(html, "<header class=\"title\">\n<h1>%s</h1>\n", texts::say_html<texts::T::front_title>(lang).c_str());
    // The box receives the checks only if limits were asked for. Checks made without limits still
    // appear lower down, as marks on the plan view and in the permit sections.
    html += verdict_box(checks != nullptr && checks->limits_asked ? checks : nullptr, months, lang);
    html += title_block(inputs, run_label, front);
    html += location_box(front, fields);
    html += "</header>\n";
    html += key_figure_box(result, log, echo, fields, lang);
    html += warnings_box(echo, lang);
    html += grid_warnings_box(fields, lang);
    if (plan != nullptr) {
        // The plan field at filter depth: how the run made it, and where it could not represent the site.
        std::string spacing;
        // A spacing that is not finite leaves the string empty, so the note simply omits that part
        // instead of printing "nan" or "inf".
        if (std::isfinite(plan->spacing_m)) spacing = page_text<T::front_plan_field_spacing>(lang, plan->spacing_m);
        const std::string method =
            plan->method.empty() ? page_text<T::front_plan_field_no_method>(lang) : ascii_html(plan->method);
        // The note quotes the first and last coordinate of both axes, so a plan field passed in
        // must have at least one x and one y.
        append(html, "<p class=\"note\">%s</p>\n",
               page_text<T::front_plan_field_note>(lang, method, spacing, plan->x.size(), plan->y.size(),
                                                   plan->x.front(), plan->x.back(), plan->y.front(), plan->y.back())
                   .c_str());
        if (!plan->note.empty())
            append(html, "<p class=\"note\">%s</p>\n",
                   page_text<T::front_plan_field_not_represented>(lang, ascii_html(plan->note)).c_str());
    }

    append(html, "<h2>%s</h2>\n", page_text<T::front_parameters>(lang).c_str());
    // With no echoed parameters in the log there are no rows to show, so a note takes the place of
    // the table and of the remark on filter depths and layers.
    if (echo.echo.empty()) {
        append(html, "<p class=\"note\">%s</p>\n", page_text<T::front_parameters_no_echo>(lang).c_str());
    } else {
        html += parameter_table(parameter_rows(echo, inputs, result, lang), lang);
        std::string placed;
        placed = zones_at_input ? page_text<T::front_filter_at_input>(lang)
                                : page_text<T::front_filter_on_layers>(lang, log.Gdz);
        append(html, "<p class=\"note\">%s</p>\n",
               page_text<T::front_parameters_note>(lang, filter_depth_text(depths, lang), placed, echo.nzA, echo.nzH,
                                                   echo.nzS, echo.nzpu, echo.nz)
                   .c_str());
    }
    if (inputs != nullptr) html += run_inputs_section(*inputs, lang);

    // A line along the flow path needs two points. With x_count 0 or 1 the page ends here with the
    // short-grid section and, given fields, the heat budget; no figure has been added yet, so the
    // page is the only file returned.
    if (result.x_count < 2) {
        // An empty grid or a single point: nothing to draw along the flow path.
        const EchoEntry* maxx_out = echo.find("maxx_o");
        // If the log does not echo maxx_o, the section gets an empty optional rather than a
        // made-up number.
        html += short_grid_section(result, maxx_out != nullptr ? std::optional<double>(maxx_out->value) : std::nullopt,
                                   lang);
        if (fields != nullptr) html += heat_budget_table(*fields, lang);
        html += "</body>\n</html>\n";
        files.push_back({file_names::kReportPage, std::move(html)});
        return files;
    }
    // The change sections and the means figure share this end, so they cover the same stretch of
    // the flow path. Without fields it is the end of the result grid.
    const double x_end = fields != nullptr ? along_flow_end(result, *fields) : result.x_last;
    if (fields != nullptr) {
        append(html, "<h2 class=\"new-page\">%s</h2>\n", page_text<T::front_change_heading>(lang).c_str());
        change_sections(html, files, result, log, *fields, x_end, lang);
    } else {
        append(html, "<h2 class=\"new-page\">%s</h2>\n", page_text<T::front_sections_heading>(lang).c_str());
        absolute_sections(html, files, result, log, lang);
    }

    append(html, "<h2>%s</h2>\n<p class=\"note\">%s</p>\n", page_text<T::front_means_heading>(lang).c_str(),
           page_text<T::front_means_note>(lang).c_str());
    add_figure(html, files, "means", "means", file_names::kMeansFigure, means_figure(result, x_end, lang),
               page_text<T::front_means_caption>(lang), lang);

    if (fields != nullptr) html += heat_budget_table(*fields, lang);

    append(html, "<h2>%s</h2>\n", page_text<T::front_plan_heading>(lang).c_str());
    // The outlines in the permit figure's measure where the fields file gives it, as on the map.
    PlanExtras extras;
    extras.lang = lang;
    extras.outline = outline_1k;
    // A given 1 K outline decides the measure. The wording chosen below for measure and
    // why_measure tests the same pointer, so the conditions have to change together or the note
    // would describe another measure than the figure.
    extras.measure = outline_1k != nullptr ? kAnyLayerMeasure : kFilterMeanMeasure;
    if (outline_1k != nullptr && fields != nullptr) {
        const permit::SideExtents sides = permit::side_extents(*fields, depths.first_row, depths.last_row);
        // The loop stops at the shorter of the two lists. The threshold is compared with a
        // tolerance because it is a floating-point value: one that is off by 1e-10 still matches,
        // one off by 1e-6 does not. If none matches, the months in extras keep their defaults.
        for (std::size_t t = 0; t < fields->threshold.size() && t < sides.warm_any.size(); ++t)
            if (std::fabs(fields->threshold[t] - permit::kPermitThreshold) <= 1e-9) {
                extras.warm_month = sides.warm_any[t].month;
                extras.cold_month = sides.cold_any[t].month;
            }
    }
    // Property lines are given as east and north, while the plan view is drawn in the flow's
    // frame, so they can be added only when a map orientation is there to convert them. Each point
    // is converted on its own and keeps its place in the line.
    if (map != nullptr && front.site != nullptr)
        for (const site::Boundary& b : front.site->boundaries) {
            PlanLine line{b.name, {}};
            for (const auto& [east, north] : b.points) {
                PlanPoint p{0.0, 0.0};
                to_flow_frame(*map, east, north, p.x, p.y);
                line.points.push_back(p);
            }
            extras.lines.push_back(std::move(line));
        }
    const std::string measure = outline_1k != nullptr ? page_text<T::front_measure_any_layer>(lang)
                                                      : page_text<T::front_measure_filter_mean>(lang);
    // There are three cases: the permit measure is explained when the outline is given, a hint
    // appears when there is no fields file, and with fields but no outline the sentence is left
    // out.
    const std::string why_measure = outline_1k != nullptr ? page_text<T::front_plan_measure_permit>(lang)
                                    : fields == nullptr   ? page_text<T::front_plan_measure_hint>(lang)
                                                          : std::string();
    const std::string lines = extras.lines.empty() ? std::string() : page_text<T::front_plan_property_lines>(lang);
    const std::string monthly =
        monthly_outlines ? page_text<T::front_plan_monthly>(lang) : page_text<T::front_plan_monthly_hint>(lang);
    append(html, "<p class=\"note\">%s</p>\n",
           page_text<T::front_plan_note>(lang, measure, why_measure, lines, monthly).c_str());
    // The marks are kept in a named vector because plan_figure receives a pointer to it. An empty
    // vector is passed as nullptr, so having no checks and having checks without marks look the
    // same to the figure.
    const std::vector<PlanMark> marks = checks != nullptr ? permit_marks(*checks) : std::vector<PlanMark>{};
    add_figure(html, files, "plan", "plan", file_names::kPlanFigure,
               plan_figure(result, map, marks.empty() ? nullptr : &marks, monthly_outlines, &extras),
               page_text<T::front_plan_caption>(lang), lang);
    if (checks != nullptr) html += permit_sections(*checks);

    html += "</body>\n</html>\n";
    // The page goes in last, after the figures it links to. The string is moved, so html must not
    // be used after this line.
    files.push_back({file_names::kReportPage, std::move(html)});
    return files;
}

// Hands over the complete list in one call instead of writing file by file, so the page and the
// figures it links to are treated as one unit. The rename function is passed through, which lets a
// caller supply its own.
bool write_report(const std::filesystem::path& dir, const std::vector<ReportFile>& files, std::string& error,
                  RenameFn rename_fn) {
    return write_all_or_nothing(dir, files, error, rename_fn);
}

}  // namespace report
