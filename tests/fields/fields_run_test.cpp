// varn --netcdf as a user runs it: the fields file read back through the library against the
// result file's text and the log, the file seen by ncdump, and the run's own files unchanged.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fields/netcdf_file.hpp"
#include "support/files.hpp"
#include "support/varn_run.hpp"

using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::without_timing;

namespace {

const std::string kSmallCase = std::string(VARN_TEST_CASES) + "/run/small_cooling_well.txt";

// Blank lines are kept as empty strings, which the fixed line positions used below depend on. A
// line break at the end of the text adds no extra line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> tokens(const std::string& row) {
    std::istringstream in(row);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// A value as the result file prints it, without the padding.
std::string printed(const char* format, double v) {
    // Uses the same kind of format as the program, width included, and then drops the padding:
    // 12.34 with "%7.1lf " becomes "   12.3 " and is returned as "12.3".
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return tokens(text).at(0);
}

// Every value of the rows first..first + rows - 1 is the printed form of the stored values
// taken in order from values[offset...].
void expect_rows_print(const std::vector<std::string>& lines, std::size_t first, std::size_t rows,
                       const std::vector<double>& values, std::size_t offset, const char* format,
                       const std::string& what) {
    // at runs on from row to row, so the rows are compared with one unbroken stretch of values. In
    // the rows of a section x varies fastest, then the layer.
    std::size_t at = offset;
    for (std::size_t r = first; r < first + rows; ++r) {
        const auto row = tokens(lines.at(r));
        for (std::size_t i = 0; i < row.size(); ++i, ++at) {
            // Stops before an access beyond the stored values when the text has more numbers than
            // the file.
            ASSERT_LT(at, values.size()) << what;
            ASSERT_EQ(printed(format, values[at]), row[i]) << what << " line " << r + 1 << " value " << i + 1;
        }
    }
}

// The number that follows a label in the text, as printed.
std::string number_before(const std::string& text, const std::string& label) {
    // Finds the first place of the label and returns the last word before it on the same line; "LX
    // = 74.0   LY = " with the label "   LY = " gives "74.0". On the first line of the text rfind
    // returns npos, and npos + 1 wraps to 0, the start of the text. At least one word has to stand
    // before the label; a label that is not found gives an empty string.
    const auto at = text.find(label);
    if (at == std::string::npos) return "";
    const auto start = text.rfind('\n', at);
    return tokens(text.substr(start + 1, at - start - 1)).back();
}

struct CaseRun {
    ScratchDir dir;
    testsupport::ProcessResult process;
    std::string log, result;
};

// Puts the input into the folder, runs the program there and then reads its log and result. Files
// that a test has placed in r.dir beforehand are present when the program starts, which the tests
// on earlier files and on refused names rely on. The log is kept without its timing so that two
// runs can be compared.
void run_case(CaseRun& r, const std::string& input, const std::string& args) {
    testsupport::write_file(r.dir / "varn_input.txt", input);
    r.process = run_in(r.dir.path(), VARN_EXE, args);
    r.log = without_timing(read_file(r.dir / "log.txt"));
    r.result = read_file(r.dir / "varn_output.txt");
}

}  // namespace

