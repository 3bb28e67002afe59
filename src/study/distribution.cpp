/*
 * Reads a distribution from its command-line text and turns a share u between 0 and 1 into a value
 * drawn from it, as text. Values come from inverting the distribution function, restricted to the
 * range in which the named parameter is valid. parse_distribution has to come first: value_at and
 * the helpers index and divide by parameters without checking them. The logarithm, exponential and
 * normal functions are built here from basic arithmetic, frexp and ldexp, so that results do not
 * hang on the platform's math library.
 */
#include "study/distribution.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "study/parameter_file.hpp"
#include "study/decimal_number.hpp"

namespace study {

namespace {

constexpr double kLn2 = 0.69314718055994530942;
// ln 2 in two parts, the first with trailing zero bits so that k kLn2Hi is exact for the k of
// any finite result (Cody and Waite 1980, "Software manual for the elementary functions", ch. 6).
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
// ln(sqrt(2 pi)), for the normal density.
constexpr double kLnSqrt2Pi = 0.91893853320467274178;
// Beyond this the normal distribution function is 0 or 1 in double precision.
constexpr double kNormalEnd = 38.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

// F and its inverse of the untruncated distribution.
double cdf(const Distribution& d, double x) {
    const auto& p = d.p;
    switch (d.kind) {
        case DistKind::normal:
            return normal_cdf((x - p[0]) / p[1]);
        case DistKind::lognormal:
            // Answers values outside the open interval before the logarithm, for which 0 and
            // infinity have no usable result.
            if (x <= 0.0) return 0.0;
            if (x >= kInf) return 1.0;
            // ln x is normal around ln MEDIAN with ln FACTOR as its standard deviation: for a
            // median of 10 and a factor of 2, x = 20 lies one deviation up and gives 0.8413.
            return normal_cdf((portable_log(x) - portable_log(p[0])) / portable_log(p[1]));
        case DistKind::uniform:
            return std::clamp((x - p[0]) / (p[1] - p[0]), 0.0, 1.0);
        case DistKind::triangular: {
            const double lo = p[0], mode = p[1], hi = p[2];
            if (x <= lo) return 0.0;
            if (x >= hi) return 1.0;
            // Neither division can be by 0: here lo < x <= mode, and in the next line mode < x <
            // hi. At the mode both formulas agree; for 0, 2, 10 they give 4 / 20 and 1 - 64 / 80,
            // both 0.2.
            if (x <= mode) return (x - lo) * (x - lo) / ((hi - lo) * (mode - lo));
            return 1.0 - (hi - x) * (hi - x) / ((hi - lo) * (hi - mode));
        }
        case DistKind::choice:
            break;
    }
    return 0.0;
}

double quantile(const Distribution& d, double u) {
    const auto& p = d.p;
    switch (d.kind) {
        case DistKind::normal:
            return p[0] + p[1] * normal_quantile(u);
        case DistKind::lognormal:
            return p[0] * portable_exp(portable_log(p[1]) * normal_quantile(u));
        case DistKind::uniform:
            return p[0] + u * (p[1] - p[0]);
        case DistKind::triangular: {
            const double lo = p[0], mode = p[1], hi = p[2];
            // The test compares u with the share below the mode without dividing. For 0, 2, 10
            // that share is 0.2: u = 0.05 gives sqrt(0.05 * 10 * 2) = 1, while u = 0.6 takes the
            // upper branch, 10 - sqrt(0.4 * 10 * 8) = 4.34.
            if (u * (hi - lo) <= mode - lo) return lo + std::sqrt(u * (hi - lo) * (mode - lo));
            return hi - std::sqrt((1.0 - u) * (hi - lo) * (hi - mode));
        }
        case DistKind::choice:
            break;
    }
    return 0.0;
}

// Six significant digits, or more where six would round onto an excluded bound.
std::string value_text(double v, const ValidRange& r) {
    char buf[40];
    // With an excluded upper bound of 1, 0.99999996 prints as 1 with six or seven digits and
    // passes with eight. Seventeen digits reproduce any double, so a value inside the range ends
    // up as text inside it.
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (r.contains(std::strtod(buf, nullptr))) break;
    }
    return buf;
}

std::string range_text(const ValidRange& r) {
    char buf[96];
    if (r.low <= -1e300 && r.high >= 1e300) return "any value";
    if (r.high >= 1e300)
        std::snprintf(buf, sizeof buf, "%s %g", r.low_open ? "above" : "at least", r.low);
    else
        std::snprintf(buf, sizeof buf, "%s %g and %s %g", r.low_open ? "above" : "at least", r.low,
                      r.high_open ? "below" : "at most", r.high);
    return buf;
}

}  // namespace

