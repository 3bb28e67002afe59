/*
 * Adds plan fields, each in its own frame along the flow, on one north-up raster. A Box is first
 * grown over the fields, make_raster sizes a zero raster from it, and add_field then rotates the
 * raster's cell centres back into a field's frame and samples there. Going from raster to field
 * gives a covered cell one sample per field and month, so the rotation leaves no holes. field_at
 * does the same lookup for a single point, without a raster.
 */
#include "area/combine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "permit/plan_contours.hpp"
#include "permit/receptors.hpp"

namespace area {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Expects ascending coordinates. Fewer than two points give infinity, which drops out of the
// minimum in Box::add.
double finest_step(const std::vector<double>& v) {
    double d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < v.size(); ++i) d = std::min(d, v[i] - v[i - 1]);
    return d;
}

}  // namespace

void map_to_plan(const Placement& p, double east, double north, double& x, double& y) {
    // The same rotation as a receptor's into its run's plan frame.
    permit::to_flow_frame(permit::MapOrientation{p.east, p.north, p.azimuth}, east, north, x, y);
}

void Box::add(const plan_field::PlanField& f, const Placement& p) {
    if (f.x.empty() || f.y.empty()) return;
    const double s = std::sin(p.azimuth * kDegree), c = std::cos(p.azimuth * kDegree);
    for (const double x : {f.x.front(), f.x.back()})
        for (const double y : {f.y.front(), f.y.back()}) {
            // The azimuth runs clockwise from north, so the flow points to (s, c) in east and
            // north, and its left is (-c, s). At azimuth 90 the plan point x = 100, y = 20 lies
            // 100 m east and 20 m north of the well.
            const double e = p.east + x * s - y * c, n = p.north + x * c + y * s;
            // The first corner sets all four sides; otherwise the zero defaults would stretch the
            // box to the map's origin.
            if (empty) {
                west = east = e;
                south = north = n;
                empty = false;
            }
            west = std::min(west, e);
            east = std::max(east, e);
            south = std::min(south, n);
            north = std::max(north, n);
        }
    const double h = std::min(finest_step(f.x), finest_step(f.y));
    // Zero stands for no spacing seen yet, so the first one is taken as it is instead of losing to
    // 0 in the minimum.
    if (std::isfinite(h) && h > 0.0) finest = finest > 0.0 ? std::min(finest, h) : h;
}

Raster make_raster(const Box& box, std::size_t months, double anchor_east, double anchor_north) {
    Raster r;
    r.months = months;
    r.cell = box.finest > 0.0 ? box.finest : 1.0;
    const double area = (box.east - box.west + r.cell) * (box.north - box.south + r.cell);
    const double per_cell = static_cast<double>(std::max<std::size_t>(months, 1));
    // The cell grows until area times months over cell squared meets the cap. An area of 12e6
    // square metres with 12 months at 2 m would need 36e6 values, so the cell becomes sqrt(12),
    // about 3.46 m.
    if (area / (r.cell * r.cell) * per_cell > kMostRasterValues)
        r.cell = std::sqrt(area * per_cell / kMostRasterValues);
    // Cells counted from the anchor, so that it is a cell's centre.
    const auto cell_of = [&](double d) { return std::floor(d / r.cell + 0.5); };
    // Cell k has its centre k cells from the anchor. With the anchor at 0 and 10 m cells, a box
    // from -32 to 47 gives k from -3 to 5: nine columns, with the raster's west edge at -35.
    const double k_min = cell_of(box.west - anchor_east), k_max = cell_of(box.east - anchor_east);
    const double l_min = cell_of(box.south - anchor_north), l_max = cell_of(box.north - anchor_north);
    r.columns = static_cast<int>(k_max - k_min) + 1;
    r.rows = static_cast<int>(l_max - l_min) + 1;
    r.west = anchor_east + (k_min - 0.5) * r.cell;
    r.south = anchor_north + (l_min - 0.5) * r.cell;
    r.dT.assign(months * static_cast<std::size_t>(r.columns) * static_cast<std::size_t>(r.rows), 0.0);
    return r;
}

void add_field(Raster& r, const plan_field::PlanField& f, const Placement& p) {
    if (f.x.empty() || f.y.empty()) return;
    const std::size_t months = std::min(r.months, f.months);
    const std::vector<std::vector<double>> slices = field_months(f);
    // Only the cells of the field's own box on the map can lie in its grid.
    Box own;
    own.add(f, p);
    // The clamp keeps the indices valid where the field's box touches or passes the raster's rim.
    const auto index = [&](double d, int n) { return std::clamp(static_cast<int>(std::floor(d / r.cell)), 0, n - 1); };
    const int c0 = index(own.west - r.west, r.columns), c1 = index(own.east - r.west, r.columns);
    const int r0 = index(own.south - r.south, r.rows), r1 = index(own.north - r.south, r.rows);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            double x = 0.0, y = 0.0;
            map_to_plan(p, r.easting(col), r.northing(row), x, y);
            // A rotated field does not fill its north-up box; the cells in the corners get nothing
            // from it.
            if (x < f.x.front() || x > f.x.back() || y < f.y.front() || y > f.y.back()) continue;
            for (std::size_t m = 0; m < months; ++m) {
                const double v = permit::plan_value(f.x, f.y, slices[m], x, y);
                // An unknown value adds nothing, since one NaN would wipe out the sum of the other
                // systems in that cell.
                if (!std::isnan(v)) r.dT[r.at(m, row, col)] += v;
            }
        }
}

std::vector<std::vector<double>> field_months(const plan_field::PlanField& f) {
    std::vector<std::vector<double>> out;
    for (std::size_t m = 0; m < f.months; ++m) out.push_back(permit::plan_month(f, m));
    return out;
}

double field_at(const plan_field::PlanField& f, const std::vector<std::vector<double>>& months, const Placement& p,
                std::size_t m, double east, double north) {
    if (f.x.empty() || f.y.empty() || m >= months.size()) return 0.0;
    double x = 0.0, y = 0.0;
    map_to_plan(p, east, north, x, y);
    if (x < f.x.front() || x > f.x.back() || y < f.y.front() || y > f.y.back()) return 0.0;
    const double v = permit::plan_value(f.x, f.y, months[m], x, y);
    return std::isnan(v) ? 0.0 : v;
}

// Months lie one after another in dT, so a month is one contiguous run of n values; m must be
// below r.months.
std::vector<double> raster_month(const Raster& r, std::size_t m) {
    const std::size_t n = static_cast<std::size_t>(r.rows) * static_cast<std::size_t>(r.columns);
    return std::vector<double>(r.dT.begin() + static_cast<std::ptrdiff_t>(m * n),
                               r.dT.begin() + static_cast<std::ptrdiff_t>((m + 1) * n));
}

std::vector<double> raster_largest(const Raster& r) {
    const std::size_t n = static_cast<std::size_t>(r.rows) * static_cast<std::size_t>(r.columns);
    std::vector<double> out(n, 0.0);
    for (std::size_t m = 0; m < r.months; ++m)
        for (std::size_t i = 0; i < n; ++i) {
            const double v = r.dT[m * n + i];
            // Compared by magnitude but stored with its sign; on a tie the earlier month stays.
            if (std::fabs(v) > std::fabs(out[i])) out[i] = v;
        }
    return out;
}

}  // namespace area
