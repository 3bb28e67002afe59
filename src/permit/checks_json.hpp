#pragma once
// The permit checks of a report in one record, and their machine-readable form varn_checks.json
// beside the report: the well pair, the receptors and the limits, each only when asked for.
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "core/file_names.hpp"
#include "permit/doublet.hpp"
#include "fields/fields_read.hpp"
#include "site/site_file.hpp"
#include "permit/run_inputs.hpp"
#include "permit/limits.hpp"
#include "permit/receptors.hpp"
#include "texts/language.hpp"

namespace permit {

// Name of the checks file in the run directory.
inline constexpr const char* kChecksFile = file_names::kChecks;

struct PermitChecks {
    std::optional<DoubletResult> doublet;
    std::complex<double> extraction{0.0, 0.0};  // the extraction well in the flow frame, m
    bool receptors_asked = false;
    std::vector<ReceptorVerdict> receptors;
    bool limits_asked = false;
    std::vector<LimitVerdict> limits;
    // The language of the words in the checks (the site's `language`, English without one): the
    // page's sections and the human-readable strings of varn_checks.json. Keys and numbers are
    // the same in every language.
    texts::Language lang = texts::Language::en;
    int months = 12;  // periods of the run's year, to name months

    bool any() const { return doublet.has_value() || receptors_asked || limits_asked; }
    bool any_limit_failed() const;
};

// Makes the checks that the options ask for. False with `error` when they cannot be made;
// `usage` tells a missing option (the well and flow azimuth) from an unusable input. With the
// plan field of the fields file the receptors are judged by it; else by `outline`'s 1 K rows
// when given (the map's), or the result file's half-widths. Property lines (site boundaries)
// are judged as receptors along their whole length. The words are in the site's language.
// `limits_file` is the limits file's path; empty: no limits.
bool make_permit_checks(const site::SiteOptions& site, const std::string& limits_file, const ResultFile& result,
                        const LogFigures& log, const FieldsFile* fields, const RunInputs& inputs, PermitChecks& out,
                        std::string& error, bool& usage, const plan_field::PlanField* plan = nullptr,
                        const ThresholdRows* outline = nullptr);

// The points of the checks on the plan view: the extraction well and the receptors.
std::vector<PlanMark> permit_marks(const PermitChecks& checks);
// The page's sections of the checks that were asked for: well pair, receptors, limits.
std::string permit_sections(const PermitChecks& checks);

// {"extraction_well": {...}, "receptors": [...], "limits": [...]}, keys not asked for left out;
// each receptor says which its verdict was read from ("receptor_source": "plan field" or
// "section widths", the same in every language). A receptor's verdict and reason and a limit's
// basis are in the checks' language.
std::string checks_json(const PermitChecks& checks);

}  // namespace permit
