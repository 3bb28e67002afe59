#include "fields/plan_field.hpp"

#include <netcdf.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "fields/fields_variables.hpp"

namespace plan_field {

namespace {

// Most bytes a fields file may have: a run's file stays far below.
constexpr unsigned long long kLargestFile = 4ULL << 30;
// Most values the field may hold (months × y × x_plan): a bound on the memory taken.
constexpr std::size_t kMostValues = 50'000'000;
// zlib never packs more than about 1032 bytes into one (its longest match of 258 bytes in a
// code of two bits); with a margin, no compressed variable holds more values than this many
// times the file's size in bytes over eight.
constexpr unsigned long long kMostPackRatio = 1100;
// Values of a fixture or a small run are within this much of the file's size (headers, chunks).
constexpr unsigned long long kFreeBytes = 1ULL << 20;
// No run writes a change or a length beyond this.
constexpr double kLargestValue = 1e6;
// Longest text attribute taken over (the note and the method are a sentence or two).
constexpr std::size_t kLongestText = 4096;

using fields_variables::Dim;
using fields_variables::dimension_names;
using fields_variables::Var;

// The unit the writer gives the plan field; a field in any other is refused.
constexpr const char* kFieldUnits = fields_variables::attribute_text(Var::plan_temperature_change, "units");
static_assert(kFieldUnits != nullptr, "the plan field carries its unit");

// The dimensions of a variable as the writer gives them: their names, and "(a, b, c)".
std::vector<std::string> dimensions_of(Var v) {
    std::vector<std::string> out;
    for (const char* d : dimension_names(v)) out.emplace_back(d);
    return out;
}
std::string listed(Var v) {
    std::string s;
    for (const char* d : dimension_names(v)) s += (s.empty() ? "(" : ", ") + std::string(d);
    return s + ")";
}

const double kMissing = std::numeric_limits<double>::quiet_NaN();

struct Reader {
    int id = -1;
    std::string* error = nullptr;

    bool fail(const std::string& what) {
        *error = what;
        return false;
    }

    // Variable var's dimension names and lengths.
    bool shape(int var, const char* name, std::vector<std::string>& names, std::vector<std::size_t>& lengths) {
        int ndims = 0;
        if (nc_inq_varndims(id, var, &ndims) != NC_NOERR || ndims < 0 || ndims > NC_MAX_VAR_DIMS)
            return fail(std::string("cannot read the shape of variable ") + name);
        int dims[NC_MAX_VAR_DIMS];
        if (nc_inq_vardimid(id, var, dims) != NC_NOERR)
            return fail(std::string("cannot read the shape of variable ") + name);
        names.clear();
        lengths.clear();
        for (int d = 0; d < ndims; ++d) {
            char dim_name[NC_MAX_NAME + 1] = {};
            std::size_t len = 0;
            if (nc_inq_dim(id, dims[d], dim_name, &len) != NC_NOERR)
                return fail(std::string("cannot read the shape of variable ") + name);
            names.emplace_back(dim_name);
            lengths.push_back(len);
        }
        return true;
    }

