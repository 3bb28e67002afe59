#pragma once
// The optional fields file (varn --netcdf[=FILE]) seen from the run: where it goes, the extents
// that only it needs, and writing it without touching the log or the result file.
#include <memory>
#include <string>

#include "core/gw.hpp"
#include "fields/fields_recorder.hpp"

// Exit status and result code of a run that completed and wrote its two files but could not
// write the fields file it was asked for.
inline constexpr int kFieldsFileFailed = 3;

// The recorder of a run that asked for the fields file, nullptr otherwise.
std::unique_ptr<FieldsRecorder> fields_recorder_for(const Gw& gw);

// Where the fields file goes: the given name, or varn_fields.nc beside the result file.
std::string fields_file_path(const RunOptions& opt, const std::string& result_path);

// Before a run that asks for the fields file: refuses a name that is one of the run's own files
// (input, log, result file, the folder's lock file) or that stands for anything but a regular file or a link. Touches
// no file. Returns an empty text, or why the run cannot start.
std::string prepare_fields_file(const RunOptions& opt, const std::string& input_path, const std::string& log_path,
                                const std::string& result_path);

// Once the run holds its folder and its input has passed: removes the fields file of an earlier
// run, as the log and the result file are replaced too, so that a run that fails later leaves
// none that looks like its own. varn_fields.nc beside the result file goes also for a run
// without --netcdf or with another name, since the report and the study read it as the fields
// of the log beside it. Returns an empty text, or why a file could not be removed.
std::string remove_earlier_fields_file(const RunOptions& opt, const std::string& result_path);

// Takes the extents at a month end of the final year: the 1 K extents into Lmax and Lmax_mean,
// and, with a recorder, every threshold of the fields file from the same scan of the field.
void take_final_year_extents(Gw& gw, FieldsRecorder* fields);

// Writes the fields file under a temporary name beside it and renames it into place. Returns an
// empty text, or why the file could not be written (the run then ends with kFieldsFileFailed).
std::string write_fields(const Gw& gw, const FieldsRecorder& fields, const std::string& result_path);
