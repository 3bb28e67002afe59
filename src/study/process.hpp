#pragma once
// Child processes: varn in a case folder, cs2cs on the site's points. A program is always started
// with an argument vector (fork and exec), never through a shell, so no file or folder name is
// ever read as shell syntax.
#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace study {

// The signals with which a user, a closed terminal or a batch system stops a study (Ctrl-C,
// kill, hangup): the study catches them and passes them on to its children (StopSignals).
inline constexpr int kStopSignals[4] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The varn program: beside the running executable (from /proc/self/exe), else the first
// executable `varn` on PATH; empty when there is none.
std::string find_varn();

// The first executable `name` on PATH, as an absolute path; empty when there is none.
std::string find_on_path(const std::string& name);

// The options of every case run: the user's choices (--site-values=..., --conduction=...), the
// fields file, and the thresholds whose extents the summary reads from it (1, 2, 3 and 6 K, and
// `extra` where it is not among them).
std::vector<std::string> varn_options(const std::vector<std::string>& choices, double extra = 1.0);

// Starts `program` with `args` in folder `dir`: standard input from /dev/null, standard output
// and error into the files `out_name` and `err_name` in that folder. The child runs in a
// process group of its own (a terminal's signals reach the study alone, which passes them on)
// and gets SIGTERM when the study ends in any way, also by SIGKILL, so that no case goes on
// writing into a folder the study has left. Returns the process id, or -1 with `error` set.
pid_t start_in(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
               const std::string& out_name, const std::string& err_name, std::string& error);

// How a child ended.
struct Ending {
    bool exited = false;  // ended by exit; otherwise by a signal
    int status = 0;       // exit status, or the signal number
};

// Returns true once the child has ended (without blocking when `block` is false).
bool poll_child(pid_t pid, bool block, Ending& ending);

// Runs a program found on PATH and returns its standard output; false when it cannot start or
// ends with a non-zero status.
bool capture_output(const std::string& program, const std::vector<std::string>& args, std::string& out);

}  // namespace study
