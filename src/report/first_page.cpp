/*
 * Builds the HTML sections of a report's first page as strings: verdicts, identity, location, key
 * figures and warnings. The box functions take results already read back, look up their wording
 * through page_text in the page's language, and add table rows with the printf-style append.
 * append puts strings in unchanged, so text from the site file, the parameter file or the log is
 * escaped before it gets there. Missing input, whether a null pointer, an empty optional or an
 * empty list, turns into a worded row or line instead of an error. The functions share no changing
 * state, so they can be called in any order.
 */
#include "report/first_page.hpp"

#include <proj.h>

#include <cmath>
#include <cstring>

#include "core/text.hpp"
#include "report/parameter_table.hpp"
#include "report/side_extents.hpp"
#include "report/svg_plot.hpp"

namespace report {

namespace {

using texts::Language;
using texts::T;

// A page text in the page's language, as ASCII HTML.
template <T id, class... A>
std::string page_text(Language lang, const A&... args) {
    // The callers below pass names from the site file already run through ascii_html and the
    // report date through escape_xml; a new caller with outside text should do the same.
    return texts::say_html<id>(lang, args...);
}

// Fixed at two decimals, so 12.5 gives "12.50 m". Callers deal with missing or non-finite lengths
// before they come here.
std::string metres(double v) {
    std::string s;
    append(s, "%.2f m", v);
    return s;
}

// css is pasted straight after "<tr", so it must be empty or a whole attribute with its own
// leading space, such as " class=\"permit\"". The label, value and note go in as HTML, which lets
// a value carry entities like "&#8211;" or a month span; plain text has to be escaped by the
// caller.
void row(std::string& html, const char* css, const std::string& label, const std::string& value,
         const std::string& note) {
    append(html, "<tr%s><th>%s</th><td class=\"value\">%s</td><td class=\"note\">%s</td></tr>\n", css, label.c_str(),
           value.c_str(), note.c_str());
}

// Months count from 1 here; callers test for a month above 0 first, because 0 stands for no single
// month.
std::string month_html(Language lang, int m, int months) { return ascii_html(texts::month_name(lang, m, months)); }

// A non-finite x means the threshold was not reached, and the other fields are then ignored.
// Otherwise the length is worded first and the month added last, so the month stays outside the
// "beyond" wording. With x = 120, to_end set and month 0 the result is "120.00 m" inside the
// front_beyond text, with no month span.
std::string extent_value(const Extent& e, int months, Language lang) {
    if (!std::isfinite(e.x)) return page_text<T::front_not_reached>(lang);
    std::string s = metres(e.x);
    if (e.to_end) s = page_text<T::front_beyond>(lang, s);
    if (e.month > 0) append(s, " <span class=\"month\">(%s)</span>", month_html(lang, e.month, months).c_str());
    return s;
}

// A warm or cold extent read off the sections, which an output grid of fewer than two points
// does not give.
std::string side_value(const Extent& e, int months, const FieldsFile& fields, Language lang) {
    // The grid size is tested before the extent, so a missing section is not reported as a
    // threshold that was not reached.
    return fields.x.size() < 2 ? page_text<T::front_no_section>(lang) : extent_value(e, months, lang);
}

// A limit's name in words, and the unit of its values.
struct LimitWords {
    // Compared character for character with the name of a LimitVerdict; a changed spelling on
    // either side loses the wording and the unit.
    const char* key;
    T name;
    const char* unit;  // HTML
    bool lower;        // the value must stay at or above the limit
};
// A new limit needs an entry here to get a translated name, a unit and the right direction.
// Without one verdict_box still prints its row, but with the bare key, no unit and the "at most"
// wording.
constexpr LimitWords kLimitWords[] = {
    {"max_change_K", T::front_limit_max_change_K, "K", false},
    {"return_temperature_min_C", T::front_limit_return_temperature_min_C, "&#176;C", true},
    {"return_temperature_max_C", T::front_limit_return_temperature_max_C, "&#176;C", false},
    {"max_extent_m", T::front_limit_max_extent_m, "m", false},
    {"max_extraction_change_K", T::front_limit_max_extraction_change_K, "K", false},
    {"min_receptor_distance_m", T::front_limit_min_receptor_distance_m, "m", true},
    {"max_receptor_change_K", T::front_limit_max_receptor_change_K, "K", false},
};

// The result points into the constant table, so it stays valid and must not be freed. It is
// nullptr for a key the table does not hold, which the caller has to test.
const LimitWords* words_of(const std::string& key) {
    for (const LimitWords& w : kLimitWords)
        if (key == w.key) return &w;
    return nullptr;
}

// One site-file text, or "not given" with the key that gives it.
void identity_row(std::string& html, const std::string& label, const std::optional<std::string>& value, const char* key,
                  Language lang) {
    // An empty text counts as not given, the same as an absent one. In that case the site-file key
    // is passed into the message, so the reader learns which entry to fill in.
    const std::string shown = value && !value->empty() ? "<strong>" + ascii_html(*value) + "</strong>"
                                                       : page_text<T::front_not_given>(lang, key);
    append(html, "<tr><th>%s</th><td>%s</td></tr>\n", label.c_str(), shown.c_str());
}

// Coordinates are shown to two decimals in the site's own system, without any transformation. The
// label must already be HTML.
void point_row(std::string& html, const std::string& label, double east, double north) {
    append(html, "<tr><td>%s</td><td class=\"num\">%.2f</td><td class=\"num\">%.2f</td></tr>\n", label.c_str(), east,
           north);
}

}  // namespace

// Always English, whatever the language of the page; the boxes in this namespace use month_html
// instead.
std::string month_name(int m, int months) { return texts::month_name(Language::en, m, months); }

// Opens a PROJ context of its own for each call and releases it before returning, so nothing is
// shared between calls. An empty result covers three cases: no context, a system PROJ cannot
// create, and an object without a name.
std::string crs_name(const std::string& crs) {
    PJ_CONTEXT* ctx = proj_context_create();
    if (ctx == nullptr) return "";
    // An unknown system is an expected answer here, so PROJ is kept from writing its own error
    // messages.
    proj_log_level(ctx, PJ_LOG_NONE);
    std::string name;
    if (PJ* pj = proj_create(ctx, crs.c_str()); pj != nullptr) {
        // The name belongs to the PROJ object, so it is copied into the string before proj_destroy
        // releases it.
        if (const char* n = proj_get_name(pj); n != nullptr) name = n;
        proj_destroy(pj);
    }
    // The context goes last, after the object that was created in it.
    proj_context_destroy(ctx);
    return name;
}

// Counts the failures first, because the summary sentence stands above the table, then writes one
// row per limit in the order of checks->limits. The months argument is the number of periods in
// the year and matters only for naming the worst month.
std::string verdict_box(const PermitChecks* checks, int months, Language lang) {
    // No checks, checks without limits asked, and an empty list are treated alike. This keeps the
    // "all pass" sentence from appearing over zero limits, where the failure count would also be
    // 0.
    if (checks == nullptr || !checks->limits_asked || checks->limits.empty()) {
        // No limits: one line, so that the page keeps its room for the figures.
        std::string html;
        append(html, "<p class=\"verdicts-none\"><strong>%s:</strong> %s</p>\n",
               page_text<T::front_verdicts>(lang).c_str(), page_text<T::front_verdicts_none>(lang).c_str());
        return html;
    }
    std::string html = "<section class=\"verdicts\">\n";
    append(html, "<h2>%s</h2>\n", page_text<T::front_verdicts>(lang).c_str());
    const int total = static_cast<int>(checks->limits.size());
    int failed = 0;
    // With five limits of which two fail, failed is 2 and the sentence receives 2 and 5; with none
    // failing it receives just the total.
    for (const LimitVerdict& v : checks->limits) failed += v.pass ? 0 : 1;
    if (failed == 0)
        append(html, "<p class=\"all-pass\"><strong>%s</strong></p>\n",
               page_text<T::front_verdicts_all_pass>(lang, total).c_str());
    else
        append(html, "<p class=\"attention\">%s</p>\n",
               page_text<T::front_verdicts_some_fail>(lang, failed, total).c_str());
    append(html,
           "<table class=\"verdicts\">\n<thead><tr><th>%s</th><th>%s</th><th>%s</th><th>%s</th><th>%s</th></tr>"
           "</thead>\n",
           page_text<T::front_col_limit>(lang).c_str(), page_text<T::front_col_verdict>(lang).c_str(),
           page_text<T::front_col_value>(lang).c_str(), page_text<T::front_col_allowed>(lang).c_str(),
           page_text<T::front_col_worst_month>(lang).c_str());
    for (const LimitVerdict& v : checks->limits) {
        const LimitWords* w = words_of(v.name);
        // A key without words is still shown, escaped, so that no verdict drops out of the table.
        const std::string name = w != nullptr ? ascii_markup(texts::text(lang, w->name)) : escape_xml(v.name);
        const char* unit = w != nullptr ? w->unit : "";
        std::string value;
        // A limit can be judged without a measured value. A pass then shows a dash, while a fail
        // says that the value could not be measured, so the reader sees why it failed.
        if (v.value)
            append(value, "%.2f %s", *v.value, unit);
        else
            value = v.pass ? "&#8211;" : page_text<T::front_not_measurable>(lang);
        if (!v.basis.empty()) value += " <span class=\"note\">(" + ascii_html(v.basis) + ")</span>";
        std::string limit;
        append(limit, "%.2f %s", v.limit, unit);
        // The direction of the limit picks the wording: min_receptor_distance_m at 50 puts "50.00
        // m" into the "at least" text, max_change_K at 3 puts "3.00 K" into the "at most" text.
        limit = w != nullptr && w->lower ? page_text<T::front_at_least>(lang, limit)
                                         : page_text<T::front_at_most>(lang, limit);
        const std::string month =
            v.worst_month > 0 ? month_html(lang, v.worst_month, months) : page_text<T::front_no_single_month>(lang);
        append(html,
               "<tr class=\"%s\"><td>%s</td><td class=\"verdict\"><strong>%s</strong></td><td class=\"num\">%s</td>"
               "<td class=\"num\">%s</td><td>%s</td></tr>\n",
               v.pass ? "pass" : "fail", name.c_str(),
               ascii_markup(texts::text(lang, v.pass ? T::pass : T::fail)).c_str(), value.c_str(), limit.c_str(),
               month.c_str());
    }
    return html + "</table>\n</section>\n";
}

// Writes the identity rows, then the header lines, run folder, dates and program version. Either
// pointer may be null: inputs gives the header lines and the run date, facts.site the four
// identity texts.
std::string title_block(const RunInputs* inputs, const std::string& run_label, const FrontFacts& facts) {
    const Language lang = facts.lang;
    std::string html = "<section class=\"identity\">\n<table class=\"ident\">\n";
    const site::SiteOptions none;
    // The reference binds to the site's options or to the empty local object, so the code below
    // needs no null test. That object must live as long as the reference, hence its own
    // declaration above.
    const site::SiteOptions& s = facts.site != nullptr ? *facts.site : none;
    const auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
    if (!given(s.project) && !given(s.applicant) && !given(s.consultant) && !given(s.permit_reference)) {
        // None of the four: one row that names the keys, so that the page stays short.
        append(html, "<tr><th>%s</th><td>%s</td></tr>\n", page_text<T::front_identity>(lang).c_str(),
               page_text<T::front_identity_none>(lang).c_str());
    } else {
        identity_row(html, page_text<T::front_project>(lang), s.project, "project", lang);
        identity_row(html, page_text<T::front_applicant>(lang), s.applicant, "applicant", lang);
        identity_row(html, page_text<T::front_consultant>(lang), s.consultant, "consultant", lang);
        identity_row(html, page_text<T::front_permit_reference>(lang), s.permit_reference, "permit_reference", lang);
    }
    if (inputs != nullptr && inputs->shown && !inputs->header.empty()) {
        // The header lines run on, a mark between them, so that the first page keeps its room.
        append(html, "<tr><th>%s</th><td><div class=\"project\">", page_text<T::front_header_lines>(lang).c_str());
        // A flag rather than the loop index decides on the mark, because empty lines are skipped:
        // "A", "", "B" gives A, one mark, B, and a leading empty line leaves no mark in front.
        bool first = true;
        for (const std::string& line : inputs->header) {
            if (line.empty()) continue;
            append(html, "%s<span class=\"line\">%s</span>", first ? "" : " <span class=\"mark\">&#183;</span> ",
                   ascii_html(line).c_str());
            first = false;
        }
        html += "</div></td></tr>\n";
    } else {
        append(html, "<tr><th>%s</th><td class=\"note\">%s</td></tr>\n", page_text<T::front_header_lines>(lang).c_str(),
               page_text<T::front_header_missing>(lang).c_str());
    }
    append(html, "<tr><th>%s</th><td><code>%s</code></td></tr>\n", page_text<T::front_run_folder>(lang).c_str(),
           escape_xml(run_label).c_str());
    const std::string date = inputs != nullptr && !inputs->run_date.empty() ? escape_xml(inputs->run_date)
                                                                            : page_text<T::front_unknown>(lang);
    // The date of the report beside the date of the run, in one row.
    std::string report_date;
    // Stays empty without a report date, so the row below ends after the note on the run date.
    if (!facts.report_date.empty())
        report_date = "; " + page_text<T::front_report_date>(lang, escape_xml(facts.report_date));
    append(html, "<tr><th>%s</th><td>%s <span class=\"note\">%s</span>%s</td></tr>\n",
           page_text<T::front_run_date>(lang).c_str(), date.c_str(), page_text<T::front_run_date_note>(lang).c_str(),
           report_date.c_str());
    // VARN_VERSION is joined to the format string at compile time, so it must be a string literal
    // without a percent sign.
    append(html, "<tr><th>%s</th><td>varn " VARN_VERSION " <span class=\"note\">%s</span></td></tr>\n",
           page_text<T::front_program>(lang).c_str(), page_text<T::front_program_note>(lang).c_str());
    return html + "</table>\n</section>\n";
}

// Writes the table of coordinate system, flow azimuth, groundwater temperature and conduction form
// first, and the table of points after it if the return well has both coordinates. The fields file
// may be null; the temperature then falls back to the site file and the form is reported as
// unknown.
std::string location_box(const FrontFacts& facts, const FieldsFile* fields) {
    const Language lang = facts.lang;
    const site::SiteOptions none;
    const site::SiteOptions& s = facts.site != nullptr ? *facts.site : none;
    std::string html = "<section class=\"location\">\n<table class=\"ident\">\n";
    if (!s.crs && !s.east) {
        // Neither the system nor the well: one row that names both keys.
        append(html, "<tr><th>%s</th><td>%s</td></tr>\n", page_text<T::front_coordinates>(lang).c_str(),
               page_text<T::front_coordinates_none>(lang).c_str());
    } else {
        // This default remains when the well's east coordinate is given but the system is not.
        std::string crs = page_text<T::front_crs_not_given>(lang);
        if (s.crs) {
            // The code as given is shown in any case; the lookup only adds the name, or a remark
            // when PROJ returns none.
            const std::string name = crs_name(*s.crs);
            crs = "<strong>" + escape_xml(*s.crs) + "</strong> " +
                  (name.empty() ? page_text<T::front_crs_unknown>(lang) : ascii_html(name));
        }
        append(html, "<tr><th>%s</th><td>%s</td></tr>\n", page_text<T::front_crs>(lang).c_str(), crs.c_str());
    }
    if (s.flow_azimuth)
        append(html, "<tr><th>%s</th><td>%s</td></tr>\n", page_text<T::front_flow_azimuth>(lang).c_str(),
               page_text<T::front_flow_azimuth_value>(lang, *s.flow_azimuth).c_str());
    // The groundwater temperature the run was given, else the one the site file measured.
    std::string gw = page_text<T::front_gw_not_measured>(lang);
    // The fields file goes first because it records what the run used; the site file's measurement
    // is a fallback with its own wording, so the reader can tell the source.
    if (fields != nullptr && fields->groundwater_temperature)
        gw = page_text<T::front_gw_from_fields>(lang, *fields->groundwater_temperature);
    else if (s.groundwater_temperature)
        gw = page_text<T::front_gw_from_site>(lang, *s.groundwater_temperature);
    append(html, "<tr><th>%s</th><td>%s</td></tr>\n", page_text<T::front_gw_temperature>(lang).c_str(), gw.c_str());
    // The form the fields file records; the log keeps the established entries only.
    std::string form = page_text<T::front_form_unknown>(lang);
    // Four outcomes, tested in this order: "consistent", any other non-empty entry, a fields file
    // without the entry, and no fields file at all. The empty case must stay apart from the
    // second, or a file that records nothing would be reported as the specified form.
    if (fields != nullptr && fields->conduction == "consistent")
        form = page_text<T::front_form_consistent>(lang);
    else if (fields != nullptr && !fields->conduction.empty())
        form = page_text<T::front_form_specified>(lang);
    else if (fields != nullptr)
        form = page_text<T::front_form_not_in_fields>(lang);
    append(html, "<tr><th>%s</th><td>%s</td></tr>\n</table>\n", page_text<T::front_form>(lang).c_str(), form.c_str());

    // Both coordinates are needed, since they are dereferenced below. Without them the extraction
    // well, receptors and property lines are left out too, and the section is closed here.
    if (!s.east || !s.north) {
        if (s.crs) append(html, "<p class=\"note\">%s</p>\n", page_text<T::front_no_coordinates>(lang).c_str());
        return html + "</section>\n";
    }
    append(html, "<table class=\"points\">\n<thead><tr><th>%s</th><th>%s</th><th>%s</th></tr></thead>\n",
           page_text<T::front_col_point>(lang).c_str(), page_text<T::front_col_east>(lang).c_str(),
           page_text<T::front_col_north>(lang).c_str());
    point_row(html, page_text<T::front_return_well>(lang), *s.east, *s.north);
    if (s.extraction_east && s.extraction_north)
        point_row(html, page_text<T::front_extraction_well>(lang), *s.extraction_east, *s.extraction_north);
    for (const site::Receptor& r : s.receptors)
        point_row(html, page_text<T::front_receptor>(lang, ascii_html(r.name)), r.east, r.north);
    for (const site::Boundary& b : s.boundaries) {
        // The points are numbered from 1 in the label, so a line of three points gives 1 of 3, 2
        // of 3 and 3 of 3.
        const int n = static_cast<int>(b.points.size());
        for (int i = 0; i < n; ++i)
            point_row(html, page_text<T::front_property_line>(lang, ascii_html(b.name), i + 1, n),
                      b.points[static_cast<std::size_t>(i)].first, b.points[static_cast<std::size_t>(i)].second);
    }
    html += "</table>\n";
    // The text can be empty in a language, and then no empty paragraph is written.
    if (const std::string note = page_text<T::front_numbers_note>(lang); !note.empty())
        append(html, "<p class=\"note\">%s</p>\n", note.c_str());
    return html + "</section>\n";
}

// Fills the key table from the result file and the log, with the warm and cold rows taken from the
// fields file when there is one. A second table then lists the extents at every threshold. The
// number of months is the number of sections in the result.
std::string key_figure_box(const ResultFile& r, const LogFigures& log, const LogEcho& echo, const FieldsFile* fields,
                           Language lang) {
    const int months = static_cast<int>(r.section.size());
    std::string html = "<section class=\"key-box\">\n";
    append(html, "<h2>%s</h2>\n<table class=\"key\">\n", page_text<T::front_key_figures>(lang).c_str());
    // An absent Lmax changes both the value and the note, so a missing permit figure comes with
    // its explanation and not with a zero.
    const std::string permit = r.Lmax ? metres(*r.Lmax) : page_text<T::front_cannot_compute>(lang);
    row(html, " class=\"permit\"", page_text<T::front_permit_figure>(lang), permit,
        r.Lmax ? page_text<T::front_permit_figure_note>(lang) : page_text<T::front_permit_figure_missing>(lang));
    row(html, "", page_text<T::front_lmax_mean>(lang),
        r.Lmax_mean ? metres(*r.Lmax_mean) : page_text<T::front_cannot_compute>(lang),
        page_text<T::front_lmax_mean_note>(lang));
    if (fields != nullptr) {
        // The filter depths give the first and last row of the fields that side_extents looks at,
        // so both must come from the same run's log and fields file.
        const FilterDepths d = filter_depths(echo, log.Gdz);
        const SideExtents s = side_extents(*fields, d.first_row, d.last_row);
        for (std::size_t t = 0; t < fields->threshold.size(); ++t) {
            // Thresholds are read-back decimals, so they are matched within 1e-9 instead of by
            // equality. The index t is kept because warm_any and cold_any run parallel to
            // threshold. If no threshold matches, these two rows are absent.
            if (std::fabs(fields->threshold[t] - kPermitThreshold) > 1e-9) continue;
            row(html, "", page_text<T::front_warm_1k>(lang), side_value(s.warm_any[t], months, *fields, lang),
                page_text<T::front_warm_1k_note>(lang));
            row(html, "", page_text<T::front_cold_1k>(lang), side_value(s.cold_any[t], months, *fields, lang),
                page_text<T::front_cold_1k_note>(lang));
        }
    } else {
        row(html, "", page_text<T::front_sides>(lang), "&#8211;", page_text<T::front_sides_note>(lang));
    }
    // The width across the flow first, as the label names it.
    std::string axes;
    append(axes, "%.2f m &#215; %.2f m", log.LY, log.LX);
    row(html, "", page_text<T::front_ellipse>(lang), axes, page_text<T::front_ellipse_note>(lang));
    row(html, "", page_text<T::front_bmax>(lang), metres(r.Bmax), page_text<T::front_bmax_note>(lang));
    // The heat-balance estimate follows one plume of the year's mean change (Ingerle 1988, the
    // mixing balance of plume_estimate): where heating and cooling months cancel to less than
    // 1 K in the mean it starts within 1 K and gives no length, so it does not apply.
    const EchoEntry* mean_change = echo.find("TEBm");
    // The sign does not matter: a mean change of 0.4 K or -0.4 K gives "not applicable", 1.5 K
    // gives the plume size, and so does a value exactly at the threshold. Without a TEBm entry the
    // logged figures are printed.
    if (mean_change != nullptr && std::fabs(mean_change->value) < kPermitThreshold) {
        row(html, "", page_text<T::front_ingerle>(lang), page_text<T::front_ingerle_not_applicable>(lang),
            page_text<T::front_ingerle_balanced_note>(lang, mean_change->value));
    } else {
        std::string plume;
        // The length is rounded to whole metres while the width keeps two decimals.
        append(plume, "%.0f m &#215; %.2f m", log.L_Ingerle, log.B_Ingerle);
        row(html, "", page_text<T::front_ingerle>(lang), plume, page_text<T::front_ingerle_note>(lang));
    }
    html += "</table>\n";
    if (fields != nullptr && !fields->threshold.empty()) {
        // Worked out again because the values above live only inside their own block; the inputs
        // are the same, so both tables agree.
        const FilterDepths d = filter_depths(echo, log.Gdz);
        const SideExtents s = side_extents(*fields, d.first_row, d.last_row);
        append(html,
               "<table class=\"extents\">\n<thead><tr><th>%s</th><th>%s</th><th>%s</th><th>%s</th><th>%s</th></tr>"
               "</thead>\n",
               page_text<T::front_extents_threshold>(lang).c_str(), page_text<T::front_extents_any>(lang).c_str(),
               page_text<T::front_extents_mean>(lang).c_str(), page_text<T::front_extents_warm>(lang).c_str(),
               page_text<T::front_extents_cold>(lang).c_str());
        const std::string not_reached = page_text<T::front_not_reached>(lang);
        for (std::size_t t = 0; t < fields->threshold.size(); ++t) {
            // extent and extent_mean must hold an entry for each threshold, as they are read with
            // the same index.
            const double a = fields->extent[t], b = fields->extent_mean[t];
            // A zero, negative or NaN extent fails the "> 0" test and reads as not reached. The
            // temporary strings behind c_str() live until the end of this statement, so the
            // pointers hold for the whole append call.
            append(html, "<tr><td>%g K</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>\n", fields->threshold[t],
                   a > 0.0 ? metres(a).c_str() : not_reached.c_str(), b > 0.0 ? metres(b).c_str() : not_reached.c_str(),
                   side_value(s.warm_any[t], months, *fields, lang).c_str(),
                   side_value(s.cold_any[t], months, *fields, lang).c_str());
        }
        append(html, "</table>\n<p class=\"note\">%s</p>\n", page_text<T::front_extents_note>(lang).c_str());
    }
    return html + "</section>\n";
}

// Writes one row per kind of warning with its count. The sentence above the table uses
// echo.warning_total, which is taken as given and not summed from the rows.
std::string warnings_box(const LogEcho& echo, Language lang) {
    std::string html = "<section class=\"warnings\">\n";
    append(html, "<h2>%s</h2>\n", page_text<T::front_warnings>(lang).c_str());
    if (echo.warnings.empty()) return html + "<p>" + page_text<T::front_warnings_none>(lang) + "</p>\n</section>\n";
    append(html,
           "<p class=\"attention\">%s</p>\n<table class=\"warn\">\n<thead><tr><th>%s</th><th>%s</th><th>%s</th></tr>"
           "</thead>\n",
           echo.warning_total == 1 ? page_text<T::front_warnings_one>(lang).c_str()
                                   : page_text<T::front_warnings_many>(lang, echo.warning_total).c_str(),
           page_text<T::front_col_count>(lang).c_str(), page_text<T::front_col_entry>(lang).c_str(),
           page_text<T::front_col_meaning>(lang).c_str());
    // The log entry is shown as it was written, in code style, beside its meaning in the page's
    // language, so it can be found again in the log.
    for (const WarningKind& k : echo.warnings)
        append(html, "<tr><td class=\"num\">%d</td><td><code>%s</code></td><td>%s</td></tr>\n", k.count,
               escape_xml(k.entry).c_str(), ascii_html(warning_meaning(k, lang)).c_str());
    return html + "</table>\n</section>\n";
}

}  // namespace report
