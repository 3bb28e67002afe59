/*
 * Takes runs through a queue: every run has its own folder, and a worker runs varn and then
 * varn-report in it. submit writes the folder's files before it queues the id; a worker in work
 * takes the id and hands it to execute, which calls run_program once per program and closes the
 * run with finish. The map of records, the queue and the stop flags are shared under mutex_, while
 * the waits for a program and the reads of its output happen outside that lock. open has to come
 * before submit, since it makes the runs folder and starts the workers, and shutdown joins them
 * again. Each change of state is also saved as a small text record, from which open rebuilds the
 * list.
 */
#include "serve/run_queue.hpp"

#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core/atomic_write.hpp"
#include "core/file_names.hpp"
#include "core/file_read.hpp"
#include "core/parameter_layout.hpp"
#include "serve/child_process.hpp"
#include "serve/json_text.hpp"
#include "serve/parameter_form.hpp"

namespace serve {

namespace fs = std::filesystem;

namespace {

// How often a worker looks at its program, and how long a stopped program may take to end
// before it is killed.
constexpr auto kPoll = std::chrono::milliseconds(100);
constexpr auto kStopGrace = std::chrono::seconds(10);
// The state record is small; a larger file in its place is no record of the server's.
constexpr std::size_t kStateCap = 64 * 1024;

// The run's files that can be fetched. The report's figures stand in its page as well.
constexpr ServedFile kServedFiles[] = {
    {file_names::kInput, "text/plain; charset=ISO-8859-1"},
    {file_names::kResult, "text/plain; charset=ISO-8859-1"},
    {file_names::kLog, "text/plain; charset=ISO-8859-1"},
    {file_names::kFields, "application/x-netcdf"},
    {file_names::kSite, "text/plain; charset=utf-8"},
    {file_names::kLimits, "text/plain; charset=utf-8"},
    {file_names::kReportPage, "text/html; charset=utf-8"},
    {file_names::kChecks, "application/json"},
    {file_names::kMapOutlines, "application/geo+json"},
    {file_names::kMapPoints, "application/geo+json"},
    {file_names::kPlanRaster, "image/tiff"},
    {file_names::kPlanFigure, "image/svg+xml"},
    {file_names::kMeansFigure, "image/svg+xml"},
    {file_names::kServeStderr, "text/plain; charset=ISO-8859-1"},
    {file_names::kServeReportStderr, "text/plain; charset=utf-8"},
};

std::string now_iso() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Joins the UTC second and three random bytes, 15 + 1 + 6 = 22 characters in the form valid_run_id
// accepts. The date comes first so that ids sort by age, which list relies on. Nothing here makes
// an id unique: submit finds a taken one when its mkdir fails.
std::string new_run_id() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    unsigned char random[3] = {0, 0, 0};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        const unsigned v = static_cast<unsigned>(std::rand());
        random[0] = static_cast<unsigned char>(v), random[1] = static_cast<unsigned char>(v >> 8),
        random[2] = static_cast<unsigned char>(v >> 16);
    }
    char id[48];
    std::snprintf(id, sizeof id, "%s-%02x%02x%02x", stamp, random[0], random[1], random[2]);
    return id;
}

// One line for a record: no line end inside.
std::string one_line(std::string text) {
    // A line end inside a value would start a new line of the record, which parse_state could take
    // for another key. A "\r\n" becomes two blanks.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// Any status but ok gives empty text, so callers cannot tell a missing file from an empty one. For
// a state record both end the same way: parse_state finds no state and refuses it.
std::string read_small(const std::string& path, std::size_t cap) {
    std::string text, error;
    if (file_read::read_regular_file(path, cap, text, error) != file_read::ReadStatus::ok) return {};
    return text;
}

// The last line of a program's standard error that says something.
std::string last_line(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
        const std::size_t begin = text.rfind('\n', end == 0 ? 0 : end - 1);
        const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
        std::string line = text.substr(from, end - from);
        // A line of blanks alone is passed over and the search goes on before it. In "a\nb\n \n"
        // the first line looked at is " ", then end moves to 4, the line end before it is dropped,
        // and "b" is returned.
        if (line.find_first_not_of(" \t") != std::string::npos) return line;
        end = from;
    }
    return {};
}

