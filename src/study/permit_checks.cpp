#include "study/permit_checks.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/file_names.hpp"
#include "core/text.hpp"
#include "study/share_interval.hpp"
#include "study/files.hpp"
#include "study/process.hpp"
#include "study/worker_pool.hpp"

namespace study {

namespace {

namespace fs = std::filesystem;

constexpr const char* kChecks = file_names::kChecks;
constexpr const char* kChecksStderr = "varn_checks_stderr.txt";

// The key of a "key = value" line of a site file; empty for blank lines, comments and others.
std::string site_key(const std::string& line, std::string* value = nullptr) {
    const std::string t = trim_blanks(line);
    const auto eq = t.find('=');
    if (t.empty() || t[0] == '#' || eq == std::string::npos) return "";
    if (value) *value = trim_blanks(t.substr(eq + 1));
    return trim_blanks(t.substr(0, eq));
}

// The JSON string that starts at text[at] (its opening quote); `end` gets the position after
// its closing quote. Escapes of the checks file: \" \\ \/ \b \f \n \r \t and \u00XX.
bool json_string(const std::string& text, std::size_t at, std::string& out, std::size_t& end) {
    out.clear();
    if (at >= text.size() || text[at] != '"') return false;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            end = i + 1;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (i + 4 >= text.size()) return false;
                out += static_cast<char>(std::strtol(text.substr(i + 1, 4).c_str(), nullptr, 16));
                i += 4;
                break;
            }
            default:
                out += text[i];
        }
    }
    return false;
}

}  // namespace

bool site_asks_for_checks(const std::string& site_text) {
    std::istringstream in(site_text);
    for (std::string line; std::getline(in, line);) {
        const std::string key = site_key(line);
        if (key == "extraction_well" || key == "receptor" || key == "limits") return true;
    }
    return false;
}

std::string site_limits_name(const std::string& site_text) {
    std::istringstream in(site_text);
    for (std::string line; std::getline(in, line);) {
        std::string value;
        if (site_key(line, &value) == "limits") return value;
    }
    return "";
}

CaseChecks parse_checks(const std::string& json) {
    CaseChecks c;
    if (json.empty() || json[0] != '{') {
        c.problem = "varn-report wrote no checks file";
        return c;
    }
    // One entry a line: the sections begin with their key, the receptors and limits with their name.
    enum class Part { none, pair, receptors, limits } part = Part::none;
    std::istringstream in(json);
    for (std::string line; std::getline(in, line);) {
        const std::string t = trim_blanks(line);
        if (t.rfind("{\"extraction_well\":", 0) == 0) {
            part = Part::pair;
            c.recirculation = false;
        } else if (t.rfind("\"receptors\":", 0) == 0 || t.rfind("{\"receptors\":", 0) == 0) {
            part = Part::receptors;
        } else if (t.rfind("\"limits\":", 0) == 0 || t.rfind("{\"limits\":", 0) == 0) {
            part = Part::limits;
        }
        if (part == Part::pair && t.find("\"recirculation\": true") != std::string::npos) c.recirculation = true;
        const std::string key = "{\"name\": ";
        if (t.rfind(key, 0) != 0 || (part != Part::receptors && part != Part::limits)) continue;
        std::string name;
        std::size_t end = 0;
        if (!json_string(t, key.size(), name, end)) {
            c.problem = "the checks file holds a name that cannot be read";
            return c;
        }
        if (part == Part::receptors && t.find("\"verdict\": \"inside 1 K\"", end) != std::string::npos)
            c.receptors_inside.push_back(name);
        if (part == Part::limits && t.find("\"pass\": false", end) != std::string::npos)
            c.failed_limits.push_back(name);
    }
    c.made = true;
    return c;
}

std::string find_report_program() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = self.parent_path() / "varn-report";
        if (fs::is_regular_file(beside, ec) && ::access(beside.c_str(), X_OK) == 0) return beside.string();
    }
    return find_on_path("varn-report");
}

std::vector<CaseChecks> check_cases(const std::string& report, const std::string& site,
                                    const std::vector<std::string>& dirs, const std::vector<bool>& complete, int jobs) {
    std::vector<CaseChecks> out(dirs.size());
    const std::vector<std::string> args{"--checks-only", "--site=" + fs::absolute(site).string()};
    // Reads what the run in dirs[i] left: the checks file when it ended with 0 or 4 (a limit
    // fails), else the last line of its standard error.
    const auto finish = [&](std::size_t i, const Ending& e) {
        const fs::path dir = dirs[i];
        std::string err = read_text((dir / kChecksStderr).string());
        std::error_code ec;
        fs::remove(dir / kChecksStderr, ec);
        if (e.exited && e.status == 0) {
            out[i] = parse_checks(read_text((dir / kChecks).string()));
            return;
        }
        while (!err.empty() && err.back() == '\n') err.pop_back();
        const auto nl = err.rfind('\n');
        std::string why = nl == std::string::npos ? err : err.substr(nl + 1);
        if (why.rfind("varn-report: ", 0) == 0) why = why.substr(13);
        if (why.empty())
            why = e.exited ? "varn-report ended with status " + std::to_string(e.status)
                           : "varn-report ended by signal " + std::to_string(e.status);
        out[i].problem = why;
    };
    const auto start = [&](std::size_t i) -> pid_t {
        if (i >= complete.size() || !complete[i]) {
            out[i].problem = "the case did not finish";
            return -1;
        }
        // A varn-report left running there would refuse the folder: it ends first.
        if (!wait_for_case_folder(dirs[i])) {
            out[i].problem = "the study was stopped";
            return -1;
        }
        std::error_code ec;
        fs::remove(fs::path(dirs[i]) / kChecks, ec);  // never read a file of an earlier summary
        std::string error;
        const pid_t pid = start_in(report, args, dirs[i], "/dev/null", kChecksStderr, error);
        if (pid < 0) out[i].problem = error;
        return pid;
    };
    // After a stop signal (under StopSignals) no check starts and the running ones get it.
    run_children(dirs.size(), jobs, start, finish);
    return out;
}

std::vector<std::string> checks_header() {
    return {"checks", "failed_limits", "receptors_inside_1K", "recirculation", "checks_problem"};
}

std::vector<std::string> checks_fields(const CaseChecks& c) {
    const auto joined = [](const std::vector<std::string>& names) {
        std::string t;
        for (const std::string& n : names) t += (t.empty() ? "" : "; ") + n;
        return t;
    };
    return {c.made ? (c.pass() ? "pass" : "fail") : "", joined(c.failed_limits), joined(c.receptors_inside),
            c.recirculation ? (*c.recirculation ? "yes" : "no") : "", c.problem};
}

std::string checks_share(const std::vector<CaseChecks>& checks) {
    std::size_t pass = 0;
    for (const CaseChecks& c : checks) pass += c.pass() ? 1 : 0;
    char text[200];
    const double share = checks.empty() ? 0.0 : 100.0 * static_cast<double>(pass) / static_cast<double>(checks.size());
    if (const auto ci = wilson_interval_90(pass, checks.size()))
        std::snprintf(text, sizeof text,
                      "%zu of %zu cases pass the permit checks (%.1f %%; 90 %% interval %.1f to %.1f %%)", pass,
                      checks.size(), share, 100.0 * ci->low, 100.0 * ci->high);
    else
        std::snprintf(text, sizeof text, "%zu of %zu cases pass the permit checks (%.1f %%)", pass, checks.size(),
                      share);
    return text;
}

}  // namespace study
