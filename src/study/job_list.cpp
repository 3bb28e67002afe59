#include "study/job_list.hpp"

#include "core/file_names.hpp"
#include "study/case_outputs.hpp"
#include "study/case_plan.hpp"
#include "study/process.hpp"

namespace study {

std::string shell_quote(const std::string& text) {
    std::string q = "'";
    for (const char c : text) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string job_line(const std::string& varn, const std::vector<std::string>& options, const std::string& case_dir) {
    // Each case of a list runs on one thread: GNU parallel runs as many cases at once as the
    // machine has cores, and a Slurm task is given one processor.
    std::string line = "cd " + shell_quote(case_dir) + " && " + shell_quote(varn) + " --threads=1";
    for (const std::string& opt : options) line += " " + opt;  // our own words: no quoting needed
    return line + " < /dev/null > " + file_names::kCaseStdout + " 2> " + file_names::kCaseStderr;
}

std::string slurm_unsafe(const std::string& dir) {
    for (const char ch : dir)
        if (ch == '"' || ch == '\\' || ch == '%' || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            return "the folder name holds a double quote, a backslash, a percent sign or a control character, which "
                   "an #SBATCH line cannot carry";
    return "";
}

std::string slurm_script(const std::string& dir, std::size_t count, const SlurmChoices& choices) {
    // Slurm writes a task's output itself, before the script runs, to a name it forms from the
    // task id: %Na is the id with N digits, as the case folders are numbered.
    const std::string digits = std::to_string(case_name(0, count).size() - 5);
    std::string s = "#!/bin/sh\n";
    s += "# Slurm job array of a varn study: task N runs line N of jobs.txt (one case).\n";
    s += "# Submit with: sbatch " + shell_quote(dir + "/" + file_names::kSlurmScript) + "\n";
    s += "#SBATCH --job-name=varn-study\n";
    s += "#SBATCH --array=1-" + std::to_string(count) + "\n";
    s += "#SBATCH --ntasks=1\n";
    const std::string output = choices.output_pattern.empty()
                                   ? dir + "/case_%" + digits + "a/" + file_names::kTaskStdout
                                   : choices.output_pattern;
    const std::string error = choices.error_pattern.empty() ? dir + "/case_%" + digits + "a/" + file_names::kTaskStderr
                                                            : choices.error_pattern;
    s += "#SBATCH --output=\"" + output + "\"\n";
    s += "#SBATCH --error=\"" + error + "\"\n";
    for (const std::string& opt : choices.sbatch_options) s += "#SBATCH " + opt + "\n";
    s += "set -eu\n";
    // Slurm runs a copy of this script from its spool folder, so the list is named by its full path.
    s += "jobs=" + shell_quote(dir + "/" + file_names::kJobs) + "\n";
    s += "task=\"${SLURM_ARRAY_TASK_ID:-}\"\n";
    s += "case \"$task\" in\n";
    s += "  ''|*[!0-9]*) echo \"slurm_array.sh: SLURM_ARRAY_TASK_ID must be a line number of $jobs\" >&2; exit 2 ;;\n";
    s += "esac\n";
    s += "line=$(sed -n \"${task}p\" \"$jobs\")\n";
    s += "if [ -z \"$line\" ]; then\n";
    s += "  echo \"slurm_array.sh: $jobs has no line $task\" >&2\n";
    s += "  exit 2\n";
    s += "fi\n";
    if (!choices.preamble.empty()) {
        // The preamble may read unset variables (module systems do); an error in it still ends the task.
        s += "# --preamble:\nset +u\n" + choices.preamble;
        if (choices.preamble.back() != '\n') s += "\n";
        s += "set -u\n# end of the preamble\n";
    }
    s += "exec /bin/sh -c \"$line\"\n";
    return s;
}

}  // namespace study
