/*
 * Turns a study's case rows into one HTML page with its style sheet and SVG figures inline.
 * study_page finds the worst case once and hands the same index to the plan figure and the summary
 * table, so both mark the same case. For a sweep, main_effects averages the cases per parameter
 * value, and those averages feed both the tornado and the response curves; a non-empty sample_html
 * takes the place of both. Figures that are no number travel as empty optionals or NaN and are
 * skipped in drawing. The varied-row builders escape their texts themselves, and setup_section
 * inserts the results as ready HTML.
 */
#include "study/study_page.hpp"

#include "core/parameter_layout.hpp"
#include "core/text.hpp"
#include "study/share_interval.hpp"
#include "study/svg_frame.hpp"
#include "texts/texts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace study {

namespace {

using texts::Language;
using texts::T;

// Figure sizes in px.
constexpr double kWidth = 900.0;
// Margins between the SVG's edge and the plot area. The plan's plot is 900 - 70 - 20 = 810 px wide
// and 360 - 40 - 50 = 270 px high; titles, tick labels and axis names must fit in what is left.
constexpr double kLeft = 70.0, kRight = 20.0, kTop = 40.0, kBottom = 50.0;
constexpr double kPlanHeight = 360.0;
// Height of one parameter's row in the tornado. The bar itself takes 18 px of it, starting 5 px
// below the row's top.
constexpr double kBarHeight = 28.0;
// The tornado has a wider left margin than the plan because the parameter names stand there,
// right-aligned against the plot; this leaves 900 - 160 - 20 = 720 px for the bars.
constexpr double kTornadoLeft = 160.0;

// The class names here (text, failed, worst, note, wide, setup) are the ones the section builders
// write, so a rename has to be made in both places. The string is joined to the page by
// concatenation and not used as a format, which is why its percent signs stand single.
constexpr const char* kStyle =
    "body{font-family:sans-serif;color:#222;margin:24px auto;max-width:1100px;padding:0 12px}\n"
    "h1{font-size:22px}h2{font-size:18px;margin-top:32px;border-bottom:1px solid #ccc}\n"
    "table{border-collapse:collapse;font-size:13px}th,td{padding:3px 8px;border-bottom:1px solid #e4e4e4;"
    "text-align:right}td.text,th{text-align:left}tr.failed td{color:#a00}tr.worst td{font-weight:bold}\n"
    ".note{font-size:13px;color:#555}svg{max-width:100%;height:auto}div.wide{overflow-x:auto}\n"
    "table.setup th{font-weight:normal;color:#555;padding-right:16px}table.setup td{text-align:left}\n"
    // In print: A4 with margins, a table's header row on every page it spans, no row, figure or
    // note cut across a page break, and the wide tables on a landscape page with cells that wrap
    // rather than lose columns past the paper's edge.
    "@page{size:A4;margin:14mm 12mm}@page wide{size:A4 landscape;margin:12mm}\n"
    "@media print{body{margin:0;max-width:none;padding:0;font-size:12px}h1{font-size:18px}"
    "h2{font-size:15px;margin-top:18px;break-after:avoid}thead{display:table-header-group}"
    "tr,svg,p.note{break-inside:avoid}div.wide{overflow:visible;page:wide}div.wide table{width:100%;font-size:8px}"
    "th,td{padding:1px 3px}td.text{overflow-wrap:anywhere}td:first-child{overflow-wrap:normal;white-space:nowrap}}\n";

// Draws the plan view in two passes: the first gathers all outlines and their grid points to fix
// the scale, the second paints from back to front. SVG paints in document order, so the filled
// envelope comes first, then the thin case outlines, then the worst case, then the marks and axes.
// Without a single positive width there is nothing to scale by and a note is returned instead.
std::string plan_figure(const std::vector<CaseRow>& rows, std::optional<std::size_t> worst, Language lang) {
    std::vector<const Outline*> outlines;
    std::vector<double> xs;
    double widest = 0.0, x_hi = 0.0;
    for (const CaseRow& r : rows) {
        const Outline& o = r.outcome.outline;
        if (o.x.empty()) continue;
        outlines.push_back(&o);
        // Cases may have different grids, so the envelope is evaluated on the union of their
        // points; no case's peak can then fall between two sampled positions.
        xs.insert(xs.end(), o.x.begin(), o.x.end());
        for (std::size_t i = 0; i < o.x.size(); ++i)
            if (o.half_width[i] > 0.0) {
                // Only positive widths move the limits, so a long tail of zero widths does not
                // stretch the figure.
                widest = std::max(widest, o.half_width[i]);
                x_hi = std::max(x_hi, o.x[i]);
            }
    }
    // A widest value of 0 would give the frame below a vertical range of no height, so this test
    // has to come before the frame is built.
    if (outlines.empty() || widest <= 0.0)
        return "<p class=\"note\">" + texts::say_html<T::study_plan_none>(lang) + "</p>\n";
    // std::unique drops only neighbouring duplicates, so the points must be sorted first. The
    // order also makes xs.front() the lowest position of any outline.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    const std::vector<double> env = envelope(outlines, xs);
    // Show the anomalies with a margin, from the first grid point to a little past the farthest outline.
    const double x_lo = xs.front();
    // The margin is a tenth of the shown length: with outlines from -10 to 190 the figure ends at
    // 190 + 0.1 * 200 = 210.
    const double x_end = x_hi + 0.1 * (x_hi - x_lo);
    std::vector<double> shown_x, shown_env;
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (xs[i] <= x_end) {
            // Position and width are kept or dropped together, since outline_path pairs the two
            // vectors by index.
            shown_x.push_back(xs[i]);
            shown_env.push_back(env[i]);
        }
    // The vertical range is symmetric because each outline is mirrored about y = 0, with a tenth
    // of headroom: a widest half width of 50 gives -55 to 55.
    const Frame f{kLeft, kTop,  kWidth - kLeft - kRight, kPlanHeight - kTop - kBottom,
                  x_lo,  x_end, -1.1 * widest,           1.1 * widest};
    std::string svg;
    append(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
           kWidth, kPlanHeight, kWidth, kPlanHeight);
    append(svg, "<text x=\"%.1f\" y=\"22\" font-size=\"14\">%s</text>\n", kLeft,
           texts::say_html<T::study_plan_title>(lang).c_str());
    append(svg, "<path class=\"envelope\" d=\"%s\" fill=\"#f6d7a8\" stroke=\"#c98b2b\" stroke-width=\"1.5\"/>\n",
           outline_path(f, shown_x, shown_env).c_str());
    // A case's outline up to the figure's end.
    const auto outline_to_end = [&](const Outline& o) {
        // Cut at the same x_end as the envelope, so that an outline with trailing zero widths is
        // not drawn past the frame.
        std::vector<double> x, w;
        for (std::size_t i = 0; i < o.x.size(); ++i)
            if (o.x[i] <= x_end) {
                x.push_back(o.x[i]);
                w.push_back(o.half_width[i]);
            }
        return outline_path(f, x, w);
    };
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Outline& o = rows[k].outcome.outline;
        // The worst case is left out of the thin outlines and drawn after them, so that no other
        // line covers it.
        if (o.x.empty() || (worst && *worst == k)) continue;
        const std::string d = outline_to_end(o);
        // An outline whose widths are all zero has points but no path.
        if (d.empty()) continue;
        append(svg, "<path d=\"%s\" fill=\"none\" stroke=\"#999\" stroke-width=\"0.8\"><title>%s</title></path>\n",
               d.c_str(), escape_xml(rows[k].c.name).c_str());
    }
    // The worst case is chosen by its Lmax figure, not by its outline, so its outline can still be
    // empty.
    if (worst && !rows[*worst].outcome.outline.x.empty()) {
        const std::string d = outline_to_end(rows[*worst].outcome.outline);
        if (!d.empty())
            append(svg,
                   "<path class=\"worst\" d=\"%s\" fill=\"none\" stroke=\"#c00\" "
                   "stroke-width=\"2.5\"><title>%s</title></path>\n",
                   d.c_str(), texts::say_html<T::study_worst_title>(lang, escape_xml(rows[*worst].c.name)).c_str());
    }
    // Vertical dashed line through x = 0 over the full plot height; the circle that follows sits
    // on it at y = 0.
    append(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#333\" stroke-dasharray=\"4 3\"/>\n",
           f.px(0.0), f.top, f.px(0.0), f.top + f.height);
    append(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#036\"><title>%s</title></circle>\n", f.px(0.0),
           f.py(0.0), texts::say_html<T::study_well_title>(lang).c_str());
    axes(svg, f, texts::say_html<T::study_axis_along>(lang), texts::say_html<T::study_axis_across>(lang));
    return svg + "</svg>\n";
}

