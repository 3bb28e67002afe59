// The variables table against real fields files: a short run with the plan field placed on the
// map, and one with the default form (no plan field). Each file holds exactly the table's
// variables for its parts, with the table's type, dimensions and attributes in the written
// order, and the readers read it.
#include <netcdf.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "core/file_read.hpp"
#include "fields/fields_read.hpp"
#include "fields/fields_variables.hpp"
#include "fields/plan_field.hpp"
#include "support/files.hpp"

using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace fv = fields_variables;

namespace {

const std::string kSmallCase = std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt";
const std::string kPlacingSite =
    "well = 500000, 5300000\ncrs = EPSG:25832\nflow_azimuth = 90\nextraction_well = 499985, 5300000\n";

struct Case {
    const char* name;  // of the test
    const char* args;
    bool with_site;
    bool plan;  // the run computes the plan field (and places it when with_site)
};

const Case kCases[] = {
    {"plan_field_placed_on_the_map", "--conduction=consistent --netcdf", true, true},
    {"default_form", "--netcdf", false, false},
};

// The case by its name in the test's listing.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

bool holds(const Case& c, fv::Part part) {
    switch (part) {
        case fv::Part::always:
        case fv::Part::along_x:
        case fv::Part::budget:
            return true;  // the small case has points along the flow and keeps the budget
        case fv::Part::plan:
            return c.plan;
        case fv::Part::placed:
            return c.plan && c.with_site;
    }
    return false;
}

std::string text_attribute(int nc, int var, const char* name) {
    std::size_t len = 0;
    if (nc_inq_attlen(nc, var, name, &len) != NC_NOERR) return "<absent>";
    std::string t(len, '\0');
    nc_get_att_text(nc, var, name, t.data());
    return t;
}

// Checks one variable of the table against the open file.
void expect_as_table(const Case& c, int nc, const fv::Variable& v) {
    SCOPED_TRACE(v.name);
    int var = -1;
    if (!holds(c, v.part)) {
        EXPECT_NE(nc_inq_varid(nc, v.name, &var), NC_NOERR) << "the file holds a variable of a part the run has not";
        return;
    }
    ASSERT_EQ(nc_inq_varid(nc, v.name, &var), NC_NOERR) << "missing";
    nc_type type = NC_NAT;
    int ndims = -1, dims[NC_MAX_VAR_DIMS] = {}, natts = -1;
    ASSERT_EQ(nc_inq_var(nc, var, nullptr, &type, &ndims, dims, &natts), NC_NOERR);
    EXPECT_EQ(type, v.type == fv::Type::int32 ? NC_INT : NC_DOUBLE);
    ASSERT_EQ(ndims, static_cast<int>(v.rank));
    for (std::size_t d = 0; d < v.rank; ++d) {
        char dim_name[NC_MAX_NAME + 1] = {};
        nc_inq_dimname(nc, dims[d], dim_name);
        EXPECT_STREQ(dim_name, fv::name(v.dims[d])) << "dimension " << d + 1;
    }
    // The attributes the run gives, each at its place in the written order, and no others.
    int at = 0;
    for (std::size_t a = 0; a < v.attribute_count; ++a) {
        const fv::Attribute& att = v.attributes[a];
        SCOPED_TRACE(att.name);
        int number = -1;
        if (!holds(c, att.part)) {
            EXPECT_NE(nc_inq_attid(nc, var, att.name, &number), NC_NOERR);
            continue;
        }
        ASSERT_EQ(nc_inq_attid(nc, var, att.name, &number), NC_NOERR) << "missing";
        EXPECT_EQ(number, at++) << "out of the written order";
        switch (att.source) {
            case fv::Source::text:
                EXPECT_EQ(text_attribute(nc, var, att.name), att.text);
                break;
            case fv::Source::fill_double: {
                double fill = 0.0;
                ASSERT_EQ(nc_get_att_double(nc, var, att.name, &fill), NC_NOERR);
                EXPECT_EQ(fill, NC_FILL_DOUBLE);
                break;
            }
            case fv::Source::epsg:
                EXPECT_EQ(text_attribute(nc, var, att.name), "EPSG:25832");
                break;
            case fv::Source::wkt:
                EXPECT_NE(text_attribute(nc, var, att.name).find("25832"), std::string::npos);
                break;
        }
    }
    EXPECT_EQ(natts, at) << "attributes beyond the table";
}

class FieldsTable : public testing::TestWithParam<Case> {};

TEST_P(FieldsTable, the_file_holds_the_tables_variables_and_the_readers_read_it) {
    const Case& c = GetParam();
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(kSmallCase));
    if (c.with_site) write_file(dir / "varn_site.txt", kPlacingSite);
    const auto run = run_in(dir.path(), VARN_EXE, c.args);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string path = (dir / "varn_fields.nc").string();

    int nc = -1;
    ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR);
    std::size_t expected_vars = 0;
    for (const fv::Variable& v : fv::kVariables) {
        expect_as_table(c, nc, v);
        if (holds(c, v.part)) ++expected_vars;
    }
    int nvars = -1, ndims = -1;
    nc_inq_nvars(nc, &nvars);
    nc_inq_ndims(nc, &ndims);
    EXPECT_EQ(nvars, static_cast<int>(expected_vars)) << "variables beyond the table";
    // The dimensions the run has, in the table's order.
    std::vector<std::string> expected_dims, dims;
    for (const fv::Dimension& d : fv::kDimensions)
        if (holds(c, d.part)) expected_dims.emplace_back(d.name);
    EXPECT_EQ(expected_dims.size(), c.plan ? 6U : 4U);
    for (int d = 0; d < ndims; ++d) {
        char dim_name[NC_MAX_NAME + 1] = {};
        nc_inq_dimname(nc, d, dim_name);
        dims.emplace_back(dim_name);
    }
    EXPECT_EQ(dims, expected_dims);
    nc_close(nc);

    // The readers find what they look up by the table.
    fields_read::FieldsFile f;
    file_read::ReadError err;
    ASSERT_TRUE(fields_read::read_fields_file(path, f, err)) << file_read::error_text(err);
    EXPECT_FALSE(f.x.empty());
    EXPECT_EQ(f.change.size(), f.budget.well.size()) << "a budget value per month";
    EXPECT_EQ(f.extent.size(), f.threshold.size());
    fields_read::StoredExtents stored;
    ASSERT_TRUE(fields_read::read_stored_extents(path, stored, err)) << file_read::error_text(err);
    EXPECT_EQ(stored.threshold, f.threshold);
    ASSERT_EQ(stored.extent.size(), f.extent.size());
    for (std::size_t i = 0; i < f.extent.size(); ++i)
        if (stored.extent[i] > 0.0) {
            EXPECT_EQ(stored.extent[i], f.extent[i]) << "threshold " << f.threshold[i];
        }
    plan_field::PlanField plan;
    std::string plan_error;
    const plan_field::ReadStatus status = plan_field::read_plan_field(path, plan, plan_error);
    ASSERT_EQ(status, c.plan ? plan_field::ReadStatus::read : plan_field::ReadStatus::absent) << plan_error;
    if (c.plan) {
        EXPECT_EQ(plan.change.size(), plan.months * plan.x.size() * plan.y.size());
        EXPECT_EQ(plan.easting.size(), c.with_site ? plan.x.size() * plan.y.size() : 0U);
        EXPECT_EQ(plan.epsg, c.with_site ? "EPSG:25832" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(runs, FieldsTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