// varn's standard output: a blank line, a ruler of year + 1 stars, then one star as each
// simulated year begins. The share of the years begun before the current one.
double progress_of(const std::string& out) {
    const std::size_t ruler_start = out.find('*');
    if (ruler_start == std::string::npos) return 0;
    const std::size_t ruler_end = out.find('\n', ruler_start);
    // While the ruler's line end is still unwritten its length is not final, and a share taken
    // from it would be too large.
    if (ruler_end == std::string::npos) return 0;
    const double total = static_cast<double>(ruler_end - ruler_start);
    std::size_t begun = 0;
    for (std::size_t i = ruler_end + 1; i < out.size() && out[i] == '*'; ++i) ++begun;
    if (begun == 0 || total <= 0) return 0;
    // The latest star stands for a year still being computed, hence the minus one. With 10 years
    // the ruler has 11 stars, so four stars below it give (4 - 1) / 11, about 0.27. The first star
    // alone gives 0, for which run_program makes no time estimate.
    return std::min(1.0, static_cast<double>(begun - 1) / total);
}

// The parameter of a refusal of the parameter file: the one on line N ("Zeile N"), or, where the
// checks of the values read name no line, the value they name ("- ne = 1.5 muss ...").
void refused_field(const std::string& message, const std::string& input, RunView& view) {
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t zeile = message.find("Zeile ");
    // "Zeile " is six characters long, so zeile + 6 is where the number must begin. The word
    // without a digit after it does not count as a line number, and the message is searched for a
    // named value instead.
    if (zeile == std::string::npos || zeile + 6 >= message.size() || !is_digit(message[zeile + 6])) {
        for (std::size_t at = message.find("- "); at != std::string::npos; at = message.find("- ", at + 1)) {
            std::size_t end = at + 2;
            while (end < message.size() &&
                   (std::isalpha(static_cast<unsigned char>(message[end])) || message[end] == '_'))
                ++end;
            // In "- ne = 1.5 muss" the letters between at + 2 and end are "ne". A dash not
            // followed by a name and " = ", or with a name the table does not know, is skipped and
            // the next dash is tried. end is at most the message's size, which compare accepts.
            if (message.compare(end, 3, " = ") != 0) continue;
            if (const parameter_layout::Row* row = parameter_layout::find(message.substr(at + 2, end - at - 2))) {
                view.field = row->name;
                return;
            }
        }
        return;
    }
    const long line = std::strtol(message.c_str() + zeile + 6, nullptr, 10);
    ParameterFile file;
    std::string why;
    long at = 0;
    int mon = 1;
    // The input is read again just to learn mon, because the length of the monthly series decides
    // which parameter stands on a later line. When the read fails, mon stays 1 and the limit below
    // applies.
    const bool read = read_parameter_file(input, file, why, at);
    if (read) mon = file.mon;
    // Without a readable mon only the lines before the first monthly series are placed.
    const long before_series = parameter_layout::kHeaderLines +
                               static_cast<long>(parameter_layout::first_value(parameter_layout::Param::QB, 1));
    if (!read && line > before_series) return;
    field_of_line(line, mon, view.field, view.period);
}

// Writes one "key = value" line per field, the counterpart of parse_state: a new field needs a
// line in both. Progress, the time estimate, the file list and the submission are not kept, so a
// record is enough to show a run but not to start it again.
std::string state_text(const RunView& v, bool limits_given) {
    std::string t;
    const auto put = [&](const char* key, const std::string& value) {
        t += std::string(key) + " = " + one_line(value) + "\n";
    };
    put("state", v.state);
    put("result_code", std::to_string(v.result_code));
    put("report_code", std::to_string(v.report_code));
    put("message", v.message);
    put("field", v.field);
    put("period", std::to_string(v.period));
    put("title", v.title);
    put("created", v.created);
    put("options", v.options);
    put("verdict", v.verdict);
    put("limits", limits_given ? "1" : "0");
    return t;
}

