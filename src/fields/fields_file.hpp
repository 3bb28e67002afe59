#pragma once
// The fields file: a NetCDF-4 file following the CF conventions (1.8) with the monthly sections,
// the temperature change against the undisturbed ground, the monthly aquifer means, the plan
// view and the extents of the anomaly at several thresholds, for post-processing in tools
// such as xarray or ParaView. Global attributes carry every parameter as the run used it.
#include <string>

#include "core/gw.hpp"
#include "fields/fields_recorder.hpp"

// The bytes of the file, made in memory from the recorded values and the run's parameters;
// history names the moment of the run, name the file in messages. Throws NetcdfError.
std::string fields_file_image(const std::string& name, const Gw& gw, const FieldsRecorder& fields,
                              const std::string& history);

// Writes the file at path (replacing it whole, through the atomic write of core/). Throws
// NetcdfError when the file cannot be made or written.
void write_fields_file(const std::string& path, const Gw& gw, const FieldsRecorder& fields, const std::string& history);
