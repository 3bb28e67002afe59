#pragma once
// The programs a served run starts: varn and varn-report, found beside varn-serve, each started
// with an argument vector (fork and exec, never a shell) in the run's folder, so that no name
// from a request is ever read as shell syntax.
#include <sys/types.h>

#include <string>
#include <vector>

namespace serve {

// The program `name` beside the running executable (from /proc/self/exe), else the first
// executable of that name on PATH; empty when there is none.
std::string find_program(const std::string& name);

// Starts `program` with `args` in folder `dir`: standard input from /dev/null, standard output
// into `out_path` and standard error into `err_path` (files made anew). The child gets the
// default signal mask and none of the server's open descriptors. Returns the process id, or -1
// with `error` set.
pid_t start_program(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                    const std::string& out_path, const std::string& err_path, std::string& error);

// True once the child has ended, without waiting; `status` is its exit status, or 128 plus the
// signal that ended it.
bool child_ended(pid_t pid, int& status);

}  // namespace serve