// Draws one horizontal bar per parameter, from its lowest to its highest mean Lmax, with the
// widest bar on top. Parameters without a finite mean get no bar, and if none has one a note is
// returned. The axis limits are shared by all bars, so their lengths can be compared.
std::string tornado_figure(const std::vector<Effect>& effects, Language lang) {
    std::vector<const Effect*> bars;
    // Starting from opposite infinities lets the first finite mean set both limits.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const Effect& e : effects) {
        bool any = false;
        // main_effects gives NaN for a value at which no case has a number; one NaN must not
        // remove the parameter's other means.
        for (const double m : e.mean_Lmax)
            if (std::isfinite(m)) {
                lo = std::min(lo, m);
                hi = std::max(hi, m);
                any = true;
            }
        if (any) bars.push_back(&e);
    }
    if (bars.empty()) return "<p class=\"note\">" + texts::say_html<T::study_tornado_none>(lang) + "</p>\n";
    // The length of a bar, from finite means alone. It is called only for parameters in bars,
    // which have at least one such mean, so the result is never the difference of the two starting
    // infinities.
    const auto range = [](const Effect* e) {
        double a = std::numeric_limits<double>::infinity(), b = -a;
        for (const double m : e->mean_Lmax)
            if (std::isfinite(m)) {
                a = std::min(a, m);
                b = std::max(b, m);
            }
        return b - a;
    };
    // A stable sort keeps parameters with equal ranges in the order they were given, so the figure
    // comes out the same on every run.
    std::stable_sort(bars.begin(), bars.end(), [&](const Effect* a, const Effect* b) { return range(a) > range(b); });
    // The padding leaves room for the value labels beside the bars: means from 80 to 120 give 6
    // and an axis from 74 to 126. When all means are equal the span is 0, so a tenth of the value,
    // at least 1, keeps the axis from collapsing; means of 50 give 45 to 55.
    const double pad = hi > lo ? 0.15 * (hi - lo) : std::max(1.0, 0.1 * std::fabs(hi));
    // The figure grows with its bars: three of them need 40 + 50 + 3 * 28 = 174 px.
    const double height = kTop + kBottom + kBarHeight * static_cast<double>(bars.size());
    // The vertical range 0 to 1 is only a filler, as the rows are placed directly in px.
    const Frame f{
        kTornadoLeft, kTop, kWidth - kTornadoLeft - kRight, height - kTop - kBottom, lo - pad, hi + pad, 0, 1};
    std::string svg;
    append(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
           kWidth, height, kWidth, height);
    append(svg, "<text x=\"%.1f\" y=\"22\" font-size=\"14\">%s</text>\n", kLeft,
           texts::say_html<T::study_tornado_title>(lang).c_str());
    for (std::size_t b = 0; b < bars.size(); ++b) {
        const Effect& e = *bars[b];
        const double y = kTop + kBarHeight * static_cast<double>(b);
        // Finds the bar's two ends again, this time with the index of the value that produced
        // each. The comparisons are strict, so among equal means the first value supplies the
        // label.
        double a = std::numeric_limits<double>::infinity(), z = -a;
        std::size_t ia = 0, iz = 0;
        for (std::size_t i = 0; i < e.mean_Lmax.size(); ++i) {
            const double m = e.mean_Lmax[i];
            if (!std::isfinite(m)) continue;
            if (m < a) a = m, ia = i;
            if (m > z) z = m, iz = i;
        }
        append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" font-size=\"12\">%s</text>\n", f.left - 8,
               y + kBarHeight / 2 + 4, escape_xml(e.name).c_str());
        // A parameter without influence has equal ends; the least width of 1 px keeps its bar
        // visible.
        append(svg,
               "<rect class=\"bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#5b8dc9\">"
               "<title>%s</title></rect>\n",
               f.px(a), y + 5, std::max(1.0, f.px(z) - f.px(a)), kBarHeight - 10,
               texts::say_html<T::study_bar_title>(lang, escape_xml(e.name), a, z).c_str());
        // The ends are labelled with the parameter's values, not with the means. For values 1, 2,
        // 5 with means 120, 90, 150 the left end reads 2 and the right end 5, so the labels also
        // show the direction of the effect.
        append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" font-size=\"10\">%s</text>\n", f.px(a) - 3,
               y + kBarHeight / 2 + 4, escape_xml(e.values[ia]).c_str());
        append(svg, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\">%s</text>\n", f.px(z) + 3, y + kBarHeight / 2 + 4,
               escape_xml(e.values[iz]).c_str());
    }
    append(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#888\"/>\n", f.left,
           f.top, f.width, f.height);
    for (const double t : ticks(f.x0, f.x1, 8))
        append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"11\">%g</text>\n", f.px(t),
               f.top + f.height + 15, t);
    append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"12\">Lmax (m)</text>\n",
           f.left + f.width / 2, f.top + f.height + 35);
    return svg + "</svg>\n";
}

