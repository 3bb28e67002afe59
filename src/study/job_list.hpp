#pragma once
// Job lists for engines that run the cases elsewhere: DIR/jobs.txt with one shell command per
// case (GNU parallel reads it as it is) and DIR/slurm_array.sh, a Slurm job array whose task N
// runs line N of the list. Every path is quoted for the shell.
#include <string>
#include <vector>

#include "core/file_names.hpp"

namespace study {

// `text` in single quotes, each quote inside written as '\''.
std::string shell_quote(const std::string& text);

// The command that runs varn on one thread with `options` in a case folder, its outputs beside
// its input.
std::string job_line(const std::string& varn, const std::vector<std::string>& options, const std::string& case_dir);

// What the Slurm script holds besides the array itself.
struct SlurmChoices {
    std::vector<std::string> sbatch_options;  // each becomes a line "#SBATCH OPT"
    std::string preamble;                     // shell lines run before the case (module load ...)
    // Where task N's standard output and error go, as Slurm file patterns (%a: the task id);
    // empty: slurm_stdout.txt and slurm_stderr.txt in the case folder case_N of a study.
    std::string output_pattern, error_pattern;
};

// The Slurm script for a list of `count` lines in the absolute folder `dir`. Each task's own
// standard output and error go to slurm_stdout.txt and slurm_stderr.txt in its case folder.
std::string slurm_script(const std::string& dir, std::size_t count, const SlurmChoices& choices);

// Why `dir` cannot be named in the script's #SBATCH lines (a double quote, a backslash, a
// percent sign or a control character); empty when it can.
std::string slurm_unsafe(const std::string& dir);

}  // namespace study