// Reads the lines in any order; a repeated key keeps its last value, and a missing one reads as
// empty text or 0. Only an unknown or missing state makes it return false, and then v and
// limits_given are untouched.
bool parse_state(const std::string& text, RunView& v, bool& limits_given) {
    std::map<std::string, std::string> kv;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(at, nl - at);
        const std::size_t eq = line.find(" = ");
        // The split is at the first " = ", so a value may hold another one: "title = a = b" gives
        // the key "title" and the value "a = b".
        if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 3);
        at = nl + 1;
    }
    static const char* const states[] = {"queued", "running", "done", "failed"};
    if (std::find(std::begin(states), std::end(states), kv["state"]) == std::end(states)) return false;
    v.state = kv["state"];
    v.result_code = std::atoi(kv["result_code"].c_str());
    v.report_code = std::atoi(kv["report_code"].c_str());
    v.message = kv["message"];
    v.field = kv["field"];
    v.period = std::atoi(kv["period"].c_str());
    v.title = kv["title"];
    v.created = kv["created"];
    v.options = kv["options"];
    v.verdict = kv["verdict"];
    limits_given = kv["limits"] == "1";
    // The record holds no progress, so it is derived from the state: a finished run shows as
    // complete, anything else starts at 0.
    v.progress = v.state == "done" ? 1 : 0;
    return true;
}

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

}  // namespace

// The conduction and site-values options are written for both choices, so the options text of a
// run states them without knowledge of varn's defaults. The temperature stays within one element
// together with its option name. submit and execute both call this, which keeps the options shown
// equal to those passed.
std::vector<std::string> varn_arguments(const RunChoices& c) {
    std::vector<std::string> args;
    if (c.netcdf) args.push_back("--netcdf");
    args.push_back(c.consistent ? "--conduction=consistent" : "--conduction=specified");
    args.push_back(c.site_input ? "--site-values=input" : "--site-values=fixed");
    if (c.strict) args.push_back("--strict");
    if (!c.groundwater_temperature.empty()) args.push_back("--groundwater-temperature=" + c.groundwater_temperature);
    return args;
}

// Negative codes and a negative time estimate mean "not known" and become null, so that a page
// cannot mistake them for a real status or time. The texts go through json_string, as titles and
// messages may hold quotes.
std::string run_json(const RunView& v) {
    std::string files = "[";
    for (std::size_t i = 0; i < v.files.size(); ++i) files += (i ? ", " : "") + json_string(v.files[i]);
    files += "]";
    return "{\"id\": " + json_string(v.id) + ", \"state\": " + json_string(v.state) +
           ", \"result_code\": " + (v.result_code < 0 ? std::string("null") : std::to_string(v.result_code)) +
           ", \"report_code\": " + (v.report_code < 0 ? std::string("null") : std::to_string(v.report_code)) +
           ", \"progress\": " + json_number(v.progress) +
           ", \"seconds_left\": " + (v.seconds_left < 0 ? std::string("null") : json_number(v.seconds_left)) +
           ", \"message\": " + json_string(v.message) + ", \"field\": " + json_string(v.field) +
           ", \"period\": " + std::to_string(v.period) + ", \"title\": " + json_string(v.title) +
           ", \"created\": " + json_string(v.created) + ", \"options\": " + json_string(v.options) +
           ", \"verdict\": " + json_string(v.verdict) + ", \"files\": " + files + "}";
}

