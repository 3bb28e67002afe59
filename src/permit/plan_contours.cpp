#include "permit/plan_contours.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace permit {

namespace {

const double kMissing = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Index i with xs[i] <= x <= xs[i + 1]; false outside.
bool bracket(const std::vector<double>& xs, double x, std::size_t& i) {
    if (xs.size() < 2 || !(x >= xs.front()) || !(x <= xs.back())) return false;
    i = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
    i = i == 0 ? 0 : i - 1;
    if (i + 1 >= xs.size()) i = xs.size() - 2;
    return true;
}

double segment_distance(const PlanPoint& p, const PlanPoint& a, const PlanPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether p lies inside the ring (crossing count of a ray in +x).
bool ring_holds(const PlanRing& ring, const PlanPoint& p) {
    bool in = false;
    for (std::size_t a = 0, b = ring.size() - 1; a < ring.size(); b = a++) {
        const PlanPoint& u = ring[a];
        const PlanPoint& v = ring[b];
        if ((u.y > p.y) != (v.y > p.y) && p.x < (v.x - u.x) * (p.y - u.y) / (v.y - u.y) + u.x) in = !in;
    }
    return in;
}

// The grid with a border of points outside the region all round, on the grid's own edge: a
// region that reaches the edge is closed along it.
struct Padded {
    std::size_t nx, ny;  // with the border
    std::vector<double> X, Y;
    std::vector<double> s;  // the values, signed so that the region is s > t; NaN on the border
    double t;

    double value(std::size_t i, std::size_t j) const { return s[j * nx + i]; }
    bool inside(std::size_t i, std::size_t j) const { return value(i, j) > t; }

    // Edge keys: 2 (j nx + i) for the edge from (i, j) to (i + 1, j), one more for the edge from
    // (i, j) to (i, j + 1).
    PlanPoint crossing(std::size_t key) const {
        const std::size_t node = key / 2;
        const std::size_t i = node % nx, j = node / nx;
        const std::size_t i2 = key % 2 == 0 ? i + 1 : i, j2 = key % 2 == 0 ? j : j + 1;
        // From the point inside the region towards the one outside, so that both cells of the
        // edge place the crossing at the same bits.
        const bool first_in = inside(i, j);
        const std::size_t ia = first_in ? i : i2, ja = first_in ? j : j2;
        const std::size_t ib = first_in ? i2 : i, jb = first_in ? j2 : j;
        const double va = value(ia, ja), vb = value(ib, jb);
        const double f = std::isnan(vb) ? 0.5 : (va - t) / (va - vb);
        return {X[ia] + f * (X[ib] - X[ia]), Y[ja] + f * (Y[jb] - Y[ja])};
    }
};

}  // namespace

std::vector<double> plan_month(const plan_field::PlanField& f, std::size_t month) {
    const std::size_t n = f.x.size() * f.y.size();
    return std::vector<double>(f.change.begin() + static_cast<std::ptrdiff_t>(month * n),
                               f.change.begin() + static_cast<std::ptrdiff_t>((month + 1) * n));
}

std::vector<double> plan_envelope(const plan_field::PlanField& f, bool warm) {
    const std::size_t n = f.x.size() * f.y.size();
    std::vector<double> env(n, kMissing);
    for (std::size_t m = 0; m < f.months; ++m)
        for (std::size_t k = 0; k < n; ++k) {
            const double v = f.change[m * n + k];
            if (!std::isnan(v) && (std::isnan(env[k]) || (warm ? v > env[k] : v < env[k]))) env[k] = v;
        }
    return env;
}

std::vector<double> plan_largest_change(const plan_field::PlanField& f) {
    const std::size_t n = f.x.size() * f.y.size();
    std::vector<double> out(n, kMissing);
    for (std::size_t m = 0; m < f.months; ++m)
        for (std::size_t k = 0; k < n; ++k) {
            const double v = f.change[m * n + k];
            if (!std::isnan(v) && (std::isnan(out[k]) || std::fabs(v) > std::fabs(out[k]))) out[k] = v;
        }
    return out;
}

double plan_value(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& values,
                  double x, double y) {
    std::size_t i = 0, j = 0;
    if (values.size() != xs.size() * ys.size() || !bracket(xs, x, i) || !bracket(ys, y, j)) return kMissing;
    const std::size_t nx = xs.size();
    const double u = (x - xs[i]) / (xs[i + 1] - xs[i]), w = (y - ys[j]) / (ys[j + 1] - ys[j]);
    const double v00 = values[j * nx + i], v10 = values[j * nx + i + 1];
    const double v01 = values[(j + 1) * nx + i], v11 = values[(j + 1) * nx + i + 1];
    // Bilinear interpolation in the cell: first along x on both rows, then across.
    const double low = v00 + (v10 - v00) * u, high = v01 + (v11 - v01) * u;
    return low + (high - low) * w;
}

double twice_ring_area(const PlanRing& ring) {
    double a = 0.0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const PlanPoint& p = ring[k];
        const PlanPoint& q = ring[(k + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

std::vector<PlanRing> trace_outline(const std::vector<double>& xs, const std::vector<double>& ys,
                                    const std::vector<double>& values, double threshold, bool warm) {
    std::vector<PlanRing> rings;
    if (xs.size() < 2 || ys.size() < 2 || values.size() != xs.size() * ys.size()) return rings;
    Padded g{xs.size() + 2, ys.size() + 2, {}, {}, {}, threshold};
    g.X.push_back(xs.front());
    g.X.insert(g.X.end(), xs.begin(), xs.end());
    g.X.push_back(xs.back());
    g.Y.push_back(ys.front());
    g.Y.insert(g.Y.end(), ys.begin(), ys.end());
    g.Y.push_back(ys.back());
    g.s.assign(g.nx * g.ny, kMissing);
    for (std::size_t j = 0; j < ys.size(); ++j)
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double v = values[j * xs.size() + i];
            g.s[(j + 1) * g.nx + i + 1] = warm ? v : -v;
        }
    // Within each cell, a piece of outline from the edge where its counter-clockwise walk leaves
    // the region to the edge where it enters it: the region then lies on the piece's left.
    std::vector<std::size_t> next(2 * g.nx * g.ny, kNone);
    for (std::size_t j = 0; j + 1 < g.ny; ++j)
        for (std::size_t i = 0; i + 1 < g.nx; ++i) {
            const bool c[4] = {g.inside(i, j), g.inside(i + 1, j), g.inside(i + 1, j + 1), g.inside(i, j + 1)};
            const std::size_t key[4] = {2 * (j * g.nx + i), 2 * (j * g.nx + i + 1) + 1, 2 * ((j + 1) * g.nx + i),
                                        2 * (j * g.nx + i) + 1};
            int exits[2], enters[2], ne = 0, nn = 0;
            for (int k = 0; k < 4; ++k) {
                const bool a = c[k], b = c[(k + 1) % 4];
                if (a && !b) exits[ne++] = k;
                if (!a && b) enters[nn++] = k;
            }
            if (ne == 1) {
                next[key[exits[0]]] = key[enters[0]];
            } else if (ne == 2) {
                // A saddle: the centre joins the two corners inside the region or parts them.
                const double centre =
                    0.25 * (g.value(i, j) + g.value(i + 1, j) + g.value(i + 1, j + 1) + g.value(i, j + 1));
                const int turn = centre > g.t ? 1 : 3;
                for (int e = 0; e < 2; ++e) next[key[exits[e]]] = key[(exits[e] + turn) % 4];
            }
        }
    for (std::size_t start = 0; start < next.size(); ++start) {
        if (next[start] == kNone) continue;
        PlanRing ring;
        for (std::size_t k = start; next[k] != kNone;) {
            const PlanPoint p = g.crossing(k);
            if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y) ring.push_back(p);
            const std::size_t after = next[k];
            next[k] = kNone;
            k = after;
        }
        while (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y) ring.pop_back();
        // Pieces that run along the grid's edge without enclosing anything leave no area.
        if (ring.size() >= 3 && twice_ring_area(ring) != 0.0) rings.push_back(std::move(ring));
    }
    return rings;
}

std::vector<std::vector<PlanRing>> group_polygons(const std::vector<PlanRing>& rings) {
    std::vector<std::vector<PlanRing>> polygons;
    std::vector<std::size_t> outer_of;  // ring index of each polygon's outer ring
    for (std::size_t k = 0; k < rings.size(); ++k)
        if (twice_ring_area(rings[k]) > 0.0) {
            polygons.push_back({rings[k]});
            outer_of.push_back(k);
        }
    for (const PlanRing& hole : rings) {
        if (twice_ring_area(hole) > 0.0) continue;
        // The smallest outer ring that holds the hole.
        std::size_t best = kNone;
        for (std::size_t p = 0; p < polygons.size(); ++p)
            if (ring_holds(polygons[p][0], hole[0]) &&
                (best == kNone || twice_ring_area(polygons[p][0]) < twice_ring_area(polygons[best][0])))
                best = p;
        if (best != kNone) polygons[best].push_back(hole);
    }
    return polygons;
}

double distance_to_rings(const std::vector<PlanRing>& rings, double x, double y) {
    double best = -1.0;
    const PlanPoint p{x, y};
    for (const PlanRing& ring : rings)
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const double d = segment_distance(p, ring[k], ring[(k + 1) % ring.size()]);
            if (best < 0.0 || d < best) best = d;
        }
    return best;
}

}  // namespace permit
