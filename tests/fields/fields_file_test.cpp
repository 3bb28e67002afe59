// The fields file written from a small hand-made record and read back through the library.
#include "fields/fields_file.hpp"

#include <gtest/gtest.h>

#include <netcdf.h>

#include <map>
#include <string>
#include <vector>

#include "core/parameter_layout.hpp"
#include "fields/netcdf_file.hpp"
#include "support/files.hpp"

namespace {

// Two months, two layer rows, three grid points; the third point of month 2 lies beyond the
// model. Temperatures 10 + m + k + i/10, undisturbed 10 + k.
struct SmallRun {
    Gw gw;
    // The thresholds are given out of order and with 1.0 twice on purpose. The recorder keeps 1,
    // 2, 3, which is why the extents set below have three entries and not four.
    FieldsRecorder fields{2, {3.0, 1.0, 2.0, 1.0}};

    SmallRun() {
        gw.mon = 2;
        gw.year = 7;
        gw.Gdx = 2.0;
        // In the monthly series slot 0 repeats the last month, and months count from 1. TEB {14,
        // 12, 14} therefore means 12 for month 1 and 14 for month 2.
        gw.QB = {0.001, 0.002, 0.001};
        gw.TEB = {14.0, 12.0, 14.0};
        gw.T_BC = {8.0, 3.0, 8.0};
        fields.x = {-2.0, 0.0, 2.0};
        fields.z = {0.0, 1.5};
        // Months run from 1, layer rows and grid points from 0. Month 2, row 1, point 1 gets 10 +
        // 2 + 1 + 0.1 = 13.1 against an undisturbed 11, a change of 2.1.
        for (int m = 1; m <= 2; ++m) {
            for (int k = 0; k <= 1; ++k) {
                double* row = fields.section_row(m, k);
                for (int i = 0; i < 3; ++i) row[i] = 10.0 + m + k + i / 10.0;
                fields.set_undisturbed(m, k, 10.0 + k);
            }
            for (int i = 0; i < 3; ++i) {
                fields.aquifer_mean_row(m)[i] = 20.0 + m + i;
                fields.warm_half_width_row(m)[i] = m * i;
                fields.cold_half_width_row(m)[i] = -m * i;
            }
        }
        // Marks point 2 of month 2 as lying beyond the model. Its temperatures are set to 0.0 in
        // both rows, and the file is expected to keep that 0.0 in temperature while
        // temperature_change gets the fill value instead of 0 - 10.
        fields.set_outside(2, 2, true);
        fields.section_row(2, 0)[2] = 0.0;
        fields.section_row(2, 1)[2] = 0.0;
        fields.capture_half_width = {1.0, 2.5, 4.0};
        fields.ellipse_lx = 74.0;
        fields.ellipse_ly = 60.0;
        // The negative entries are codes rather than lengths; the writer has to pass them on as
        // they are.
        fields.extent = {120.5, 80.25, -1.0};
        fields.extent_mean = {100.0, -42.0, -1.0};
    }
};

}  // namespace

