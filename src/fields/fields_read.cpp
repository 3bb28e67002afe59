#include "fields/fields_read.hpp"

#include <netcdf.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/constants.hpp"
#include "core/file_read.hpp"
#include "fields/fields_variables.hpp"

namespace fields_read {

namespace {

// No run writes a temperature, a change or a length beyond ±1e6.
constexpr double kLargestValue = 1e6;
// Positions along the flow go as far as varn's output grid may reach: its most points at the
// widest spacing it accepts.
constexpr double kLargestPosition = varn::kMaxOutputPoints * varn::kMaxAnomalyLength;
// Most values one variable may hold; far above any run, and a bound on the memory taken.
constexpr std::size_t kMostValues = 50'000'000;
constexpr std::size_t kMostPoints = 1'000'000;
// No month of a run moves more heat than this through a metre of section width (J/m).
constexpr double kLargestHeat = 1e18;
// Most section rows (months times layers): 365 periods of 1000 layers stay below it.
constexpr std::size_t kMostRows = 1'000'000;

const double kMissing = std::numeric_limits<double>::quiet_NaN();

using fields_variables::Dim;
using fields_variables::dimension_names;
using fields_variables::name;
using fields_variables::Var;

// One open file and the first fault met in it.
struct Nc {
    int id = -1;
    std::string path;
    ReadError* err = nullptr;
};

bool fail(Nc& nc, const std::string& what) {
    *nc.err = ReadError{nc.path, 0, what};
    return false;
}

bool dim_length(Nc& nc, const char* name, std::size_t most, std::size_t& len) {
    int dim = 0;
    if (nc_inq_dimid(nc.id, name, &dim) != NC_NOERR) return fail(nc, std::string("has no dimension ") + name);
    if (nc_inq_dimlen(nc.id, dim, &len) != NC_NOERR) return fail(nc, std::string("cannot read dimension ") + name);
    if (len < 1 || len > most)
        return fail(nc, std::string("dimension ") + name + " has length " + std::to_string(len) + "; expected 1 to " +
                            std::to_string(most));
    return true;
}

// Reads variable `name`, whose dimensions must be exactly `dims` (empty for a scalar), into v.
// Values equal to the variable's fill value or not numbers become NaN; any other value beyond
// ±1e6 is refused.
bool read_var(Nc& nc, const char* name, const std::vector<const char*>& dims, std::vector<double>& v,
              double largest = kLargestValue) {
    int var = 0;
    if (nc_inq_varid(nc.id, name, &var) != NC_NOERR) return fail(nc, std::string("has no variable ") + name);
    int ndims = 0;
    if (nc_inq_varndims(nc.id, var, &ndims) != NC_NOERR || ndims != static_cast<int>(dims.size()))
        return fail(nc, std::string("variable ") + name + " has " + std::to_string(ndims) + " dimensions, expected " +
                            std::to_string(dims.size()));
    int ids[NC_MAX_VAR_DIMS];
    nc_inq_vardimid(nc.id, var, ids);
    std::size_t count = 1;
    for (int d = 0; d < ndims; ++d) {
        char dim_name[NC_MAX_NAME + 1] = {};
        std::size_t len = 0;
        nc_inq_dim(nc.id, ids[d], dim_name, &len);
        if (std::string(dim_name) != dims[static_cast<std::size_t>(d)])
            return fail(nc, std::string("variable ") + name + ": dimension " + std::to_string(d + 1) + " is " +
                                dim_name + ", expected " + dims[static_cast<std::size_t>(d)]);
        count *= len;
        if (count > kMostValues) return fail(nc, std::string("variable ") + name + " is larger than any run writes");
    }
    v.assign(count, 0.0);
    if (nc_get_var_double(nc.id, var, v.data()) != NC_NOERR)
        return fail(nc, std::string("cannot read the values of variable ") + name);
    double fill = NC_FILL_DOUBLE;
    nc_get_att_double(nc.id, var, "_FillValue", &fill);  // absent: the library's default fill
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Without a fill value of its own a variable is filled with the library's default, of a
        // float variable when it was stored in single precision.
        if (std::isnan(v[i]) || v[i] == fill || v[i] == static_cast<double>(NC_FILL_FLOAT)) {
            v[i] = kMissing;
        } else if (!(std::fabs(v[i]) <= largest)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.6g", v[i]);
            const char* bound = largest == kLargestValue ? "1e6" : largest == kLargestPosition ? "1e9" : "1e18";
            return fail(nc, std::string("variable ") + name + ", value " + std::to_string(i + 1) + ", is " + buf +
                                ", outside \u00b1" + bound + ": no run writes such a value");
        }
    }
    return true;
}

// A variable of the file with the dimensions the writer gives it.
bool read_var(Nc& nc, Var var, std::vector<double>& v, double largest = kLargestValue) {
    return read_var(nc, name(var), dimension_names(var), v, largest);
}

// A coordinate: every value known and strictly increasing.
bool read_axis(Nc& nc, Var axis, std::vector<double>& v, double largest = kLargestValue) {
    if (!read_var(nc, axis, v, largest)) return false;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (std::isnan(v[i]) || (i > 0 && !(v[i] > v[i - 1])))
            return fail(nc, std::string("coordinate ") + name(axis) + " is not strictly increasing at value " +
                                std::to_string(i + 1));
    return true;
}

// Depths of the layer rows, increasing downward; z given as height (0 at the surface, negative
// below) is turned into depth.
bool read_depths(Nc& nc, std::vector<double>& z) {
    if (!read_var(nc, Var::z, z)) return false;
    const bool heights = z.size() > 1 && z.front() <= 0.0 && z[1] < z[0];
    if (heights)
        for (double& v : z) v = -v;
    for (std::size_t i = 0; i < z.size(); ++i)
        if (std::isnan(z[i]) || (i > 0 && !(z[i] > z[i - 1])))
            return fail(nc, "coordinate z is neither an increasing depth nor a decreasing height at value " +
                                std::to_string(i + 1));
    return true;
}

bool read_all(Nc& nc, FieldsFile& out, const std::optional<FieldsShape>& run_shape) {
    std::size_t nx = 0, nz = 0, months = 0, nt = 0;
    // The file of an empty output grid has no x dimension and no variable along x.
    int x_dim = 0, change_var = 0;
    const bool along_x = nc_inq_dimid(nc.id, name(Dim::x), &x_dim) == NC_NOERR ||
                         nc_inq_varid(nc.id, name(Var::temperature_change), &change_var) == NC_NOERR;
    if ((along_x && !dim_length(nc, name(Dim::x), kMostPoints, nx)) || !dim_length(nc, name(Dim::z), kMostPoints, nz) ||
        !dim_length(nc, name(Dim::month), 10000, months) || !dim_length(nc, name(Dim::threshold), 1000, nt))
        return false;
    // The size of the sections from the dimensions, before any variable is read: a small
    // compressed file can claim dimensions whose values would fill the memory.
    if (months * nz > kMostRows || months * nz * nx > kMostValues)
        return fail(nc, "its dimensions (month " + std::to_string(months) + ", z " + std::to_string(nz) + ", x " +
                            std::to_string(nx) + ") are larger than any run writes");
    // The result file of the run prints every value of its sections, so its shape bounds the
    // work by real bytes, not by what a small compressed file may declare.
    if (run_shape && (months != run_shape->months || nz != run_shape->nz || nx != run_shape->nx))
        return fail(nc, "its dimensions (month " + std::to_string(months) + ", z " + std::to_string(nz) + ", x " +
                            std::to_string(nx) + ") differ from the result file's (month " +
                            std::to_string(run_shape->months) + ", z " + std::to_string(run_shape->nz) + ", x " +
                            std::to_string(run_shape->nx) + "): it is not the fields file of this run");
    if ((along_x && !read_axis(nc, Var::x, out.x, kLargestPosition)) || !read_depths(nc, out.z) ||
        !read_axis(nc, Var::threshold, out.threshold))
        return false;
    if (!(out.threshold.front() > 0.0)) return fail(nc, "the thresholds must be positive");
    std::vector<double> flat;
    if (along_x && !read_var(nc, Var::temperature_change, flat)) return false;
    out.change.assign(months, std::vector<std::vector<double>>(nz, std::vector<double>(nx)));
    for (std::size_t m = 0, at = 0; m < months; ++m)
        for (std::size_t k = 0; k < nz; ++k)
            for (std::size_t i = 0; i < nx; ++i) out.change[m][k][i] = flat[at++];
    // Kept from the same run: the undisturbed temperature that the change is taken against.
    int undisturbed_id = 0;
    if (nc_inq_varid(nc.id, name(Var::undisturbed_temperature), &undisturbed_id) == NC_NOERR) {
        if (!read_var(nc, Var::undisturbed_temperature, flat)) return false;
        out.undisturbed.assign(months, std::vector<double>(nz));
        for (std::size_t m = 0, at = 0; m < months; ++m)
            for (std::size_t k = 0; k < nz; ++k) out.undisturbed[m][k] = flat[at++];
    }
    int mean_id = 0;
    if (along_x && nc_inq_varid(nc.id, name(Var::aquifer_mean_temperature), &mean_id) == NC_NOERR) {
        if (!read_var(nc, Var::aquifer_mean_temperature, flat)) return false;
        out.aquifer_mean.assign(months, std::vector<double>(nx));
        for (std::size_t m = 0, at = 0; m < months; ++m)
            for (std::size_t i = 0; i < nx; ++i) out.aquifer_mean[m][i] = flat[at++];
    }
    if (!read_var(nc, Var::anomaly_extent, out.extent) || !read_var(nc, Var::anomaly_extent_mean, out.extent_mean))
        return false;
    // An extent that could not be determined may also be written as a negative number.
    for (auto* list : {&out.extent, &out.extent_mean})
        for (double& e : *list)
            if (e < 0.0) e = kMissing;
    std::vector<double> scalar;
    if (!read_var(nc, Var::ellipse_lx, scalar)) return false;
    out.ellipse_lx = scalar[0];
    if (!read_var(nc, Var::ellipse_ly, scalar)) return false;
    out.ellipse_ly = scalar[0];
    // The heat budget, when the run kept one: all of its variables or none.
    int var = 0;
    if (nc_inq_varid(nc.id, name(Var::budget_well), &var) == NC_NOERR) {
        FieldsFile::Budget& b = out.budget;
        const std::pair<Var, std::vector<double>*> budget[] = {
            {Var::budget_well, &b.well},       {Var::budget_storage, &b.storage},
            {Var::budget_surface, &b.surface}, {Var::budget_bottom, &b.bottom},
            {Var::budget_ends, &b.ends},       {Var::budget_lateral, &b.lateral},
            {Var::budget_layout, &b.layout},   {Var::budget_discrepancy_percent, &b.discrepancy}};
        for (const auto& [which, values] : budget) {
            if (!read_var(nc, which, *values, kLargestHeat)) return false;
            if (values->size() != months)
                return fail(nc, std::string("variable ") + name(which) + " does not cover every month");
        }
    }
    return true;
}

}  // namespace

