// Fuzz target of varn-report's fields reader: the fuzzer's bytes describe a NetCDF file (its
// dimensions, which variables it holds and in which order of dimensions, the format, and every
// value as eight raw bytes, so NaN, infinities and 1e308 come as easily as ordinary numbers).
// The file is written with the NetCDF library and read back with read_fields_file and the plan
// field's reader; what the readers accept must keep the promises their callers rely on, and the
// outlines, values and raster layout made from an accepted plan field must hold. The library's own parser is not the
// target: the file is always one the library wrote.
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fields/plan_field.hpp"
#include "fields/fields_read.hpp"
#include "permit/plan_contours.hpp"
#include "report/plan_geotiff.hpp"
#include "report/side_extents.hpp"

namespace {

// The fuzzer's bytes, taken from the front; zeros once they are used up.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    double number() {
        std::uint8_t raw[8] = {};
        for (std::uint8_t& b : raw) b = byte();
        double v = 0.0;
        std::memcpy(&v, raw, sizeof v);
        return v;
    }
    std::vector<double> numbers(std::size_t n) {
        std::vector<double> v(n);
        for (double& x : v) x = number();
        return v;
    }
};

void fail(const char* what) {
    std::fprintf(stderr, "fields_fuzz: %s\n", what);
    std::abort();
}

void enter_scratch_dir() {
    static bool done = false;
    if (done) return;
    char dir[] = "/tmp/varn_fields_fuzz_XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) fail("no scratch directory");
    done = true;
}

// Defines a double variable over the named dimensions (those that exist) and remembers its values.
struct Writer {
    int id = -1;
    struct Var {
        int var;
        std::vector<double> values;
    };
    std::vector<Var> vars;
    int dim(const char* name) const {
        int d = -1;
        return nc_inq_dimid(id, name, &d) == NC_NOERR ? d : -1;
    }
    void add(Bytes& in, const char* name, const std::vector<const char*>& dims) {
        std::vector<int> ids;
        std::size_t count = 1;
        for (const char* d : dims) {
            const int i = dim(d);
            if (i < 0) return;
            std::size_t len = 0;
            nc_inq_dimlen(id, i, &len);
            ids.push_back(i);
            count *= len;
        }
        int var = -1;
        if (nc_def_var(id, name, NC_DOUBLE, static_cast<int>(ids.size()), ids.data(), &var) != NC_NOERR) return;
        vars.push_back({var, in.numbers(count)});
    }
};

void check(const fields_read::FieldsFile& f) {
    const std::size_t months = f.change.size(), nz = f.z.size(), nx = f.x.size();
    for (std::size_t i = 1; i < nx; ++i)
        if (!(f.x[i] > f.x[i - 1])) fail("x accepted that does not increase");
    for (std::size_t k = 1; k < nz; ++k)
        if (!(f.z[k] > f.z[k - 1])) fail("z accepted that does not increase");
    if (f.threshold.empty() || !(f.threshold.front() > 0.0)) fail("a threshold accepted that is not positive");
    if (f.extent.size() != f.threshold.size() || f.extent_mean.size() != f.threshold.size())
        fail("extents accepted that do not match the thresholds");
    for (const auto& month : f.change) {
        if (month.size() != nz) fail("a month of changes with another number of rows than z");
        for (const auto& row : month) {
            if (row.size() != nx) fail("a row of changes with another number of points than x");
            for (const double v : row)
                if (!std::isnan(v) && !(std::fabs(v) <= 1e6)) fail("a change beyond 1e6 accepted");
        }
    }
    if (!f.undisturbed.empty() && f.undisturbed.size() != months) fail("undisturbed temperatures of other months");
    const double e = fields_read::largest_extent(f);
    if (!std::isnan(e) && !(e > 0.0 && e <= 1e6)) fail("a largest extent that no run gives");
    if (nz > 0) report::side_extents(f, 0, static_cast<int>(nz) - 1);
}

