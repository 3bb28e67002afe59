#include "permit/plan_outlines.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace permit {

namespace {

constexpr double kTiny = 1e-20;
// The run keeps at most this many stretches per month and side.
constexpr int kMaxStretches = 9;
constexpr double kTwoPi = 6.2831853071796;

// a / b rounded to a whole number, an exact half down.
int round_ratio(double a, double b) {
    const double q = a / b;
    const double f = q - std::floor(q);
    const double whole = f > 0.5 ? std::ceil(q) : std::floor(q);
    if (std::isnan(whole)) return 0;
    if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(whole);
}

}  // namespace

namespace {

// Half-widths at the n grid points of the stretches where beyond(j) holds (j 1-based): a stretch
// starts on its first point and ends one spacing after the first point where back(j) holds, or
// one spacing after the last point; each becomes a half ellipse of the aspect LY/LX.
template <class Beyond, class Back>
std::vector<double> stretch_half_widths(int n, Beyond beyond, Back back, double x_first, double Gdx, double aspect) {
    std::vector<double> slots(static_cast<std::size_t>(n) + 2, 0.0);
    std::vector<double> starts, ends;
    bool inside = false;
    for (int j = 1; j <= n; ++j) {
        if (!inside && beyond(j)) {
            if (static_cast<int>(starts.size()) == kMaxStretches) break;
            starts.push_back(x_first + (j - 1) * Gdx);
            inside = true;
        }
        if (inside && back(j)) {
            ends.push_back(x_first + j * Gdx);
            inside = false;
        }
    }
    if (inside) ends.push_back(x_first + n * Gdx);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const double s = starts[i], e = ends[i], L = e - s, half = L / 2.0, Bi = aspect * L;
        const int j0 = std::max(round_ratio(s - x_first, Gdx), 0);
        const int j1 = std::min(round_ratio(e - x_first, Gdx), n + 1);
        for (int j = j0; j <= j1; ++j) {
            const double u = x_first + j * Gdx - s, d = u - half;
            const double inside_share = 1.0 - d * d / (half * half);
            const double w = inside_share >= 0.0 ? 0.5 * Bi * std::sqrt(inside_share) : 0.0;
            double& slot = slots[static_cast<std::size_t>(j)];
            slot = slot > w ? slot : w;
        }
    }
    return std::vector<double>(slots.begin() + 1, slots.begin() + 1 + n);
}

}  // namespace

std::vector<double> ellipse_half_widths(const std::vector<double>& profile, double x_first, double Gdx,
                                        double reference, double threshold, bool warm, double aspect) {
    // The stretches: a start on the first point beyond the threshold, an end one spacing after the
    // first point back within it, or one spacing after the last point; 0.0 is beyond the model.
    const double t = warm ? reference + threshold : reference - threshold;
    const auto v = [&](int j) { return profile[static_cast<std::size_t>(j - 1)]; };
    const auto beyond = [&](int j) { return warm ? v(j) > t : (v(j) < t && v(j) > kTiny); };
    const auto back = [&](int j) { return warm ? (v(j) < t && v(j) > kTiny) : v(j) > t; };
    return stretch_half_widths(static_cast<int>(profile.size()), beyond, back, x_first, Gdx, aspect);
}

std::vector<double> change_half_widths(const std::vector<double>& change, double x_first, double Gdx, double threshold,
                                       bool warm, double aspect) {
    // NaN (beyond the model) is neither beyond the threshold nor back within it.
    const auto v = [&](int j) {
        return warm ? change[static_cast<std::size_t>(j - 1)] : -change[static_cast<std::size_t>(j - 1)];
    };
    const auto beyond = [&](int j) { return v(j) > threshold; };
    const auto back = [&](int j) { return v(j) < threshold; };
    return stretch_half_widths(static_cast<int>(change.size()), beyond, back, x_first, Gdx, aspect);
}

