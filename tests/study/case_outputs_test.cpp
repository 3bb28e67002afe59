// Reading a case folder: complete, failed or missing, and the extents of the fields file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "study/case_outputs.hpp"
#include "support/files.hpp"

namespace {

using testsupport::ScratchDir;
using testsupport::write_file;

// Ends without a line break, so each log entry added below starts with "\n"; on its own it stands
// for a log that holds no entry yet.
const std::string kBanner = "\n_______________________________________________\n2 nz     7";

}  // namespace

// The printed output here has no "Result Heat" line, so the expected result of 1 can't be read
// from it. The reason is the log line without its leading "0 ".
TEST(read_case, a_fatal_stop_is_a_failed_case_with_status_1_and_the_log_entry_as_reason) {
    ScratchDir dir;
    // \xE4 is the Latin-1 byte for a umlaut. The expected reason holds the UTF-8 pair \xC3\xA4, so
    // the text must be converted on reading.
    write_file(dir / "log.txt", kBanner + "\n0 L\xE4nge der Temperaturanomalie unrealistisch = 12000.000000");
    write_file(dir / "varn_output.txt", "");
    write_file(dir / "varn_stdout.txt", "\n**");
    const auto c = study::read_case(dir.path().string());
    EXPECT_EQ(c.state, study::CaseState::failed);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.reason, "L\xC3\xA4nge der Temperaturanomalie unrealistisch = 12000.000000");
}

TEST(read_case, a_returned_error_takes_its_printed_result) {
    ScratchDir dir;
    // The extra spaces after the 0 and at the end of the line must not reach the reason.
    write_file(dir / "log.txt", kBanner + "\n0    CANNOT OPEN INPUT FILE  \n");
    write_file(dir / "varn_stdout.txt", "\n Result Heat = 1");
    const auto c = study::read_case(dir.path().string());
    EXPECT_EQ(c.state, study::CaseState::failed);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.reason, "CANNOT OPEN INPUT FILE");
}

TEST(read_case, a_run_still_going_or_never_started_is_missing_unless_its_process_has_ended) {
    ScratchDir dir;
    EXPECT_EQ(study::read_case(dir.path().string()).state, study::CaseState::missing);
    write_file(dir / "log.txt", kBanner);
    EXPECT_EQ(study::read_case(dir.path().string()).state, study::CaseState::missing);
    // The folder is unchanged since the call above. Only the known ending, by signal 9 rather than
    // an exit, turns missing into failed.
    const auto killed = study::read_case(dir.path().string(), study::Ending{false, 9});
    EXPECT_EQ(killed.state, study::CaseState::failed);
    EXPECT_EQ(killed.reason, "varn ended by signal 9");
}

