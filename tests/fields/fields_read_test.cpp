/*
 * Checks how a fields file is read back, including files that differ from what a run writes.
 * make_fields turns a CDL text fixture, with one piece of text replaced where a test asks for it,
 * into a NetCDF file by calling ncgen, and the readers are then run on that file. Where ncgen is
 * not installed the tests skip themselves. read_fields_file is held to validated values with NaN
 * for missing ones, read_stored_extents to the extents as stored, codes included.
 */
#include "fields/fields_read.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/files.hpp"

namespace {

using testsupport::ScratchDir;

const std::string kCdl = std::string(VARN_TEST_CASES) + "/report/fields/varn_fields.cdl";

// Asks the shell whether it finds the program; status 0 means yes. The output is thrown away to
// keep it out of the test log.
bool have_ncgen() { return std::system("command -v ncgen >/dev/null 2>&1") == 0; }

// The fixture's CDL with every occurrence of `from` replaced by `to`, made into a NetCDF file.
std::string make_fields(const ScratchDir& dir, const std::string& from = "", const std::string& to = "") {
    std::string cdl = testsupport::read_file(kCdl);
    if (!from.empty()) {
        // The text to replace has to be there. Otherwise a reworded fixture would go through
        // unchanged and the test would examine the wrong file.
        EXPECT_NE(cdl.find(from), std::string::npos) << from;
        // The search goes on behind the inserted text. A replacement may contain the text it
        // replaces, as when attributes are appended to the title line; searching from at again
        // would find it once more and never end.
        for (std::size_t at = cdl.find(from); at != std::string::npos; at = cdl.find(from, at + to.size()))
            cdl.replace(at, from.size(), to);
    }
    testsupport::write_file(dir / "fields.cdl", cdl);
    const auto r = testsupport::run_in(dir.path(), "ncgen", "-o varn_fields.nc fields.cdl");
    // An EXPECT, because ASSERT macros return without a value and cannot stand in a function that
    // returns a string.
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return (dir / "varn_fields.nc").string();
}

}  // namespace

TEST(read_fields_file, reads_coordinates_change_and_extents_with_missing_values_as_nan) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    ScratchDir dir;
    fields_read::FieldsFile f;
    file_read::ReadError err;
    ASSERT_TRUE(fields_read::read_fields_file(make_fields(dir), f, err)) << file_read::error_text(err);
    EXPECT_EQ(f.x, (std::vector<double>{-5, 0, 5, 10, 15}));
    EXPECT_EQ(f.z, (std::vector<double>{0, 1.5, 3, 4.5}));
    EXPECT_EQ(f.threshold, (std::vector<double>{0.5, 1, 2}));
    ASSERT_EQ(f.change.size(), 2u);
    // Indexed as month, layer row, column, each from 0: this is the third row of the first month.
    EXPECT_EQ(f.change[0][2], (std::vector<double>{0, 4.0, 2.4, 0.9, 0}));
    EXPECT_EQ(f.change[1][2][1], -3.6);
    EXPECT_TRUE(std::isnan(f.change[1][0][4]));  // the fill value: beyond the model
    EXPECT_EQ(f.extent, (std::vector<double>{12.5, 9.4, 5.8}));
    EXPECT_TRUE(std::isnan(f.extent_mean[2]));  // -1: could not be determined
    EXPECT_EQ(f.ellipse_lx, 10.0);
    // The result is a number although extent_mean holds a NaN.
    EXPECT_EQ(fields_read::largest_extent(f), 12.5);
    EXPECT_EQ(f.conduction, "");  // the fixture does not say
}

TEST(read_fields_file, reads_how_the_run_was_made_and_ignores_what_is_not_a_plain_word) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    struct Case {
        const char* attributes;
        const char* conduction;
        const char* site_values;
    };
    const Case cases[] = {
        {":conduction = \"consistent\" ; :site_values = \"input\" ;", "consistent", "input"},
        {":conduction = \"<script>\" ;", "", ""},
        {":conduction = 3 ;", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ScratchDir dir;
        fields_read::FieldsFile f;
        file_read::ReadError err;
        // The title line serves as the place to insert at: it is replaced by itself followed by
        // the attributes of the case.
        const std::string title = ":title = \"varn fields\" ;";
        // An attribute that is not a plain word does not make the file unreadable. The read
        // succeeds and the field stays empty.
        ASSERT_TRUE(fields_read::read_fields_file(make_fields(dir, title, title + " " + c.attributes), f, err))
            << file_read::error_text(err);
        EXPECT_EQ(f.conduction, c.conduction);
        EXPECT_EQ(f.site_values, c.site_values);
    }
}

