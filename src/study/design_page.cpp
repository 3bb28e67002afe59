/*
 * Turns the result of a design search into figures a person can use, and writes them as an HTML
 * page or as one line of text. design_figures does the arithmetic for both: it scales the peak of
 * the base series by the factor found, rounds that down to a step worth quoting, and computes the
 * heat from the series at the rounded factor. The powers and energies shown therefore belong to
 * the rounded answer, not to the one the search found. Without an answer the page gives the reason
 * in place of the figures, and the line is empty.
 */
#include "study/design_page.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/constants.hpp"
#include "core/text.hpp"
#include "texts/texts.hpp"

namespace study {

namespace {

using texts::Language;
using texts::T;

// The step between two neighbouring factors of the search's ladder, as a share of the factor:
// 2^(1/128) - 1.
constexpr double kRungShare = 0.0054299;

// The selectors rely on class names written further down: key_row and design_page write `key` and
// `text`, runs_table writes `meets`, `exceeds`, `answer` and `verdict`. Renaming one there without
// changing it here silently drops its styling.
constexpr const char* kStyle =
    "body{font-family:sans-serif;color:#222;margin:24px auto;max-width:1000px;padding:0 12px}\n"
    "h1{font-size:22px}h2{font-size:18px;margin-top:32px;border-bottom:1px solid #ccc}\n"
    "table{border-collapse:collapse;font-size:13px}th,td{padding:3px 8px;border-bottom:1px solid #e4e4e4;"
    "text-align:right}td.text,th{text-align:left}table.key th{font-weight:normal;color:#555;padding-right:16px}"
    "tr.answer td{font-weight:bold}tr.meets td.verdict{color:#060}tr.exceeds td.verdict{color:#a00}\n"
    ".note{font-size:13px;color:#555}\n"
    "@page{size:A4;margin:14mm 12mm}\n"
    "@media print{body{margin:0;max-width:none;padding:0;font-size:12px}h2{break-after:avoid}"
    "thead{display:table-header-group}tr,p.note{break-inside:avoid}th,td{padding:1px 4px;overflow-wrap:break-word}}\n";

std::string fixed(double v, int decimals) {
    std::string s;
    append(s, "%.*f", decimals, v);
    return s;
}

// Decimals that show a step of `step` (a power of ten).
int decimals_of(double step) { return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))); }

std::string general(double v) {
    std::string s;
    append(s, "%.4g", v);
    return s;
}

// The largest monthly rate, or the monthly change of largest magnitude with its sign.
double base_peak(const std::vector<double>& v, bool signed_peak) {
    // Starting at 0 means that an empty series gives 0, and that an unsigned series without a
    // positive value does too. With signs, -8 and 5 give -8; on a tie such as -6 and 6 the first
    // one stays, because the comparison is strict.
    double peak = 0.0;
    for (const double x : v)
        if (signed_peak ? std::fabs(x) > std::fabs(peak) : x > peak) peak = x;
    return peak;
}

// Label and value go into the page as they are, so the caller has to pass finished HTML; plain
// text such as the project name is put through ascii_html first. An empty `cls` leaves the
// attribute out.
std::string key_row(const std::string& label_html, const std::string& value_html, const char* cls = "") {
    return std::string("<tr") + (*cls ? std::string(" class=\"") + cls + "\"" : "") + "><th>" + label_html +
           "</th><td class=\"text\">" + value_html + "</td></tr>\n";
}

