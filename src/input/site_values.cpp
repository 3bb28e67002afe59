#include "input/site_values.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/constants.hpp"
#include "core/log.hpp"
#include "core/output_format.hpp"

namespace {

// What a file value must satisfy for the model to make sense.
enum class Rule { positive, not_negative, angle };

struct SiteValue {
    const char* name;
    double& member;
    double fixed;
    long line;
    Rule rule;
};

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

// The check of one file value; 0 when it is usable.
int check(RunState& run, const SiteValue& v) {
    const char* const prefix = output_format::kInputLineError;
    switch (v.rule) {
        case Rule::positive:
            if (!(v.member > 0))
                return log_error(run, 1, "%s %ld: %s = %g muss positiv sein\n", prefix, v.line, v.name, v.member);
            break;
        case Rule::not_negative:
            if (!(v.member >= 0))
                return log_error(run, 1, "%s %ld: %s = %g darf nicht negativ sein\n", prefix, v.line, v.name, v.member);
            break;
        case Rule::angle:
            // The plume widens by tan(alfa) on each side per metre: an angle of 90 degrees or
            // more has no width, one of 0 or less never mixes in undisturbed water.
            if (!(v.member > 0 && v.member < 90))
                return log_error(run, 1,
                                 "%s %ld: %s = %g Grad muss gr\xF6\xDF"
                                 "er als 0 und kleiner als 90 sein\n",
                                 prefix, v.line, v.name, v.member);
            break;
    }
    return 0;
}

}  // namespace

int apply_site_values(CheckedInputs& in, RunState& run, const RunOptions& opt, const SiteValueLines& lines) {
    const SiteValue values[] = {
        {"lamb_A", in.lamb_A, varn::kFixedLambA, lines.lamb_A, Rule::not_negative},
        {"alfa", in.alfa, varn::kFixedAlfaDeg, lines.alfa, Rule::angle},
        {"H", in.H, varn::kFixedH, lines.H, Rule::positive},
        {"A", in.A, varn::kFixedA, lines.A, Rule::not_negative},
        {"kf", in.kf, varn::kFixedKf, lines.kf, Rule::positive},
        {"j", in.j, varn::kFixedJ, lines.j, Rule::positive},
    };
    for (const SiteValue& v : values) {
        // A partially penetrating well screens its filter length: the file's H is never used.
        const bool file_value_counts = &v.member != &in.H || fully_penetrating(in);
        if (opt.site_values == SiteValues::input) {
            if (!file_value_counts) continue;
            if (const int code = check(run, v)) return code;
            continue;
        }
        if (file_value_counts && v.member != v.fixed)
            std::fprintf(stderr,
                         "varn: note: varn_input.txt, line %ld: %s = %s in the file; the fixed value %s is used "
                         "(--site-values=input uses the file's value)\n",
                         v.line, v.name, shortest(v.member).c_str(), shortest(v.fixed).c_str());
        v.member = v.fixed;
    }
    return 0;
}
