#pragma once
// The plan field of a fields file: the change of the filter-layer mean temperature against the
// undisturbed ground, month by month, on a plan grid along (x_plan) and across (y) the flow from
// the return well, with how the run made it and, when the run knew its site, the coordinate
// system it placed the field in. Read with the NetCDF C library; every size is checked against
// what the file can hold before any value is read.
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace plan_field {

struct PlanField {
    std::vector<double> x;  // along the flow from the return well, m, increasing
    std::vector<double> y;  // across the flow, positive to the left looking downstream, m, increasing
    std::size_t months = 0;
    // change[(m * y.size() + j) * x.size() + i]: K at the end of month m + 1, NaN where unknown.
    std::vector<double> change;
    std::string method;  // how the run computed the field; empty when the file does not say
    double spacing_m = std::numeric_limits<double>::quiet_NaN();  // plan spacing across the flow
    std::string note;  // why the model could not represent the site; empty when it could
    std::string epsg;  // "EPSG:NNNN" of the field's map coordinates; empty without them
    // The field's own map coordinates [j * x.size() + i] (m); empty when the file has none.
    std::vector<double> easting, northing;

    double at(std::size_t m, std::size_t j, std::size_t i) const { return change[(m * y.size() + j) * x.size() + i]; }
};

enum class ReadStatus {
    absent,   // a fields file without a plan field (the default form, older files)
    read,     // `out` holds the field
    refused,  // the file or its field is not one a run writes; `error` says why
};

// Reads the plan field of the fields file at path. A file that cannot be opened as NetCDF is
// refused; one without the variable plan_temperature_change is absent.
ReadStatus read_plan_field(const std::string& path, PlanField& out, std::string& error);

}  // namespace plan_field
