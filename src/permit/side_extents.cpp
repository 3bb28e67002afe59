/*
 * Turns the temperature-change sections into distances downstream, one per threshold, with warming
 * and cooling kept apart. Month by month, the filter rows are reduced to four profiles along x,
 * signed so that a larger value means a stronger anomaly. profile_extent measures each profile,
 * and the farthest result stays with its month. farthest_extent_month then picks one month from
 * the two sides.
 */
#include "permit/side_extents.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace permit {

Extent profile_extent(const std::vector<double>& xs, const std::vector<double>& deviation, double threshold) {
    Extent e{std::numeric_limits<double>::quiet_NaN()};
    const std::size_t n = std::min(xs.size(), deviation.size());
    // The value n means that no point was found. Later hits overwrite earlier ones, so a dip below
    // the threshold between two warm stretches does not end the extent.
    std::size_t last = n;  // last point at or above the threshold
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(deviation[i]) && deviation[i] >= threshold) last = i;
    if (last == n) return e;
    // A missing value right after the last hit counts like the end of the grid, as there is
    // nothing to interpolate towards.
    const bool next = last + 1 < n && std::isfinite(deviation[last + 1]);
    if (!next) {
        e.x = xs[last];
        e.to_end = true;
        return e;
    }
    const double f = deviation[last], d = deviation[last + 1];
    // With threshold 1, a change of 1.5 at x = 10 and 0.5 at x = 20 gives 10 + 0.5 / 1.0 * 10 =
    // 15.
    e.x = f == d ? xs[last] : xs[last] + (f - threshold) / (f - d) * (xs[last + 1] - xs[last]);
    return e;
}

SideExtents side_extents(const FieldsFile& fields, int first_row, int last_row) {
    SideExtents out;
    const std::size_t nt = fields.threshold.size();
    const Extent none{std::numeric_limits<double>::quiet_NaN()};
    for (auto* v : {&out.warm_any, &out.cold_any, &out.warm_mean, &out.cold_mean}) v->assign(nt, none);
    if (first_row < 0 || last_row < first_row) return out;
    const std::size_t nx = fields.x.size();
    for (std::size_t m = 0; m < fields.change.size(); ++m) {
        const auto& rows = fields.change[m];
        // A month with too few rows ends the scan; extents found in earlier months are kept.
        if (static_cast<std::size_t>(last_row) >= rows.size()) return out;
        std::vector<double> warm(nx), cold(nx), warm_mean(nx), cold_mean(nx);
        for (std::size_t i = 0; i < nx; ++i) {
            double hi = -std::numeric_limits<double>::infinity(), lo = -hi, sum = 0.0;
            // One missing layer voids this column in all four profiles.
            bool all = true;
            for (int k = first_row; k <= last_row; ++k) {
                const double v = rows[static_cast<std::size_t>(k)][i];
                if (!std::isfinite(v)) {
                    all = false;
                    break;
                }
                hi = std::max(hi, v);
                lo = std::min(lo, v);
                sum += v;
            }
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const double mean = sum / (last_row - first_row + 1);
            warm[i] = all ? hi : nan;
            cold[i] = all ? -lo : nan;
            warm_mean[i] = all ? mean : nan;
            cold_mean[i] = all ? -mean : nan;
        }
        for (std::size_t t = 0; t < nt; ++t) {
            const struct {
                const std::vector<double>* dev;
                std::vector<Extent>* out;
            } kinds[] = {{&warm, &out.warm_any},
                         {&cold, &out.cold_any},
                         {&warm_mean, &out.warm_mean},
                         {&cold_mean, &out.cold_mean}};
            for (const auto& k : kinds) {
                Extent e = profile_extent(fields.x, *k.dev, fields.threshold[t]);
                if (!std::isfinite(e.x)) continue;
                e.month = static_cast<int>(m) + 1;
                Extent& best = (*k.out)[t];
                // The strict comparison keeps the earlier month on a tie.
                if (!std::isfinite(best.x) || e.x > best.x) best = e;
                best.to_end = best.to_end || e.to_end;
            }
        }
    }
    return out;
}

int farthest_extent_month(const SideExtents& e, std::size_t k) {
    if (k >= e.warm_any.size() || k >= e.cold_any.size()) return 0;
    const Extent& a = e.warm_any[k];
    const Extent& b = e.cold_any[k];
    // A tie goes to the warm side. With neither side finite, a.month is still 0.
    return !std::isfinite(b.x) || (std::isfinite(a.x) && a.x >= b.x) ? a.month : b.month;
}

}  // namespace permit