// A column name that may wrap after each underscore, so that a narrow printed column keeps its
// numbers whole and its name readable ("capture_" over "width").
std::string breakable(const std::string& html) {
    // Expects text that is already escaped: escaping afterwards would turn the inserted wbr tags
    // into visible text.
    std::string out;
    for (const char c : html) out += c == '_' ? std::string("_<wbr>") : std::string(1, c);
    return out;
}

// Builds the summary table with one row per case, in the order of rows. Header and cells come from
// summary_header and summary_fields, so their columns have to stay in step.
std::string table(const std::vector<std::string>& names, const std::vector<CaseRow>& rows,
                  std::optional<std::size_t> worst) {
    std::string html = "<table class=\"summary\">\n<thead><tr>";
    for (const std::string& h : summary_header(names)) html += "<th>" + breakable(escape_xml(h)) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Failure takes precedence over worst, so a row carries at most one of the two classes.
        const char* cls = rows[k].outcome.state == CaseState::failed ? " class=\"failed\""
                          : (worst && *worst == k)                   ? " class=\"worst\""
                                                                     : "";
        html += std::string("<tr") + cls + ">";
        const std::vector<std::string> fields = summary_fields(rows[k]);
        // The first and last fields are text and align left; the ones between keep the right
        // alignment of plain cells.
        for (std::size_t i = 0; i < fields.size(); ++i)
            html += std::string(i == 0 || i + 1 == fields.size() ? "<td class=\"text\">" : "<td>") +
                    escape_xml(fields[i]) + "</td>";
        html += "</tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

// The verdict of the permit checks: the share of cases that pass, then the cases that do not
// pass or could not be checked, the first kChecksTableRows of them.
std::string checks_section(const std::vector<std::string>& names, const std::vector<CaseRow>& rows,
                           const std::vector<CaseChecks>& checks, Language lang) {
    std::string html = "<h2>" + texts::say_html<T::study_checks_heading>(lang) + "</h2>\n<p class=\"share\">" +
                       share_in_words(checks, lang) + "</p>\n";
    std::vector<std::size_t> shown;
    std::size_t more = 0;
    // Checks and rows belong together by index, and the loop ends with the shorter of the two.
    for (std::size_t k = 0; k < checks.size() && k < rows.size(); ++k) {
        if (checks[k].pass()) continue;
        // Beyond the row limit the cases are only counted, and the count is reported below the
        // table, so a shortened list can be recognised as such.
        if (shown.size() < kChecksTableRows)
            shown.push_back(k);
        else
            ++more;
    }
    // With no checks at all only the share sentence remains, because a claim that every case
    // passes would then rest on nothing.
    if (shown.empty()) {
        if (!checks.empty()) html += "<p>" + texts::say_html<T::study_checks_all_pass>(lang) + "</p>\n";
        return html;
    }
    html += "<p class=\"note\">" + texts::say_html<T::study_checks_not_passing>(lang) +
            "</p>\n<div class=\"wide\">\n<table class=\"checks\">\n<thead><tr><th>" +
            texts::say_html<T::study_col_case>(lang) + "</th>";
    for (const std::string& n : names) html += "<th>" + breakable(escape_xml(n)) + "</th>";
    for (const std::string& h :
         {texts::say_html<T::study_col_failed_limits>(lang), texts::say_html<T::study_col_receptors_inside>(lang),
          texts::say_html<T::study_col_recirculation>(lang), texts::say_html<T::study_col_problem>(lang)})
        html += "<th>" + h + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const std::size_t k : shown) {
        html += "<tr><td class=\"text\">" + escape_xml(rows[k].c.name) + "</td>";
        for (const std::string& v : rows[k].c.values) html += "<td>" + escape_xml(v) + "</td>";
        // The summary's fields after its verdict: failed limits, receptors, recirculation, problem.
        const std::vector<std::string> fields = checks_fields(checks[k]);
        // Starts at 1 because the verdict would be a redundant column in a table that holds only
        // cases without a pass.
        for (std::size_t i = 1; i < fields.size(); ++i) html += "<td class=\"text\">" + escape_xml(fields[i]) + "</td>";
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n</div>\n";
    if (more > 0) html += "<p class=\"note\">" + texts::say_html<T::study_more_cases>(lang, more) + "</p>\n";
    return html;
}

// The unit of a varied name in the page's spelling; a factor has none.
std::string unit_html(const std::string& name) {
    // A name that is not in the parameter layout gives a null row here and falls back to the
    // layout's entry for no unit.
    const parameter_layout::Row* r = parameter_layout::find(name);
    return r ? r->unit->html : parameter_layout::kNone.html;
}

// The project, the cases, the seed and the varied parameters with their distributions.
std::string setup_section(const StudySetup& setup) {
    // Builds the setup table and, when parameters are listed, the table of varied parameters. Rows
    // without information are left out: an empty project or a missing seed produces no line.
    const Language lang = setup.lang;
    std::string html = "<h2>" + texts::say_html<T::study_setup_heading>(lang) + "</h2>\n<table class=\"setup\">\n";
    if (!setup.project.empty())
        html += "<tr class=\"project\"><th>" + texts::say_html<T::study_project>(lang) + "</th><td>" +
                ascii_html(setup.project) + "</td></tr>\n";
    // Any method other than these two gives an empty text, which selects the sweep wording for the
    // number of cases below.
    const std::string method = setup.method == "mc"    ? texts::say<T::study_method_mc>(lang)
                               : setup.method == "lhs" ? texts::say<T::study_method_lhs>(lang)
                                                       : "";
    html += "<tr class=\"cases\"><th>" + texts::say_html<T::study_cases>(lang) + "</th><td>" +
            (method.empty() ? texts::say_html<T::study_cases_sweep>(lang, setup.planned)
                            : texts::say_html<T::study_cases_sample>(lang, setup.planned, method)) +
            "</td></tr>\n";
    // Tests whether a seed is present, not its value, so a seed of 0 is still printed.
    if (setup.seed) {
        const std::string seed = std::to_string(*setup.seed);
        html += "<tr class=\"seed\"><th>" + texts::say_html<T::study_seed>(lang) + "</th><td>" +
                texts::say_html<T::study_seed_note>(lang, seed) + "</td></tr>\n";
    }
    html += "</table>\n";
    if (setup.varied.empty()) return html;
    html += "<h2>" + texts::say_html<T::study_varied_heading>(lang) + "</h2>\n<table class=\"varied\">\n<thead><tr>";
    for (const std::string& h :
         {texts::say_html<T::study_col_parameter>(lang), texts::say_html<T::study_col_unit>(lang),
          texts::say_html<T::study_col_distribution>(lang), texts::say_html<T::study_col_values>(lang)})
        html += "<th>" + h + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    // Only the name is escaped here. The other three fields are already HTML, and escaping them
    // again would show their entities as text.
    for (const VariedRow& r : setup.varied)
        html += "<tr><td class=\"text\">" + escape_xml(r.name) + "</td><td class=\"text\">" + r.unit_html +
                "</td><td class=\"text\">" + r.distribution_html + "</td><td class=\"text\">" + r.values_html +
                "</td></tr>\n";
    html += "</tbody>\n</table>\n<p class=\"note\">" + texts::say_html<T::study_dist_note>(lang) + "</p>\n";
    return html;
}

}  // namespace