// A short global text attribute, or "" when it is absent, not text or implausibly long.
static std::string text_attribute(int id, const char* name) {
    nc_type type = NC_NAT;
    std::size_t len = 0;
    if (nc_inq_att(id, NC_GLOBAL, name, &type, &len) != NC_NOERR || type != NC_CHAR || len > 64) return "";
    std::string text(len, '\0');
    if (len > 0 && nc_get_att_text(id, NC_GLOBAL, name, text.data()) != NC_NOERR) return "";
    // Only the plain words the writer uses reach the page.
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || c == '_')) return "";
    return text;
}

// The lines of a global text attribute of printable ASCII, at most kMostTextLines of them; empty
// when the attribute is absent, not text or holds anything else.
static std::vector<std::string> text_lines_attribute(int id, const char* name) {
    constexpr std::size_t kMostTextLines = 64, kMostTextBytes = 64 * 1024;
    nc_type type = NC_NAT;
    std::size_t len = 0;
    if (nc_inq_att(id, NC_GLOBAL, name, &type, &len) != NC_NOERR || type != NC_CHAR || len > kMostTextBytes) return {};
    std::string text(len, '\0');
    if (len > 0 && nc_get_att_text(id, NC_GLOBAL, name, text.data()) != NC_NOERR) return {};
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else if (c >= ' ' && c <= '~') {
            line += c;
        } else if (c != '\0') {
            return {};
        }
    }
    if (!line.empty()) lines.push_back(line);
    if (lines.size() > kMostTextLines) return {};
    return lines;
}

