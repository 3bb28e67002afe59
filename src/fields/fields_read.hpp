#pragma once
// Reading the fields file varn_fields.nc that `varn --netcdf` writes beside the result file:
// the change of the temperature against the undisturbed ground, and the extents of the anomaly
// for every threshold. Read with the NetCDF C library; every size and value is checked before
// it reaches a figure.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/file_names.hpp"
#include "core/file_read.hpp"

namespace fields_read {

using file_read::ReadError;

struct FieldsFile {
    std::vector<double> x;          // along the flow, m, increasing
    std::vector<double> z;          // depth of the layer rows, m, increasing
    std::vector<double> threshold;  // K, positive, increasing
    // change[m][k][i]: temperature change against the undisturbed ground (K) at the end of
    // month m + 1, layer row k, point i; NaN where the run has no value (beyond the model).
    std::vector<std::vector<std::vector<double>>> change;
    // Per threshold: extent of the anomaly downstream of the well, of any layer and of the
    // filter-layer mean, m; NaN where the run could not determine it.
    std::vector<double> extent, extent_mean;
    // undisturbed[m][k]: the undisturbed ground temperature (°C) at the end of month m + 1 in
    // layer row k; empty when the file does not hold it.
    std::vector<std::vector<double>> undisturbed;
    // aquifer_mean[m][i]: the filter-layer mean temperature (°C), the unrounded values of the
    // result file's monthly rows; empty when the file does not hold it.
    std::vector<std::vector<double>> aquifer_mean;
    double ellipse_lx = 0.0, ellipse_ly = 0.0;  // axes of the anomaly ellipse, m
    // How the run was made, from the file's global attributes; empty when the file does not say.
    std::string conduction;   // "specified" or "consistent"
    std::string site_values;  // "fixed" or "input"
    // The measured groundwater temperature the run was given (degC); empty when it was not.
    std::optional<double> groundwater_temperature;
    // The heat budget of each month of the final year (J per metre of section width, the
    // discrepancy in per cent); empty when the run kept none.
    struct Budget {
        std::vector<double> well, storage, surface, bottom, ends, lateral, layout, discrepancy;
    } budget;
    // Temperature of the water the well returns in each month (°C); empty when the file lacks it.
    std::vector<double> return_temperature;
    // Where the grid, not the physics, sets the answer: the run's findings, a line each, as it
    // printed them on standard error after "varn: grid: "; empty when it found none.
    std::vector<std::string> grid_warnings;
};

// The shape of the fields a run writes, as its result file shows it: months of the final year,
// layer rows of a section and points of the output grid (0 for an empty grid).
struct FieldsShape {
    std::size_t months = 0, nz = 0, nx = 0;
};

// Reads and checks the file; false with `err` (line 0) on the first fault. With `run_shape`
// (the shape of the result file beside it) a file whose dimensions differ is refused before any
// variable is read: the work is bounded by the result file's printed values, not by what a
// small compressed file may declare.
bool read_fields_file(const std::string& path, FieldsFile& out, ReadError& err,
                      const std::optional<FieldsShape>& run_shape = std::nullopt);

// The extents of the anomaly as the run stored them, per threshold (K, increasing): of any
// layer and of the filter-layer mean, m, with the run's codes kept (-1: no column reaches the
// threshold; other negative values: the anomaly reaches the end of the model); NaN where the
// file holds no value.
struct StoredExtents {
    std::vector<double> threshold, extent, extent_mean;
};

// Reads only the thresholds and the extents of the fields file at `path` (the thresholds and
// the mean's extents stay empty where the file lacks them); false with `err` when the file
// cannot be opened or its extents of any layer are not there as a run writes them.
bool read_stored_extents(const std::string& path, StoredExtents& out, ReadError& err);

// The largest extent over all thresholds and both kinds, or NaN when none is known.
double largest_extent(const FieldsFile& f);

}  // namespace fields_read