// Returns the index of the row with the largest Lmax, or nothing if no row has a number there. The
// strict comparison keeps the first of equal cases and never picks NaN.
std::optional<std::size_t> worst_case(const std::vector<CaseRow>& rows) {
    std::optional<std::size_t> worst;
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto v = number_of(rows[k].outcome.figures.Lmax);
        if (v && *v > best) {
            best = *v;
            worst = k;
        }
    }
    return worst;
}

// For each position in x, takes the largest half width of any outline, interpolating linearly
// between an outline's own points. Each outline needs ascending x and a half_width of the same
// length. Outside its own range an outline adds nothing, and the result never falls below 0.
std::vector<double> envelope(const std::vector<const Outline*>& outlines, const std::vector<double>& x) {
    std::vector<double> env(x.size(), 0.0);
    for (const Outline* o : outlines) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Finds the first point of the outline at or after x[i]; no such point means the
            // position lies past the outline's end.
            const auto it = std::lower_bound(o->x.begin(), o->x.end(), x[i]);
            if (it == o->x.end()) continue;
            const std::size_t j = static_cast<std::size_t>(it - o->x.begin());
            double w;
            // An exact hit is handled first, since the first point of an outline has no left
            // neighbour to interpolate from. Positions merged from the outlines' own grids match
            // exactly.
            if (*it == x[i]) {
                w = o->half_width[j];
            } else if (j == 0) {
                // The position lies before the outline's first point.
                continue;
            } else {
                // Between points 10 and 20 with half widths 4 and 8, position 15 gives t = 0.5 and
                // a half width of 6.
                const double t = (x[i] - o->x[j - 1]) / (o->x[j] - o->x[j - 1]);
                w = o->half_width[j - 1] + t * (o->half_width[j] - o->half_width[j - 1]);
            }
            env[i] = std::max(env[i], w);
        }
    }
    return env;
}