// A complete run's files in a case folder, then as three failed runs leave them: only the
// complete case has figures, and the run whose fields file failed gives that as its reason, not
// a note printed before it.
TEST(read_case, only_a_complete_case_has_figures_and_a_failed_fields_file_is_its_own_reason) {
    const struct {
        const char* name;
        const char* printed;
        std::optional<study::Ending> ending;
        study::CaseState state;
        // Expected reason; for the failed run that exited by itself it is also the last message
        // written to varn_stderr.txt below.
        const char* reason;
    } cases[] = {
        {"complete", "\n***\n Result Heat = 0", study::Ending{true, 0}, study::CaseState::complete, ""},
        {"fields file failed", "\n***\n Result Heat = 3", study::Ending{true, 3}, study::CaseState::failed,
         "varn: the fields file was not written: No space left on device"},
        {"killed after its files", "\n***", study::Ending{false, 9}, study::CaseState::failed,
         "varn ended by signal 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // Each row gets the same full log and output, so empty figures in the failed rows follow
        // from the state, not from absent data.
        write_file(dir / "log.txt", testsupport::read_file(VARN_TEST_CASES "/run/small_cooling_well.expected_log"));
        write_file(dir / "varn_output.txt",
                   testsupport::read_file(VARN_TEST_CASES "/run/small_cooling_well.expected_output"));
        write_file(dir / "varn_stdout.txt", c.printed);
        // Two ordinary notes come first, so taking the first line as the reason would fail. The &&
        // reads c.ending only for failed rows, so each failed row must set an ending.
        write_file(dir / "varn_stderr.txt",
                   "varn: grid: the plume is shorter than three columns\n"
                   "varn: heat budget of the final year: well -1.0 GJ/m\n" +
                       std::string(c.state == study::CaseState::failed && c.ending->exited ? c.reason : "") + "\n");
        const auto got = study::read_case(dir.path().string(), c.ending);
        EXPECT_EQ(got.state, c.state);
        EXPECT_EQ(got.reason, c.reason);
        const bool figures = c.state == study::CaseState::complete;
        EXPECT_EQ(got.figures.Lmax, figures ? "133.877174" : "");
        EXPECT_EQ(got.figures.ellipse_lx.empty(), !figures);
        EXPECT_EQ(got.figures.capture_width.empty(), !figures);
        EXPECT_EQ(got.outline.x.empty(), !figures);
    }
}

TEST(read_fields_extents, takes_2_3_and_6_K_from_the_fields_file_and_leaves_codes_and_fill_values_empty) {
    if (std::system("command -v ncgen > /dev/null") != 0)
        GTEST_SKIP() << "ncgen is not installed (apt-get install netcdf-bin)";
    ScratchDir dir;
    // In CDL, _ is the fill value. The extents for 1, 2, 3 and 6 K are thus 133.5, 80.25, the code
    // -1 and no value; the last two must give empty text.
    write_file(dir / "f.cdl",
               "netcdf f {\ndimensions:\n  threshold = 4 ;\nvariables:\n  double threshold(threshold) ;\n"
               "  double anomaly_extent(threshold) ;\ndata:\n  threshold = 1, 2, 3, 6 ;\n"
               "  anomaly_extent = 133.5, 80.25, -1, _ ;\n}\n");
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && ncgen -o f.nc f.cdl").c_str()), 0);
    study::CaseFigures f;
    // Must equal the file's first extent as a number, though not as text (133.5 there), or no
    // extent is taken.
    f.Lmax = "133.500000";  // the log's 1 K extent of the same run
    study::read_fields_extents((dir / "f.nc").string(), f);
    EXPECT_EQ(f.extent_2K, "80.25");
    EXPECT_EQ(f.extent_3K, "");
    EXPECT_EQ(f.extent_6K, "");

    // This file has no threshold variable, yet the second to fourth extents still count as 2, 3
    // and 6 K. Reusing f also shows that the empty 3 K and 6 K texts get filled.
    write_file(dir / "f.cdl",
               "netcdf f {\ndimensions:\n  threshold = 4 ;\nvariables:\n  double anomaly_extent(threshold) ;\n"
               "data:\n  anomaly_extent = 133.5, 80.25, 40, 12.5 ;\n}\n");
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && ncgen -o f.nc f.cdl").c_str()), 0);
    study::read_fields_extents((dir / "f.nc").string(), f);
    EXPECT_EQ(f.extent_2K + " " + f.extent_3K + " " + f.extent_6K, "80.25 40 12.5");
}

// A case run again by hand (varn without --netcdf, or an older varn) can leave the fields file of
// an earlier run beside its new log: its extents must not stand in the new run's row.
TEST(read_fields_extents, takes_nothing_from_a_fields_file_whose_1_K_extent_is_not_the_logs) {
    if (std::system("command -v ncgen > /dev/null") != 0)
        GTEST_SKIP() << "ncgen is not installed (apt-get install netcdf-bin)";
    ScratchDir dir;
    write_file(dir / "f.cdl",
               "netcdf f {\ndimensions:\n  threshold = 4 ;\nvariables:\n  double anomaly_extent(threshold) ;\n"
               "data:\n  anomaly_extent = 133.5, 80.25, 40, 12.5 ;\n}\n");
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && ncgen -o f.nc f.cdl").c_str()), 0);
    // Only the first row equals the file's 133.5; another length, a negative code and an absent
    // figure each block all three extents.
    const struct {
        const char* Lmax;
        bool taken;
    } cases[] = {{"133.500000", true}, {"140.250000", false}, {"-1.000000", false}, {"", false}};
    for (const auto& c : cases) {
        // A new object for each row, since extents taken in the first row would otherwise still be
        // there in the later ones.
        study::CaseFigures f;
        f.Lmax = c.Lmax;
        study::read_fields_extents((dir / "f.nc").string(), f);
        // Three empty extents joined by two separators leave exactly two spaces.
        EXPECT_EQ(f.extent_2K + " " + f.extent_3K + " " + f.extent_6K, c.taken ? "80.25 40 12.5" : "  ") << c.Lmax;
    }
}