// A global attribute of doubles with n finite values within the plausible range, or empty.
static std::vector<double> series_attribute(int id, const char* name, std::size_t n) {
    nc_type type = NC_NAT;
    std::size_t len = 0;
    if (nc_inq_att(id, NC_GLOBAL, name, &type, &len) != NC_NOERR || type != NC_DOUBLE || len != n) return {};
    std::vector<double> v(len);
    if (len > 0 && nc_get_att_double(id, NC_GLOBAL, name, v.data()) != NC_NOERR) return {};
    for (const double x : v)
        if (!std::isfinite(x) || std::fabs(x) > 1e6) return {};
    return v;
}

bool read_fields_file(const std::string& path, FieldsFile& out, ReadError& err,
                      const std::optional<FieldsShape>& run_shape) {
    out = FieldsFile{};
    Nc nc{-1, path, &err};
    // Only a regular file of a size a run can write reaches the library.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(nc, std::string("cannot open: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(nc, "not a regular file; it is not read");
    if (static_cast<unsigned long long>(st.st_size) > file_read::kLargeFileCap)
        return fail(nc, "larger than any fields file a run writes; it is not read");
    const int status = nc_open(path.c_str(), NC_NOWRITE, &nc.id);
    if (status != NC_NOERR) return fail(nc, std::string("cannot open as NetCDF: ") + nc_strerror(status));
    const bool ok = read_all(nc, out, run_shape);
    if (ok) {
        out.conduction = text_attribute(nc.id, "conduction");
        out.site_values = text_attribute(nc.id, "site_values");
        out.return_temperature = series_attribute(nc.id, "TEB_water_temperature", out.change.size());
        out.grid_warnings = text_lines_attribute(nc.id, "grid_warnings");
        if (const std::vector<double> t = series_attribute(nc.id, "groundwater_temperature", 1); !t.empty())
            out.groundwater_temperature = t[0];
    }
    nc_close(nc.id);
    return ok;
}

