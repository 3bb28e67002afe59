#pragma once
// The grid of the vertical section: step and column counts, the layering into unsaturated
// zone, aquifer above the filter, filter section and ground below, the storage a run needs,
// the model arrays and the conduction coefficient of every cell.
#include <cstdint>

#include "core/checked_inputs.hpp"
#include "core/model.hpp"
#include "core/run_options.hpp"
#include "core/run_state.hpp"
#include "model/layers.hpp"
#include "model/setup_check.hpp"

// nstep_year = mon·step and ncol = mon·nc_y·step. A storage fault when a count does not fit an int.
SetupCheck grid_counts(const CheckedInputs& in, Model& model);

// nzpu, nzA, nzH, nzS and nz from the thicknesses and Gdz. A storage fault (counts left unset)
// when a count does not fit an int; with the counts set, a fault when the filter section rounds
// to no layer or a zone has a negative layer count.
SetupCheck layer_counts(const CheckedInputs& in, Model& model);

// Doubles that a TransportWork holds for a grid of ncol columns and nz layers (the flags
// counted as doubles); part of the storage estimate below.
double transport_work_doubles(double ncol, double nz);

// Bytes that the arrays of a run need: every model array (with `layouts` rows of column
// layouts), the transport's state vector, the integrator's scratch vectors and the conduction
// factors, and the pre-run's profile. Counts are passed as doubles so that no product can
// overflow.
double model_storage_bytes(double mon, double nstep_year, double ncol, double nz, double layouts);
double model_storage_bytes(const CheckedInputs& in, const Model& model);

// The machine's physical memory in bytes (0 when it cannot be told).
double physical_memory_bytes();

// Checks the run's storage against memory_limit (bytes; 0 = no limit) and that every
// element index fits an int, then allocates the model arrays in their fixed order (the
// column layouts after assigning them to the steps). A storage fault when they cannot be had.
SetupCheck allocate_model(const CheckedInputs& in, Model& model, RunState& run, double memory_limit);

// Conduction coefficients of every cell (with the bottom condition BCST) and the layer
// thicknesses: Gdz everywhere in the established form; in the consistent form each zone's
// thickness from the input divided evenly among its layers, so that the water table and the
// filter's top and bottom lie where the input puts them.
void fill_coefficients(const CheckedInputs& in, Model& model);
