#pragma once
// The combined temperature change of several systems in one aquifer, by superposition: each
// system's plan field (x along the flow from its return well, y to the left) is laid on one
// north-up raster and the changes are added cell by cell. The heat transport of every run is
// linear in the change for its flow field, so the sum is the change of all systems together as
// long as their flow fields do not interact (see the README for where that stops holding).
#include <cstddef>
#include <vector>

#include "fields/plan_field.hpp"

namespace area {

// Where a system's plan field lies on the map: its return well and the flow azimuth (degrees
// clockwise from grid north, the direction the water flows to).
struct Placement {
    double east = 0.0, north = 0.0;
    double azimuth = 0.0;
};

// A map point in a system's plan frame: x along the flow from its return well, y to its left.
void map_to_plan(const Placement& p, double east, double north, double& x, double& y);

// The map's box that holds plan fields, grown field by field.
struct Box {
    double west = 0.0, east = 0.0, south = 0.0, north = 0.0;
    double finest = 0.0;  // the finest plan spacing seen, m
    bool empty = true;
    void add(const plan_field::PlanField& f, const Placement& p);
};

// The north-up raster of the combined field: cell centres at west + (c + 0.5) cell and
// south + (r + 0.5) cell; rows run from south to north. dT[(m * rows + r) * columns + c], K.
struct Raster {
    double west = 0.0, south = 0.0, cell = 0.0;
    int columns = 0, rows = 0;
    std::size_t months = 0;
    std::vector<double> dT;

    double easting(int c) const { return west + (c + 0.5) * cell; }
    double northing(int r) const { return south + (r + 0.5) * cell; }
    std::size_t at(std::size_t m, int r, int c) const {
        return (m * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r)) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(c);
    }
};

// The most values (cells times months) the combined raster holds: 96 MB of doubles. A larger
// area gets coarser cells.
inline constexpr double kMostRasterValues = 12e6;

// A zero raster over the box, with cells as fine as the finest plan spacing, made coarser only
// where the raster would pass kMostRasterValues. `anchor` (a return well) is a cell centre, so
// that a single system's well falls on a cell's centre.
Raster make_raster(const Box& box, std::size_t months, double anchor_east, double anchor_north);

// Adds a system's plan field to the raster: at every cell centre inside its plan grid the
// field's value, bilinear between its grid points. The field's months must be the raster's.
void add_field(Raster& r, const plan_field::PlanField& f, const Placement& p);

// A system's change at a map point in month m (from 0), bilinear in its plan grid; 0 outside
// it (the plan grid reaches past the plume by the distance a year's conduction spreads heat) and
// where the field is unknown.
// `months` are the field's months as plan_month gives them (taken once per field).
double field_at(const plan_field::PlanField& f, const std::vector<std::vector<double>>& months, const Placement& p,
                std::size_t m, double east, double north);
std::vector<std::vector<double>> field_months(const plan_field::PlanField& f);

// The raster's month m as rows from south to north, and its largest change of the year (the
// value of the largest magnitude, signed).
std::vector<double> raster_month(const Raster& r, std::size_t m);
std::vector<double> raster_largest(const Raster& r);

}  // namespace area
