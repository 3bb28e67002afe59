#pragma once
// The served runs: each in its own folder under the data folder, named by an id the server makes,
// queued and run by at most `jobs` workers. A run is varn in its folder and then varn-report;
// its state is kept in the folder (written atomically), so that a restarted server lists the
// earlier runs.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace serve {

// The choices of a run that the page offers, with what a permit run needs as defaults.
struct RunChoices {
    bool netcdf = true;                   // write the fields file (the report's change figures, the map's thresholds)
    bool consistent = true;               // --conduction=consistent (the heat balance that closes)
    bool site_input = true;               // --site-values=input: the site's own kf, j, H, A, alfa, lamb_A
    bool strict = false;                  // --strict
    std::string groundwater_temperature;  // --groundwater-temperature=T when not empty
};

// varn's options for the choices.
std::vector<std::string> varn_arguments(const RunChoices& choices);

// What a request hands in: the parameter file, and optionally the site and limits files.
struct Submission {
    std::string input;
    std::string site;
    std::string limits;
    RunChoices choices;
};

// A run as the interface shows it.
struct RunView {
    std::string id;
    std::string state;         // queued, running, done, failed
    int result_code = -1;      // varn's exit status; -1 before it ends
    int report_code = -1;      // varn-report's exit status; -1 when it did not run
    double progress = 0;       // share of the simulated years begun, 0 to 1
    double seconds_left = -1;  // estimate while running; -1 when there is none
    std::string message;
    std::string field;               // the parameter of a refused line, when varn named one
    int period = 0;                  // its period for a monthly series
    std::string title;               // the first header line of the parameter file
    std::string created;             // UTC, ISO 8601
    std::string options;             // varn's options, as used
    std::string verdict;             // the permit verdict: "all limits pass", "a limit fails", or empty
    std::vector<std::string> files;  // the served files the folder holds
};

std::string run_json(const RunView& run);

// Whether a site file has a line "KEY = ..." (blanks around the key and any case of its letters
// count, as people write them).
bool site_names_key(const std::string& site, const std::string& key);

// A run id as the server makes them: 20261218-043012-9f3a1c (UTC date, time, six hex digits).
bool valid_run_id(const std::string& id);

// The files of a run that can be fetched, by name; the name is looked up, never joined to a
// path from a request. nullptr for any other name.
struct ServedFile {
    const char* name;
    const char* content_type;
};
const ServedFile* served_file(const std::string& name);

class RunQueue {
public:
    struct Settings {
        std::string data_dir;
        int jobs = 1;
        std::string varn;    // path of varn
        std::string report;  // path of varn-report
    };
    // Runs waiting beyond this number are refused, so that no one fills the disk with queued runs.
    static constexpr std::size_t kMaxQueued = 64;

    explicit RunQueue(Settings settings);
    ~RunQueue();
    RunQueue(const RunQueue&) = delete;
    RunQueue& operator=(const RunQueue&) = delete;

    // Makes the runs folder, lists the earlier runs and starts the workers. False with `error`.
    bool open(std::string& error);

    // Puts a new run into its folder and the queue. False with `error` (and `busy` when the queue
    // is full).
    bool submit(const Submission& submission, std::string& id, std::string& error, bool& busy);

    bool view(const std::string& id, RunView& run) const;
    std::vector<RunView> list() const;

    enum class Removal { unknown, stopping, removed };
    // Stops a queued or running run (a queued one goes at once); removes a finished one.
    Removal remove(const std::string& id);

    // The path of a run's file of the fixed table; empty for an unknown id or name.
    std::string file_path(const std::string& id, const std::string& name) const;

    // Stops the running programs, records every unfinished run as stopped, ends the workers.
    void shutdown();

private:
    struct Record {
        RunView view;
        Submission submission;
        bool limits_given = false;
        bool stop = false;
        std::chrono::steady_clock::time_point started{};
    };

    void work();
    void execute(const std::string& id);
    // Runs a program to its end, passing a stop on; its exit status.
    int run_program(const std::string& id, const std::string& program, const std::vector<std::string>& args,
                    const std::string& out_name, const std::string& err_name, bool track_progress);
    void save(const Record& record) const;  // with mutex_ held
    void finish(const std::string& id, const std::string& state, const std::string& message);
    std::string folder(const std::string& id) const;
    void list_files(RunView& view) const;

    Settings settings_;
    std::string runs_dir_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, Record> runs_;
    std::deque<std::string> queue_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

}  // namespace serve
