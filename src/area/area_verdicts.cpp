/*
 * Turns the limits and the month-by-month changes into one verdict per system and limit, then into
 * CSV text. The limit's name picks the series to judge: the system's own row of `returned`, or its
 * summed intake change from Interference. Any other name yields a note and no value. Index s must
 * mean the same system in `systems`, `returned` and Interference, since nothing here matches them
 * by name.
 */
#include "area/area_verdicts.hpp"

#include <cmath>

#include "study/csv.hpp"

namespace area {

std::vector<SystemVerdict> area_verdicts(const std::vector<permit::LimitSpec>& limits,
                                         const std::vector<System>& systems, const Interference& in,
                                         const std::vector<std::vector<double>>& returned) {
    std::vector<SystemVerdict> out;
    for (std::size_t s = 0; s < systems.size(); ++s)
        for (const permit::LimitSpec& l : limits) {
            SystemVerdict v;
            v.system = systems[s].name;
            v.limit = l.name;
            v.limit_value = l.value;
            // The month of the largest magnitude among `values` (NaN skipped).
            const auto judge = [&](const std::vector<double>& values) {
                // The strict comparison keeps the earliest month on a tie: -2, 2, 1 gives the
                // value -2 in month 1.
                for (std::size_t m = 0; m < values.size(); ++m)
                    if (!std::isnan(values[m]) && (!v.value || std::fabs(values[m]) > std::fabs(*v.value))) {
                        v.value = values[m];
                        v.worst_month = static_cast<int>(m) + 1;
                    }
                // A series that is empty or all NaN is judged as a change of 0, with month 0 to
                // tell it from a real month.
                if (!v.value) {
                    v.value = 0.0;
                    v.worst_month = 0;
                }
                // The sign stays in the value but not in the test: with a limit of 3, -3 passes
                // and -3.2 fails.
                v.pass = std::fabs(*v.value) <= l.value;
            };
            if (l.name == "max_change_K") {
                judge(s < returned.size() ? returned[s] : std::vector<double>{});
            } else if (l.name == "max_extraction_change_K") {
                // Asked first because the intake sums of such a system are NaN, which judge would
                // skip and report as a pass at 0.
                if (!systems[s].has_extraction()) {
                    v.note = "the system has no extraction well";
                } else {
                    std::vector<double> intake(in.months);
                    for (std::size_t m = 0; m < in.months; ++m) intake[m] = in.total_extraction(s, m);
                    judge(intake);
                }
            } else {
                v.note = "judged by varn-report on the system's own run";
            }
            out.push_back(v);
        }
    return out;
}

std::string verdicts_csv(const std::vector<SystemVerdict>& v) {
    std::string csv = study::csv_row({"system", "limit", "limit_value", "value", "worst_month", "verdict"});
    for (const SystemVerdict& x : v)
        csv +=
            study::csv_row({x.system, x.limit, study::number_text(x.limit_value),
                            x.value ? study::number_text(*x.value) : "", x.value ? std::to_string(x.worst_month) : "",
                            !x.note.empty() ? "not judged: " + x.note
                            : x.pass        ? "pass"
                                            : "fail"});
    return csv;
}

}  // namespace area
