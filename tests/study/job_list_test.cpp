#include "study/job_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/file_names.hpp"

TEST(job_line, runs_varn_on_one_thread_with_the_options_in_the_quoted_case_folder) {
    // GNU parallel runs as many lines at once as there are cores, so each case takes one.
    const std::string line =
        study::job_line("/opt/my varn/varn", {"--site-values=input", "--netcdf"}, "/s/it's/case_01");
    EXPECT_EQ(line,
              std::string("cd '/s/it'\\''s/case_01' && '/opt/my varn/varn' --threads=1 --site-values=input --netcdf "
                          "< /dev/null > ") +
                  file_names::kCaseStdout + " 2> " + file_names::kCaseStderr);
}

TEST(job_list, the_slurm_script_sends_the_tasks_output_where_the_caller_names_it) {
    study::SlurmChoices c;
    c.output_pattern = "/data/area/slurm_tasks/task_%a_stdout.txt";
    c.error_pattern = "/data/area/slurm_tasks/task_%a_stderr.txt";
    const std::string s = study::slurm_script("/data/area", 3, c);
    EXPECT_NE(s.find("\n#SBATCH --output=\"/data/area/slurm_tasks/task_%a_stdout.txt\"\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\n#SBATCH --error=\"/data/area/slurm_tasks/task_%a_stderr.txt\"\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("case_%"), std::string::npos) << s;
    // Without them, each task's output stays in its numbered case folder.
    EXPECT_NE(study::slurm_script("/data/study", 3, {})
                  .find("\n#SBATCH --output=\"/data/study/case_%4a/slurm_stdout.txt\"\n"),
              std::string::npos);
}