// Compares the id with the pattern character by character; the length check before it keeps the
// index inside the pattern. No slash or dot can pass, so an accepted id names a direct child of
// the runs folder.
bool valid_run_id(const std::string& id) {
    static constexpr char kPattern[] = "dddddddd-dddddd-xxxxxx";  // d: digit, x: lower-case hex digit
    if (id.size() != sizeof kPattern - 1) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool digit = c >= '0' && c <= '9';
        const bool ok = kPattern[i] == 'd'   ? digit
                        : kPattern[i] == 'x' ? digit || (c >= 'a' && c <= 'f')
                                             : c == kPattern[i];
        if (!ok) return false;
    }
    return true;
}

// Only the file's side is put into lower case, so key must be given in lower case. The value is
// not looked at: "crs =" counts as named.
bool site_names_key(const std::string& site, const std::string& key) {
    std::size_t at = 0;
    while (at < site.size()) {
        std::size_t end = site.find('\n', at);
        if (end == std::string::npos) end = site.size();
        const std::string line = site.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name;
        // Blanks are dropped wherever they stand, and the carriage return too. " Flow_Azimuth =
        // 90" becomes "flow_azimuth", while "# crs = x" becomes "#crs" and does not match "crs".
        for (const char c : line.substr(0, eq))
            if (c != ' ' && c != '\t' && c != '\r')
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == key) return true;
    }
    return false;
}

// The pointer leads into the constant table, so it stays valid as long as the program runs and
// must not be freed.
const ServedFile* served_file(const std::string& name) {
    for (const ServedFile& f : kServedFiles)
        if (name == f.name) return &f;
    return nullptr;
}

RunQueue::RunQueue(Settings settings) : settings_(std::move(settings)) {
    // Built from settings_, not from the parameter, which has been moved from by now. The disk is
    // not touched until open.
    runs_dir_ = (fs::path(settings_.data_dir) / "runs").string();
}

// Destroying a std::thread that has not been joined ends the process, so the workers must be gone
// before the members are. After an explicit shutdown this call returns at once.
RunQueue::~RunQueue() { shutdown(); }

std::string RunQueue::folder(const std::string& id) const { return (fs::path(runs_dir_) / id).string(); }

// Needs view.id. view and list call it on their own copies without the lock, so the folder may
// vanish meanwhile; the list is then just shorter. lstat does not follow links, so a symbolic link
// under a served name is not listed.
void RunQueue::list_files(RunView& view) const {
    view.files.clear();
    for (const ServedFile& f : kServedFiles) {
        struct stat st {};
        const std::string path = folder(view.id) + "/" + f.name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) view.files.push_back(f.name);
    }
}

bool RunQueue::open(std::string& error) {
    std::error_code ec;
    fs::create_directories(runs_dir_, ec);
    // symlink_status looks at the entry itself, so a symbolic link in place of the runs folder is
    // refused even when it leads to a folder.
    if (ec || !fs::is_directory(fs::symlink_status(runs_dir_))) {
        error = "cannot make the runs folder " + runs_dir_ + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(runs_dir_, ec)) {
        const std::string id = entry.path().filename().string();
        // Entries that do not look like a run's folder are passed over and left on the disk, as
        // are folders without a usable record just below.
        if (!valid_run_id(id) || !fs::is_directory(fs::symlink_status(entry.path()))) continue;
        Record r;
        r.view.id = id;
        if (!parse_state(read_small(folder(id) + "/" + file_names::kServeState, kStateCap), r.view, r.limits_given))
            continue;
        // A run the server did not see end (the machine went down) did not finish.
        if (r.view.state == "queued" || r.view.state == "running") {
            // The record lacks the submission that execute needs, so the run is closed here and
            // not queued again.
            r.view.state = "failed";
            r.view.message = "stopped: the server ended before the run finished";
            save(r);
        }
        runs_.emplace(id, std::move(r));
    }
    // A setting of 0 or less still gives one worker; with none, queued runs would wait forever.
    const int jobs = std::max(1, settings_.jobs);
    // The threads start last because runs_ was filled above without the lock.
    for (int i = 0; i < jobs; ++i) workers_.emplace_back([this] { work(); });
    return true;
}