TEST(read_fields_file, refuses_a_file_that_no_run_writes_naming_what_is_wrong) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    struct Case {
        const char* name;
        std::string from, to;
        const char* message;
    };
    // The messages count from 1. The changed 4.0 is in row 2, column 1 of the first month, counted
    // from 0, so at 2 * 5 + 1 = 11, and is reported as value 12. In the swapped axes (month, x,
    // z), x is likewise dimension 2.
    const Case cases[] = {
        {"variable missing", "ellipse_ly", "ellipse_width", "has no variable ellipse_ly"},
        {"axes swapped", "temperature_change(month, z, x)", "temperature_change(month, x, z)",
         "temperature_change: dimension 2 is x, expected z"},
        {"change of 1.7e308 K", "0, 4.0, 2.4", "0, 1.7e308, 2.4", "temperature_change, value 12, is 1.7e+308"},
        {"x not increasing", "x = -5, 0, 5, 10, 15", "x = -5, 0, 5, 5, 15", "x is not strictly increasing"},
        {"no threshold dimension", "threshold", "level", "has no dimension threshold"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = make_fields(dir, c.from, c.to);
        fields_read::FieldsFile f;
        file_read::ReadError err;
        EXPECT_FALSE(fields_read::read_fields_file(path, f, err)) << c.name;
        EXPECT_NE(err.what.find(c.message), std::string::npos) << c.name << ": " << err.what;
    }
    ScratchDir dir;
    testsupport::write_file(dir / "varn_fields.nc", "not a NetCDF file\n");
    fields_read::FieldsFile f;
    file_read::ReadError err;
    EXPECT_FALSE(fields_read::read_fields_file((dir / "varn_fields.nc").string(), f, err));
    EXPECT_NE(err.what.find("cannot open as NetCDF"), std::string::npos) << err.what;
}

TEST(read_fields_file, takes_z_given_as_height_below_the_surface_as_depth) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    ScratchDir dir;
    fields_read::FieldsFile f;
    file_read::ReadError err;
    ASSERT_TRUE(fields_read::read_fields_file(make_fields(dir, "z = 0, 1.5, 3, 4.5", "z = 0, -1.5, -3, -4.5"), f, err))
        << file_read::error_text(err);
    // The sign is turned for the whole axis, so the depths still increase downwards and pass the
    // check for order.
    EXPECT_EQ(f.z, (std::vector<double>{0, 1.5, 3, 4.5}));
}

// The study's reading of the extents alone: the run's codes stay as stored (the study leaves
// them empty itself), the fill value becomes NaN, and a file without the mean's extents still
// gives those of any layer; a file without any extents is refused.
TEST(read_stored_extents, keeps_the_codes_and_reads_what_the_file_holds) {
    if (!have_ncgen()) GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    ScratchDir dir;
    fields_read::StoredExtents e;
    file_read::ReadError err;
    // In CDL "_" writes the fill value. The case thus has a length, a code and a missing value
    // side by side; the code -2 has to stay, where read_fields_file would give NaN for a -1.
    ASSERT_TRUE(fields_read::read_stored_extents(
        make_fields(dir, "anomaly_extent = 12.5, 9.4, 5.8", "anomaly_extent = 12.5, -2, _"), e, err))
        << file_read::error_text(err);
    EXPECT_EQ(e.threshold, (std::vector<double>{0.5, 1, 2}));
    ASSERT_EQ(e.extent.size(), 3u);
    EXPECT_EQ(e.extent[1], -2.0);
    EXPECT_TRUE(std::isnan(e.extent[2]));
    EXPECT_EQ(e.extent_mean, (std::vector<double>{11, 6.5, -1}));

    ScratchDir no_mean;
    ASSERT_TRUE(
        fields_read::read_stored_extents(make_fields(no_mean, "anomaly_extent_mean", "other_extent_mean"), e, err));
    // e still held the three mean extents of the first read, so this also shows that a read clears
    // what the new file does not have.
    EXPECT_TRUE(e.extent_mean.empty());
    EXPECT_EQ(e.extent, (std::vector<double>{12.5, 9.4, 5.8}));

    ScratchDir none;
    // The replaced text is also the beginning of anomaly_extent_mean, so both variables are
    // renamed and no extents are left.
    EXPECT_FALSE(fields_read::read_stored_extents(make_fields(none, "anomaly_extent", "other_extent"), e, err));
    EXPECT_EQ(err.what, "has no variable anomaly_extent");
}