// For each parameter, averages the figures over all cases that share one of its values, whatever
// the other parameters were. In each Effect the value list and the two mean lists run in parallel,
// one entry per distinct value.
std::vector<Effect> main_effects(const std::vector<std::string>& names, const std::vector<CaseRow>& rows) {
    std::vector<Effect> effects;
    for (std::size_t k = 0; k < names.size(); ++k) {
        Effect e;
        e.name = names[k];
        // Distinct values are kept in order of first appearance and compared as text, so "1" and
        // "1.0" would count as two values.
        for (const CaseRow& r : rows)
            if (std::find(e.values.begin(), e.values.end(), r.c.values[k]) == e.values.end())
                e.values.push_back(r.c.values[k]);
        // The mean of one figure over the cases at value v.
        const auto mean_at = [&](const std::string& v, std::string CaseFigures::*figure) {
            // Cases without a number for the figure are left out of both sum and count: figures of
            // 100, 120 and one missing average to 110.
            double sum = 0.0;
            int n = 0;
            for (const CaseRow& r : rows) {
                const auto l = number_of(r.outcome.figures.*figure);
                if (r.c.values[k] == v && l) {
                    sum += *l;
                    ++n;
                }
            }
            // NaN marks a value without any usable case; it keeps the lists parallel, and the
            // figures skip it.
            return n > 0 ? sum / n : std::numeric_limits<double>::quiet_NaN();
        };
        for (const std::string& v : e.values) {
            e.mean_Lmax.push_back(mean_at(v, &CaseFigures::Lmax));
            e.mean_Lmax_mean.push_back(mean_at(v, &CaseFigures::Lmax_mean));
        }
        effects.push_back(std::move(e));
    }
    return effects;
}

// Builds SVG path data with one closed shape per stretch of positive widths: along the upper side
// to the right, then back along the mirrored lower side. Widths 0, 2, 3, 0, 0 give one shape over
// points 0 to 3. Without a positive width the result is empty, which callers use to skip the
// element.
std::string outline_path(const Frame& f, const std::vector<double>& x, const std::vector<double>& w) {
    std::string d;
    const std::size_t n = std::min(x.size(), w.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Written as a negated comparison so that NaN is skipped together with zero and negative
        // widths.
        if (!(w[i] > 0.0)) continue;
        // Moves j to the last point of the stretch that starts at i.
        std::size_t j = i;
        while (j + 1 < n && w[j + 1] > 0.0) ++j;
        // From the grid point before the stretch to the one after it, where the width is 0.
        const std::size_t a = i > 0 ? i - 1 : i, b = j + 1 < n ? j + 1 : j;
        // The neighbouring points close the shape to a tip on the axis. A stretch that touches the
        // end of the grid has no such neighbour and ends there in a vertical edge.
        for (std::size_t k = a; k <= b; ++k)
            append(d, "%s%.1f,%.1f", k == a ? (d.empty() ? "M" : " M") : " L", f.px(x[k]),
                   f.py(w[k] > 0.0 ? w[k] : 0.0));
        // The index is unsigned, so the test comes before the decrement: k runs from b down to a
        // inclusive, and the loop also ends when a is 0.
        for (std::size_t k = b + 1; k-- > a;) append(d, " L%.1f,%.1f", f.px(x[k]), f.py(w[k] > 0.0 ? -w[k] : 0.0));
        d += " Z";
        // Continues after this stretch, so that its remaining points do not start shapes of their
        // own.
        i = j;
    }
    return d;
}