std::string runs_table(const DesignPageData& d) {
    const Language lang = d.lang;
    std::string html = "<table class=\"runs\">\n<thead><tr>";
    for (const std::string& h :
         {texts::say_html<T::study_col_run>(lang), texts::say_html<T::study_col_factor>(lang),
          texts::say_html<T::study_col_extent_m>(lang), texts::say_html<T::study_col_verdict>(lang)})
        html += "<th>" + h + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < d.answer.trials.size(); ++i) {
        const Trial& t = d.answer.trials[i];
        // Comparing doubles for equality works here because design_search takes both the trial's
        // factor and the answer from rung_factor, which gives the same bits for the same rung.
        const bool answer = d.answer.factor && t.factor == *d.answer.factor;
        const char* cls = !t.ran ? "unusable" : t.meets ? "meets" : "exceeds";
        std::string extent;
        // An unusable run leaves the cell blank, since its extent would otherwise read as a
        // result.
        if (t.ran) extent = std::isinf(t.extent) ? texts::say_html<T::study_extent_beyond>(lang) : fixed(t.extent, 2);
        const std::string verdict = !t.ran    ? texts::say_html<T::study_verdict_unusable>(lang)
                                    : t.meets ? texts::say_html<T::study_verdict_meets>(lang)
                                              : texts::say_html<T::study_verdict_exceeds>(lang);
        // The answer's row carries two classes, as in `meets answer`, so it is both coloured and
        // bold. A trial without a matching run name gets an empty first cell.
        html += std::string("<tr class=\"") + cls + (answer ? " answer" : "") + "\"><td class=\"text\">" +
                escape_xml(i < d.run_names.size() ? d.run_names[i] : "") + "</td><td>" + factor_text(t.factor) +
                "</td><td>" + extent + "</td><td class=\"text verdict\">" + verdict + "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

}  // namespace

DesignHeat design_heat(const std::vector<double>& QB, const std::vector<double>& TEB, double cvw) {
    DesignHeat h;
    // The shorter series sets the number of periods. Two empty series return zeros here, before
    // the year is divided by n.
    const std::size_t n = std::min(QB.size(), TEB.size());
    if (n == 0) return h;
    const double period_seconds = varn::kSecondsPerYear / static_cast<double>(n);
    for (std::size_t m = 0; m < n; ++m) {
        PeriodHeat p;
        // As an example of the steps below, 0.002 m3/s warmed by 5 K with cvw = 4.2e6 gives 2 l/s
        // and 4.2e6 * 0.002 * 5 / 1000 = 42 kW, which over a month of 730 hours makes 30.66 MWh.
        p.rate_ls = QB[m] * 1000.0;
        p.change_K = TEB[m];
        // Heat carried by a steady stream of water, q = m_dot c_p (T_out - T_in), with m_dot c_p =
        // rho c Q = cvw Q (Incropera et al. 2007, Fundamentals of Heat and Mass Transfer, eq. 1.11e).
        p.power_kW = cvw * QB[m] * TEB[m] / 1000.0;
        // kW times the period's hours gives kWh; / 1000 MWh.
        p.energy_MWh = p.power_kW * period_seconds / 3600.0 / 1000.0;
        // The peak is taken on the magnitude, so a month of strong heating counts as much as one
        // of strong cooling.
        h.peak_kW = std::max(h.peak_kW, std::fabs(p.power_kW));
        // Gains and losses are summed apart and do not cancel over the year. Subtracting the
        // negative energy keeps the extracted total positive.
        if (p.energy_MWh > 0.0)
            h.injected_MWh += p.energy_MWh;
        else
            h.extracted_MWh -= p.energy_MWh;
        h.periods.push_back(p);
    }
    return h;
}

RoundedAnswer round_down_to_resolution(double answer, std::optional<double> grid_resolution) {
    RoundedAnswer r;
    r.grid_resolution = grid_resolution;
    const double resolution = std::max(grid_resolution.value_or(0.0), kRungShare * answer);
    // The negated comparisons also catch NaN. The answer is then returned as it came with a step
    // of 0, which design_figures takes as a sign that there is no step to derive decimals from.
    if (!(answer > 0.0) || !(resolution > 0.0)) {
        r.value = answer;
        return r;
    }
    // The largest step of the series 1, 2, 5, 10, 20, ... that does not exceed the resolution.
    const double decade = std::pow(10.0, std::floor(std::log10(resolution)));
    // The multiples are tried in ascending order, so the last one that fits wins. The small
    // tolerance lets a resolution that is itself 2 or 5 decades count as fitting in spite of
    // rounding in the power of ten.
    r.step = decade;
    for (const double m : {2.0, 5.0})
        if (m * decade <= resolution * (1.0 + 1e-12)) r.step = m * decade;
    // A hair of tolerance, so that an answer that is a whole number of steps keeps its value.
    r.value = std::floor(answer / r.step + 1e-9) * r.step;
    return r;
}

