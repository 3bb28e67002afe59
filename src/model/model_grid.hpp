#pragma once
// The grid of the vertical section: step and column counts, the layering into unsaturated
// zone, aquifer above the filter, filter section and ground below, the storage a run needs,
// the model arrays and the conduction coefficient of every cell.
#include <cstdint>

#include "core/gw.hpp"

// nstep_year = mon·step and ncol = mon·nc_y·step. Returns 0, or 1 after the storage entry
// when a count does not fit an int.
int grid_counts(Gw& gw);

// nzpu, nzA, nzH, nzS and nz from the thicknesses and Gdz, with their five log lines.
// Returns 0; 1 after a code-0 entry when a count does not fit an int, when the filter section
// rounds to no layer, or when a zone has a negative layer count.
int layer_counts(Gw& gw);

// Doubles that a TransportWork holds for a grid of ncol columns and nz layers (the flags
// counted as doubles); part of the storage estimate below.
double transport_work_doubles(double ncol, double nz);

// Bytes that the arrays of a run need: every model array (with `layouts` rows of column
// layouts), the transport's state vector, the integrator's scratch vectors and the conduction
// factors, and the pre-run's profile. Counts are passed as doubles so that no product can
// overflow.
double model_storage_bytes(double mon, double nstep_year, double ncol, double nz, double layouts);
double model_storage_bytes(const Gw& gw);

// The machine's physical memory in bytes (0 when it cannot be told).
double physical_memory_bytes();

// Writes the storage entry with the run's need in MB and returns 1.
int storage_error(Gw& gw, double bytes);

// Checks the run's storage against memory_limit (bytes; 0 = no limit) and that every
// element index fits an int, then allocates the model arrays in their fixed order (the
// column layouts after assigning them to the steps) and writes the two grid-size lines.
// Returns 0, or 1 after the storage entry.
int allocate_model(Gw& gw, double memory_limit);

// Conduction coefficients of every cell (with the bottom condition BCST) and the layer
// thicknesses: Gdz everywhere in the established form; in the consistent form each zone's
// thickness from the input divided evenly among its layers, so that the water table and the
// filter's top and bottom lie where the input puts them.
void fill_coefficients(Gw& gw);

// Volumetric heat capacity of layer k (J/(m³·K)): the solid's in the unsaturated zone (its
// coefficient is lamb_A / cvs), the aquifer's bulk value in every saturated layer and in the
// row below the section.
inline double layer_capacity(const Gw& gw, int k) { return k <= gw.nzA - gw.nzpu ? gw.cvs : gw.cv; }

// Depth of layer k's node below the surface (m), k = 0..nz: k·Gdz as a running sum in the
// established form, where the surface row is a node one layer above the first; the centre of
// the layer in the consistent form, where the surface temperature acts on the top face of
// layer 1.
double layer_depth(const Gw& gw, int k);

// Thicknesses the model gives the unsaturated zone, the saturated part above the filter, the
// filter section and the ground below (m), from its layers.
struct ModelZones {
    double unsaturated = 0, above_filter = 0, filter = 0, below = 0;
};
ModelZones model_zones(const Gw& gw);