// Replaces the whole record. A failed write is printed and otherwise ignored: the run goes on with
// its state in memory. open calls it without the lock, which is possible because no worker exists
// yet.
void RunQueue::save(const Record& r) const {
    std::string error;
    if (!atomic_write::write_file(folder(r.view.id) + "/" + file_names::kServeState, state_text(r.view, r.limits_given),
                                  error))
        std::fprintf(stderr, "varn-serve: run %s: %s\n", r.view.id.c_str(), error.c_str());
}

// Checks for room under the lock, writes the files without it, then takes it again to enter the
// run. busy tells a refusal that may pass (stopping, or a full queue) from a failure to write the
// folder.
bool RunQueue::submit(const Submission& s, std::string& id, std::string& error, bool& busy) {
    busy = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            error = "the server is stopping";
            busy = true;
            return false;
        }
        if (queue_.size() >= kMaxQueued) {
            error = "too many runs wait already; try again when some have finished";
            busy = true;
            return false;
        }
    }
    std::string dir;
    for (int attempt = 0; attempt < 16; ++attempt) {
        id = new_run_id();
        dir = folder(id);
        // mkdir fails when the name exists, so making the folder is also what claims the id, even
        // between requests in the same second. Another failure, such as a full disk, uses up the
        // tries and leaves dir empty.
        if (::mkdir(dir.c_str(), 0700) == 0) break;
        dir.clear();
    }
    if (dir.empty()) {
        error = "cannot make a run folder in " + runs_dir_;
        return false;
    }
    struct Part {
        const char* name;
        const std::string* text;
    };
    const Part parts[] = {
        {file_names::kInput, &s.input}, {file_names::kSite, &s.site}, {file_names::kLimits, &s.limits}};
    for (const Part& p : parts) {
        // The parameter file is written even when empty. An empty site or limits text makes no
        // file, in step with limits_given, by which execute decides whether to name the limits
        // file.
        if (p.text != &s.input && p.text->empty()) continue;
        if (!atomic_write::write_file(dir + "/" + p.name, *p.text, error)) {
            // A separate error code keeps the write's message in error while the half-filled
            // folder is removed.
            std::error_code ec;
            fs::remove_all(dir, ec);
            return false;
        }
    }
    Record r;
    r.submission = s;
    r.limits_given = !s.limits.empty();
    r.view.id = id;
    r.view.state = "queued";
    r.view.created = now_iso();
    r.view.options = joined(varn_arguments(s.choices));
    const std::size_t first_end = s.input.find('\n');
    r.view.title =
        s.input.substr(0, std::min<std::size_t>(first_end == std::string::npos ? s.input.size() : first_end, 200));
    // With "\r\n" line ends the cut at '\n' leaves the '\r' on the title.
    if (!r.view.title.empty() && r.view.title.back() == '\r') r.view.title.pop_back();
    std::lock_guard<std::mutex> lock(mutex_);
    // Saved before the move below empties r. The record enters runs_ before its id enters queue_,
    // all under one lock, so a woken worker finds the record it looks up.
    save(r);
    runs_.emplace(id, std::move(r));
    queue_.push_back(id);
    wake_.notify_one();
    return true;
}

bool RunQueue::view(const std::string& id, RunView& run) const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = runs_.find(id);
        if (it == runs_.end()) return false;
        run = it->second.view;
    }
    // The lookups in the folder come after the lock is released, so a slow disk does not hold up
    // the workers.
    list_files(run);
    return true;
}

std::vector<RunView> RunQueue::list() const {
    std::vector<RunView> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Ids begin with the UTC date and time, so walking the map backwards lists the newest runs
        // first. Within one second the random digits decide.
        for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) all.push_back(it->second.view);
    }
    for (RunView& v : all) list_files(v);
    return all;
}

