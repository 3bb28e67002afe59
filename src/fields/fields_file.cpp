#include "fields/fields_file.hpp"

#include <netcdf.h>

#include <string_view>
#include <utility>
#include <vector>

#include "core/atomic_write.hpp"
#include "core/parameter_layout.hpp"
#include "fields/netcdf_file.hpp"

namespace {

// Units in the spelling of UDUNITS, which CF tools read.
constexpr const char* kCelsius = "degC";
constexpr const char* kKelvin = "K";
constexpr const char* kMetre = "m";

void describe(NetcdfFile& nc, int var, const char* units, const char* long_name) {
    nc.put_attribute(var, "units", std::string(units));
    nc.put_attribute(var, "long_name", std::string(long_name));
}

using parameter_layout::Derived;
using parameter_layout::DerivedRow;
using parameter_layout::Kind;
using parameter_layout::Row;

// A derived value of the run as the fields file stores it.
double derived_value(const Gw& gw, Derived d) {
    switch (d) {
        case Derived::cv:
            return gw.cv;
        case Derived::QBmean:
            return gw.QBmean;
        case Derived::TEBm:
            return gw.TEBm;
        case Derived::T_BCm:
            return gw.T_BCm;
        case Derived::Bmean:
            return gw.Bmean;
        case Derived::Bmax:
            return gw.Bmax;
        case Derived::L_Ingerle:
            return gw.L_Ingerle;
        case Derived::B_Ingerle:
            return gw.B_Ingerle;
        case Derived::ncol:
            return gw.ncol;
        case Derived::ncol_up:
            return gw.ncol_up;
        case Derived::nz:
            return gw.nz;
        case Derived::nzA:
            return gw.nzA;
        case Derived::nzH:
            return gw.nzH;
        case Derived::nzS:
            return gw.nzS;
        case Derived::lamAqu:
        case Derived::Qmax:
        case Derived::x0max:
            break;
    }
    return 0.0;
}

// One stored value: its name, kind, unit, and the row it comes from.
struct Stored {
    const char* name;
    Kind kind;
    const char* unit;  // UDUNITS
    const Row* row;    // the parameter; nullptr for a derived value
    const DerivedRow* derived;
};

// The stored values in the file's order: the parameters in the order of the parameter file,
// each derived value right after the parameter it follows.
std::vector<Stored> stored_values() {
    std::vector<Stored> out;
    for (const Row& r : parameter_layout::kRows) {
        if (r.kind == Kind::end_marker) continue;
        out.push_back({parameter_layout::fields_name(r), r.kind, parameter_layout::unit_in_force(r).cf, &r, nullptr});
        for (const DerivedRow& d : parameter_layout::kDerivedRows)
            if (d.in_fields_file && d.after == r.param) out.push_back({d.name, d.kind, d.unit->cf, nullptr, &d});
    }
    return out;
}

// A value in degrees Celsius is a temperature of the model: the file holds it shifted as the
// run writes temperatures.
bool temperature(const Stored& v) { return std::string_view(v.unit) == parameter_layout::kCelsius.cf; }

// The unit attribute: the whole numbers first as one group, then the reals and the series
// grouped by unit in the order in which the reals bring each unit up, a unit's series first.
std::string unit_list(const std::vector<Stored>& values) {
    std::vector<std::pair<std::string, std::string>> groups;  // unit, names
    const auto add = [&groups](const std::string& unit, const char* name) {
        for (auto& g : groups)
            if (g.first == unit) {
                g.second += std::string(", ") + name;
                return;
            }
        groups.emplace_back(unit, name);
    };
    for (const Stored& v : values)
        if (v.kind == Kind::integer) add(v.unit, v.name);
    const std::size_t first_real = groups.size();
    for (const Stored& v : values)
        if (v.kind == Kind::real) {
            bool known = false;
            for (std::size_t i = first_real; i < groups.size(); ++i) known = known || groups[i].first == v.unit;
            if (!known) groups.emplace_back(v.unit, "");
        }
    // A unit's series, then its reals.
    for (const Kind kind : {Kind::series, Kind::real})
        for (const Stored& v : values) {
            if (v.kind != kind) continue;
            std::size_t i = first_real;
            while (i < groups.size() && groups[i].first != v.unit) ++i;
            if (i == groups.size()) groups.emplace_back(v.unit, "");
            groups[i].second += std::string(groups[i].second.empty() ? "" : ", ") + v.name;
        }
    std::string s;
    for (const auto& g : groups) s += (s.empty() ? "" : "; ") + g.second + ": " + g.first;
    return s;
}

// Every parameter as the run used it, after the automatic choices and the fixed site values,
// with the values the run derived from them, and the unit of each in one attribute.
void put_parameters(NetcdfFile& nc, const Gw& gw) {
    const int g = NetcdfFile::kGlobal;
    const std::vector<Stored> values = stored_values();
    for (const Stored& v : values)
        if (v.kind == Kind::integer)
            nc.put_attribute(g, v.name,
                             v.row ? gw.*v.row->integer_member : static_cast<int>(derived_value(gw, v.derived->which)));
    for (const Stored& v : values)
        if (v.kind == Kind::real) {
            const double value = v.row ? gw.*v.row->real_member : derived_value(gw, v.derived->which);
            nc.put_attribute(g, v.name, temperature(v) ? written_temperature(gw, value) : value);
        }
    // The monthly series, periods 1..mon. The well's water is stored as the temperature the model
    // returns to the aquifer: the input's change plus the undisturbed filter-section temperature.
    // A measured groundwater temperature shifts both temperature series by its offset.
    for (const Stored& v : values)
        if (v.kind == Kind::series) {
            const std::vector<double>& s = gw.*v.row->series_member;
            std::vector<double> out(s.begin() + 1, s.begin() + 1 + gw.mon);
            if (temperature(v))
                for (double& x : out) x = written_temperature(gw, x);
            nc.put_attribute(g, v.name, out);
        }
    if (gw.opt.groundwater_temperature_given) {
        nc.put_attribute(g, "groundwater_temperature", gw.opt.groundwater_temperature);
        nc.put_attribute(g, "T_BC_offset", gw.T_offset);
    }
    nc.put_attribute(
        g, "parameter_units",
        unit_list(values) +
            std::string(gw.opt.groundwater_temperature_given ? "; groundwater_temperature: degC; T_BC_offset: K" : ""));
    nc.put_attribute(g, "site_values", std::string(gw.opt.site_values == SiteValues::input ? "input" : "fixed"));
    nc.put_attribute(g, "conduction",
                     std::string(gw.opt.conduction == Conduction::consistent ? "consistent" : "specified"));
    nc.put_attribute(g, "strict_input", gw.opt.strict ? 1 : 0);
}

void put_global(NetcdfFile& nc, const Gw& gw, const std::string& history) {
    const int g = NetcdfFile::kGlobal;
    nc.put_attribute(g, "Conventions", std::string("CF-1.8"));
    nc.put_attribute(g, "title",
                     std::string("Temperature anomaly of an open-loop groundwater heat-pump well: vertical section "
                                 "along the groundwater flow, final simulated year"));
    nc.put_attribute(g, "source", std::string("varn " VARN_VERSION));
    nc.put_attribute(g, "history", history);
    nc.put_attribute(g, "comment",
                     std::string("x runs along the groundwater flow with the well at x = 0; the values are those "
                                 "of the result file varn_output.txt before formatting"));
    put_parameters(nc, gw);
}

// temperature - undisturbed_temperature; the fill value where the grid point lies beyond the
// most downstream column of the model (the section there holds 0.0, not a temperature).
std::vector<double> temperature_change(const FieldsRecorder& f) {
    const std::size_t nx = f.x.size();
    const std::size_t nz = f.z.size();
    std::vector<double> change(f.temperature().size());
    for (std::size_t m = 0; m < static_cast<std::size_t>(f.months()); ++m)
        for (std::size_t k = 0; k < nz; ++k)
            for (std::size_t i = 0; i < nx; ++i) {
                const std::size_t at = (m * nz + k) * nx + i;
                change[at] =
                    f.outside()[m * nx + i] ? NC_FILL_DOUBLE : f.temperature()[at] - f.undisturbed()[m * nz + k];
            }
    return change;
}

}  // namespace