double portable_log(double x) {
    if (!(x > 0.0)) return -kInf;
    int e = 0;
    double m = std::frexp(x, &e);  // x = m 2^e, m in [0.5, 1)
    // Brings m close to 1, where the series converges fast. For x = 8, frexp gives 0.5 and e = 4;
    // this makes it 1 and 3, s is 0 and the result is 3 ln 2.
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    // log m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), s = (m-1)/(m+1), |s| < 0.172.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double sum = 0.0;
    // Evaluates the series from its last term, 1/31, inward to 1.
    for (int k = 31; k >= 1; k -= 2) sum = sum * s2 + 1.0 / k;
    return 2.0 * s * sum + e * kLn2;
}

double portable_exp(double x) {
    if (x > 709.0) return kInf;
    if (x < -745.0) return 0.0;
    // x = k ln2 + r with |r| <= ln2/2; exp(r) from its Taylor series, then times 2^k exactly.
    const double k = std::floor(x / kLn2 + 0.5);
    // Subtracting the exact high part first keeps the digits that cancel; the low part then
    // corrects the remainder. For x = 1, k is 1, r is 0.30685 and the result is 1.35914 * 2 =
    // 2.71828.
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    double sum = 1.0;
    for (int n = 22; n >= 1; --n) sum = 1.0 + sum * r / n;
    return std::ldexp(sum, static_cast<int>(k));
}

double normal_cdf(double x) {
    if (x <= -kNormalEnd) return 0.0;
    if (x >= kNormalEnd) return 1.0;
    // Sums x + x^3/3 + x^5/(3*5) + ..., which times the normal density is the area between 0 and
    // x. For x = 1 the sum is 1.4107, times 0.24197 gives 0.3413, so the result is 0.8413. At x =
    // 0 the loop does not start and 0.5 is returned.
    double s = x, t = 0.0, b = x;
    const double q = x * x;
    // The terms are all of one sign, so the sum stops changing after finitely many of them.
    for (double i = 1.0; s != t;) {
        t = s;
        i += 2.0;
        b *= q / i;
        s = t + b;
    }
    // The clamp does more than trim rounding: close to the ends the sum overflows to infinity, and
    // the clamp turns that into 0 or 1.
    return std::clamp(0.5 + s * portable_exp(-0.5 * q - kLnSqrt2Pi), 0.0, 1.0);
}

double normal_quantile(double p) {
    double lo = -kNormalEnd, hi = kNormalEnd;
    for (;;) {
        const double mid = 0.5 * (lo + hi);
        // Halves the interval until no double lies between its ends, so no tolerance has to be
        // chosen. A p of 0 ends beside -38 instead of at minus infinity.
        if (mid <= lo || mid >= hi) return mid;
        (normal_cdf(mid) < p ? lo : hi) = mid;
    }
}

ValidRange valid_range(const std::string& name) {
    // The factor on every monthly flow rate turns the flow around below 0.
    if (name == "rate_factor") return parameter_layout::kNotNegative;
    if (const parameter_layout::Row* r = parameter_layout::find(name)) return r->bounds;
    return {};
}

std::string Distribution::value_at(double u) const {
    if (kind == DistKind::choice) {
        const std::size_t k = choices.size();
        // The choices are equally likely and returned as they were typed: with three of them, u =
        // 0.5 gives index 1. The minimum keeps u = 1 on the last one.
        return choices[std::min(k - 1, static_cast<std::size_t>(u * static_cast<double>(k)))];
    }
    // Spreads u over the probability inside the valid range, so no draw has to be rejected. For
    // uniform:-5,15 and a range from 0 up, F runs from 0.25 to 1; u = 0.5 becomes 0.625 and gives
    // 7.5, the middle of 0 to 15.
    const double f_lo = cdf(*this, range.low), f_hi = cdf(*this, range.high);
    double v = quantile(*this, f_lo + u * (f_hi - f_lo));
    // Rounding can land on or past a bound; keep the value inside.
    v = std::clamp(v, range.low, range.high);
    if (range.low_open && v <= range.low) v = std::nextafter(range.low, kInf);
    if (range.high_open && v >= range.high) v = std::nextafter(range.high, -kInf);
    return value_text(v, range);
}