RunQueue::Removal RunQueue::remove(const std::string& id) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto it = runs_.find(id);
    if (it == runs_.end()) return Removal::unknown;
    if (it->second.view.state == "running") {
        // Just a request: run_program sees the flag at its next poll, and execute then closes the
        // run as failed. The record and folder stay until remove is called again, because the
        // worker still uses both.
        it->second.stop = true;
        return Removal::stopping;
    }
    // Takes a waiting run out of the queue so that no worker starts it; for a finished run this
    // finds nothing.
    queue_.erase(std::remove(queue_.begin(), queue_.end(), id), queue_.end());
    runs_.erase(it);
    // With the record gone the run can no longer be looked up, so deleting its folder, which may
    // take long, needs no lock.
    lock.unlock();
    std::error_code ec;
    fs::remove_all(folder(id), ec);
    return Removal::removed;
}

std::string RunQueue::file_path(const std::string& id, const std::string& name) const {
    if (!valid_run_id(id) || served_file(name) == nullptr) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    if (runs_.find(id) == runs_.end()) return {};
    // The file name comes from the table and not from the request. Whether the file exists is not
    // checked, so the caller must expect a path without a file.
    return folder(id) + "/" + served_file(name)->name;
}

void RunQueue::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ && workers_.empty()) return;
        stopping_ = true;
        for (auto& [id, r] : runs_)
            if (r.view.state == "running") r.stop = true;
    }
    wake_.notify_all();
    // Joined without the lock, because the workers need it to see the stop and to record how their
    // runs ended.
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    // No worker is left to take from the queue, so what remains in it never started.
    for (const std::string& id : queue_) {
        Record& r = runs_[id];
        r.view.state = "failed";
        r.view.message = "stopped: the server ended before the run started";
        save(r);
    }
    queue_.clear();
}

void RunQueue::work() {
    for (;;) {
        std::string id;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Checked before the queue is touched, so runs still waiting at a stop are left for
            // shutdown to record.
            if (stopping_) return;
            id = queue_.front();
            queue_.pop_front();
            Record& r = runs_[id];
            // Set under the same lock that took the id from the queue. Otherwise remove could find
            // a run that is neither queued nor marked running and delete its folder just as it
            // starts.
            r.view.state = "running";
            r.started = std::chrono::steady_clock::now();
            save(r);
        }
        execute(id);
    }
}

// Ends the "running" state, after which remove may erase the record; until then the worker can
// count on runs_[id] being there. A failed run keeps the progress it had reached.
void RunQueue::finish(const std::string& id, const std::string& state, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record& r = runs_[id];
    r.view.state = state;
    r.view.message = message;
    r.view.seconds_left = -1;
    if (state == "done") r.view.progress = 1;
    save(r);
}

int RunQueue::run_program(const std::string& id, const std::string& program, const std::vector<std::string>& args,
                          const std::string& out_name, const std::string& err_name, bool track_progress) {
    const std::string dir = folder(id);
    std::string error;
    const pid_t pid = start_program(program, args, dir, dir + "/" + out_name, dir + "/" + err_name, error);
    if (pid < 0) {
        std::fprintf(stderr, "varn-serve: run %s: %s\n", id.c_str(), error.c_str());
        // The status a shell gives for a command it cannot find. execute treats it like any other
        // failure of the program.
        return 127;
    }
    bool signalled = false;
    std::chrono::steady_clock::time_point stop_sent{};
    int status = 0;
    while (!child_ended(pid, status)) {
        std::this_thread::sleep_for(kPoll);
        // Read before the lock is taken, so other requests do not wait for the disk.
        const std::string out = track_progress ? read_small(dir + "/" + out_name, 1 << 20) : std::string();
        std::lock_guard<std::mutex> lock(mutex_);
        Record& r = runs_[id];
        if (track_progress) {
            r.view.progress = progress_of(out);
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.started).count();
            // Assumes that the remaining years take as long as those done: 60 s at a progress of
            // 0.25 gives 60 * 0.75 / 0.25 = 180 s. The test for a progress above 0 keeps the
            // division defined.
            if (r.view.progress > 0) r.view.seconds_left = elapsed * (1 - r.view.progress) / r.view.progress;
        }
        if (r.stop && !signalled) {
            ::kill(pid, SIGTERM);
            // Makes SIGTERM go out once and starts the grace time. A program still there after
            // kStopGrace gets SIGKILL, which it cannot catch.
            signalled = true;
            stop_sent = std::chrono::steady_clock::now();
        } else if (signalled && std::chrono::steady_clock::now() - stop_sent > kStopGrace) {
            ::kill(pid, SIGKILL);
        }
    }
    return status;
}

