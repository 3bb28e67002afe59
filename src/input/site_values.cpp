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

// Decimal text that reads back as v, with as few digits beyond six as that takes, so that a
// note shows the value as it was written.
std::string shortest(double v) {
    char buf[32];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace

int apply_site_values(CheckedInputs& in, RunState& run, const RunOptions& opt, const SiteValueLines& lines) {
    for (const Row& r : parameter_layout::kRows) {
        if (!parameter_layout::site_value(r)) continue;
        double& member = in.*r.real_member;
        const long line = line_of(lines, r.param);
        // A partially penetrating well screens its filter length: the file's H is never used.
        const bool file_value_counts = r.param != Param::H || fully_penetrating(in);
        if (opt.site_values == SiteValues::input) {
            if (!file_value_counts) continue;
            // The plume widens by tan(alfa) on each side per metre: an angle of 90 degrees or
            // more has no width, one of 0 or less never mixes in undisturbed water.
            if (!r.bounds.contains(member))
                return log_error(run, 1, "%s %ld: %s = %g%s\n", output_format::kInputLineError, line, r.name, member,
                                 bound_fault(r).c_str());
            continue;
        }
        if (file_value_counts && member != r.fixed)
            std::fprintf(stderr,
                         "varn: note: varn_input.txt, line %ld: %s = %s in the file; the fixed value %s is used "
                         "(--site-values=input uses the file's value)\n",
                         line, r.name, shortest(member).c_str(), shortest(r.fixed).c_str());
        member = r.fixed;
    }
    return 0;
}