std::optional<double> factor_per_grid_step(const std::vector<Trial>& trials, double factor, double spacing) {
    // Least squares of extent on factor over the runs near the answer.
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    std::vector<double> factors;
    // Extents of 0 or infinity are left out because they do not lie on the rising line being
    // fitted, and far factors because only the slope near the answer matters.
    for (const Trial& t : trials) {
        if (!t.ran || !std::isfinite(t.extent) || !(t.extent > 0.0) || t.factor < 0.5 * factor ||
            t.factor > 2.0 * factor)
            continue;
        n += 1.0;
        sx += t.factor;
        sy += t.extent;
        sxx += t.factor * t.factor;
        sxy += t.factor * t.extent;
        // Distinct factors are collected because repeated runs at one factor give no slope: the
        // denominator n sxx - sx^2 would be 0.
        if (std::find(factors.begin(), factors.end(), t.factor) == factors.end()) factors.push_back(t.factor);
    }
    if (factors.size() < 2 || !(spacing > 0.0)) return std::nullopt;
    // Extents of 100 m at factor 1 and 300 m at factor 2 give (2 * 700 - 3 * 400) / (2 * 5 - 9) =
    // 200 m per unit of factor; a grid spacing of 10 m then corresponds to 0.05 in the factor.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    if (!(slope > 0.0) || !std::isfinite(slope)) return std::nullopt;
    return spacing / slope;
}

std::optional<double> grid_spacing(const std::vector<double>& x) {
    if (x.size() < 2) return std::nullopt;
    std::vector<double> steps;
    for (std::size_t i = 1; i < x.size(); ++i) steps.push_back(x[i] - x[i - 1]);
    // The median keeps a few stretched steps from changing the result: points at 0, 10, 20, 30 and
    // 70 give steps of 10, 10, 10 and 40, and the spacing is 10. For an even number of steps this
    // takes the upper of the two middle ones. nth_element is enough, as a full sort is not needed.
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
    const double s = steps[steps.size() / 2];
    return s > 0.0 ? std::optional<double>(s) : std::nullopt;
}

std::optional<DesignFigures> design_figures(const DesignPageData& d) {
    if (!d.answer.factor) return std::nullopt;
    DesignFigures out;
    const double f = *d.answer.factor;
    const std::vector<double>& scaled = d.scale_temperature ? d.TEB : d.QB;
    const double peak = base_peak(scaled, d.scale_temperature);
    // The answer in the unit a person designs with: l/s of the peak month, or K.
    const double unit = d.scale_temperature ? 1.0 : 1000.0;
    out.unit = d.scale_temperature ? " K" : " l/s";
    // Works on the magnitude; the sign of a temperature change comes back in signed_value. A
    // factor of 1.41421 on a peak of 0.002 m3/s gives 2.82842 l/s.
    out.found = f * std::fabs(peak) * unit;
    // Converts the resolution from a change of the factor to the unit of the answer, since the two
    // are compared in the rounding: 0.05 in the factor on a peak of 0.002 m3/s is 0.1 l/s. It
    // stays empty when the spacing is unknown or no slope could be fitted.
    std::optional<double> grid;
    if (d.spacing)
        if (const auto df = factor_per_grid_step(d.answer.trials, f, *d.spacing)) grid = *df * std::fabs(peak) * unit;
    out.rounded = round_down_to_resolution(out.found, grid);
    // A step of 0.05 needs two decimals, 0.2 needs one and 10 needs none. The check on the step
    // avoids the logarithm of 0.
    out.decimals = out.rounded.step > 0.0 ? decimals_of(out.rounded.step) : 3;
    // Rounding down the magnitude moves a negative change toward 0, so -5.37 K with a step of 0.1
    // becomes -5.3 K and not -5.4 K.
    out.signed_value = d.scale_temperature && peak < 0.0 ? -out.rounded.value : out.rounded.value;
    // The series at the rounded answer: every monthly value times the same factor.
    out.rounded_factor = out.found > 0.0 ? f * out.rounded.value / out.found : f;
    std::vector<double> QB = d.QB, TEB = d.TEB;
    // Only the series the search varied is scaled; the other keeps its base values. With 2.82842
    // l/s rounded to 2.8, the factor used is 1.41421 * 2.8 / 2.82842 = 1.4.
    for (double& v : d.scale_temperature ? TEB : QB) v *= out.rounded_factor;
    out.heat = design_heat(QB, TEB, d.cvw);
    return out;
}