bool read_stored_extents(const std::string& path, StoredExtents& out, ReadError& err) {
    out = StoredExtents{};
    Nc nc{-1, path, &err};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(nc, std::string("cannot open: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(nc, "not a regular file; it is not read");
    const int status = nc_open(path.c_str(), NC_NOWRITE, &nc.id);
    if (status != NC_NOERR) return fail(nc, std::string("cannot open as NetCDF: ") + nc_strerror(status));
    // The extents of any layer are needed; the thresholds and the filter-layer mean are read
    // where the file holds them.
    std::size_t nt = 0;
    int var = 0;
    const auto absent = [&](Var v) { return nc_inq_varid(nc.id, name(v), &var) != NC_NOERR; };
    const bool ok = dim_length(nc, name(Dim::threshold), 1000, nt) &&
                    (absent(Var::threshold) || read_axis(nc, Var::threshold, out.threshold)) &&
                    read_var(nc, Var::anomaly_extent, out.extent) &&
                    (absent(Var::anomaly_extent_mean) || read_var(nc, Var::anomaly_extent_mean, out.extent_mean));
    nc_close(nc.id);
    return ok;
}

double largest_extent(const FieldsFile& f) {
    double best = kMissing;
    for (const auto* list : {&f.extent, &f.extent_mean})
        for (const double e : *list)
            if (e > 0.0 && !(best >= e)) best = e;
    return best;
}

}  // namespace fields_read
