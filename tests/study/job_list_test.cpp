#include "study/job_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/file_names.hpp"

TEST(job_line, runs_varn_on_one_thread_with_the_options_in_the_quoted_case_folder) {
    // GNU parallel runs as many lines at once as there are cores, so each case takes one.
    const std::string line = study::job_line("/opt/my varn/varn", {"--site-values=input", "--netcdf"}, "/s/it's/case_01");
    EXPECT_EQ(line, std::string("cd '/s/it'\\''s/case_01' && '/opt/my varn/varn' --threads=1 --site-values=input --netcdf "
                                "< /dev/null > ") +
                        file_names::kCaseStdout + " 2> " + file_names::kCaseStderr);
}
