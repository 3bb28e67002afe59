// Reading a case folder: complete, failed or missing, and the extents of the fields file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "study/case_outputs.hpp"
#include "support/files.hpp"

namespace {

using testsupport::ScratchDir;
using testsupport::write_file;

const std::string kBanner = "\n_______________________________________________\n2 nz     7";

}  // namespace

TEST(read_case, a_fatal_stop_is_a_failed_case_with_status_1_and_the_log_entry_as_reason) {
    ScratchDir dir;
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
    const auto killed = study::read_case(dir.path().string(), study::Ending{false, 9});
    EXPECT_EQ(killed.state, study::CaseState::failed);
    EXPECT_EQ(killed.reason, "varn ended by signal 9");
}

TEST(read_fields_extents, takes_2_3_and_6_K_from_the_fields_file_and_leaves_codes_and_fill_values_empty) {
    if (std::system("command -v ncgen > /dev/null && command -v ncdump > /dev/null") != 0)
        GTEST_SKIP() << "ncgen and ncdump are not installed (apt-get install netcdf-bin)";
    ScratchDir dir;
    write_file(dir / "f.cdl",
               "netcdf f {\ndimensions:\n  threshold = 4 ;\nvariables:\n  double threshold(threshold) ;\n"
               "  double anomaly_extent(threshold) ;\ndata:\n  threshold = 1, 2, 3, 6 ;\n"
               "  anomaly_extent = 133.5, 80.25, -1, _ ;\n}\n");
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && ncgen -o f.nc f.cdl").c_str()), 0);
    study::CaseFigures f;
    study::read_fields_extents((dir / "f.nc").string(), f);
    EXPECT_EQ(f.extent_2K, "80.25");
    EXPECT_EQ(f.extent_3K, "");
    EXPECT_EQ(f.extent_6K, "");

    write_file(dir / "f.cdl", "netcdf f {\ndimensions:\n  threshold = 4 ;\nvariables:\n  double anomaly_extent(threshold) ;\n"
                              "data:\n  anomaly_extent = 133.5, 80.25, 40, 12.5 ;\n}\n");
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && ncgen -o f.nc f.cdl").c_str()), 0);
    study::read_fields_extents((dir / "f.nc").string(), f);
    EXPECT_EQ(f.extent_2K + " " + f.extent_3K + " " + f.extent_6K, "80.25 40 12.5");
}
