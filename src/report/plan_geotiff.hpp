#pragma once
// The plan field on the map as a GeoTIFF: one band per month of the final year and a last band
// of the year's largest change (signed), north-up in the site's coordinate system, so that QGIS
// or any GDAL tool lays it under the site plan.
#include <string>

#include "fields/plan_field.hpp"
#include "report/figures.hpp"

namespace report {

// The raster's cells: square, of side `cell` m, with the return well at the centre of one.
struct RasterLayout {
    double cell = 0.0;   // m
    double west = 0.0;   // easting of the raster's left edge, m
    double north = 0.0;  // northing of its top edge, m
    int columns = 0, rows = 0;
};

// The north-up raster that covers the plan grid placed at the well and turned to the flow
// azimuth (E = E_well + x sin a - y cos a, N = N_well + x cos a + y sin a), with cells as fine as
// the plan grid's finest spacing, made coarser only where the raster would pass 4e6 cells.
RasterLayout raster_layout(const plan_field::PlanField& f, const MapOrientation& map);

// The GeoTIFF's bytes: Float64 bands, the cells whose centre lies outside the plan grid no data
// (-9999), the coordinate system `crs` ("EPSG:NNNN"). Made in GDAL's memory, so that the caller
// writes it through the atomic write. False with `error` when GDAL cannot make it.
bool plan_geotiff(const plan_field::PlanField& f, const MapOrientation& map, const std::string& crs, std::string& bytes,
                  std::string& error);

}  // namespace report
