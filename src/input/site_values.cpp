#include "input/site_values.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log.hpp"
#include "core/output_format.hpp"
#include "core/parameter_layout.hpp"
#include "input/bound_faults.hpp"

namespace {

using parameter_layout::Param;
using parameter_layout::Row;

// The physical line of the parameter file on which a site value stands.
long line_of(const SiteValueLines& lines, Param p) {
    switch (p) {
        case Param::lamb_A:
            return lines.lamb_A;
        case Param::alfa:
            return lines.alfa;
        case Param::H:
            return lines.H;
        case Param::A:
            return lines.A;
        case Param::kf:
            return lines.kf;
        case Param::j:
            return lines.j;
        default:
            return 0;
    }
}

}  // namespace

std::string shortest_decimal(double v) {
    char buf[32];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

std::vector<ReplacedSiteValue> replaced_site_values(const CheckedInputs& in, const RunOptions& opt,
                                                    const SiteValueLines& lines) {
    std::vector<ReplacedSiteValue> out;
    for (const Row& r : parameter_layout::kRows) {
        if (!parameter_layout::site_value(r)) continue;
        const double member = in.*r.real_member;
        const long line = line_of(lines, r.param);
        // A partially penetrating well screens its filter length: the file's H is never used.
        if (r.param == Param::H && !fully_penetrating(in)) {
            if (member != in.LFB) out.push_back({r.name, line, member, in.LFB, ReplacedBy::filter_length});
            continue;
        }
        if (opt.site_values == SiteValues::fixed && member != r.fixed)
            out.push_back({r.name, line, member, r.fixed, ReplacedBy::fixed_value});
    }
    return out;
}

int apply_site_values(CheckedInputs& in, RunState& run, const RunOptions& opt, const SiteValueLines& lines) {
    if (opt.site_values == SiteValues::fixed) {
        // Each file value that the fixed value replaces is named once on standard error.
        for (const ReplacedSiteValue& v : replaced_site_values(in, opt, lines))
            if (v.by == ReplacedBy::fixed_value)
                std::fprintf(stderr,
                             "varn: note: varn_input.txt, line %ld: %s = %s in the file; the fixed value %s is used "
                             "(--site-values=input uses the file's value)\n",
                             v.line, v.name, shortest_decimal(v.file_value).c_str(), shortest_decimal(v.used).c_str());
        for (const Row& r : parameter_layout::kRows)
            if (parameter_layout::site_value(r)) in.*r.real_member = r.fixed;
        return 0;
    }
    for (const Row& r : parameter_layout::kRows) {
        if (!parameter_layout::site_value(r)) continue;
        // The file's H of a partially penetrating well is not used, so it is not checked.
        if (r.param == Param::H && !fully_penetrating(in)) continue;
        const double member = in.*r.real_member;
        // The plume widens by tan(alfa) on each side per metre: an angle of 90 degrees or
        // more has no width, one of 0 or less never mixes in undisturbed water.
        if (!r.bounds.contains(member))
            return log_error(run, 1, "%s %ld: %s = %g%s\n", output_format::kInputLineError, line_of(lines, r.param),
                             r.name, member, bound_fault(r).c_str());
    }
    return 0;
}
