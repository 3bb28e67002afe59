#pragma once
// DIR/study.html: a self-contained page (inline SVG, no scripts, nothing loaded from the
// network) in English or German, safe to print on A4, with the project, the cases, the seed and
// the distributions of the varied parameters, the verdicts of the permit checks when the study made them, the envelope of every case's plan-view outline and the worst case marked, a
// tornado chart of Lmax against each varied name, a curve of Lmax and of the mean extent over
// each varied name's values, and the summary table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/distribution.hpp"
#include "study/summary.hpp"
#include "study/svg_frame.hpp"
#include "texts/language.hpp"

namespace study {

// The case with the largest Lmax among the rows (the first of equal ones); nullopt when no
// row has one.
std::optional<std::size_t> worst_case(const std::vector<CaseRow>& rows);

// The widest half-width over all outlines at each position of `x` (linear between an
// outline's grid points, 0 outside its grid).
std::vector<double> envelope(const std::vector<const Outline*>& outlines, const std::vector<double>& x);

// One bar of the tornado chart: the mean Lmax over the cases at each value of a name; and the
// same for the extent of the filter-layer mean, for the curves.
struct Effect {
    std::string name;
    std::vector<std::string> values;     // in the order given
    std::vector<double> mean_Lmax;       // NaN where no case at that value has an Lmax
    std::vector<double> mean_Lmax_mean;  // NaN where no case at that value has an Lmax_mean
};
std::vector<Effect> main_effects(const std::vector<std::string>& names, const std::vector<CaseRow>& rows);

// The curve of one name: Lmax and Lmax_mean over its values, every value marked, so that a
// response that rises and falls shows (a tornado bar spans only its lowest and highest mean).
// Numeric values stand on a number axis (logarithmic when all are positive and span a factor of
// ten or more), others evenly in the order given.
std::string response_figure(const Effect& e, texts::Language lang = texts::Language::en);

// The outline of half-widths w at x above and below the flow axis as an SVG path: a closed
// shape per stretch of positive width, closed on the axis at the neighbouring grid points;
// nothing along the axis where the width is 0, and "" for an outline without width.
std::string outline_path(const Frame& f, const std::vector<double>& x, const std::vector<double>& w);

// The most cases the page's table of permit checks lists; summary.csv holds them all.
inline constexpr std::size_t kChecksTableRows = 50;

// `sample_html`: the sections of a sampled study, which take the place of the tornado chart
// (whose bars need values shared by several cases). `checks` (one per row, when the study made
// the permit checks): a section after the title with the share of cases that pass and the cases
// that do not pass or could not be checked.
std::string study_page(const std::string& title, const std::vector<std::string>& names,
                       const std::vector<CaseRow>& rows, const std::string& sample_html = "",
                       const std::vector<CaseChecks>* checks = nullptr);

// One varied parameter as the page lists it (HTML, ASCII): its name, unit, distribution and
// values (a sweep's list, a choice's values, or the range a sample's cases span).
struct VariedRow {
    std::string name, unit_html, distribution_html, values_html;
};

// What the page tells of the study beside its cases.
struct StudySetup {
    texts::Language lang = texts::Language::en;
    std::string project;                // UTF-8; empty: not known
    std::vector<VariedRow> varied;      // in the order given
    std::optional<std::uint64_t> seed;  // a sample's
    std::string method;                 // a sample's: "lhs" or "mc"; empty for a sweep
    std::size_t planned = 0;            // the cases the study laid out
};

// The page in the setup's language, with its project, cases, seed and varied parameters.
std::string study_page(const std::string& title, const std::vector<std::string>& names,
                       const std::vector<CaseRow>& rows, const std::string& sample_html,
                       const std::vector<CaseChecks>* checks, const StudySetup& setup);

// The varied parameters of a sweep (each name's values in the order the cases take them) and of
// a sample (each distribution, with the range of values its cases drew).
std::vector<VariedRow> sweep_varied_rows(const std::vector<std::string>& names, const std::vector<Case>& cases,
                                         texts::Language lang);
std::vector<VariedRow> sample_varied_rows(const std::vector<Distribution>& dists, const std::vector<Case>& cases,
                                          texts::Language lang);

// The share of cases that pass the permit checks in words, with its 90 % Wilson interval (HTML).
std::string share_in_words(const std::vector<CaseChecks>& checks, texts::Language lang);

}  // namespace study