TEST(fields_run, every_value_of_the_result_file_is_the_rounding_of_the_stored_value) {
    CaseRun r;
    run_case(r, read_file(kSmallCase), "--netcdf");
    ASSERT_EQ(r.process.exit_status, 0) << r.process.err;
    // Standard error holds the heat budget's line (and the grid's warnings) and nothing else.
    EXPECT_NE(r.process.err.find("varn: heat budget of the final year"), std::string::npos) << r.process.err;
    EXPECT_EQ(testsupport::without_grid_notes(r.process.err), "");
    const NetcdfFile nc = NetcdfFile::open((r.dir / "varn_fields.nc").string());
    const auto values = [&nc](const char* name) { return nc.get_doubles(nc.variable(name)); };

    const auto lines = lines_of(r.result);
    const std::size_t nx = values("x").size();
    const std::size_t nz = values("z").size();
    const std::size_t mon = values("month").size();
    ASSERT_EQ(std::to_string(nx), tokens(lines.at(6)).at(0));
    ASSERT_EQ(std::to_string(nz), tokens(lines.at(8)).at(0));
    ASSERT_EQ(mon, 4u);
    expect_rows_print(lines, 7, 1, values("x"), 0, "%7.1lf ", "x");
    expect_rows_print(lines, 9, 1, values("z"), 0, "%7.1lf ", "z");
    // Month m: a heading, then nz rows of the section.
    const std::vector<double> temperature = values("temperature");
    for (std::size_t m = 0; m < mon; ++m)
        expect_rows_print(lines, 11 + m * (nz + 1), nz, temperature, m * nz * nx, "%7.2lf ", "temperature");
    // The line behind the last section is a heading, and the monthly means follow it. With nz = 12
    // and four months that is 10 + 4 * 13 + 1 = 63.
    const std::size_t means = 10 + mon * (nz + 1) + 1;
    expect_rows_print(lines, means, mon, values("aquifer_mean_temperature"), 0, "%7.2lf ", "aquifer mean");
    const std::size_t plan = means + mon + 2;
    EXPECT_EQ(printed("%f", values("ellipse_ly").at(0)), tokens(lines.at(plan)).at(0));
    expect_rows_print(lines, plan + 2, 1, values("capture_half_width"), 0, "%7.1lf ", "capture");
    const std::vector<double> warm = values("warm_half_width");
    const std::vector<double> cold = values("cold_half_width");
    // Warm and cold widths alternate month by month: the first month is on plan + 3 and plan + 4,
    // the second on plan + 5 and plan + 6.
    for (std::size_t m = 0; m < mon; ++m) {
        expect_rows_print(lines, plan + 3 + 2 * m, 1, warm, m * nx, "%7.1lf ", "warm");
        expect_rows_print(lines, plan + 4 + 2 * m, 1, cold, m * nx, "%7.1lf ", "cold");
    }
    // LX is taken from the log, where it stands directly before the label of LY.
    const std::string lx = number_before(r.log, "   LY = ");
    EXPECT_EQ(printed("%lf", values("ellipse_lx").at(0)), lx);

    // The change is the section minus the undisturbed profile of the same month and row.
    const std::vector<double> undisturbed = values("undisturbed_temperature");
    const std::vector<double> change = values("temperature_change");
    for (std::size_t m = 0; m < mon; ++m)
        for (std::size_t k = 0; k < nz; ++k)
            for (std::size_t i = 0; i < nx; ++i) {
                // The section has a value for each column, the undisturbed profile just one for
                // each month and row, hence the same index without the factor nx and without i.
                const std::size_t at = (m * nz + k) * nx + i;
                // The fill value of NetCDF doubles is near 1e37, far above a temperature change in
                // K, so a plain limit tells it apart.
                if (change[at] > 1e30) continue;  // beyond the model
                // Exact, because the file holds both terms in full double precision and the change
                // is their difference.
                EXPECT_EQ(change[at], temperature[at] - undisturbed[m * nz + k]);
            }
    // Upstream of the first column the section shows the undisturbed profile itself.
    EXPECT_EQ(change[0], 0.0);
}

TEST(fields_run, the_1_K_extents_equal_the_logged_ones_and_higher_thresholds_reach_less_far) {
    CaseRun r;
    // The thresholds are given out of order. The file holds them sorted, which puts 1 K at index
    // 1, the index used for both extents below.
    run_case(r, read_file(kSmallCase), "--netcdf --thresholds=3,1,0.5,2");
    ASSERT_EQ(r.process.exit_status, 0) << r.process.err;
    const NetcdfFile nc = NetcdfFile::open((r.dir / "varn_fields.nc").string());
    EXPECT_EQ(nc.get_doubles(nc.variable("threshold")), (std::vector<double>{0.5, 1.0, 2.0, 3.0}));
    const std::vector<double> extent = nc.get_doubles(nc.variable("anomaly_extent"));
    const std::vector<double> mean = nc.get_doubles(nc.variable("anomaly_extent_mean"));
    // The line break belongs to the label: it picks the line that ends after the degree sign and
    // C, not the one that goes on with "- Mittelwert". The literal is split before the C because C
    // is a hex digit and would be taken into the escape \xB0.
    EXPECT_EQ(printed("%lf", extent.at(1)),
              number_before(r.log,
                            "    Maximale Ausbreitung der Temperaturanomalie in m f\xFCr dT >= 1\xB0"
                            "C\n"));
    EXPECT_EQ(printed("%lf", mean.at(1)), number_before(r.log,
                                                        "    Maximale Ausbreitung der Temperaturanomalie in m "
                                                        "f\xFCr dT >= 1\xB0"
                                                        "C - Mittelwert"));
    EXPECT_EQ(printed("%lf", extent.at(1)),
              number_before(r.result,
                            "    Maximale Ausbreitung der Temperaturanomalie in m f\xFCr dT >= 1\xB0"
                            "C\n"));
    // A measured extent shrinks as the threshold rises, down to "no column reaches it".
    for (const auto* e : {&extent, &mean})
        for (std::size_t t = 1; t < e->size(); ++t)
            if ((*e)[t] > 0) {
                // Entries of zero or below are left out, as they are codes or mean that nothing
                // was reached. Where a threshold is reached, the next lower one has to reach
                // strictly further, so a code in front of a measured length fails as well.
                EXPECT_LT((*e)[t], (*e)[t - 1]) << t;
            }
}