std::vector<ThresholdRows> any_layer_rows(const ResultFile& r, const FieldsFile& fields, int first_row, int last_row,
                                          double LX, double LY) {
    std::vector<ThresholdRows> out;
    const std::size_t n = static_cast<std::size_t>(std::max(r.x_count, 0));
    if (fields.change.empty() || first_row < 0 || last_row < first_row) return out;
    const double aspect = std::fabs(LX) < kTiny ? 0.0 : LY / LX;
    // Per month the warmest and the coldest change of the filter layers at each grid point.
    std::vector<std::vector<double>> warmest, coldest;
    for (const auto& month : fields.change) {
        if (static_cast<std::size_t>(last_row) >= month.size()) return {};
        std::vector<double> hi(n, std::nan("")), lo(n, std::nan(""));
        for (int k = first_row; k <= last_row; ++k) {
            const auto& row = month[static_cast<std::size_t>(k)];
            for (std::size_t i = 0; i < n && i < row.size(); ++i) {
                if (std::isnan(row[i])) continue;
                if (!(hi[i] >= row[i])) hi[i] = row[i];
                if (!(lo[i] <= row[i])) lo[i] = row[i];
            }
        }
        warmest.push_back(std::move(hi));
        coldest.push_back(std::move(lo));
    }
    for (const double t : fields.threshold) {
        ThresholdRows rows{t, {}, {}};
        for (std::size_t m = 0; m < warmest.size(); ++m) {
            rows.warm.push_back(change_half_widths(warmest[m], r.x_first, r.Gdx, t, true, aspect));
            rows.cold.push_back(change_half_widths(coldest[m], r.x_first, r.Gdx, t, false, aspect));
        }
        out.push_back(std::move(rows));
    }
    return out;
}

std::vector<ThresholdRows> threshold_rows(const ResultFile& r, const FieldsFile& fields, int first_row, int last_row,
                                          double LX, double LY) {
    std::vector<ThresholdRows> out;
    const std::size_t months = r.monthly_mean.size();
    if (fields.undisturbed.size() != months || first_row < 0 || last_row < first_row) return out;
    const double aspect = std::fabs(LX) < kTiny ? 0.0 : LY / LX;
    for (const double t : fields.threshold) {
        ThresholdRows rows{t, {}, {}};
        for (std::size_t m = 0; m < months; ++m) {
            const auto& u = fields.undisturbed[m];
            if (static_cast<std::size_t>(last_row) >= u.size()) return {};
            // The month's undisturbed aquifer mean, summed in layer order.
            double sum = 0.0;
            for (int k = first_row; k <= last_row; ++k) sum += u[static_cast<std::size_t>(k)];
            const double Tm = sum / static_cast<double>(last_row - first_row + 1);
            // The unrounded means where the file holds them: a printed mean can fall on the other
            // side of a threshold.
            const bool exact =
                fields.aquifer_mean.size() == months && fields.aquifer_mean[m].size() == r.monthly_mean[m].size();
            const std::vector<double>& profile = exact ? fields.aquifer_mean[m] : r.monthly_mean[m];
            rows.warm.push_back(ellipse_half_widths(profile, r.x_first, r.Gdx, Tm, t, true, aspect));
            rows.cold.push_back(ellipse_half_widths(profile, r.x_first, r.Gdx, Tm, t, false, aspect));
        }
        out.push_back(std::move(rows));
    }
    return out;
}

std::vector<PlanPoint> capture_edge(double Bmax, double x_end, int points) {
    std::vector<PlanPoint> edge;
    if (!(Bmax > 0.0) || !std::isfinite(Bmax) || points < 2) return edge;
    const double m = kTwoPi / Bmax;
    const double x_stagnation = -1.0 / m;
    if (!(x_end > x_stagnation)) return edge;
    // x(y) = -y cot(m y) rises from the stagnation point towards +infinity as y nears Bmax/2.
    // Find the y where the line reaches x_end by bisection, then sample y evenly up to it.
    auto x_of = [m](double y) { return y <= 0.0 ? -1.0 / m : -y * std::cos(m * y) / std::sin(m * y); };
    double lo = 0.0, hi = 0.5 * Bmax;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (x_of(mid) < x_end ? lo : hi) = mid;
    }
    for (int i = 0; i < points; ++i) {
        // Denser near the end, where the line turns downstream.
        const double s = static_cast<double>(i) / (points - 1);
        const double y = lo * std::sin(0.5 * 3.1415926535898 * s);
        edge.push_back({x_of(y), y});
    }
    edge.back().x = x_end;
    return edge;
}

std::vector<ThresholdRows> permit_measure_rows(const ResultFile& r, const FieldsFile& fields, const LogFigures& log) {
    return any_layer_rows(r, fields, log.nzA + 1, log.nzA + log.nzH, log.LX, log.LY);
}

const ThresholdRows* rows_at(const std::vector<ThresholdRows>& rows, double threshold) {
    for (const ThresholdRows& t : rows)
        if (std::fabs(t.threshold - threshold) <= 1e-9) return &t;
    return nullptr;
}

}  // namespace permit