// An accepted plan field: its shape as promised, and what the map and the receptors make of it.
void check_plan(const plan_field::PlanField& p, double azimuth) {
    const std::size_t nx = p.x.size(), ny = p.y.size();
    if (nx < 2 || ny < 2 || p.months < 1 || p.change.size() != p.months * nx * ny)
        fail("a plan field of another shape");
    for (std::size_t i = 1; i < nx; ++i)
        if (!(p.x[i] > p.x[i - 1])) fail("x_plan accepted that does not increase");
    for (std::size_t j = 1; j < ny; ++j)
        if (!(p.y[j] > p.y[j - 1])) fail("y accepted that does not increase");
    for (const double v : p.change)
        if (!std::isnan(v) && !(std::fabs(v) <= 1e6)) fail("a plan change beyond 1e6 accepted");
    const std::vector<double> month = permit::plan_month(p, 0);
    for (const bool warm : {true, false}) {
        const auto rings = permit::trace_outline(p.x, p.y, month, 1.0, warm);
        for (const auto& ring : rings) {
            if (ring.size() < 3) fail("an outline of fewer than three points");
            for (const auto& q : ring)
                if (!(q.x >= p.x.front() && q.x <= p.x.back() && q.y >= p.y.front() && q.y <= p.y.back()))
                    fail("an outline point beyond the plan grid");
        }
        permit::group_polygons(rings);
    }
    const double v =
        permit::plan_value(p.x, p.y, month, 0.5 * (p.x.front() + p.x.back()), 0.5 * (p.y.front() + p.y.back()));
    if (!std::isnan(v) && !(std::fabs(v) <= 1e6)) fail("a bilinear value beyond the corners");
    const report::RasterLayout r = report::raster_layout(p, permit::MapOrientation{500000.0, 5400000.0, azimuth});
    if (!(r.cell > 0.0) || r.columns < 1 || r.rows < 1 || static_cast<double>(r.columns) * r.rows > 4.1e6)
        fail("a raster layout of no cells or too many");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_dir();
    Bytes in{data, size};
    const std::uint8_t flags = in.byte();
    const std::size_t nx = in.byte() % 9, nz = in.byte() % 9, months = in.byte() % 6, nt = in.byte() % 5;

    Writer w;
    const int format = (flags & 0x40) != 0 ? NC_NETCDF4 : 0;
    if (nc_create("varn_fields.nc", NC_CLOBBER | format, &w.id) != NC_NOERR) fail("cannot create the file");
    int d = -1;
    // A dimension of length 0 is an unlimited one in NetCDF; bit 0 leaves x out altogether.
    if ((flags & 0x01) == 0) nc_def_dim(w.id, "x", nx, &d);
    nc_def_dim(w.id, "z", nz, &d);
    nc_def_dim(w.id, "month", months, &d);
    nc_def_dim(w.id, "threshold", nt, &d);
    w.add(in, "x", {"x"});
    w.add(in, "z", {"z"});
    w.add(in, "threshold", {"threshold"});
    if ((flags & 0x02) != 0)
        w.add(in, "temperature_change", {"month", "x", "z"});
    else
        w.add(in, "temperature_change", {"month", "z", "x"});
    if ((flags & 0x04) != 0) w.add(in, "undisturbed_temperature", {"month", "z"});
    if ((flags & 0x08) != 0) w.add(in, "aquifer_mean_temperature", {"month", "x"});
    w.add(in, "anomaly_extent", {"threshold"});
    w.add(in, "anomaly_extent_mean", {"threshold"});
    w.add(in, "ellipse_lx", {});
    if ((flags & 0x10) == 0) w.add(in, "ellipse_ly", {});
    if ((flags & 0x20) != 0)
        for (const char* name : {"budget_well", "budget_storage", "budget_surface", "budget_bottom", "budget_ends",
                                 "budget_lateral", "budget_layout", "budget_discrepancy_percent"})
            w.add(in, name, {"month"});
    if ((flags & 0x80) != 0) {
        const std::string text(reinterpret_cast<const char*>(in.data), std::min<std::size_t>(in.size, 16));
        nc_put_att_text(w.id, NC_GLOBAL, "conduction", text.size(), text.data());
        const std::vector<double> series = in.numbers(months);
        nc_put_att_double(w.id, NC_GLOBAL, "TEB_water_temperature", NC_DOUBLE, series.size(), series.data());
    }
    // The plan field, from the bytes after all else (an input that ends earlier has none).
    const std::uint8_t plan = in.byte();
    if ((plan & 0x01) != 0) {
        nc_def_dim(w.id, "x_plan", in.byte() % 7, &d);
        nc_def_dim(w.id, "y", in.byte() % 7, &d);
        w.add(in, "x_plan", {"x_plan"});
        w.add(in, "y", {"y"});
        if ((plan & 0x02) != 0)
            w.add(in, "plan_temperature_change", {"month", "x_plan", "y"});
        else
            w.add(in, "plan_temperature_change", {"month", "y", "x_plan"});
        if ((plan & 0x04) != 0) {
            w.add(in, "easting", {"y", "x_plan"});
            w.add(in, "northing", {"y", "x_plan"});
        }
        if ((plan & 0x08) != 0) {
            const std::string text(reinterpret_cast<const char*>(in.data), std::min<std::size_t>(in.size, 16));
            nc_put_att_text(w.id, NC_GLOBAL, "plan_field_note", text.size(), text.data());
            const double spacing = in.number();
            nc_put_att_double(w.id, NC_GLOBAL, "plan_spacing_m", NC_DOUBLE, 1, &spacing);
        }
    }
    const double azimuth = (plan >> 4) * 22.5;
    nc_enddef(w.id);
    for (const Writer::Var& v : w.vars) nc_put_var_double(w.id, v.var, v.values.data());
    if (nc_close(w.id) != NC_NOERR) return 0;

    fields_read::FieldsFile f;
    permit::ReadError err;
    if (fields_read::read_fields_file("varn_fields.nc", f, err)) check(f);
    plan_field::PlanField p;
    std::string error;
    if (plan_field::read_plan_field("varn_fields.nc", p, error) == plan_field::ReadStatus::read) check_plan(p, azimuth);
    return 0;
}