// Writes the small record, opens the file again and compares variable by variable. Exact equality
// is right for the stored values, because they go out and come back as doubles without any
// arithmetic.
TEST(fields_file, holds_every_recorded_value_under_its_name) {
    testsupport::ScratchDir dir;
    SmallRun run;
    const std::string path = (dir / "f.nc").string();
    write_fields_file(path, run.gw, run.fields, "2026-01-01T00:00:00Z test");

    const NetcdfFile nc = NetcdfFile::open(path);
    const auto values = [&nc](const char* name) { return nc.get_doubles(nc.variable(name)); };
    EXPECT_EQ(values("x"), (std::vector<double>{-2.0, 0.0, 2.0}));
    EXPECT_EQ(values("z"), (std::vector<double>{0.0, 1.5}));
    EXPECT_EQ(values("month"), (std::vector<double>{1, 2}));
    EXPECT_EQ(values("threshold"), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(values("temperature"), run.fields.temperature());
    EXPECT_EQ(values("undisturbed_temperature"), (std::vector<double>{10, 11, 10, 11}));
    EXPECT_EQ(values("aquifer_mean_temperature"), run.fields.aquifer_mean());
    EXPECT_EQ(values("warm_half_width"), (std::vector<double>{0, 1, 2, 0, 2, 4}));
    EXPECT_EQ(values("cold_half_width"), (std::vector<double>{0, -1, -2, 0, -2, -4}));
    EXPECT_EQ(values("capture_half_width"), (std::vector<double>{1.0, 2.5, 4.0}));
    EXPECT_EQ(values("ellipse_lx"), std::vector<double>{74.0});
    EXPECT_EQ(values("ellipse_ly"), std::vector<double>{60.0});
    EXPECT_EQ(values("anomaly_extent"), (std::vector<double>{120.5, 80.25, -1.0}));
    EXPECT_EQ(values("anomaly_extent_mean"), (std::vector<double>{100.0, -42.0, -1.0}));

    // The change against the undisturbed profile; missing where the point lies beyond the model.
    const std::vector<double> change = values("temperature_change");
    // Flat in the order month, z, x, so a value sits at (m * 2 + k) * 3 + i with m from 0. The
    // point beyond the model in month 2 is at (2 + 0) * 3 + 2 = 8 and (2 + 1) * 3 + 2 = 11, where
    // the fill values stand.
    const std::vector<double> expected = {1.0, 1.1, 1.2,           1.0, 1.1, 1.2, 2.0, 2.1, NC_FILL_DOUBLE,
                                          2.0, 2.1, NC_FILL_DOUBLE};
    ASSERT_EQ(change.size(), expected.size());
    // The tolerance is for the decimal fractions: 11.1 - 10.0 in doubles is not exactly 1.1. Where
    // the fill value is expected the difference has to come out as good as zero too, so the same
    // check covers both.
    for (std::size_t i = 0; i < change.size(); ++i) EXPECT_NEAR(change[i], expected[i], 1e-12) << i;
    // Here the comparison is exact, since both sides are the same subtraction of doubles. A change
    // computed from rounded or single-precision values would fail.
    EXPECT_EQ(change[1], run.fields.temperature()[1] - 10.0);
    EXPECT_EQ(nc.double_attribute(nc.variable("temperature_change"), "_FillValue"),
              std::vector<double>{NC_FILL_DOUBLE});

    EXPECT_EQ(nc.dimension_names(nc.variable("temperature")), (std::vector<std::string>{"month", "z", "x"}));
    EXPECT_EQ(nc.dimension_names(nc.variable("undisturbed_temperature")), (std::vector<std::string>{"month", "z"}));
    EXPECT_EQ(nc.dimension_names(nc.variable("cold_half_width")), (std::vector<std::string>{"month", "x"}));
    EXPECT_EQ(nc.dimension_names(nc.variable("anomaly_extent_mean")), std::vector<std::string>{"threshold"});
    // A scalar variable has no dimensions, so the list of names is empty.
    EXPECT_TRUE(nc.dimension_names(nc.variable("ellipse_ly")).empty());
}

TEST(fields_file, every_variable_carries_its_units_and_a_long_name) {
    testsupport::ScratchDir dir;
    SmallRun run;
    const std::string path = (dir / "f.nc").string();
    write_fields_file(path, run.gw, run.fields, "2026-01-01T00:00:00Z test");
    const NetcdfFile nc = NetcdfFile::open(path);
    const struct {
        const char* name;
        const char* units;
    } table[] = {{"x", "m"},
                 {"z", "m"},
                 {"month", "1"},
                 {"threshold", "K"},
                 {"temperature", "degC"},
                 {"undisturbed_temperature", "degC"},
                 {"temperature_change", "K"},
                 {"aquifer_mean_temperature", "degC"},
                 {"warm_half_width", "m"},
                 {"cold_half_width", "m"},
                 {"capture_half_width", "m"},
                 {"ellipse_lx", "m"},
                 {"ellipse_ly", "m"},
                 {"anomaly_extent", "m"},
                 {"anomaly_extent_mean", "m"}};
    for (const auto& v : table) {
        const int var = nc.variable(v.name);
        EXPECT_EQ(nc.text_attribute(var, "units"), v.units) << v.name;
        EXPECT_FALSE(nc.text_attribute(var, "long_name").empty()) << v.name;
    }
    EXPECT_EQ(nc.text_attribute(nc.variable("z"), "standard_name"), "depth");
    EXPECT_EQ(nc.text_attribute(nc.variable("z"), "positive"), "down");
}

TEST(fields_file, global_attributes_name_the_conventions_the_program_and_the_parameters) {
    testsupport::ScratchDir dir;
    SmallRun run;
    // Both options are set before writing, because the attributes are taken from gw.opt at that
    // moment and are expected as words, not as enum numbers.
    run.gw.opt.site_values = SiteValues::input;
    run.gw.opt.conduction = Conduction::consistent;
    const std::string path = (dir / "f.nc").string();
    write_fields_file(path, run.gw, run.fields, "2026-01-01T00:00:00Z test");
    const NetcdfFile nc = NetcdfFile::open(path);
    const int g = NetcdfFile::kGlobal;
    EXPECT_EQ(nc.text_attribute(g, "Conventions"), "CF-1.8");
    EXPECT_EQ(nc.text_attribute(g, "source"), "varn " VARN_VERSION);
    EXPECT_EQ(nc.text_attribute(g, "history"), "2026-01-01T00:00:00Z test");
    EXPECT_FALSE(nc.text_attribute(g, "title").empty());
    EXPECT_EQ(nc.text_attribute(g, "site_values"), "input");
    EXPECT_EQ(nc.text_attribute(g, "conduction"), "consistent");
    EXPECT_EQ(nc.double_attribute(g, "year"), std::vector<double>{7});
    EXPECT_EQ(nc.double_attribute(g, "Gdx"), std::vector<double>{2.0});
    // The monthly series without the copy of the last period in slot 0.
    EXPECT_EQ(nc.double_attribute(g, "QB"), (std::vector<double>{0.002, 0.001}));
    EXPECT_EQ(nc.double_attribute(g, "TEB_water_temperature"), (std::vector<double>{12.0, 14.0}));
    EXPECT_EQ(nc.double_attribute(g, "T_BC"), (std::vector<double>{3.0, 8.0}));
    EXPECT_NE(nc.text_attribute(g, "parameter_units").find("kf: m s-1"), std::string::npos);
}

// The parameter list walks the parameter table: every value of the file and every derived value
// the table marks for the fields file is an attribute, named once in the unit list with the
// unit of its row. A row added to the table is held to this without an edit here.
TEST(fields_file, every_parameter_of_the_table_is_stored_and_named_once_with_its_unit) {
    using namespace parameter_layout;
    testsupport::ScratchDir dir;
    SmallRun run;
    const std::string path = (dir / "f.nc").string();
    write_fields_file(path, run.gw, run.fields, "2026-01-01T00:00:00Z test");
    const NetcdfFile nc = NetcdfFile::open(path);
    const int g = NetcdfFile::kGlobal;
    std::map<std::string, std::string> unit_of;  // name -> unit, from the unit list
    std::map<std::string, int> times;
    const std::string list = nc.text_attribute(g, "parameter_units");
    // Takes the unit list apart. Groups are separated by "; " and each reads "name, name: unit".
    // From "a, b: m; c: K" the first group is "a, b: m" with its colon at 4, giving the unit m for
    // a and for b; the second gives K for c.
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find("; ", at);
        // The last group has no separator behind it and ends with the text. at then becomes size +
        // 2, which ends the loop.
        if (end == std::string::npos) end = list.size();
        const std::string group = list.substr(at, end - at);
        const std::size_t colon = group.find(": ");
        ASSERT_NE(colon, std::string::npos) << group;
        const std::string unit = group.substr(colon + 2);
        for (std::size_t n = 0; n < colon;) {
            std::size_t comma = group.find(", ", n);
            // The last name of a group ends at the colon. A comma found behind it would belong to
            // the unit, so it must not be taken as the end of a name.
            if (comma == std::string::npos || comma > colon) comma = colon;
            const std::string name = group.substr(n, comma - n);
            unit_of[name] = unit;
            // unit_of keeps just the last unit of a repeated name, so this count is what reveals a
            // name listed twice.
            ++times[name];
            n = comma + 2;
        }
        at = end + 2;
    }
    std::size_t stored = 0;
    for (const Row& r : kRows) {
        if (r.kind == Kind::end_marker) continue;
        ++stored;
        const std::string name = fields_name(r);
        EXPECT_TRUE(nc.has_attribute(g, name)) << name;
        // A name missing from the list reads as 0 and fails here. The lookup also adds that name
        // to the map, so the size compared at the end of the test speaks about surplus names, not
        // about missing ones.
        EXPECT_EQ(times[name], 1) << name;
        EXPECT_EQ(unit_of[name], unit_in_force(r).cf) << name;
    }
    for (const DerivedRow& d : kDerivedRows) {
        if (!d.in_fields_file) continue;
        ++stored;
        EXPECT_TRUE(nc.has_attribute(g, d.name)) << d.name;
        EXPECT_EQ(times[d.name], 1) << d.name;
        EXPECT_EQ(unit_of[d.name], d.unit->cf) << d.name;
    }
    // Nothing else is listed.
    EXPECT_EQ(times.size(), stored);
}