    // A variable of the given dimensions into v (already sized by the caller's check): fill
    // values and NaN become NaN, any value beyond ±1e6 is refused.
    bool values(Var which, std::vector<double>& v) {
        const char* name = fields_variables::name(which);
        const std::vector<const char*> dims = dimension_names(which);
        int var = 0;
        if (nc_inq_varid(id, name, &var) != NC_NOERR) return fail(std::string("has no variable ") + name);
        std::vector<std::string> names;
        std::vector<std::size_t> lengths;
        if (!shape(var, name, names, lengths)) return false;
        std::string expected, found;
        for (const char* d : dims) expected += (expected.empty() ? "" : ", ") + std::string(d);
        for (const std::string& d : names) found += (found.empty() ? "" : ", ") + d;
        if (found != expected)
            return fail(std::string("variable ") + name + " has the dimensions (" + found + "), expected (" + expected +
                        ")");
        std::size_t count = 1;
        for (std::size_t len : lengths) count *= len;
        if (count != v.size())
            return fail(std::string("variable ") + name + " holds " + std::to_string(count) + " values, expected " +
                        std::to_string(v.size()));
        if (nc_get_var_double(id, var, v.data()) != NC_NOERR)
            return fail(std::string("cannot read the values of variable ") + name);
        double fill = NC_FILL_DOUBLE;
        nc_get_att_double(id, var, "_FillValue", &fill);  // absent: the library's default fill
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (std::isnan(v[i]) || v[i] == fill || v[i] == static_cast<double>(NC_FILL_FLOAT)) {
                v[i] = kMissing;
            } else if (!(std::fabs(v[i]) <= kLargestValue)) {
                char buf[160];
                std::snprintf(buf, sizeof buf,
                              "variable %s, value %zu, is %.6g, of a size beyond 1e6: no run writes it", name, i + 1,
                              v[i]);
                return fail(buf);
            }
        }
        return true;
    }

    // A coordinate: every value known and strictly increasing.
    bool axis(Var which, std::vector<double>& v) {
        const char* name = fields_variables::name(which);
        if (!values(which, v)) return false;
        for (std::size_t i = 0; i < v.size(); ++i)
            if (std::isnan(v[i]) || (i > 0 && !(v[i] > v[i - 1])))
                return fail(std::string("coordinate ") + name + " is not strictly increasing at value " +
                            std::to_string(i + 1));
        return true;
    }

