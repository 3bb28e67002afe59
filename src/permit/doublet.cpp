#include "permit/doublet.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/text.hpp"
#include "texts/texts.hpp"

namespace permit {

namespace {

using cplx = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDay = 86400.0;     // s
constexpr double kIdleRate = 1e-20;  // m³/s: below it the wells are idle, as in varn
// Tracing: launch and capture radius as a fraction of the well distance; the arc-length step
// as a fraction of the distance to the nearest well or stagnation point; a streamline that
// comes this close (fraction of the distance) to a stagnation point stalls there.
constexpr double kLaunchRadius = 1e-4;
constexpr double kStepFraction = 0.02;
constexpr double kStallRadius = 1e-9;
constexpr long kMaxSteps = 400000;
// Launch angles scanned around the return well for the monthly analysis and for the critical
// rate; bisection steps for the edges of a captured fan and for the critical rate.
constexpr int kMonthLaunches = 720;
constexpr int kCriticalLaunches = 180;
constexpr int kEdgeBisections = 48;
constexpr int kRateBisections = 40;

double q0(const Aquifer& a) { return a.kf * a.j; }  // Darcy flux of the regional flow, m/s

// The two stagnation points: roots of z·(z - ze) = Q·ze/(2·pi·q0·H).
void stagnation_points(const Aquifer& a, double Q, cplx ze, cplx& s1, cplx& s2) {
    const cplx c = Q * ze / (2.0 * kPi * q0(a) * a.H);
    const cplx root = std::sqrt(ze * ze + 4.0 * c);
    s1 = 0.5 * (ze + root);
    s2 = 0.5 * (ze - root);
}

// Pore velocity (vx, vy) as a complex number, m/s.
cplx pore_velocity(const Aquifer& a, double Q, cplx ze, cplx z) {
    return std::conj(doublet_discharge(a, Q, ze, z)) / (a.H * a.ne);
}

// Stream function on the launch circle of radius r0 at angle theta, continuous in theta.
double launch_stream_function(const Aquifer& a, double Q, cplx ze, double r0, double theta) {
    const cplx p = std::polar(r0, theta);
    return -q0(a) * a.H * p.imag() - Q / (2.0 * kPi) * theta + Q / (2.0 * kPi) * std::arg((p - ze) / (-ze));
}

// A change in K with its sign; a drift without bound (all extracted water returned) as such.
std::string change_text(double k, texts::Language lang) {
    if (!std::isfinite(k)) return ascii_markup(texts::text(lang, texts::T::permit_no_steady_state));
    std::string t;
    append(t, "%+.2f", k);
    return t;
}

std::string days_text(const std::optional<double>& d) {
    if (!d) return "&#8211;";
    std::string t;
    append(t, "%.1f", *d);
    return t;
}

}  // namespace

cplx doublet_discharge(const Aquifer& a, double Q, cplx ze, cplx z) {
    const double s = Q / (2.0 * kPi);
    return q0(a) * a.H + s / z - s / (z - ze);
}

double feedback_change(double share, double dT) {
    if (share <= 0.0 || dT == 0.0) return 0.0;
    if (share >= 1.0) return std::copysign(std::numeric_limits<double>::infinity(), dT);
    return share * dT / (1.0 - share);
}

double critical_rate_on_line(const Aquifer& a, double L) { return kPi * q0(a) * a.H * L / 2.0; }

double recirculated_share_on_line(const Aquifer& a, double Q, double L) {
    const double rho = Q / critical_rate_on_line(a, L);
    if (!(rho > 1.0)) return 0.0;
    const double u = std::sqrt(rho - 1.0);
    return 2.0 / kPi * (std::atan(u) - u / rho);
}

double travel_time_on_line(const Aquifer& a, double Q, double L) {
    const double aa = Q * L / (2.0 * kPi * q0(a) * a.H);
    const double ys2 = aa - L * L / 4.0;
    if (!(ys2 > 0.0)) return std::numeric_limits<double>::infinity();
    const double ys = std::sqrt(ys2);
    return a.ne / q0(a) * (2.0 * aa / ys * std::atan(L / (2.0 * ys)) - L);
}

Streamline trace_streamline(const Aquifer& a, double Q, cplx ze, double theta) {
    Streamline out;
    const double d = std::abs(ze);
    const double r0 = kLaunchRadius * d;
    cplx s1, s2;
    stagnation_points(a, Q, ze, s1, s2);
    const double far = 50.0 * std::max({d, std::abs(s1), std::abs(s2), Q / (2.0 * kPi * q0(a) * a.H)});
    // Downstream of x = beyond the regional flow outweighs the two wells everywhere: their
    // discharge there, |s/z - s/(z - ze)| = |s ze| / (|z| |z - ze|) <= s d / (x - max(0, x_e))^2 with
    // s = Q/(2 pi), is at most half of q0 H (bound on the discharge of doublet_discharge, Strack 1989). The
    // velocity along x stays positive there, in the flow and at every stage of a step, so a
    // streamline that passes it moves downstream for good and never reaches the extraction
    // well: it ends there, uncaptured, as it would at `far`, without the thousands of steps on
    // the way.
    const double beyond = std::max(0.0, ze.real()) + std::sqrt(2.0 * (Q / (2.0 * kPi)) * d / (q0(a) * a.H));
    // The direct launch towards the extraction well starts exactly on the line joining the wells.
    cplx z = theta == std::arg(ze) ? r0 * ze / d : std::polar(r0, theta);
    // Radial flow inside the launch circle: the time to fill a cylinder of radius r0.
    const double cylinder = kPi * r0 * r0 * a.H * a.ne / Q;
    double t = cylinder;
    // Arc-length form: dz/ds = v/|v|, dt/ds = 1/|v|.
    const auto slope = [&](cplx p, double& dtds) {
        const cplx v = pore_velocity(a, Q, ze, p);
        const double speed = std::abs(v);
        dtds = 1.0 / speed;
        return v / speed;
    };
    for (long n = 0; n < kMaxSteps; ++n) {
        const double to_well = std::abs(z - ze);
        if (to_well < r0) {
            out.captured = true;
            out.time_s = t + cylinder;
            return out;
        }
        const double to_stagnation = std::min(std::abs(z - s1), std::abs(z - s2));
        if (to_stagnation < kStallRadius * d) return out;
        if (std::abs(z) > far && to_well > far) return out;
        if (z.real() > beyond) return out;
        const double h = kStepFraction * std::min({std::abs(z), to_well, to_stagnation, d});
        double t1, t2, t3, t4;
        const cplx k1 = slope(z, t1);
        const cplx k2 = slope(z + 0.5 * h * k1, t2);
        const cplx k3 = slope(z + 0.5 * h * k2, t3);
        const cplx k4 = slope(z + h * k3, t4);
        z += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
        t += h / 6.0 * (t1 + 2.0 * t2 + 2.0 * t3 + t4);
        if (!std::isfinite(z.real()) || !std::isfinite(t)) return out;
    }
    return out;
}

namespace {

// The launch angles of a scan: the first one points at the extraction well.
std::vector<double> launch_angles(cplx ze, int n) {
    std::vector<double> th(static_cast<std::size_t>(n));
    const double first = std::arg(ze);
    for (int k = 0; k < n; ++k) th[static_cast<std::size_t>(k)] = first + 2.0 * kPi * k / n;
    return th;
}

// Change of the stream function along the straight segment from z0 to z1 (no well on it): each
// logarithm's argument changes by less than pi along a segment, so the principal argument of
// the ratio is the continuous change.
double stream_change(const Aquifer& a, double Q, cplx ze, cplx z0, cplx z1) {
    return -q0(a) * a.H * (z1 - z0).imag() - Q / (2.0 * kPi) * std::arg(z1 / z0) +
           Q / (2.0 * kPi) * std::arg((z1 - ze) / (z0 - ze));
}

// The launch angle of the streamline that carries the middle of the flux passing between the two
// stagnation points. Just above the critical rate the returned water that reaches the
// extraction well passes between them in a fan far narrower than the spacing of any scan, and
// off the flow line that fan does not hold the launch towards the extraction well. The stream
// function is constant along a streamline: the angle solves psi(launch) = the mean of psi at
// the two stagnation points, on the launch circle, where psi falls with the angle; by
// bisection. The stagnation points lie symmetric about the wells' midpoint ze/2, on whose
// streamline the launch circle's psi is known; on the flow line the target is psi(ze/2) itself.
double midpoint_launch(const Aquifer& a, double Q, cplx ze) {
    const double r0 = kLaunchRadius * std::abs(ze);
    const cplx mid = 0.5 * ze;
    cplx s1, s2;
    stagnation_points(a, Q, ze, s1, s2);
    double between = 0.0;
    if (std::abs(s1 - mid) > 1e-12 * std::abs(ze))
        between = 0.5 * (stream_change(a, Q, ze, mid, s1) + stream_change(a, Q, ze, mid, s2));
    double target = -q0(a) * a.H * ze.imag() / 2.0 - Q / (2.0 * kPi) * std::arg(ze) + between;
    // Around the whole circle psi falls by Q, the return well's flux: the target is taken into
    // that turn (the fan may leave the return well on its far side, as with the extraction well
    // across the flow).
    double lo = std::arg(ze) - kPi, hi = std::arg(ze) + kPi;
    const double top = launch_stream_function(a, Q, ze, r0, lo), bottom = launch_stream_function(a, Q, ze, r0, hi);
    target -= std::floor((target - bottom) / (top - bottom)) * (top - bottom);
    for (int i = 0; i < 60; ++i) {
        const double m = 0.5 * (lo + hi);
        (launch_stream_function(a, Q, ze, r0, m) > target ? lo : hi) = m;
    }
    return 0.5 * (lo + hi);
}

bool any_captured(const Aquifer& a, double Q, cplx ze, int n) {
    if (trace_streamline(a, Q, ze, midpoint_launch(a, Q, ze)).captured) return true;
    for (double th : launch_angles(ze, n))
        if (trace_streamline(a, Q, ze, th).captured) return true;
    return false;
}

}  // namespace

namespace {

// Recirculation through a single fan about the captured launch `mid`, narrower than `step`:
// its edges by bisection, its share from the stream function, its quickest line by a
// golden-section search inside it.
Recirculation narrow_fan(const Aquifer& a, double Q, cplx ze, double mid, double step, double time_s) {
    Recirculation r;
    r.breakthrough = true;
    const double r0 = kLaunchRadius * std::abs(ze);
    const auto captured_at = [&](double angle) { return trace_streamline(a, Q, ze, angle).captured; };
    double lo_free = mid - step, lo_cap = mid, hi_cap = mid, hi_free = mid + step;
    for (int b = 0; b < kEdgeBisections; ++b) {
        const double m1 = 0.5 * (lo_free + lo_cap);
        (captured_at(m1) ? lo_cap : lo_free) = m1;
        const double m2 = 0.5 * (hi_cap + hi_free);
        (captured_at(m2) ? hi_cap : hi_free) = m2;
    }
    const double lo = 0.5 * (lo_free + lo_cap), hi = 0.5 * (hi_cap + hi_free);
    r.share =
        std::clamp((launch_stream_function(a, Q, ze, r0, lo) - launch_stream_function(a, Q, ze, r0, hi)) / Q, 0.0, 1.0);
    double best = time_s;
    for (int k = 1; k < 16; ++k) {
        const Streamline s = trace_streamline(a, Q, ze, lo_cap + (hi_cap - lo_cap) * k / 16.0);
        if (s.captured) best = std::min(best, s.time_s);
    }
    r.time_s = best;
    return r;
}

}  // namespace

Recirculation recirculation(const Aquifer& a, double Q, cplx ze) {
    Recirculation r;
    if (!(Q >= kIdleRate)) return r;
    const std::vector<double> th = launch_angles(ze, kMonthLaunches);
    const int n = kMonthLaunches;
    std::vector<Streamline> lines(static_cast<std::size_t>(n));
    int best = -1;
    for (int k = 0; k < n; ++k) {
        lines[static_cast<std::size_t>(k)] = trace_streamline(a, Q, ze, th[static_cast<std::size_t>(k)]);
        const Streamline& s = lines[static_cast<std::size_t>(k)];
        if (s.captured && (best < 0 || s.time_s < lines[static_cast<std::size_t>(best)].time_s)) best = k;
    }
    const double step = 2.0 * kPi / n;
    if (best < 0) {
        // A fan narrower than the scan's spacing: the streamline through the wells' midpoint.
        const double mid = midpoint_launch(a, Q, ze);
        const Streamline s = trace_streamline(a, Q, ze, mid);
        if (!s.captured) return r;
        return narrow_fan(a, Q, ze, mid, step, s.time_s);
    }
    r.breakthrough = true;
    const double r0 = kLaunchRadius * std::abs(ze);
    const auto captured_at = [&](double angle) { return trace_streamline(a, Q, ze, angle).captured; };
    // Each fan of captured launches: its edges by bisection, its flux from the stream function.
    int start = 0;
    while (start < n && lines[static_cast<std::size_t>(start)].captured) ++start;
    if (start == n) {
        r.share = 1.0;
    } else {
        for (int i = 1; i <= n; ++i) {
            const int k = (start + i) % n;
            if (!lines[static_cast<std::size_t>(k)].captured) continue;
            int e = k;
            while (lines[static_cast<std::size_t>((e + 1) % n)].captured) e = (e + 1) % n;
            const int span = (e - k + n) % n;
            // Lower edge between k - 1 (free) and k (captured), upper between e and e + 1.
            const double base = th[static_cast<std::size_t>(k)];
            double lo_free = base - step, lo_cap = base;
            double hi_cap = base + span * step, hi_free = hi_cap + step;
            for (int b = 0; b < kEdgeBisections; ++b) {
                const double mid = 0.5 * (lo_free + lo_cap);
                (captured_at(mid) ? lo_cap : lo_free) = mid;
                const double mid2 = 0.5 * (hi_cap + hi_free);
                (captured_at(mid2) ? hi_cap : hi_free) = mid2;
            }
            const double lo = 0.5 * (lo_free + lo_cap), hi = 0.5 * (hi_cap + hi_free);
            r.share += (launch_stream_function(a, Q, ze, r0, lo) - launch_stream_function(a, Q, ze, r0, hi)) / Q;
            if (e < k || i + span >= n) break;
            i += span;
        }
    }
    r.share = std::clamp(r.share, 0.0, 1.0);
    // The quickest streamline: a golden-section search about the quickest launch of the scan.
    double lo = th[static_cast<std::size_t>(best)] - step, hi = th[static_cast<std::size_t>(best)] + step;
    double t_best = lines[static_cast<std::size_t>(best)].time_s;
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    const auto time_at = [&](double angle) {
        const Streamline s = trace_streamline(a, Q, ze, angle);
        return s.captured ? s.time_s : std::numeric_limits<double>::infinity();
    };
    double c = hi - g * (hi - lo), dd = lo + g * (hi - lo);
    double fc = time_at(c), fd = time_at(dd);
    for (int it = 0; it < 40; ++it) {
        if (fc < fd) {
            hi = dd;
            dd = c;
            fd = fc;
            c = hi - g * (hi - lo);
            fc = time_at(c);
        } else {
            lo = c;
            c = dd;
            fc = fd;
            dd = lo + g * (hi - lo);
            fd = time_at(dd);
        }
    }
    r.time_s = std::min({t_best, fc, fd});
    return r;
}

double critical_rate_traced(const Aquifer& a, cplx ze) {
    const double guess = critical_rate_on_line(a, std::abs(ze));
    if (any_captured(a, 1e-6 * guess, ze, kCriticalLaunches)) return 0.0;
    double lo = 1e-6 * guess, hi = guess;
    for (int i = 0; i < 60 && !any_captured(a, hi, ze, kCriticalLaunches); ++i) {
        lo = hi;
        hi *= 2.0;
    }
    for (int i = 0; i < kRateBisections; ++i) {
        const double mid = 0.5 * (lo + hi);
        (any_captured(a, mid, ze, kCriticalLaunches) ? hi : lo) = mid;
    }
    return hi;
}

DoubletResult analyse_doublet(const Aquifer& a, cplx ze, const std::vector<double>& QB,
                              const std::vector<double>& TEB) {
    DoubletResult d;
    d.distance_m = std::abs(ze);
    d.critical_rate = critical_rate_traced(a, ze);
    const double retardation = a.cv / (a.ne * a.cvw);
    // Months with the same rate have the same streamlines: each rate is traced once.
    std::vector<std::pair<double, Recirculation>> traced;
    for (std::size_t m = 0; m < QB.size(); ++m) {
        DoubletMonth row;
        row.month = static_cast<int>(m + 1);
        row.rate = QB[m];
        const Recirculation* known = nullptr;
        for (const auto& [rate, rec] : traced)
            if (rate == QB[m]) known = &rec;
        if (known == nullptr) {
            traced.emplace_back(QB[m], recirculation(a, QB[m], ze));
            known = &traced.back().second;
        }
        const Recirculation r = *known;
        row.breakthrough = r.breakthrough;
        row.share = r.share;
        if (r.time_s) {
            row.travel_days = *r.time_s / kDay;
            row.thermal_days = *r.time_s * retardation / kDay;
        }
        row.change_upper_K = m < TEB.size() ? r.share * TEB[m] + 0.0 : 0.0;  // + 0.0: no -0 for an idle month
        row.change_feedback_K = m < TEB.size() ? feedback_change(r.share, TEB[m]) + 0.0 : 0.0;
        d.months.push_back(row);
    }
    return d;
}

std::string doublet_section(const DoubletResult& d, cplx ze, texts::Language lang) {
    using texts::T;
    std::string h = texts::say_html<T::permit_doublet_head>(lang);
    h += texts::say_html<T::permit_doublet_place>(lang, ze.real(), ze.imag(), d.distance_m, 1000.0 * d.critical_rate);
    h += texts::say_html<T::permit_doublet_table_head>(lang);
    const int months = static_cast<int>(d.months.size());
    for (const DoubletMonth& m : d.months)
        append(h,
               "<tr><td>%s</td><td>%.3f</td><td>%s</td><td>%.2f</td><td>%s</td><td>%s</td><td>%+.2f</td><td>%s</td></"
               "tr>\n",
               ascii_html(texts::month_name(lang, m.month, months)).c_str(), 1000.0 * m.rate,
               ascii_markup(texts::text(lang, m.breakthrough ? T::permit_yes : T::permit_no)).c_str(), 100.0 * m.share,
               days_text(m.travel_days).c_str(), days_text(m.thermal_days).c_str(), m.change_upper_K,
               change_text(m.change_feedback_K, lang).c_str());
    h += "</table>\n<p class=\"note\">";
    h += texts::say_html<T::permit_doublet_note>(lang);
    h += "</p>\n";
    return h;
}

}  // namespace permit
