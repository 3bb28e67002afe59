// The plan field read back from small files that ncgen makes: what a run writes is taken over
// whole, what no run writes is refused with the reason, and a file without the field is told
// apart from a broken one.
#include "fields/plan_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/files.hpp"

namespace {

using testsupport::ScratchDir;

// The shell's exit status is 0 only when ncgen is on the path, so each test can skip itself
// instead of failing where the tool is absent.
bool have_ncgen() { return std::system("command -v ncgen >/dev/null 2>&1") == 0; }

// A plan field of two months on 3 points along and 2 across the flow; `dims`, `extra` and the
// data lines can be replaced to break it.
struct Cdl {
    // The y axis is written as -5, 5 whatever stands here, so a replacement that keeps y = 2 only
    // has to match `x` and `values`.
    std::string dims = "month = 2 ; y = 2 ; x_plan = 3 ;";
    std::string field = "double plan_temperature_change(month, y, x_plan) ; plan_temperature_change:units = \"K\" ;";
    std::string extra;
    std::string x = "0, 10, 20";
    // Month varies slowest and x_plan fastest: 2 * 2 * 3 = 12 values. The -9999 at offset 5 is
    // month 0, row 1, point 2, and equals the _FillValue that text() attaches.
    std::string values = "1, 2, 3, 4, 5, -9999, -1, -2, -3, -4, -5, -6";
    std::string globals =
        ":plan_field_method = \"finite volumes across the flow\" ; :plan_spacing_m = 2.5 ; "
        ":plan_field_note = \"the flow is too slow\" ;";
    // When false, the field is declared but gets no values in the data section.
    bool with_data = true;

    // The pieces are pasted in unchecked. _FillValue is attached by name, so a replaced `field`
    // must still declare plan_temperature_change as a double for ncgen to accept it.
    std::string text() const {
        return "netcdf f {\ndimensions:\n" + dims + "\nvariables:\n double x_plan(x_plan) ; double y(y) ; " + field +
               " plan_temperature_change:_FillValue = -9999. ; " + extra + "\n" + globals + "\ndata:\n x_plan = " + x +
               " ;\n y = -5, 5 ;\n" + (with_data ? " plan_temperature_change = " + values + " ;\n" : "") + "}\n";
    }
};

// Returns the path of f.nc inside `dir`. A failed ncgen is recorded with the CDL text but does not
// stop the test, since gtest's ASSERT macros cannot be used in a function that returns a value.
std::string make(const ScratchDir& dir, const Cdl& cdl, const char* kind = "classic") {
    testsupport::write_file(dir / "f.cdl", cdl.text());
    const auto r = testsupport::run_in(dir.path(), "ncgen", std::string("-k ") + kind + " -o f.nc f.cdl");
    EXPECT_EQ(r.exit_status, 0) << r.err << cdl.text();
    return (dir / "f.nc").string();
}

}  // namespace

TEST(read_plan_field, takes_the_grid_values_and_how_the_run_made_them) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    ScratchDir dir;
    Cdl cdl;
    cdl.extra = "int crs ; crs:epsg_code = \"EPSG:25832\" ; double easting(y, x_plan) ; double northing(y, x_plan) ;";
    // The leading " ;" ends the field's own list, and the last list stays open because text() adds
    // the closing " ;".
    cdl.values += " ;\n easting = 1, 2, 3, 4, 5, 6 ;\n northing = 7, 8, 9, 10, 11, 12";
    plan_field::PlanField f;
    std::string error;
    ASSERT_EQ(plan_field::read_plan_field(make(dir, cdl), f, error), plan_field::ReadStatus::read) << error;
    EXPECT_EQ(f.x, (std::vector<double>{0, 10, 20}));
    EXPECT_EQ(f.y, (std::vector<double>{-5, 5}));
    ASSERT_EQ(f.months, 2u);
    EXPECT_EQ(f.at(0, 1, 0), 4.0);  // month 1, the left row, the first point
    // Offset (1 * 2 + 0) * 3 + 2 = 8, the ninth value of the list.
    EXPECT_EQ(f.at(1, 0, 2), -3.0);
    EXPECT_TRUE(std::isnan(f.at(0, 1, 2)));  // the fill value
    EXPECT_EQ(f.method, "finite volumes across the flow");
    EXPECT_EQ(f.spacing_m, 2.5);
    EXPECT_EQ(f.note, "the flow is too slow");
    EXPECT_EQ(f.epsg, "EPSG:25832");
    EXPECT_EQ(f.northing, (std::vector<double>{7, 8, 9, 10, 11, 12}));
}