bool parse_distribution(const std::string& arg, Distribution& d, std::string& error) {
    d = Distribution{};
    const std::size_t eq = arg.find('=');
    // The colon is looked for after the equals sign, so one within the name does not count.
    const std::size_t colon = arg.find(':', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || colon == std::string::npos) {
        error =
            "--dist needs NAME=KIND:PARAMETERS (normal:MEAN,SD, lognormal:MEDIAN,FACTOR, uniform:LOW,HIGH, "
            "triangular:LOW,MODE,HIGH or choice:V1,V2,...), got '" +
            arg + "'";
        return false;
    }
    d.name = arg.substr(0, eq);
    const auto known = find_varied_name(d.name);
    if (!known) {
        error = "unknown name '" + d.name + "' in --dist; names: " + varied_names_list();
        return false;
    }
    d.integer = known->integer;
    d.range = valid_range(d.name);
    const std::string kind = arg.substr(eq + 1, colon - eq - 1);
    const std::vector<std::string> items = split_commas(arg.substr(colon + 1));
    const std::string what = "--dist " + d.name + "=" + kind;
    struct Kind {
        const char* word;
        DistKind kind;
        std::size_t count;
        const char* form;
    };
    constexpr Kind kinds[] = {{"normal", DistKind::normal, 2, "MEAN,SD"},
                              {"lognormal", DistKind::lognormal, 2, "MEDIAN,FACTOR"},
                              {"uniform", DistKind::uniform, 2, "LOW,HIGH"},
                              {"triangular", DistKind::triangular, 3, "LOW,MODE,HIGH"},
                              {"choice", DistKind::choice, 0, "V1,V2,..."}};
    const Kind* k = nullptr;
    for (const Kind& c : kinds)
        if (kind == c.word) k = &c;
    if (!k) {
        error = "--dist " + d.name + ": unknown distribution '" + kind +
                "'; one of normal, lognormal, uniform, triangular, choice";
        return false;
    }
    d.kind = k->kind;
    for (const std::string& text : items) {
        double x = 0.0;
        if (!parse_number(text, x)) {
            error = what + ": '" + text + "' is not a number";
            return false;
        }
        if (d.kind == DistKind::choice) {
            // The text is tested as well as the number, because it is passed on as typed: 5.0 and
            // 1e3 are whole but refused.
            if (d.integer &&
                (x != std::floor(x) || std::fabs(x) > 2147483647.0 || text.find_first_of(".eE") != std::string::npos)) {
                error = what + ": '" + text + "' is not a whole number, and " + d.name + " takes one";
                return false;
            }
            if (!d.range.contains(x)) {
                error =
                    what + ": " + text + " is outside the valid range of " + d.name + " (" + range_text(d.range) + ")";
                return false;
            }
            d.choices.push_back(text);
        } else {
            d.p.push_back(x);
        }
    }
    if (d.kind != DistKind::choice) {
        // A continuous distribution would give fractions, so whole-number parameters are limited
        // to choice.
        if (d.integer) {
            error = "--dist " + d.name + ": " + d.name + " takes whole numbers; give it as choice:V1,V2,...";
            return false;
        }
        // Must stand before the checks below, which read p[1] and p[2].
        if (d.p.size() != k->count) {
            error = what + " needs " + k->form;
            return false;
        }
    }
    const auto& p = d.p;
    const char* wrong = nullptr;
    switch (d.kind) {
        case DistKind::normal:
            if (!(p[1] > 0.0)) wrong = "SD must be above 0";
            break;
        case DistKind::lognormal:
            if (!(p[0] > 0.0) || !(p[1] > 1.0)) wrong = "MEDIAN must be above 0 and FACTOR (geometric SD) above 1";
            break;
        case DistKind::uniform:
            if (!(p[0] < p[1])) wrong = "LOW must be below HIGH";
            break;
        case DistKind::triangular:
            // The mode may coincide with one end, as in 0,0,5, but not all three values with each
            // other.
            if (!(p[0] <= p[1] && p[1] <= p[2] && p[0] < p[2])) wrong = "LOW <= MODE <= HIGH and LOW < HIGH are needed";
            break;
        case DistKind::choice:
            break;
    }
    if (wrong) {
        error = what + ": " + wrong;
        return false;
    }
    // value_at scales by this difference, so it has to be above 0. uniform:-3,-1 for a name valid
    // from 0 up gives 1 - 1 = 0 and is refused. The parameters must have passed their checks
    // before cdf is called.
    if (d.kind != DistKind::choice && !(cdf(d, d.range.high) - cdf(d, d.range.low) > 0.0)) {
        error = what + " puts no probability where " + d.name + " is valid (" + range_text(d.range) + ")";
        return false;
    }
    return true;
}

}  // namespace study
