#pragma once
// The cases of a sweep: the cross product of the varied values, each with the name of its
// folder. The plan is kept in the study folder as cases.csv, so that collect knows which cases
// belong to a study and which varied names head the summary.
#include <string>
#include <vector>

#include "core/file_names.hpp"
#include "study/parameter_file.hpp"
#include "study/study_args.hpp"

namespace study {

struct Case {
    std::string name;                 // folder under the study folder
    std::vector<std::string> values;  // one per varied name, as written
};

struct CasePlan {
    std::vector<std::string> names;  // the varied names, in the order given
    std::vector<Case> cases;         // in case order: the first name varies slowest
};

// The cross product; folders are named case_0001, case_0002, ... in that order.
CasePlan make_plan(const std::vector<Variation>& vary);

// The folder of case `index` (from 0) of `total`: case_ and the number from 1, with at least
// four digits and as many as the largest number needs.
std::string case_name(std::size_t index, std::size_t total);

// A case's settings for apply_settings.
std::vector<Setting> settings_of(const CasePlan& plan, const Case& c);

// DIR/cases.csv: a header of "case" and the names, then one row per case.
std::string plan_csv(const CasePlan& plan);
bool read_plan(const std::string& dir, CasePlan& plan, std::string& error);

}  // namespace study
