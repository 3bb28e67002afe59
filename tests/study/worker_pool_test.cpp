/*
 * Checks which thread option run_cases hands to the program it starts. A small shell script stands
 * in for varn and writes its arguments to a file in its working directory, and the test reads that
 * file back from each case folder.
 */
#include "study/worker_pool.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/files.hpp"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;

}  // namespace

TEST(run_cases, cases_that_run_side_by_side_each_get_one_thread_and_a_case_alone_keeps_them_all) {
    ScratchDir dir;
    // A program in varn's place that notes its arguments in its case folder.
    const std::string program = (dir / "note_arguments").string();
    testsupport::write_file(program, "#!/bin/sh\necho \"$@\" > arguments.txt\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    // What decides is how many cases can really overlap, so both numbers count: 3 jobs with 2
    // cases gives one thread each, but 4 jobs with 1 case adds no option.
    const struct {
        int jobs;
        int cases;
        const char* arguments;
    } table[] = {
        {2, 3, "--netcdf --threads=1\n"},
        {3, 2, "--netcdf --threads=1\n"},
        {1, 3, "--netcdf\n"},  // one case at a time: varn takes the cores itself
        {4, 1, "--netcdf\n"},  // a single case to run
    };
    for (const auto& t : table) {
        SCOPED_TRACE(testing::Message() << t.jobs << " jobs, " << t.cases << " cases");
        std::vector<std::string> dirs;
        for (int i = 0; i < t.cases; ++i) {
            // The job count is in the folder name, so no table row reads a file left by another.
            const auto d = dir / (std::to_string(t.jobs) + "_jobs_case_" + std::to_string(i));
            std::filesystem::create_directories(d);
            dirs.push_back(d.string());
        }
        const study::PoolReport report = study::run_cases(program, {"--netcdf"}, dirs, t.jobs, false);
        EXPECT_EQ(report.ran, t.cases);
        for (const std::string& d : dirs)
            EXPECT_EQ(read_file(std::filesystem::path(d) / "arguments.txt"), t.arguments) << d;
    }
}
