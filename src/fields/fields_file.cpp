#include "fields/fields_file.hpp"

#include <netcdf.h>

#include <string_view>
#include <utility>
#include <vector>

#include "core/atomic_write.hpp"
#include "core/parameter_layout.hpp"
#include "fields/fields_variables.hpp"
#include "fields/netcdf_file.hpp"

namespace {

using fields_variables::Attribute;
using fields_variables::Part;
using fields_variables::Source;
using fields_variables::Type;
using fields_variables::Var;
using fields_variables::Variable;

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
    const FieldsRecorder::Budget& bu = fields.budget;
    const FieldsRecorder::Plan& plan = fields.plan;
    const bool along_x = !fields.x.empty();
    const bool with_plan = !plan.x.empty() && !plan.y.empty();
    const bool placed = with_plan && !plan.easting.empty() && !plan.epsg.empty();
    const auto holds = [&](Part part) {
        switch (part) {
            case Part::always:
                return true;
            case Part::along_x:
                return along_x;
            case Part::budget:
                return !bu.well.empty();
            case Part::plan:
                return with_plan;
            case Part::placed:
                return placed;
        }
        return false;
    };
    if (!along_x)
        nc.put_attribute(NetcdfFile::kGlobal, "output_grid",
                         std::string("empty: maxx_out lies upstream of the first grid point; the variables along x "
                                     "are left out"));
    const std::size_t dimension_length[] = {
        fields.x.size(), fields.z.size(), static_cast<std::size_t>(fields.months()), fields.thresholds().size(),
        plan.x.size(),   plan.y.size()};
    int dimension_id[fields_variables::kDimensions.size()];
    for (std::size_t d = 0; d < fields_variables::kDimensions.size(); ++d) {
        const fields_variables::Dimension& dim = fields_variables::kDimensions[d];
        dimension_id[d] = holds(dim.part) ? nc.define_dimension(dim.name, dimension_length[d]) : -1;
    }

    // Every variable the run has values for, with its attributes, in the table's order.
    int id[fields_variables::kVariableCount];
    for (const Variable& v : fields_variables::kVariables) {
        int& var = id[static_cast<std::size_t>(v.id)];
        var = -1;
        if (!holds(v.part)) continue;
        std::vector<int> dims;
        for (std::size_t d = 0; d < v.rank; ++d) dims.push_back(dimension_id[static_cast<std::size_t>(v.dims[d])]);
        var = v.type == Type::int32 ? nc.define_int(v.name, dims) : nc.define_double(v.name, dims);
        for (std::size_t a = 0; a < v.attribute_count; ++a) {
            const Attribute& at = v.attributes[a];
            if (!holds(at.part)) continue;
            switch (at.source) {
                case Source::text:
                    nc.put_attribute(var, at.name, std::string(at.text));
                    break;
                case Source::fill_double:
                    nc.put_attribute(var, at.name, NC_FILL_DOUBLE);
                    break;
                case Source::epsg:
                    nc.put_attribute(var, at.name, plan.epsg);
                    break;
                case Source::wkt:
                    if (!plan.wkt.empty()) nc.put_attribute(var, at.name, plan.wkt);
                    break;
            }
        }
        if (v.compressed) nc.compress(var);
    }
    if (with_plan) {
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

    const auto put = [&nc, &id](Var v, const auto& values) {
        if (id[static_cast<std::size_t>(v)] >= 0) nc.put(id[static_cast<std::size_t>(v)], values);
    };
    std::vector<int> months(static_cast<std::size_t>(fields.months()));
    for (std::size_t m = 0; m < months.size(); ++m) months[m] = static_cast<int>(m) + 1;
    put(Var::z, fields.z);
    put(Var::month, months);
    put(Var::threshold, fields.thresholds());
    put(Var::undisturbed_temperature, fields.undisturbed());
    if (along_x) {
        put(Var::x, fields.x);
        put(Var::temperature, fields.temperature());
        put(Var::temperature_change, temperature_change(fields));
        put(Var::aquifer_mean_temperature, fields.aquifer_mean());
        put(Var::warm_half_width, fields.warm_half_width());
        put(Var::cold_half_width, fields.cold_half_width());
        put(Var::capture_half_width, fields.capture_half_width);
    }
    put(Var::ellipse_lx, std::vector<double>{fields.ellipse_lx});
    put(Var::ellipse_ly, std::vector<double>{fields.ellipse_ly});
    put(Var::anomaly_extent, fields.extent);
    put(Var::anomaly_extent_mean, fields.extent_mean);
    put(Var::budget_well, bu.well);
    put(Var::budget_storage, bu.storage);
    put(Var::budget_surface, bu.surface);
    put(Var::budget_bottom, bu.bottom);
    put(Var::budget_ends, bu.ends);
    put(Var::budget_lateral, bu.lateral);
    put(Var::budget_layout, bu.layout);
    put(Var::budget_discrepancy_percent, bu.discrepancy_percent);
    put(Var::x_plan, plan.x);
    put(Var::y, plan.y);
    put(Var::plan_temperature_change, plan.change);
    put(Var::easting, plan.easting);
    put(Var::northing, plan.northing);
    put(Var::crs, std::vector<int>{0});
    return nc.close_to_memory();
}

void write_fields_file(const std::string& path, const Gw& gw, const FieldsRecorder& fields,
                       const std::string& history) {
    const std::string image = fields_file_image(path, gw, fields, history);
    std::string error;
    if (!atomic_write::write_file(path, image, error)) throw NetcdfError(error);
}