std::string fields_file_image(const std::string& name, const Gw& gw, const FieldsRecorder& fields,
                              const std::string& history) {
    NetcdfFile nc = NetcdfFile::create_in_memory(name);
    put_global(nc, gw, history);

    // NetCDF takes a dimension of length 0 for an unlimited one: an empty output grid (maxx_out
    // upstream of the first grid point) gets no x dimension and none of the variables along x.
    const bool along_x = !fields.x.empty();
    const int dx = along_x ? nc.define_dimension("x", fields.x.size()) : -1;
    if (!along_x)
        nc.put_attribute(NetcdfFile::kGlobal, "output_grid",
                         std::string("empty: maxx_out lies upstream of the first grid point; the variables along x "
                                     "are left out"));
    const int dz = nc.define_dimension("z", fields.z.size());
    const int dm = nc.define_dimension("month", static_cast<std::size_t>(fields.months()));
    const int dt = nc.define_dimension("threshold", fields.thresholds().size());

    const int x = along_x ? nc.define_double("x", {dx}) : -1;
    if (along_x) {
        describe(nc, x, kMetre, "distance from the well along the groundwater flow");
        nc.put_attribute(x, "axis", std::string("X"));
    }
    const int z = nc.define_double("z", {dz});
    describe(nc, z, kMetre, "depth below the top of the section");
    nc.put_attribute(z, "standard_name", std::string("depth"));
    nc.put_attribute(z, "positive", std::string("down"));
    nc.put_attribute(z, "axis", std::string("Z"));
    const int month = nc.define_int("month", {dm});
    describe(nc, month, "1", "period of the final simulated year (values at its end)");
    const int threshold = nc.define_double("threshold", {dt});
    describe(nc, threshold, kKelvin, "deviation from the undisturbed temperature that bounds the anomaly");

    int temperature = -1, change = -1, aquifer = -1, warm = -1, cold = -1, capture = -1;
    if (along_x) {
        temperature = nc.define_double("temperature", {dm, dz, dx});
        describe(nc, temperature, kCelsius, "temperature in the vertical section along the flow");
        nc.put_attribute(temperature, "comment",
                         std::string("0.0 at grid points beyond the most downstream column of the model"));
        nc.compress(temperature);
    }
    const int undisturbed = nc.define_double("undisturbed_temperature", {dm, dz});
    describe(nc, undisturbed, kCelsius, "undisturbed ground temperature at the end of the month");
    if (along_x) {
        change = nc.define_double("temperature_change", {dm, dz, dx});
        describe(nc, change, kKelvin, "temperature change against the undisturbed ground temperature");
        nc.put_attribute(change, "_FillValue", NC_FILL_DOUBLE);
        nc.put_attribute(change, "comment",
                         std::string("temperature - undisturbed_temperature; missing beyond the most downstream "
                                     "column of the model"));
        nc.compress(change);
        aquifer = nc.define_double("aquifer_mean_temperature", {dm, dx});
        describe(nc, aquifer, kCelsius, "mean temperature over the filter section (aquifer) at the end of the month");
        nc.put_attribute(aquifer, "comment",
                         std::string("0.0 at grid points beyond the most downstream column of the model"));

        warm = nc.define_double("warm_half_width", {dm, dx});
        describe(nc, warm, kMetre, "half-width across the flow of the anomaly warmer than the aquifer by 1 K or more");
        cold = nc.define_double("cold_half_width", {dm, dx});
        describe(nc, cold, kMetre, "half-width across the flow of the anomaly colder than the aquifer by 1 K or more");
        capture = nc.define_double("capture_half_width", {dx});
        describe(nc, capture, kMetre, "half-width of the zone of well water at the peak pumping rate");
        nc.put_attribute(capture, "comment",
                         std::string("-3 or 3 where the root finder found no width (as in the result file)"));
    }
    const int lx = nc.define_double("ellipse_lx", {});
    describe(nc, lx, kMetre, "axis of the anomaly ellipse along the flow");
    const int ly = nc.define_double("ellipse_ly", {});
    describe(nc, ly, kMetre, "axis of the anomaly ellipse across the flow");

    const char* codes =
        "largest over the month ends of the final year; -1: no column reaches the threshold; other negative "
        "values: the anomaly reaches the downstream end of the model at minus this position";
    const int extent = nc.define_double("anomaly_extent", {dt});
    describe(nc, extent, kMetre, "extent of the anomaly downstream of the well (largest filter-layer deviation)");
    nc.put_attribute(extent, "comment", std::string(codes));
    const int extent_mean = nc.define_double("anomaly_extent_mean", {dt});
    describe(nc, extent_mean, kMetre, "extent of the anomaly downstream of the well (filter-layer mean)");
    nc.put_attribute(extent_mean, "comment", std::string(codes));
    // The heat budget, when the run kept one.
    const FieldsRecorder::Budget& bu = fields.budget;
    const struct {
        const char* name;
        const std::vector<double>* values;
        const char* long_name;
    } budget_vars[] = {
        {"budget_well", &bu.well, "heat brought by the well's water"},
        {"budget_storage", &bu.storage, "change of the heat stored in the section"},
        {"budget_surface", &bu.surface, "heat through the ground surface"},
        {"budget_bottom", &bu.bottom, "heat through the bottom of the section"},
        {"budget_ends", &bu.ends, "heat carried into the section at its ends by the water"},
        {"budget_lateral", &bu.lateral, "heat gained sideways (loss to the sides is negative)"},
        {"budget_layout", &bu.layout, "heat created (removed when negative) where the column layout changes"},
    };
    std::vector<int> budget_ids;
    int discrepancy = -1;
    if (!bu.well.empty()) {
        for (const auto& v : budget_vars) {
            const int id = nc.define_double(v.name, {dm});
            describe(nc, id, "J m-1", v.long_name);
            nc.put_attribute(id, "comment",
                             std::string("per metre of section width, over the month, against the undisturbed "
                                         "ground temperature; into the section positive"));
            budget_ids.push_back(id);
        }
        discrepancy = nc.define_double("budget_discrepancy_percent", {dm});
        describe(nc, discrepancy, "percent", "heat budget discrepancy 100*(in - out - storage)/((in + out)/2)");
    }
    // The plan field at filter depth, when the run computed one.
    const FieldsRecorder::Plan& plan = fields.plan;
    const bool with_plan = !plan.x.empty() && !plan.y.empty();
    int plan_x = -1, plan_y = -1, plan_change = -1, easting = -1, northing = -1, crs = -1;
    if (with_plan) {
        const int dpx = nc.define_dimension("x_plan", plan.x.size());
        const int dpy = nc.define_dimension("y", plan.y.size());
        plan_x = nc.define_double("x_plan", {dpx});
        describe(nc, plan_x, kMetre, "distance from the return well along the groundwater flow (plan field)");
        plan_y = nc.define_double("y", {dpy});
        describe(nc, plan_y, kMetre, "distance across the groundwater flow, positive to the left looking downstream");
        plan_change = nc.define_double("plan_temperature_change", {dm, dpy, dpx});
        describe(nc, plan_change, kKelvin,
                 "temperature change at filter depth (mean over the filter section) against the undisturbed "
                 "aquifer at the end of the month");
        nc.compress(plan_change);
        const bool placed = !plan.easting.empty() && !plan.epsg.empty();
        if (placed) {
            easting = nc.define_double("easting", {dpy, dpx});
            describe(nc, easting, kMetre, "easting of the plan field's cell centres");
            nc.put_attribute(easting, "standard_name", std::string("projection_x_coordinate"));
            northing = nc.define_double("northing", {dpy, dpx});
            describe(nc, northing, kMetre, "northing of the plan field's cell centres");
            nc.put_attribute(northing, "standard_name", std::string("projection_y_coordinate"));
            crs = nc.define_int("crs", {});
            nc.put_attribute(crs, "epsg_code", plan.epsg);
            if (!plan.wkt.empty()) {
                nc.put_attribute(crs, "crs_wkt", plan.wkt);
                nc.put_attribute(crs, "spatial_ref", plan.wkt);
            }
            nc.put_attribute(plan_change, "grid_mapping", std::string("crs"));
            nc.put_attribute(plan_change, "coordinates", std::string("easting northing"));
        }
        nc.put_attribute(NetcdfFile::kGlobal, "plan_field_method", plan.method);
        nc.put_attribute(NetcdfFile::kGlobal, "plan_spacing_m", plan.spacing);
        if (!plan.note.empty()) nc.put_attribute(NetcdfFile::kGlobal, "plan_field_note", plan.note);
    }
    if (!fields.grid_warnings.empty()) {
        std::string all;
        for (const std::string& w : fields.grid_warnings) all += (all.empty() ? "" : "\n") + w;
        nc.put_attribute(NetcdfFile::kGlobal, "grid_warnings", all);
    }
    nc.end_definitions();

    std::vector<int> months(static_cast<std::size_t>(fields.months()));
    for (std::size_t m = 0; m < months.size(); ++m) months[m] = static_cast<int>(m) + 1;
    nc.put(z, fields.z);
    nc.put(month, months);
    nc.put(threshold, fields.thresholds());
    nc.put(undisturbed, fields.undisturbed());
    if (along_x) {
        nc.put(x, fields.x);
        nc.put(temperature, fields.temperature());
        nc.put(change, temperature_change(fields));
        nc.put(aquifer, fields.aquifer_mean());
        nc.put(warm, fields.warm_half_width());
        nc.put(cold, fields.cold_half_width());
        nc.put(capture, fields.capture_half_width);
    }
    nc.put(lx, std::vector<double>{fields.ellipse_lx});
    nc.put(ly, std::vector<double>{fields.ellipse_ly});
    nc.put(extent, fields.extent);
    nc.put(extent_mean, fields.extent_mean);
    for (std::size_t i = 0; i < budget_ids.size(); ++i) nc.put(budget_ids[i], *budget_vars[i].values);
    if (discrepancy >= 0) nc.put(discrepancy, bu.discrepancy_percent);
    if (with_plan) {
        nc.put(plan_x, plan.x);
        nc.put(plan_y, plan.y);
        nc.put(plan_change, plan.change);
        if (easting >= 0) {
            nc.put(easting, plan.easting);
            nc.put(northing, plan.northing);
            nc.put(crs, std::vector<int>{0});
        }
    }
    return nc.close_to_memory();
}

void write_fields_file(const std::string& path, const Gw& gw, const FieldsRecorder& fields,
                       const std::string& history) {
    const std::string image = fields_file_image(path, gw, fields, history);
    std::string error;
    if (!atomic_write::write_file(path, image, error)) throw NetcdfError(error);
}