// Draws the mean Lmax and mean Lmax_mean of one parameter against its values. The vectors of the
// effect stay in their original order; a separate index list gives the order from left to right.
// If there is no finite mean, the figure keeps its size and title and shows a short text in place
// of the plot.
std::string response_figure(const Effect& e, Language lang) {
    constexpr double kCurveWidth = 440.0, kCurveHeight = 262.0;
    constexpr double kCurveLeft = 62.0, kCurveRight = 16.0, kCurveTop = 52.0, kCurveBottom = 58.0;
    constexpr double kLeastLabelGap = 44.0;  // px between the centres of two value labels
    const std::size_t n = e.values.size();
    // Where each value stands: its number, on a log axis when all are positive and span a factor
    // of ten or more; or its place in the order given when any value is no number.
    std::vector<double> at(n);
    // A single value that is no finite number switches the whole axis to places in the given
    // order; numbers already stored in at are then overwritten.
    bool numeric = n > 0;
    for (std::size_t i = 0; i < n && numeric; ++i) {
        const auto v = number_of(e.values[i]);
        numeric = v.has_value() && std::isfinite(*v);
        if (numeric) at[i] = *v;
    }
    bool log_axis = false;
    if (numeric) {
        // lo and hi point into at, so the test must be finished before the loop below replaces the
        // values by their logarithms. A numeric axis has at least one value, so both point to an
        // element.
        const auto [lo, hi] = std::minmax_element(at.begin(), at.end());
        // Values 0.1, 1 and 10 span a factor of 100 and land evenly at -1, 0 and 1; values 2, 5
        // and 15 span only 7.5 and stay linear.
        log_axis = *lo > 0.0 && *hi >= 10.0 * *lo;
        if (log_axis)
            for (double& v : at) v = std::log10(v);
    } else {
        for (std::size_t i = 0; i < n; ++i) at[i] = static_cast<double>(i);
    }
    // Sorting indices instead of positions keeps at, the value texts and both mean lists matched.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&at](std::size_t a, std::size_t b) { return at[a] < at[b]; });
    // One vertical range for both series, so that their curves can be compared directly.
    double y_lo = std::numeric_limits<double>::infinity(), y_hi = -y_lo;
    for (const auto* series : {&e.mean_Lmax, &e.mean_Lmax_mean})
        for (const double v : *series)
            if (std::isfinite(v)) {
                y_lo = std::min(y_lo, v);
                y_hi = std::max(y_hi, v);
            }
    std::string svg;
    append(svg,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"response\" width=\"%.0f\" height=\"%.0f\" "
           "viewBox=\"0 0 %.0f %.0f\">\n",
           kCurveWidth, kCurveHeight, kCurveWidth, kCurveHeight);
    append(svg, "<text x=\"%.1f\" y=\"22\" font-size=\"14\">%s</text>\n", kCurveLeft,
           texts::say_html<T::study_curves_title>(lang, escape_xml(e.name)).c_str());
    // y_lo is still infinite if neither series had a finite mean; the return here keeps that out
    // of the frame.
    if (n == 0 || !std::isfinite(y_lo)) {
        append(svg, "<text x=\"%.1f\" y=\"60\" font-size=\"12\">%s</text>\n", kCurveLeft,
               texts::say_html<T::study_curves_none>(lang).c_str());
        return svg + "</svg>\n";
    }
    const double x_lo = at[order.front()], x_hi = at[order.back()];
    // A single value has no span, so half a unit on each side puts it in the middle of the plot.
    const double x_pad = x_hi > x_lo ? 0.06 * (x_hi - x_lo) : 0.5;
    // Means from 100 to 150 get a padding of 6, so the axis runs from 94 to 156; equal means get a
    // tenth of their size, at least 1.
    const double y_pad = y_hi > y_lo ? 0.12 * (y_hi - y_lo) : std::max(1.0, 0.1 * std::fabs(y_hi));
    const Frame f{kCurveLeft,
                  kCurveTop,
                  kCurveWidth - kCurveLeft - kCurveRight,
                  kCurveHeight - kCurveTop - kCurveBottom,
                  x_lo - x_pad,
                  x_hi + x_pad,
                  y_lo - y_pad,
                  y_hi + y_pad};
    append(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#888\"/>\n", f.left,
           f.top, f.width, f.height);
    for (const double t : ticks(f.y0, f.y1, 5))
        append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" font-size=\"11\">%g</text>\n", f.left - 5,
               f.py(t) + 4, t);
    // The rotation is about the text's own anchor point, so the two y arguments must be the same.
    append(svg,
           "<text x=\"14\" y=\"%.1f\" font-size=\"12\" transform=\"rotate(-90 14 %.1f)\" "
           "text-anchor=\"middle\">%s</text>\n",
           f.top + f.height / 2, f.top + f.height / 2, texts::say_html<T::study_axis_extent>(lang).c_str());
    // Every value has its tick; labels that would crowd the previous one are left out.
    double last_label = -1e300;
    for (const std::size_t i : order) {
        const double x = f.px(at[i]);
        append(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\"/>", x, f.top + f.height, x,
               f.top + f.height + 4);
        // The gap is measured from the last label drawn, not from the last tick: with ticks at
        // 100, 130 and 150 px the second label is dropped and the third, 50 px from the first, is
        // drawn.
        if (x - last_label < kLeastLabelGap) continue;
        // Shows the value as given, also on a log axis, where at holds its logarithm.
        append(svg,
               "<text class=\"value-label\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"11\">%s</text>\n",
               x, f.top + f.height + 16, escape_xml(e.values[i]).c_str());
        last_label = x;
    }
    append(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"12\">%s%s</text>\n",
           f.left + f.width / 2, f.top + f.height + 36, escape_xml(e.name).c_str(),
           log_axis  ? texts::say_html<T::study_axis_logarithmic>(lang).c_str()
           : numeric ? ""
                     : texts::say_html<T::study_axis_in_order>(lang).c_str());
    // A dash entry is a whole attribute with a leading space, as it is put directly behind the
    // previous attribute's closing quote; an empty one gives a solid line.
    const struct {
        const std::vector<double>* v;
        const char* css;
        const char* colour;
        const char* dash;
        const char* label;
    } series[] = {{&e.mean_Lmax, "Lmax", "#c00", "", "Lmax"},
                  {&e.mean_Lmax_mean, "Lmax_mean", "#036", " stroke-dasharray=\"5 3\"", "Lmax_mean"}};
    double key_x = f.left;  // the key above the plot, clear of the points
    for (const auto& s : series) {
        std::string points;
        // Values without a finite mean are passed over, so the line joins the points on either
        // side of the gap.
        for (const std::size_t i : order)
            if (std::isfinite((*s.v)[i]))
                append(points, "%s%.1f,%.1f", points.empty() ? "" : " ", f.px(at[i]), f.py((*s.v)[i]));
        if (!points.empty())
            append(svg, "<polyline class=\"%s\" points=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.8\"%s/>\n",
                   s.css, points.c_str(), s.colour, s.dash);
        // The circles mark where means really exist, and they are all that can be seen when a
        // series has a single point.
        for (const std::size_t i : order)
            if (std::isfinite((*s.v)[i]))
                append(svg,
                       "<circle class=\"%s-value\" cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"%s\"><title>%s = %s: "
                       "%s %.2f m</title></circle>\n",
                       s.css, f.px(at[i]), f.py((*s.v)[i]), s.colour, escape_xml(e.name).c_str(),
                       escape_xml(e.values[i]).c_str(), s.label, (*s.v)[i]);
        append(svg,
               "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.8\"%s/>"
               "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\">%s</text>\n",
               key_x, f.top - 12, key_x + 20, f.top - 12, s.colour, s.dash, key_x + 24, f.top - 8, s.label);
        key_x += 100.0;
    }
    return svg + "</svg>\n";
}

