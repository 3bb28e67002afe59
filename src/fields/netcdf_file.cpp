/*
 * Wraps the netCDF C calls so that a dataset is written or read through one object, which holds
 * the library's id and the name used in messages. Writing goes from create_in_memory through
 * definitions and attributes to end_definitions, then put, then close_to_memory for the bytes;
 * reading goes from open through variable to the getters. The integers handed out for dimensions
 * and variables are library ids and mean something only within the same dataset. Failing statuses
 * become NetcdfError, except in has_attribute and the destructor.
 */
#include "fields/netcdf_file.hpp"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <cstdlib>
#include <utility>

static_assert(NetcdfFile::kGlobal == NC_GLOBAL, "the global attributes are the library's NC_GLOBAL");

void NetcdfFile::check(int status, const std::string& what) const {
    if (status != NC_NOERR) throw NetcdfError(path_ + ": " + what + ": " + nc_strerror(status));
}

NetcdfFile NetcdfFile::create_in_memory(const std::string& name) {
    int id = -1;
    // The library never writes to disk: its failures at closing a file it could not write
    // leave it in a state that its own exit handler crashes on. The image is written by the
    // caller, with every write checked.
    const int status = nc_create_mem(name.c_str(), NC_NETCDF4, 1 << 16, &id);
    // No object exists yet to call check on, so the status is tested by hand and the message
    // starts with the name.
    if (status != NC_NOERR) throw NetcdfError(name + ": cannot create: " + nc_strerror(status));
    return NetcdfFile(id, name);
}

std::string NetcdfFile::close_to_memory() {
    // The id is given up before closing: if the close fails and check throws, the destructor finds
    // -1 and does not close the same id again.
    const int id = std::exchange(id_, -1);
    NC_memio image{};
    check(nc_close_memio(id, &image), "closing");
    // The size is passed because the image is binary and may hold zero bytes. The copy must
    // precede the free, as the library leaves its buffer to the caller.
    std::string bytes(static_cast<const char*>(image.memory), image.size);
    std::free(image.memory);
    return bytes;
}

NetcdfFile NetcdfFile::open(const std::string& path) {
    int id = -1;
    const int status = nc_open(path.c_str(), NC_NOWRITE, &id);
    if (status != NC_NOERR) throw NetcdfError(path + ": cannot open: " + nc_strerror(status));
    return NetcdfFile(id, path);
}

// The source is left with -1, so only the new owner closes the dataset.
NetcdfFile::NetcdfFile(NetcdfFile&& other) noexcept
    : id_(std::exchange(other.id_, -1)), path_(std::move(other.path_)) {}

NetcdfFile::~NetcdfFile() {
    if (id_ >= 0) nc_close(id_);
}

// A length of 0 equals the library's NC_UNLIMITED and defines a growing dimension, not an empty
// one.
int NetcdfFile::define_dimension(const std::string& name, std::size_t length) {
    int dim = -1;
    check(nc_def_dim(id_, name.c_str(), length, &dim), "dimension " + name);
    return dim;
}

// The order of the ids fixes the data layout: the last dimension varies fastest. An empty list
// makes a scalar.
int NetcdfFile::define_double(const std::string& name, const std::vector<int>& dimensions) {
    int var = -1;
    check(nc_def_var(id_, name.c_str(), NC_DOUBLE, static_cast<int>(dimensions.size()), dimensions.data(), &var),
          "variable " + name);
    return var;
}

int NetcdfFile::define_int(const std::string& name, const std::vector<int>& dimensions) {
    int var = -1;
    check(nc_def_var(id_, name.c_str(), NC_INT, static_cast<int>(dimensions.size()), dimensions.data(), &var),
          "variable " + name);
    return var;
}

// Belongs between the variable's definition and end_definitions, while its storage can still be
// chosen.
void NetcdfFile::compress(int var) { check(nc_def_var_deflate(id_, var, 1, 1, 4), "compression"); }

void NetcdfFile::put_attribute(int var, const std::string& name, const std::string& text) {
    check(nc_put_att_text(id_, var, name.c_str(), text.size(), text.c_str()), "attribute " + name);
}