TEST(read_plan_field, a_fields_file_without_the_field_is_absent_and_not_an_error) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    ScratchDir dir;
    testsupport::write_file(dir / "f.cdl",
                            testsupport::read_file(std::string(VARN_TEST_CASES) + "/report/fields/varn_fields.cdl"));
    ASSERT_EQ(testsupport::run_in(dir.path(), "ncgen", "-o f.nc f.cdl").exit_status, 0);
    plan_field::PlanField f;
    std::string error;
    EXPECT_EQ(plan_field::read_plan_field((dir / "f.nc").string(), f, error), plan_field::ReadStatus::absent);
    // Plain text fails at opening, which must be told apart from a valid file that merely lacks
    // the field.
    testsupport::write_file(dir / "g.nc", "not a NetCDF file");
    EXPECT_EQ(plan_field::read_plan_field((dir / "g.nc").string(), f, error), plan_field::ReadStatus::refused);
    EXPECT_NE(error.find("cannot open as NetCDF"), std::string::npos) << error;
}

TEST(read_plan_field, refuses_a_field_no_run_writes_naming_what_is_wrong) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    struct Case {
        const char* why;
        Cdl cdl;
        const char* message;
    };
    Cdl swapped, backwards, huge_value, kelvin, one_column;
    // With x_plan and y exchanged the field still has 12 values, so the count cannot reveal the
    // fault. The units are gone too, yet the message must name the dimension order.
    swapped.field = "double plan_temperature_change(month, x_plan, y) ;";
    swapped.values = "1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6";
    // The third value, 10, falls below the second, 20; the message counts from 1.
    backwards.x = "0, 20, 10";
    // Only the last of the 12 values is out of range, so the reader has to check through to the
    // end.
    huge_value.values = "1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 2e7";
    kelvin.field = "double plan_temperature_change(month, y, x_plan) ; plan_temperature_change:units = \"degC\" ;";
    // All lengths agree with the shape, 2 * 2 * 1 = 4 values, which leaves the single point as the
    // only fault.
    one_column.dims = "month = 2 ; y = 2 ; x_plan = 1 ;";
    one_column.x = "0";
    one_column.values = "1, 2, 3, 4";
    const Case cases[] = {
        {"dimensions in another order", swapped, "(month, y, x_plan)"},
        {"an axis that turns back", backwards, "x_plan is not strictly increasing at value 3"},
        {"a value no run writes", huge_value, "value 12"},
        {"another unit", kelvin, "not in K"},
        {"a single point along the flow", one_column, "two points along and across"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        plan_field::PlanField f;
        std::string error;
        EXPECT_EQ(plan_field::read_plan_field(make(dir, c.cdl), f, error), plan_field::ReadStatus::refused);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The message must also name the file, not just the fault.
        EXPECT_NE(error.find("f.nc"), std::string::npos) << error;
    }
}

// A NetCDF-4 file may declare a field whose chunks were never written: a few hundred bytes on
// disk that would read back as gigabytes of fill values. The shape is weighed against the file
// before anything is allocated.
TEST(read_plan_field, refuses_a_small_file_that_declares_a_huge_field_before_reading_it) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    struct Case {
        const char* dims;
        const char* message;
    };
    // The first shape is 1.2e11 values, about 960 GB as doubles, and meets the fixed limit. The
    // second is 4.8e7 values, 384 MB, and is refused by comparison with the file's own size.
    const Case cases[] = {
        {"month = 12 ; y = 100000 ; x_plan = 100000 ;", "larger than any run writes"},
        {"month = 12 ; y = 1000 ; x_plan = 4000 ;", "more than the file's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dims);
        ScratchDir dir;
        Cdl cdl;
        cdl.dims = c.dims;
        cdl.with_data = false;
        // One value for thousands of points: ncgen fills up the rest, so the axis is not
        // increasing either. The expected message therefore needs the size check to come before
        // the axis check.
        cdl.x = "0";
        plan_field::PlanField f;
        std::string error;
        EXPECT_EQ(plan_field::read_plan_field(make(dir, cdl, "nc4"), f, error), plan_field::ReadStatus::refused);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The refusal must leave the result without any field values.
        EXPECT_TRUE(f.change.empty());
    }
}
