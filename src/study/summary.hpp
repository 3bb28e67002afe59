#pragma once
// The summary of a study: one row per case in case order, with the varied values, the result
// and the key figures as varn printed them.
#include <string>
#include <vector>

#include "core/file_names.hpp"
#include "study/case_outputs.hpp"
#include "study/case_plan.hpp"
#include "study/permit_checks.hpp"

namespace study {

// A case with what its folder holds.
struct CaseRow {
    Case c;
    CaseOutcome outcome;
};

// The columns: case, each varied name, result, Lmax, Lmax_mean, ellipse_lx, ellipse_ly,
// capture_width, extent_2K, extent_3K, extent_6K, seconds, reason.
std::vector<std::string> summary_header(const std::vector<std::string>& names);
std::vector<std::string> summary_fields(const CaseRow& row);

// The whole summary.csv; with `checks` (one per row) also the columns of the permit checks.
std::string summary_csv(const std::vector<std::string>& names, const std::vector<CaseRow>& rows,
                        const std::vector<CaseChecks>* checks = nullptr);

}  // namespace study