std::string design_answer_line(const DesignPageData& d) {
    // The figures are worked out anew from the same data as on the page, so the line and the page
    // agree.
    const auto fig = design_figures(d);
    if (!fig) return "";
    std::string line;
    append(line,
           "%.*f%s (rounded down to steps of %.*f%s, what the %s resolves), heat power %.1f kW, %.1f MWh/a put into "
           "and %.1f MWh/a taken from the aquifer",
           fig->decimals, fig->signed_value, fig->unit, fig->decimals, fig->rounded.step, fig->unit,
           fig->rounded.grid_resolution ? "output grid" : "search", fig->heat.peak_kW, fig->heat.injected_MWh,
           fig->heat.extracted_MWh);
    return line;
}

std::string design_page(const DesignPageData& d) {
    const Language lang = d.lang;
    const std::string title = texts::say<T::study_design_title>(lang, d.folder);
    std::string html = std::string("<!DOCTYPE html>\n<html lang=\"") + texts::language_code(lang) +
                       "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + ascii_html(title) + "</title>\n<style>\n" +
                       kStyle + "</style>\n</head>\n<body>\n<h1>" + ascii_html(title) + "</h1>\n";
    html += "<table class=\"key\">\n";
    if (!d.project.empty()) html += key_row(texts::say_html<T::study_project>(lang), ascii_html(d.project), "project");
    // criterion_html, like checks_html further down, is inserted without escaping and must already
    // be valid HTML.
    html += key_row(texts::say_html<T::study_design_criterion>(lang), d.criterion_html, "criterion");
    html += "</table>\n";

    html += "<h2>" + texts::say_html<T::study_design_answer_heading>(lang) + "</h2>\n";
    if (!d.answer.factor) {
        // The reason is escaped because it can contain text from a run's `why`.
        html += "<p class=\"no-answer\">" +
                texts::say_html<T::study_design_no_answer>(lang, escape_xml(d.answer.problem)) + "</p>\n";
    } else {
        // Dereferencing without a check is possible because design_figures returns nullopt only
        // when the answer has no factor, which the branch above has ruled out.
        const DesignFigures fig = *design_figures(d);
        const double f = *d.answer.factor;
        const RoundedAnswer& r = fig.rounded;
        const int decimals = fig.decimals;
        const char* unit_text = fig.unit;
        const std::optional<double>& grid = r.grid_resolution;
        const double found = fig.found;
        const double rounded_factor = fig.rounded_factor;
        const DesignHeat& heat = fig.heat;
        const std::string value = fixed(fig.signed_value, decimals) + unit_text;
        html += "<table class=\"key answer\">\n";
        html += key_row(d.scale_temperature ? texts::say_html<T::study_design_peak_change>(lang)
                                            : texts::say_html<T::study_design_peak_rate>(lang),
                        "<b>" + value + "</b>", "rate");
        // This row shows the factor of the rounded answer; the rounding note below it quotes the
        // factor the search found, so the two usually differ.
        html += key_row(texts::say_html<T::study_design_factor>(lang), general(rounded_factor), "factor");
        html += key_row(texts::say_html<T::study_design_peak_power>(lang), fixed(heat.peak_kW, 1) + " kW", "power");
        html += key_row(texts::say_html<T::study_design_injected>(lang), fixed(heat.injected_MWh, 1) + " MWh/a",
                        "injected");
        html += key_row(texts::say_html<T::study_design_extracted>(lang), fixed(heat.extracted_MWh, 1) + " MWh/a",
                        "extracted");
        html += "</table>\n";
        const std::string step = fixed(r.step, decimals) + unit_text;
        const std::string found_text = general(found) + unit_text;
        // A grid resolution exists only if d.spacing does, so *d.spacing may be read in this
        // branch.
        if (grid)
            html += "<p class=\"note rounding\">" +
                    texts::say_html<T::study_design_rounding_grid>(lang, step, general(*grid) + unit_text,
                                                                   escape_xml(d.measure), general(*d.spacing),
                                                                   factor_text(f), found_text) +
                    "</p>\n";
        else
            html += "<p class=\"note rounding\">" +
                    texts::say_html<T::study_design_rounding_ladder>(lang, step, factor_text(f), found_text) + "</p>\n";
        html +=
            "<p class=\"note power\">" +
            texts::say_html<T::study_design_power_note>(lang, fixed(d.cvw, 0), static_cast<int>(heat.periods.size())) +
            "</p>\n";
        html += "<h2>" + texts::say_html<T::study_design_months_heading>(lang) + "</h2>\n<table class=\"months\">\n";
        html += "<thead><tr>";
        for (const std::string& h :
             {texts::say_html<T::study_col_month>(lang), texts::say_html<T::study_col_rate_ls>(lang),
              texts::say_html<T::study_col_change_K>(lang), texts::say_html<T::study_col_power_kW>(lang),
              texts::say_html<T::study_col_energy_MWh>(lang)})
            html += "<th>" + h + "</th>";
        html += "</tr></thead>\n<tbody>\n";
        // The number of rows follows the series and is passed on to month_name, because the year
        // need not be split into twelve periods.
        const int months = static_cast<int>(heat.periods.size());
        for (int m = 0; m < months; ++m) {
            const PeriodHeat& p = heat.periods[static_cast<std::size_t>(m)];
            html += "<tr><td class=\"text\">" + ascii_html(texts::month_name(lang, m + 1, months)) + "</td><td>" +
                    fixed(p.rate_ls, 2) + "</td><td>" + fixed(p.change_K, 2) + "</td><td>" + fixed(p.power_kW, 1) +
                    "</td><td>" + fixed(p.energy_MWh, 1) + "</td></tr>\n";
        }
        html += "</tbody>\n</table>\n";
    }
    // From here on the page is the same with and without an answer, so a failed search still shows
    // its runs and whether the figures grew with the factor.
    html += "<p class=\"assumption\">" +
            (d.answer.violations.empty()
                 ? texts::say_html<T::study_design_assumption_holds>(lang, d.answer.trials.size())
                 : texts::say_html<T::study_design_assumption_fails>(lang, d.answer.trials.size())) +
            "</p>\n";
    html += "<h2>" + texts::say_html<T::study_design_checks_heading>(lang) + "</h2>\n" + d.checks_html;
    html += "<h2>" + texts::say_html<T::study_design_runs_heading>(lang) + "</h2>\n" + runs_table(d);
    html += "<p class=\"note\">" + texts::say_html<T::study_design_files_note>(lang) + " " +
            texts::say_html<T::study_decimal_point>(lang) + "</p>\n";
    return html + "</body>\n</html>\n";
}

}  // namespace study