void NetcdfFile::put_attribute(int var, const std::string& name, double value) {
    check(nc_put_att_double(id_, var, name.c_str(), NC_DOUBLE, 1, &value), "attribute " + name);
}

void NetcdfFile::put_attribute(int var, const std::string& name, int value) {
    check(nc_put_att_int(id_, var, name.c_str(), NC_INT, 1, &value), "attribute " + name);
}

void NetcdfFile::put_attribute(int var, const std::string& name, const std::vector<double>& values) {
    check(nc_put_att_double(id_, var, name.c_str(), NC_DOUBLE, values.size(), values.data()), "attribute " + name);
}

void NetcdfFile::end_definitions() { check(nc_enddef(id_), "leaving define mode"); }

// Multiplies the lengths of the variable's dimensions: 12, 3 and 5 give 180, and a scalar, having
// no dimensions, gives 1.
std::size_t NetcdfFile::element_count(int var) const {
    int ndims = 0;
    check(nc_inq_varndims(id_, var, &ndims), "variable shape");
    std::vector<int> dims(static_cast<std::size_t>(ndims));
    check(nc_inq_vardimid(id_, var, dims.data()), "variable shape");
    std::size_t n = 1;
    for (const int d : dims) {
        std::size_t len = 0;
        check(nc_inq_dimlen(id_, d, &len), "dimension length");
        n *= len;
    }
    return n;
}

void NetcdfFile::put(int var, const std::vector<double>& values) {
    // The library gets a bare pointer and reads as many elements as the shape asks for, so a
    // shorter vector would be read past its end.
    if (values.size() != element_count(var)) throw NetcdfError(path_ + ": data do not match the variable's shape");
    check(nc_put_var_double(id_, var, values.data()), "writing data");
}

void NetcdfFile::put(int var, const std::vector<int>& values) {
    if (values.size() != element_count(var)) throw NetcdfError(path_ + ": data do not match the variable's shape");
    check(nc_put_var_int(id_, var, values.data()), "writing data");
}

int NetcdfFile::variable(const std::string& name) const {
    int var = -1;
    check(nc_inq_varid(id_, name.c_str(), &var), "variable " + name);
    return var;
}

std::vector<std::string> NetcdfFile::dimension_names(int var) const {
    int ndims = 0;
    check(nc_inq_varndims(id_, var, &ndims), "variable shape");
    std::vector<int> dims(static_cast<std::size_t>(ndims));
    check(nc_inq_vardimid(id_, var, dims.data()), "variable shape");
    std::vector<std::string> names;
    for (const int d : dims) {
        char name[NC_MAX_NAME + 1] = {};
        check(nc_inq_dimname(id_, d, name), "dimension name");
        names.emplace_back(name);
    }
    return names;
}

std::vector<double> NetcdfFile::get_doubles(int var) const {
    std::vector<double> values(element_count(var));
    check(nc_get_var_double(id_, var, values.data()), "reading data");
    return values;
}

// A failing lookup of whatever kind counts as no, so asking for an optional attribute does not
// throw.
bool NetcdfFile::has_attribute(int var, const std::string& name) const {
    int num = 0;
    return nc_inq_attid(id_, var, name.c_str(), &num) == NC_NOERR;
}

std::string NetcdfFile::text_attribute(int var, const std::string& name) const {
    std::size_t len = 0;
    check(nc_inq_attlen(id_, var, name.c_str(), &len), "attribute " + name);
    std::string text(len, '\0');
    check(nc_get_att_text(id_, var, name.c_str(), text.data()), "attribute " + name);
    return text;
}

std::vector<double> NetcdfFile::double_attribute(int var, const std::string& name) const {
    std::size_t len = 0;
    check(nc_inq_attlen(id_, var, name.c_str(), &len), "attribute " + name);
    std::vector<double> values(len);
    check(nc_get_att_double(id_, var, name.c_str(), values.data()), "attribute " + name);
    return values;
}
