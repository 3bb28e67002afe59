#pragma once
// DIR/study.html: a self-contained page (inline SVG, no scripts, nothing loaded from the
// network) with the envelope of every case's plan-view outline and the worst case marked, a
// tornado chart of Lmax against each varied name, and the summary table.
#include <optional>
#include <string>
#include <vector>

#include "study/summary.hpp"

namespace study {

// The case with the largest Lmax among the rows (the first of equal ones); nullopt when no
// row has one.
std::optional<std::size_t> worst_case(const std::vector<CaseRow>& rows);

// The widest half-width over all outlines at each position of `x` (linear between an
// outline's grid points, 0 outside its grid).
std::vector<double> envelope(const std::vector<const Outline*>& outlines, const std::vector<double>& x);

// One bar of the tornado chart: the mean Lmax over the cases at each value of a name.
struct Effect {
    std::string name;
    std::vector<std::string> values;  // in the order given
    std::vector<double> mean_Lmax;    // NaN where no case at that value has an Lmax
};
std::vector<Effect> main_effects(const std::vector<std::string>& names, const std::vector<CaseRow>& rows);

// `sample_html`: the sections of a sampled study, which take the place of the tornado chart
// (whose bars need values shared by several cases).
std::string study_page(const std::string& title, const std::vector<std::string>& names,
                       const std::vector<CaseRow>& rows, const std::string& sample_html = "");

}  // namespace study