void RunQueue::execute(const std::string& id) {
    Submission s;
    bool limits_given = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A copy, so that the texts can be used below without holding the lock through two program
        // runs.
        s = runs_[id].submission;
        limits_given = runs_[id].limits_given;
    }
    const auto stopped = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return runs_[id].stop;
    };
    const int code = run_program(id, settings_.varn, varn_arguments(s.choices), file_names::kServeStdout,
                                 file_names::kServeStderr, true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        runs_[id].view.result_code = code;
        // varn is through its years; the report follows within seconds.
        if (code == 0 || code == 3) runs_[id].view.progress = 1;
        runs_[id].view.seconds_left = -1;
    }
    // Tested before the status, since a varn ended by the stop signal also returns a failure and
    // would be reported with a misleading message. It also skips the report when the stop came
    // just as varn ended well.
    if (stopped()) return finish(id, "failed", "stopped before the run ended");
    const std::string err = read_small(folder(id) + "/" + file_names::kServeStderr, 1 << 20);
    if (code != 0 && code != 3) {
        // A view of its own lets refused_field read the input again outside the lock; only the
        // field and period are then copied over.
        RunView v;
        std::string message = last_line(err);
        if (message.empty()) message = "varn ended with status " + std::to_string(code);
        refused_field(message, s.input, v);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            runs_[id].view.field = v.field;
            runs_[id].view.period = v.period;
        }
        return finish(id, "failed", message);
    }
    std::vector<std::string> report_args;
    if (!s.site.empty() && site_names_key(s.site, "crs")) report_args.push_back("--geojson");
    // The plan field on the map: only the consistent form with its fields file has one, and the
    // raster needs the well, its system and the flow's direction.
    if (s.choices.consistent && s.choices.netcdf && site_names_key(s.site, "crs") && site_names_key(s.site, "well") &&
        site_names_key(s.site, "flow_azimuth"))
        report_args.push_back("--geotiff");
    if (limits_given) {
        // A bare file name, as the program is started with the run's folder as its directory.
        // Status 4 is read below as a failing limit.
        report_args.push_back(std::string("--limits=") + file_names::kLimits);
        report_args.push_back("--fail-on-limits");
    }
    const int report = run_program(id, settings_.report, report_args, file_names::kServeReportStderr,
                                   file_names::kServeReportStderr, false);
    std::string verdict;
    std::string message = code == 3 ? last_line(err) : std::string();
    if (report == 0 && limits_given) verdict = "all limits pass";
    if (report == 4) verdict = "a limit fails";
    // A failed report does not fail the run: it still ends as "done", since varn's results are
    // there, and the message tells what went wrong. It replaces the line kept for status 3.
    if (report != 0 && report != 4) {
        const std::string rerr = read_small(folder(id) + "/" + file_names::kServeReportStderr, 1 << 20);
        message = "the report could not be made: " + last_line(rerr);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Record& r = runs_[id];
        r.view.report_code = report;
        r.view.verdict = verdict;
        // Adds the report's options to the text set by submit, for example
        // "--conduction=consistent --site-values=input; varn-report --geojson".
        r.view.options =
            joined(varn_arguments(s.choices)) + (report_args.empty() ? "" : "; varn-report " + joined(report_args));
    }
    if (stopped()) return finish(id, "failed", "stopped before the report was made");
    finish(id, "done", message);
}

}  // namespace serve
