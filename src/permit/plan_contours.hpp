#pragma once
// The plan field as numbers for the map and the permit checks: its value at any point of the
// plan (bilinear between the grid points), a month's or the year's largest change, and the
// outlines where the change passes a threshold, traced by marching squares on the plan grid.
#include <cstddef>
#include <vector>

#include "fields/plan_field.hpp"

namespace permit {

// A point of the plan frame: x along the flow from the well, y across it to the left (m).
struct PlanPoint {
    double x, y;
};

// The month's change (K) on the plan grid, [j * x.size() + i].
std::vector<double> plan_month(const plan_field::PlanField& f, std::size_t month);
// Per grid point over the months: the largest warming (warm) or the strongest cooling (cold),
// signed; NaN where no month has a value.
std::vector<double> plan_envelope(const plan_field::PlanField& f, bool warm);
// Per grid point over the months: the value of the largest magnitude, signed; NaN where no month
// has a value.
std::vector<double> plan_largest_change(const plan_field::PlanField& f);

// The value at (x, y) of `values` on the grid xs × ys, bilinear in the cell that holds the point;
// NaN outside the grid or where a corner of the cell is unknown.
double plan_value(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& values,
                  double x, double y);

// A closed outline in the plan frame (x along the flow, y to its left, m); the last point joins
// the first without repeating it.
using PlanRing = std::vector<PlanPoint>;

// Twice the signed area of a ring, positive when it runs counter-clockwise in (x, y).
double twice_ring_area(const PlanRing& ring);

// The outlines of the region where `values` exceeds `threshold` (warm: v > threshold; cold:
// v < -threshold), traced by marching squares with linear interpolation along the cell edges
// (Lorensen & Cline 1987, in two dimensions); a saddle cell is split by its centre value, the
// mean of its corners. A region reaching the grid's edge is closed along that edge. Each ring
// keeps the region on its left: outer rings run counter-clockwise, holes clockwise. Unknown
// values (NaN) count as below the threshold; a crossing next to one lies halfway.
std::vector<PlanRing> trace_outline(const std::vector<double>& xs, const std::vector<double>& ys,
                                    const std::vector<double>& values, double threshold, bool warm);

// The rings grouped as polygons: each outer ring followed by the holes that lie in it.
std::vector<std::vector<PlanRing>> group_polygons(const std::vector<PlanRing>& rings);

// Shortest distance from (x, y) to the edges of the rings; negative when there is none.
double distance_to_rings(const std::vector<PlanRing>& rings, double x, double y);

}  // namespace permit
