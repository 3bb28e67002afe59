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

// The command that runs varn in a case folder, its outputs beside its input.
std::string job_line(const std::string& varn, const std::string& case_dir);

// The Slurm script for a list of `count` lines in the absolute folder `dir`.
std::string slurm_script(const std::string& dir, std::size_t count);

}  // namespace study