// Shorter form for callers without setup data: the planned number of cases is taken to be the
// number of rows, and the rest of the setup keeps its defaults.
std::string study_page(const std::string& title, const std::vector<std::string>& names,
                       const std::vector<CaseRow>& rows, const std::string& sample_html,
                       const std::vector<CaseChecks>* checks) {
    StudySetup setup;
    setup.planned = rows.size();
    return study_page(title, names, rows, sample_html, checks, setup);
}

// Assembles the page from top to bottom. A null checks pointer leaves the permit section out,
// while an empty list still gives it. title, names and case texts are escaped on the way in, but
// sample_html is inserted as it stands and must be finished HTML.
std::string study_page(const std::string& title, const std::vector<std::string>& names,
                       const std::vector<CaseRow>& rows, const std::string& sample_html,
                       const std::vector<CaseChecks>* checks, const StudySetup& setup) {
    const Language lang = setup.lang;
    const std::optional<std::size_t> worst = worst_case(rows);
    std::string html = std::string("<!DOCTYPE html>\n<html lang=\"") + texts::language_code(lang) +
                       "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + ascii_html(title) + "</title>\n<style>\n" +
                       kStyle + "</style>\n</head>\n<body>\n";
    html += "<h1>" + ascii_html(title) + "</h1>\n";
    int failed = 0;
    // Each comparison adds 1 for a failed case and 0 otherwise.
    for (const CaseRow& r : rows) failed += r.outcome.state == CaseState::failed;
    html += "<p>" + texts::say_html<T::study_cases_failed>(lang, rows.size(), failed);
    // The sentence is left out when no case has a number for Lmax.
    if (worst)
        html += texts::say_html<T::study_worst_case>(lang, escape_xml(rows[*worst].c.name),
                                                     escape_xml(rows[*worst].outcome.figures.Lmax));
    html += "</p>\n";
    html += setup_section(setup);
    if (checks) html += checks_section(names, rows, *checks, lang);
    html += "<h2>" + texts::say_html<T::study_plan_heading>(lang) + "</h2>\n";
    html += plan_figure(rows, worst, lang);
    html += "<p class=\"note\">" + texts::say_html<T::study_plan_note>(lang) + "</p>\n";
    if (!sample_html.empty()) {
        html += sample_html;
    } else {
        html += "<h2>" + texts::say_html<T::study_tornado_heading>(lang) + "</h2>\n";
        // Computed once for both the tornado and the curves, so the two figures rest on the same
        // means.
        const std::vector<Effect> effects = main_effects(names, rows);
        html += tornado_figure(effects, lang);
        html += "<p class=\"note\">" + texts::say_html<T::study_tornado_note>(lang) + "</p>\n";
        html += "<h2>" + texts::say_html<T::study_curves_heading>(lang) + "</h2>\n<div class=\"curves\">\n";
        for (const Effect& e : effects) html += response_figure(e, lang);
        html += "</div>\n<p class=\"note\">" + texts::say_html<T::study_curves_note>(lang) + "</p>\n";
    }
    html += "<h2>" + texts::say_html<T::study_summary_heading>(lang) + "</h2>\n<div class=\"wide\">\n" +
            table(names, rows, worst) + "</div>\n<p class=\"note\">" + texts::say_html<T::study_summary_note>(lang) +
            "</p>\n";
    return html + "</body>\n</html>\n";
}