TEST(fields_run, the_log_and_the_result_file_are_the_same_with_and_without_the_fields_file) {
    const std::string input = read_file(kSmallCase);
    CaseRun plain, with;
    run_case(plain, input, "");
    // The list leaves out 1 K on purpose. The 1 K extent in the log and in the result file must
    // not depend on which thresholds are asked for the fields file.
    run_case(with, input, "--netcdf=fields.nc --thresholds=0.25,4");
    ASSERT_EQ(plain.process.exit_status, 0);
    ASSERT_EQ(with.process.exit_status, 0) << with.process.err;
    EXPECT_EQ(with.process.out, plain.process.out);
    EXPECT_EQ(with.log, plain.log);
    EXPECT_EQ(with.result, plain.result);
    EXPECT_TRUE(std::filesystem::exists(with.dir / "fields.nc"));
    // A name given with the option replaces the default one; the file must not appear under both.
    EXPECT_FALSE(std::filesystem::exists(with.dir / "varn_fields.nc"));
    EXPECT_FALSE(std::filesystem::exists(plain.dir / "varn_fields.nc"));
    // Without the option the program's reviewed result stands, byte for byte.
    EXPECT_EQ(plain.result, read_file(std::string(VARN_TEST_CASES) + "/run/small_cooling_well.expected_output"));
}