    // A text attribute of var, or "" when absent or not text; control characters become blanks.
    std::string text(int var, const char* name) {
        nc_type type = NC_NAT;
        std::size_t len = 0;
        if (nc_inq_att(id, var, name, &type, &len) != NC_NOERR || type != NC_CHAR || len > kLongestText) return "";
        std::string t(len, '\0');
        if (len > 0 && nc_get_att_text(id, var, name, t.data()) != NC_NOERR) return "";
        while (!t.empty() && t.back() == '\0') t.pop_back();
        for (char& c : t)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
        return t;
    }
};

bool read_all(Reader& r, unsigned long long file_bytes, PlanField& out) {
    const char* field = fields_variables::name(Var::plan_temperature_change);
    int var = 0;
    nc_inq_varid(r.id, field, &var);
    std::vector<std::string> names;
    std::vector<std::size_t> lengths;
    if (!r.shape(var, field, names, lengths)) return false;
    if (names != dimensions_of(Var::plan_temperature_change))
        return r.fail(std::string("variable ") + field + " must have the dimensions " +
                      listed(Var::plan_temperature_change));
    const std::size_t months = lengths[0], ny = lengths[1], nx = lengths[2];
    // The declared shape against what the file can hold, before anything is allocated: a small
    // file can declare a field whose values would fill the memory.
    char shape_text[160];
    std::snprintf(shape_text, sizeof shape_text, "(%s %zu, %s %zu, %s %zu)", fields_variables::name(Dim::month), months,
                  fields_variables::name(Dim::y), ny, fields_variables::name(Dim::x_plan), nx);
    if (months < 1 || ny < 2 || nx < 2)
        return r.fail(std::string("the plan field's shape ") + shape_text +
                      " needs a month and two points along and across the flow");
    const long double count = static_cast<long double>(months) * ny * nx;
    if (count > kMostValues)
        return r.fail(std::string("the plan field's shape ") + shape_text + " is larger than any run writes");
    if (count * 8.0L > static_cast<long double>(kMostPackRatio) * file_bytes + kFreeBytes) {
        char buf[320];
        std::snprintf(buf, sizeof buf,
                      "the plan field's shape %s declares %.0Lf values, more than the file's %llu bytes can hold",
                      shape_text, count, file_bytes);
        return r.fail(buf);
    }
    char units[16] = {};
    std::size_t units_len = 0;
    nc_type units_type = NC_NAT;
    if (nc_inq_att(r.id, var, "units", &units_type, &units_len) == NC_NOERR &&
        (units_type != NC_CHAR || units_len >= sizeof units || nc_get_att_text(r.id, var, "units", units) != NC_NOERR ||
         std::string(units) != kFieldUnits))
        return r.fail(std::string("variable ") + field + " is not in " + kFieldUnits);
    out.x.resize(nx);
    out.y.resize(ny);
    out.change.resize(months * ny * nx);
    out.months = months;
    if (!r.axis(Var::x_plan, out.x) || !r.axis(Var::y, out.y) || !r.values(Var::plan_temperature_change, out.change))
        return false;
    out.method = r.text(NC_GLOBAL, "plan_field_method");
    out.note = r.text(NC_GLOBAL, "plan_field_note");
    nc_type type = NC_NAT;
    std::size_t len = 0;
    double spacing = 0.0;
    if (nc_inq_att(r.id, NC_GLOBAL, "plan_spacing_m", &type, &len) == NC_NOERR && len == 1 &&
        nc_get_att_double(r.id, NC_GLOBAL, "plan_spacing_m", &spacing) == NC_NOERR && spacing > 0.0 &&
        spacing <= kLargestValue)
        out.spacing_m = spacing;
    // The map placement the run gave the field, when it knew the site.
    int crs = 0;
    if (nc_inq_varid(r.id, fields_variables::name(Var::crs), &crs) == NC_NOERR) {
        out.epsg = r.text(crs, "epsg_code");
        if (out.epsg.rfind("EPSG:", 0) != 0) out.epsg.clear();
    }
    int e = 0, n = 0;
    if (nc_inq_varid(r.id, fields_variables::name(Var::easting), &e) == NC_NOERR &&
        nc_inq_varid(r.id, fields_variables::name(Var::northing), &n) == NC_NOERR) {
        out.easting.resize(ny * nx);
        out.northing.resize(ny * nx);
        // Map coordinates lie beyond ±1e6 m in most systems: read without the value bound.
        for (const auto& [id, which, v] :
             {std::tuple{e, Var::easting, &out.easting}, std::tuple{n, Var::northing, &out.northing}}) {
            const char* name = fields_variables::name(which);
            if (!r.shape(id, name, names, lengths)) return false;
            if (names != dimensions_of(which))
                return r.fail(std::string("variable ") + name + " must have the dimensions " + listed(which));
            if (nc_get_var_double(r.id, id, v->data()) != NC_NOERR)
                return r.fail(std::string("cannot read the values of variable ") + name);
            for (double c : *v)
                if (!std::isfinite(c) || std::fabs(c) > 1e8)
                    return r.fail(std::string("variable ") + name + " holds a value no map has");
        }
    }
    return true;
}

}  // namespace

ReadStatus read_plan_field(const std::string& path, PlanField& out, std::string& error) {
    out = PlanField{};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return ReadStatus::refused;
    }
    if (!S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > kLargestFile) {
        error = path + ": not a regular file of a size a run writes; it is not read";
        return ReadStatus::refused;
    }
    Reader r;
    r.error = &error;
    const int status = nc_open(path.c_str(), NC_NOWRITE, &r.id);
    if (status != NC_NOERR) {
        error = path + ": cannot open as NetCDF: " + nc_strerror(status);
        return ReadStatus::refused;
    }
    int var = 0;
    ReadStatus result = ReadStatus::absent;
    if (nc_inq_varid(r.id, fields_variables::name(Var::plan_temperature_change), &var) == NC_NOERR) {
        result = read_all(r, static_cast<unsigned long long>(st.st_size), out) ? ReadStatus::read : ReadStatus::refused;
        if (result == ReadStatus::refused) {
            error = path + ": " + error;
            out = PlanField{};
        }
    }
    nc_close(r.id);
    return result;
}

}  // namespace plan_field
