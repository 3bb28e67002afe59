#pragma once
// The variables of the fields file in one table: each one's name, dimensions, type, when the
// file holds it, and the attributes the writer gives it, in the order written. The writer
// defines the file by walking this table; the readers look variables and dimensions up by its
// entries, so a name is spelled here only.
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace fields_variables {

// When the file holds a variable (or an attribute): always; when the output grid has points
// along the flow; when the run kept the heat budget; when it computed the plan field; when the
// plan field is placed on the map (the run knew the site's coordinate system).
enum class Part { always, along_x, budget, plan, placed };

// The dimensions, in the order the file defines them, and when the file holds each.
enum class Dim { x, z, month, threshold, x_plan, y };

struct Dimension {
    const char* name;
    Part part;
};

inline constexpr std::array<Dimension, 6> kDimensions = {{{"x", Part::along_x},
                                                          {"z", Part::always},
                                                          {"month", Part::always},
                                                          {"threshold", Part::always},
                                                          {"x_plan", Part::plan},
                                                          {"y", Part::plan}}};

constexpr const char* name(Dim d) { return kDimensions[static_cast<std::size_t>(d)].name; }

// The variables, in the order the file defines them (the order of kVariables).
enum class Var {
    x,
    z,
    month,
    threshold,
    temperature,
    undisturbed_temperature,
    temperature_change,
    aquifer_mean_temperature,
    warm_half_width,
    cold_half_width,
    capture_half_width,
    ellipse_lx,
    ellipse_ly,
    anomaly_extent,
    anomaly_extent_mean,
    budget_well,
    budget_storage,
    budget_surface,
    budget_bottom,
    budget_ends,
    budget_lateral,
    budget_layout,
    budget_discrepancy_percent,
    x_plan,
    y,
    plan_temperature_change,
    easting,
    northing,
    crs,
};

enum class Type { float64, int32 };

// Where an attribute's value comes from: the text here; the library's default fill value of a
// double; or the run's coordinate system (its EPSG code, its WKT text when known).
enum class Source { text, fill_double, epsg, wkt };

struct Attribute {
    const char* name = nullptr;
    const char* text = nullptr;  // the value when the source is text
    Source source = Source::text;
    Part part = Part::always;  // an attribute of its own condition beyond the variable's
};

struct Variable {
    Var id;
    const char* name;
    Type type;
    Part part;
    std::size_t rank;
    std::array<Dim, 3> dims;  // the first rank of them, slowest varying first
    bool compressed;          // the large fields only
    std::size_t attribute_count;
    std::array<Attribute, 5> attributes;
};

// Units in the spelling of UDUNITS, which CF tools read.
inline constexpr const char* kCelsius = "degC";
inline constexpr const char* kKelvin = "K";
inline constexpr const char* kMetre = "m";

inline constexpr const char* kBeyondModel = "0.0 at grid points beyond the most downstream column of the model";
inline constexpr const char* kExtentCodes =
    "largest over the month ends of the final year; -1: no column reaches the threshold; other negative "
    "values: the anomaly reaches the downstream end of the model at minus this position";
inline constexpr const char* kBudgetComment =
    "per metre of section width, over the month, against the undisturbed ground temperature; into the section "
    "positive";

constexpr Attribute units(const char* u) { return {"units", u}; }
constexpr Attribute long_name(const char* t) { return {"long_name", t}; }
constexpr Attribute comment(const char* t) { return {"comment", t}; }

constexpr Variable budget(Var id, const char* n, const char* what) {
    return {id,           n, Type::float64,
            Part::budget, 1, {Dim::month},
            false,        3, {units("J m-1"), long_name(what), comment(kBudgetComment)}};
}

inline constexpr Variable kVariables[] = {
    {Var::x,
     "x",
     Type::float64,
     Part::along_x,
     1,
     {Dim::x},
     false,
     3,
     {units(kMetre), long_name("distance from the well along the groundwater flow"), {"axis", "X"}}},
    {Var::z,
     "z",
     Type::float64,
     Part::always,
     1,
     {Dim::z},
     false,
     5,
     {units(kMetre),
      long_name("depth below the top of the section"),
      {"standard_name", "depth"},
      {"positive", "down"},
      {"axis", "Z"}}},
    {Var::month,
     "month",
     Type::int32,
     Part::always,
     1,
     {Dim::month},
     false,
     2,
     {units("1"), long_name("period of the final simulated year (values at its end)")}},
    {Var::threshold,
     "threshold",
     Type::float64,
     Part::always,
     1,
     {Dim::threshold},
     false,
     2,
     {units(kKelvin), long_name("deviation from the undisturbed temperature that bounds the anomaly")}},
    {Var::temperature,
     "temperature",
     Type::float64,
     Part::along_x,
     3,
     {Dim::month, Dim::z, Dim::x},
     true,
     3,
     {units(kCelsius), long_name("temperature in the vertical section along the flow"), comment(kBeyondModel)}},
    {Var::undisturbed_temperature,
     "undisturbed_temperature",
     Type::float64,
     Part::always,
     2,
     {Dim::month, Dim::z},
     false,
     2,
     {units(kCelsius), long_name("undisturbed ground temperature at the end of the month")}},
    {Var::temperature_change,
     "temperature_change",
     Type::float64,
     Part::along_x,
     3,
     {Dim::month, Dim::z, Dim::x},
     true,
     4,
     {units(kKelvin),
      long_name("temperature change against the undisturbed ground temperature"),
      {"_FillValue", nullptr, Source::fill_double},
      comment("temperature - undisturbed_temperature; missing beyond the most downstream column of the model")}},
    {Var::aquifer_mean_temperature,
     "aquifer_mean_temperature",
     Type::float64,
     Part::along_x,
     2,
     {Dim::month, Dim::x},
     false,
     3,
     {units(kCelsius), long_name("mean temperature over the filter section (aquifer) at the end of the month"),
      comment(kBeyondModel)}},
    {Var::warm_half_width,
     "warm_half_width",
     Type::float64,
     Part::along_x,
     2,
     {Dim::month, Dim::x},
     false,
     2,
     {units(kMetre), long_name("half-width across the flow of the anomaly warmer than the aquifer by 1 K or more")}},
    {Var::cold_half_width,
     "cold_half_width",
     Type::float64,
     Part::along_x,
     2,
     {Dim::month, Dim::x},
     false,
     2,
     {units(kMetre), long_name("half-width across the flow of the anomaly colder than the aquifer by 1 K or more")}},
    {Var::capture_half_width,
     "capture_half_width",
     Type::float64,
     Part::along_x,
     1,
     {Dim::x},
     false,
     3,
     {units(kMetre), long_name("half-width of the zone of well water at the peak pumping rate"),
      comment("-3 or 3 where the root finder found no width (as in the result file)")}},
    {Var::ellipse_lx,
     "ellipse_lx",
     Type::float64,
     Part::always,
     0,
     {},
     false,
     2,
     {units(kMetre), long_name("axis of the anomaly ellipse along the flow")}},
    {Var::ellipse_ly,
     "ellipse_ly",
     Type::float64,
     Part::always,
     0,
     {},
     false,
     2,
     {units(kMetre), long_name("axis of the anomaly ellipse across the flow")}},
    {Var::anomaly_extent,
     "anomaly_extent",
     Type::float64,
     Part::always,
     1,
     {Dim::threshold},
     false,
     3,
     {units(kMetre), long_name("extent of the anomaly downstream of the well (largest filter-layer deviation)"),
      comment(kExtentCodes)}},
    {Var::anomaly_extent_mean,
     "anomaly_extent_mean",
     Type::float64,
     Part::always,
     1,
     {Dim::threshold},
     false,
     3,
     {units(kMetre), long_name("extent of the anomaly downstream of the well (filter-layer mean)"),
      comment(kExtentCodes)}},
    budget(Var::budget_well, "budget_well", "heat brought by the well's water"),
    budget(Var::budget_storage, "budget_storage", "change of the heat stored in the section"),
    budget(Var::budget_surface, "budget_surface", "heat through the ground surface"),
    budget(Var::budget_bottom, "budget_bottom", "heat through the bottom of the section"),
    budget(Var::budget_ends, "budget_ends", "heat carried into the section at its ends by the water"),
    budget(Var::budget_lateral, "budget_lateral", "heat gained sideways (loss to the sides is negative)"),
    budget(Var::budget_layout, "budget_layout", "heat created (removed when negative) where the column layout changes"),
    {Var::budget_discrepancy_percent,
     "budget_discrepancy_percent",
     Type::float64,
     Part::budget,
     1,
     {Dim::month},
     false,
     2,
     {units("percent"), long_name("heat budget discrepancy 100*(in - out - storage)/((in + out)/2)")}},
    {Var::x_plan,
     "x_plan",
     Type::float64,
     Part::plan,
     1,
     {Dim::x_plan},
     false,
     2,
     {units(kMetre), long_name("distance from the return well along the groundwater flow (plan field)")}},
    {Var::y,
     "y",
     Type::float64,
     Part::plan,
     1,
     {Dim::y},
     false,
     2,
     {units(kMetre), long_name("distance across the groundwater flow, positive to the left looking downstream")}},
    {Var::plan_temperature_change,
     "plan_temperature_change",
     Type::float64,
     Part::plan,
     3,
     {Dim::month, Dim::y, Dim::x_plan},
     true,
     4,
     {units(kKelvin),
      long_name("temperature change at filter depth (mean over the filter section) against the undisturbed "
                "aquifer at the end of the month"),
      {"grid_mapping", "crs", Source::text, Part::placed},
      {"coordinates", "easting northing", Source::text, Part::placed}}},
    {Var::easting,
     "easting",
     Type::float64,
     Part::placed,
     2,
     {Dim::y, Dim::x_plan},
     false,
     3,
     {units(kMetre),
      long_name("easting of the plan field's cell centres"),
      {"standard_name", "projection_x_coordinate"}}},
    {Var::northing,
     "northing",
     Type::float64,
     Part::placed,
     2,
     {Dim::y, Dim::x_plan},
     false,
     3,
     {units(kMetre),
      long_name("northing of the plan field's cell centres"),
      {"standard_name", "projection_y_coordinate"}}},
    // The grid mapping: a scalar whose attributes name the coordinate system; the WKT text goes
    // under both names that GIS tools read, when the run has it.
    {Var::crs,
     "crs",
     Type::int32,
     Part::placed,
     0,
     {},
     false,
     3,
     {Attribute{"epsg_code", nullptr, Source::epsg}, Attribute{"crs_wkt", nullptr, Source::wkt},
      Attribute{"spatial_ref", nullptr, Source::wkt}}},
};

inline constexpr std::size_t kVariableCount = sizeof kVariables / sizeof kVariables[0];

// The table lists every variable once, at its own place.
constexpr bool in_order() {
    for (std::size_t i = 0; i < kVariableCount; ++i)
        if (static_cast<std::size_t>(kVariables[i].id) != i) return false;
    return kVariableCount == static_cast<std::size_t>(Var::crs) + 1;
}
static_assert(in_order(), "kVariables lists the variables in the order of Var");

constexpr const Variable& variable(Var v) { return kVariables[static_cast<std::size_t>(v)]; }
constexpr const char* name(Var v) { return variable(v).name; }

// The names of a variable's dimensions, slowest varying first.
inline std::vector<const char*> dimension_names(Var v) {
    const Variable& var = variable(v);
    std::vector<const char*> out;
    for (std::size_t d = 0; d < var.rank; ++d) out.push_back(name(var.dims[d]));
    return out;
}

// The text the writer gives attribute `attribute` of v, or nullptr when the table has none.
constexpr const char* attribute_text(Var v, std::string_view attribute) {
    const Variable& var = variable(v);
    for (std::size_t a = 0; a < var.attribute_count; ++a)
        if (attribute == var.attributes[a].name) return var.attributes[a].text;
    return nullptr;
}

}  // namespace fields_variables