// A measured groundwater temperature shifts every surface temperature by one offset: the
// undisturbed filter layers have it as their annual mean, every change stays what it was and
// every absolute temperature moves by the offset.
TEST(fields_run, a_measured_groundwater_temperature_shifts_the_absolute_temperatures_only) {
    // The output window reaches beyond the most downstream column, where no water is.
    std::string input = read_file(kSmallCase);
    // The line is found by its value and its label together. The match starts at the line break,
    // so window + 1 is the first digit, and the two characters of 60 become 1000. The assertion
    // guards against a changed fixture, for which the wider window would silently be lost.
    const auto window = input.find("\n60          maxx_out");
    ASSERT_NE(window, std::string::npos);
    input.replace(window + 1, 2, "1000");
    CaseRun plain, measured;
    run_case(plain, input, "--netcdf");
    run_case(measured, input, "--netcdf --groundwater-temperature=13.7");
    ASSERT_EQ(plain.process.exit_status, 0) << plain.process.err;
    ASSERT_EQ(measured.process.exit_status, 0) << measured.process.err;
    EXPECT_EQ(measured.process.out, plain.process.out);
    const NetcdfFile a = NetcdfFile::open((plain.dir / "varn_fields.nc").string());
    const NetcdfFile b = NetcdfFile::open((measured.dir / "varn_fields.nc").string());
    const auto values = [](const NetcdfFile& nc, const char* name) { return nc.get_doubles(nc.variable(name)); };
    const int g = NetcdfFile::kGlobal;
    // The offset is computed by the program and read from its own attribute, then used as the
    // yardstick for the temperatures, for T_BC and for the log entry. The plain run must not have
    // the attribute.
    const double offset = b.double_attribute(g, "T_BC_offset").at(0);
    EXPECT_EQ(b.double_attribute(g, "groundwater_temperature").at(0), 13.7);
    EXPECT_FALSE(a.has_attribute(g, "T_BC_offset"));

    // The fields file's undisturbed filter layers, averaged over the months, hold the measured value.
    const std::size_t nz = values(b, "z").size();
    const std::size_t mon = values(b, "month").size();
    const int nzA = static_cast<int>(b.double_attribute(g, "nzA").at(0));
    const int nzH = static_cast<int>(b.double_attribute(g, "nzH").at(0));
    const std::vector<double> undisturbed = values(b, "undisturbed_temperature");
    // The filter layers are the rows nzA + 1 to nzA + nzH: with nzA = 3 and nzH = 2, rows 4 and 5.
    // The sum over the months and these rows is divided by mon * nzH.
    double sum = 0.0;
    for (std::size_t m = 0; m < mon; ++m)
        for (int k = nzA + 1; k <= nzA + nzH; ++k) sum += undisturbed[m * nz + static_cast<std::size_t>(k)];
    EXPECT_NEAR(sum / static_cast<double>(mon * static_cast<std::size_t>(nzH)), 13.7, 0.01);

    // Changes as without the option; absolute temperatures one offset higher, the 0.0 of grid
    // points beyond the model kept.
    const std::vector<double> change_a = values(a, "temperature_change"), change_b = values(b, "temperature_change");
    const std::vector<double> temp_a = values(a, "temperature"), temp_b = values(b, "temperature");
    ASSERT_EQ(change_a.size(), change_b.size());
    // Counts the points beyond the model. If there were none, the check that their 0.0 is not
    // shifted would never run, so the count has to be positive at the end.
    int beyond = 0;
    for (std::size_t i = 0; i < change_a.size(); ++i) {
        // Covers the points beyond the model too: the fill value has to stand at the same places
        // in both files, or the difference would be huge.
        EXPECT_NEAR(change_b[i], change_a[i], 1e-9) << i;
        if (change_a[i] > 1e30) {
            ++beyond;
            EXPECT_EQ(temp_b[i], 0.0) << i;
        } else {
            EXPECT_NEAR(temp_b[i] - temp_a[i], offset, 1e-9) << i;
        }
    }
    EXPECT_GT(beyond, 0);
    const std::vector<double> tbc_a = a.double_attribute(g, "T_BC"), tbc_b = b.double_attribute(g, "T_BC");
    // The shift is applied to the monthly surface temperatures themselves, by the same amount in
    // each month, so the yearly course keeps its shape.
    for (std::size_t m = 0; m < mon; ++m) EXPECT_NEAR(tbc_b[m] - tbc_a[m], offset, 1e-12);

    // The log names the offset in a status entry; the extents are those of the plain run.
    char entry[128];
    // The entry is built with the offset read from the fields file, so the log and the file must
    // name the same number to six decimals.
    std::snprintf(entry, sizeof entry, "\n2 Grundwassertemperatur vorgegeben = 13.700000  T_BC verschoben um %lf K",
                  offset);
    EXPECT_NE(measured.log.find(entry), std::string::npos) << measured.log;
    EXPECT_EQ(plain.log.find("Grundwassertemperatur"), std::string::npos);
    // Compared without a tolerance: the shift must leave the extents exactly as they were.
    EXPECT_EQ(values(b, "anomaly_extent"), values(a, "anomaly_extent"));
    EXPECT_NE(measured.process.err.find("groundwater temperature 13.7 degC"), std::string::npos)
        << measured.process.err;
}

