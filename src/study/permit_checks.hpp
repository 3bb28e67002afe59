#pragma once
// The permit checks of every case of a study: when the site file asks for them (an extraction
// well, receptors or a limits file), the study makes them in each finished case folder with the
// permit unit, writes the case's varn_checks.json as varn-report --checks-only would, and the
// summary gets one verdict per case and the share of cases that pass.
#include <optional>
#include <string>
#include <vector>

namespace study {

// Whether the text of a site file asks for a check: a line extraction_well, receptor or limits.
bool site_asks_for_checks(const std::string& site_text);

// The limits file a site file names (the value of its limits line, as written); empty when none.
std::string site_limits_name(const std::string& site_text);

// The verdicts of one case, read from the text of its varn_checks.json.
struct CaseChecks {
    bool made = false;                          // the checks were made
    std::string problem;                        // why not, otherwise empty
    std::vector<std::string> failed_limits;     // names of the limits that fail
    std::vector<std::string> receptors_inside;  // receptors inside the 1 K outline in some month
    std::optional<bool> recirculation;          // return water reaches the extraction well in some month
    // The case passes: every limit holds and no receptor lies inside the 1 K outline.
    bool pass() const { return made && failed_limits.empty() && receptors_inside.empty(); }
};

// Reads the text of a varn_checks.json as the permit unit forms it; `made` is false (with the
// problem) when the text is not such a file.
CaseChecks parse_checks(const std::string& json);

// Makes the checks that the site file SITE asks for in each folder of `dirs` whose `complete`
// entry is true, one folder after the other under its lock, writes each folder's
// varn_checks.json and reads the verdicts from its text. A folder not complete gets "the case
// did not finish" as its problem; after a stop signal no further folder is checked.
std::vector<CaseChecks> check_cases(const std::string& site, const std::vector<std::string>& dirs,
                                    const std::vector<bool>& complete);

// The summary's columns of the checks and their fields for one case.
std::vector<std::string> checks_header();
std::vector<std::string> checks_fields(const CaseChecks& c);

// "N of M cases pass the permit checks (P %)".
std::string checks_share(const std::vector<CaseChecks>& checks);

}  // namespace study