// States how many cases pass and in what percentage, followed by the 90 % Wilson interval when one
// can be given. 45 passes in 60 cases read as 75 percent.
std::string share_in_words(const std::vector<CaseChecks>& checks, Language lang) {
    std::size_t pass = 0;
    for (const CaseChecks& c : checks) pass += c.pass() ? 1 : 0;
    // With no cases the share is set to 0 instead of dividing by zero.
    const double share = checks.empty() ? 0.0 : 100.0 * static_cast<double>(pass) / static_cast<double>(checks.size());
    std::string html = texts::say_html<T::study_checks_share>(lang, pass, checks.size(), share);
    if (const auto ci = wilson_interval_90(pass, checks.size()))
        html += texts::say_html<T::study_checks_interval>(lang, 100.0 * ci->low, 100.0 * ci->high, checks.size());
    return html;
}

// Describes a sweep's parameters for the setup section: each row lists the distinct values found
// in the cases, in order of first appearance and joined by commas. The result is ready HTML.
std::vector<VariedRow> sweep_varied_rows(const std::vector<std::string>& names, const std::vector<Case>& cases,
                                         Language lang) {
    std::vector<VariedRow> out;
    for (std::size_t k = 0; k < names.size(); ++k) {
        VariedRow r{names[k], unit_html(names[k]), texts::say_html<T::study_dist_listed>(lang), ""};
        std::vector<std::string> seen;
        // Cases with fewer values than there are names are skipped for the names they lack.
        for (const Case& c : cases)
            if (k < c.values.size() && std::find(seen.begin(), seen.end(), c.values[k]) == seen.end())
                seen.push_back(c.values[k]);
        for (const std::string& v : seen) r.values_html += (r.values_html.empty() ? "" : ", ") + escape_xml(v);
        out.push_back(std::move(r));
    }
    return out;
}

// Describes a sample's parameters: the distribution with its arguments, and then either the listed
// choices or the range the cases really cover. Distribution k belongs to value k of each case.
std::vector<VariedRow> sample_varied_rows(const std::vector<Distribution>& dists, const std::vector<Case>& cases,
                                          Language lang) {
    std::vector<VariedRow> out;
    // The %g format drops trailing zeros and keeps six significant digits, so 0.250 prints as 0.25
    // and 1500000 as 1.5e+06.
    const auto num = [](double v) {
        std::string s;
        append(s, "%g", v);
        return s;
    };
    for (std::size_t k = 0; k < dists.size(); ++k) {
        const Distribution& d = dists[k];
        VariedRow r{d.name, unit_html(d.name), "", ""};
        const std::vector<double>& p = d.p;
        // The arguments are read with at(), so a distribution with too few of them throws
        // std::out_of_range.
        switch (d.kind) {
            case DistKind::normal:
                r.distribution_html = texts::say_html<T::study_dist_normal>(lang, num(p.at(0)), num(p.at(1)));
                break;
            case DistKind::lognormal:
                r.distribution_html = texts::say_html<T::study_dist_lognormal>(lang, num(p.at(0)), num(p.at(1)));
                break;
            case DistKind::uniform:
                r.distribution_html = texts::say_html<T::study_dist_uniform>(lang, num(p.at(0)), num(p.at(1)));
                break;
            case DistKind::triangular:
                r.distribution_html =
                    texts::say_html<T::study_dist_triangular>(lang, num(p.at(0)), num(p.at(1)), num(p.at(2)));
                break;
            case DistKind::choice:
                r.distribution_html = texts::say_html<T::study_dist_choice>(lang);
                // The choices come from the distribution itself, so one that no case drew is
                // listed too.
                for (const std::string& v : d.choices)
                    r.values_html += (r.values_html.empty() ? "" : ", ") + escape_xml(v);
                break;
        }
        if (d.kind != DistKind::choice) {
            // The range the cases' values span, as drawn.
            std::optional<double> lo, hi;
            // The original text is kept beside each number, so the page shows the extremes exactly
            // as the cases spell them and not rounded by a new format.
            std::string lo_text, hi_text;
            for (const Case& c : cases) {
                if (k >= c.values.size()) continue;
                const auto v = number_of(c.values[k]);
                if (!v) continue;
                // The first number sets both ends, so lo and hi are either both present or both
                // empty.
                if (!lo || *v < *lo) lo = *v, lo_text = c.values[k];
                if (!hi || *v > *hi) hi = *v, hi_text = c.values[k];
            }
            // Without a number in any case the values column stays empty.
            if (lo)
                r.values_html = texts::say_html<T::study_dist_range>(lang, escape_xml(lo_text), escape_xml(hi_text));
        }
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace study