TEST(fields_file, a_file_that_cannot_be_created_reports_its_name) {
    testsupport::ScratchDir dir;
    SmallRun run;
    // The folder "missing" is not created beforehand, so creating a file in it fails.
    const std::string path = (dir / "missing" / "f.nc").string();
    try {
        write_fields_file(path, run.gw, run.fields, "h");
        // Reached when the write throws nothing. FAIL records the failure and leaves the test.
        FAIL() << "no error";
    } catch (const NetcdfError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

TEST(fields_file, an_incomplete_record_is_refused) {
    // The run ended before any monthly section reached the recorder: the blocks have no data.
    testsupport::ScratchDir dir;
    // Lends its model values and its axes to the empty recorder, so that the refusal cannot come
    // from missing coordinates.
    SmallRun full;
    FieldsRecorder empty(2, {1.0});
    empty.x = full.fields.x;
    empty.z = full.fields.z;
    EXPECT_THROW(write_fields_file((dir / "f.nc").string(), full.gw, empty, "h"), NetcdfError);
}

TEST(fields_recorder, thresholds_run_upwards_without_repeats_and_extents_start_below_every_result) {
    // Five values with 1.0 twice leave four thresholds. Both extent vectors are sized by the four
    // that are kept, not by the five given.
    const FieldsRecorder r(12, {6.0, 1.0, 3.0, 1.0, 2.0});
    EXPECT_EQ(r.thresholds(), (std::vector<double>{1.0, 2.0, 3.0, 6.0}));
    EXPECT_EQ(r.extent, std::vector<double>(4, -10.0));
    EXPECT_EQ(r.extent_mean, std::vector<double>(4, -10.0));
}