TEST(fields_run, ncdump_reads_the_variables_and_their_units) {
    if (std::system("command -v ncdump > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ncdump (Debian package netcdf-bin) is not installed";
    CaseRun r;
    run_case(r, read_file(kSmallCase), "--netcdf");
    ASSERT_EQ(r.process.exit_status, 0) << r.process.err;
    // With -h ncdump prints the header alone: dimensions, variables and attributes, without the
    // data.
    const auto dump = run_in(r.dir.path(), "ncdump", "-h varn_fields.nc");
    ASSERT_EQ(dump.exit_status, 0) << dump.err;
    const std::string& h = dump.out;
    // The line break added to each text ties the match to the end of a line. No thresholds are
    // given for this run, so "threshold = 4" also fixes the number of default ones.
    for (const char* line : {"\tdouble x(x) ;",
                             "\tdouble z(z) ;",
                             "\tint month(month) ;",
                             "\tdouble threshold(threshold) ;",
                             "\tdouble temperature(month, z, x) ;",
                             "\tdouble undisturbed_temperature(month, z) ;",
                             "\tdouble temperature_change(month, z, x) ;",
                             "\tdouble aquifer_mean_temperature(month, x) ;",
                             "\tdouble warm_half_width(month, x) ;",
                             "\tdouble cold_half_width(month, x) ;",
                             "\tdouble capture_half_width(x) ;",
                             "\tdouble ellipse_lx ;",
                             "\tdouble ellipse_ly ;",
                             "\tdouble anomaly_extent(threshold) ;",
                             "\tdouble anomaly_extent_mean(threshold) ;",
                             "\t\ttemperature:units = \"degC\" ;",
                             "\t\ttemperature_change:units = \"K\" ;",
                             "\t\tanomaly_extent:units = \"m\" ;",
                             "\t\tz:standard_name = \"depth\" ;",
                             "\tmonth = 4 ;",
                             "\tthreshold = 4 ;",
                             "\t\t:Conventions = \"CF-1.8\" ;"})
        EXPECT_NE(h.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << h;
}

TEST(fields_run, a_fields_file_that_cannot_be_written_fails_the_run_after_its_files) {
    const std::string input = read_file(kSmallCase);
    CaseRun plain, failed;
    run_case(plain, input, "");
    run_case(failed, input, "--netcdf=no_such_folder/fields.nc");
    // The run itself has done its work, so the failure has a status of its own, and the same 3
    // appears in the last line of the output. Log and result must equal those of the plain run to
    // the last byte.
    EXPECT_EQ(failed.process.exit_status, 3);
    EXPECT_EQ(failed.process.out, "\n***\n***\n Result Heat = 3");
    EXPECT_NE(failed.process.err.find("no_such_folder/fields.nc"), std::string::npos) << failed.process.err;
    EXPECT_EQ(failed.log, plain.log);
    EXPECT_EQ(failed.result, plain.result);
    // Nothing half-written is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(failed.dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("fields"), std::string::npos) << entry.path();
}

TEST(fields_run, a_name_of_the_runs_own_files_is_refused_before_anything_is_written) {
    // The list holds the run's input, result, log and lock file. "./log.txt" is there because the
    // same file can be spelled differently, so comparing the bare text of the name would not be
    // enough.
    for (const char* name : {"varn_output.txt", "./log.txt", "varn_input.txt", ".varn.lock"}) {
        CaseRun r;
        // A result from before is put in place to show that the refusal comes first: it has to
        // survive, and no log may appear.
        testsupport::write_file(r.dir / "varn_output.txt", "old result");
        run_case(r, read_file(kSmallCase), std::string("--netcdf=") + name);
        EXPECT_EQ(r.process.exit_status, 2) << name;
        EXPECT_NE(r.process.err.find(name), std::string::npos) << r.process.err;
        EXPECT_EQ(r.result, "old result") << name;
        EXPECT_FALSE(std::filesystem::exists(r.dir / "log.txt")) << name;
    }
}

TEST(fields_run, an_earlier_fields_file_goes_only_once_the_folder_is_held_and_the_input_has_passed) {
    // A porosity of 0.0005 sends the 1 K anomaly beyond 10 km: the run stops after its input passed.
    std::string far_plume = read_file(VARN_TEST_CASES "/robust/small.txt");
    const auto set_line = [](std::string text, int line, const std::string& value) {
        std::size_t at = 0;
        for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
        const std::size_t end = text.find_first_of(" \t\n", at);
        return text.replace(at, end - at, value);
    };
    far_plume = set_line(far_plume, 11, "0.0005");
    for (int line = 30; line <= 33; ++line) far_plume = set_line(far_plume, line, "-90");
    // kept says whether the earlier file under the chosen name must still be there with its old
    // content. It is true where the run ends before it has both the folder and a valid input.
    // Otherwise the old file is gone: replaced after a complete run, missing after one that
    // stopped.
    const struct {
        const char* name;
        std::string input;
        bool hold_the_folder;
        int exit_status;
        bool kept;
    } cases[] = {
        {"input refused", "too short\n", false, 1, true},
        {"folder held by another run", read_file(kSmallCase), true, 1, true},
        {"stopped after the input passed", far_plume, false, 1, false},
        {"complete run", read_file(kSmallCase), false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRun r;
        testsupport::write_file(r.dir / "thesis.docx", "a document of its own");
        int lock = -1;
        if (c.hold_the_folder) {
            // The test plays the other run by holding the lock on the folder's lock file. An flock
            // belongs to the opened file, so the program, opening it anew, cannot get it. LOCK_NB
            // makes the test fail instead of waiting if the lock is already taken.
            lock = ::open((r.dir / ".varn.lock").c_str(), O_RDWR | O_CREAT, 0644);
            ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        run_case(r, c.input, "--netcdf=thesis.docx");
        // Closing the descriptor releases the lock, and only after the program has ended.
        if (lock >= 0) ::close(lock);
        EXPECT_EQ(r.process.exit_status, c.exit_status) << r.process.err;
        if (c.kept) {
            EXPECT_EQ(read_file(r.dir / "thesis.docx"), "a document of its own");
        } else if (c.exit_status == 0) {
            // A NetCDF-4 file is an HDF5 file, whose signature has the letters HDF behind one
            // non-text byte; substr(1, 3) skips that byte.
            EXPECT_EQ(read_file(r.dir / "thesis.docx").substr(1, 3), "HDF");
        } else {
            EXPECT_FALSE(std::filesystem::exists(r.dir / "thesis.docx"));
        }
    }
}

// varn-report and varn-study read varn_fields.nc beside the log as the fields of that run: a run
// that does not write it there removes an earlier one, once its input has passed.
TEST(fields_run, a_run_that_writes_no_fields_file_beside_its_log_removes_an_earlier_one) {
    // With no option no fields file is written at all; with another name one is written, but not
    // where the readers look. The old varn_fields.nc has to go in both cases, or it would be taken
    // for the fields of the new run.
    const struct {
        const char* args;
        bool other_file;
    } cases[] = {{"", false}, {"--netcdf=other.nc", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        CaseRun r;
        testsupport::write_file(r.dir / "varn_fields.nc", "fields of an earlier run");
        run_case(r, read_file(kSmallCase), c.args);
        EXPECT_EQ(r.process.exit_status, 0) << r.process.err;
        EXPECT_FALSE(std::filesystem::exists(r.dir / "varn_fields.nc"));
        EXPECT_EQ(std::filesystem::exists(r.dir / "other.nc"), c.other_file);
    }
    // A refused input leaves it, as it leaves the log of the earlier run's folder untouched.
    CaseRun refused;
    testsupport::write_file(refused.dir / "varn_fields.nc", "fields of an earlier run");
    run_case(refused, "too short\n", "");
    EXPECT_EQ(refused.process.exit_status, 1);
    EXPECT_EQ(read_file(refused.dir / "varn_fields.nc"), "fields of an earlier run");
}

TEST(fields_run, an_output_grid_of_one_point_or_none_gives_a_file_without_an_unlimited_dimension) {
    if (std::system("command -v ncdump > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ncdump (Debian package netcdf-bin) is not installed";
    // The robust small case with Gdx 5 m: its first grid point is -5 m, so maxx_out -5 gives
    // one point and -6 none.
    const struct {
        const char* maxx_out;
        // The lines in header must be present as whole lines, while the texts in absent must not
        // occur even as part of one. NetCDF takes a dimension length of 0 for "unlimited", so an
        // empty x axis cannot be defined as a dimension of length 0; the variables along x are
        // left out and an attribute says why.
        std::vector<std::string> header;  // lines of ncdump -h
        std::vector<std::string> absent;
    } cases[] = {
        {"-5", {"\tx = 1 ;", "\tdouble temperature_change(month, z, x) ;"}, {"UNLIMITED", "output_grid"}},
        {"-6",
         {"\tz = 12 ;", "\tdouble undisturbed_temperature(month, z) ;", "\tdouble anomaly_extent(threshold) ;",
          "\t\t:output_grid = \"empty: maxx_out lies upstream of the first grid point; the variables along x are left "
          "out\" ;"},
         {"UNLIMITED", "\tx = ", "(month, z, x)", "(month, x)", "(x)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxx_out);
        std::vector<std::string> lines = lines_of(read_file(VARN_TEST_CASES "/robust/small.txt"));
        // Line numbers count from 1, hence number - 1. The old value up to the first blank is
        // replaced, and the label behind it stays.
        for (const auto& [number, value] : {std::pair<std::size_t, std::string>{38, "5"}, {39, "0"}, {40, c.maxx_out}})
            lines.at(number - 1) = value + " " + lines.at(number - 1).substr(lines.at(number - 1).find(' '));
        std::string input;
        for (const std::string& l : lines) input += l + "\n";
        CaseRun r;
        run_case(r, input, "--netcdf");
        ASSERT_EQ(r.process.exit_status, 0) << r.process.err;
        const auto dump = run_in(r.dir.path(), "ncdump", "-h varn_fields.nc");
        ASSERT_EQ(dump.exit_status, 0) << dump.err;
        const std::vector<std::string> header = lines_of(dump.out);
        for (const std::string& line : c.header)
            EXPECT_NE(std::find(header.begin(), header.end(), line), header.end()) << line << "\n" << dump.out;
        for (const std::string& part : c.absent) EXPECT_EQ(dump.out.find(part), std::string::npos) << part;
    }
}
