/*
 * Makes the permit checks of a study's finished cases and turns them into summary columns and a
 * share of passing cases. For each case folder, check_cases waits, takes the lock, runs the
 * checks, writes their JSON and has parse_checks read that same text into a CaseChecks.
 * checks_fields and checks_share then work from these records alone. A case that fails at some
 * step keeps its place in the result with the reason in `problem`, and the loop goes on. The
 * site-file helpers read only "key = value" lines.
 */
#include "study/permit_checks.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/atomic_write.hpp"
#include "core/file_names.hpp"
#include "core/folder_lock.hpp"
#include "core/text.hpp"
#include "study/share_interval.hpp"
#include "study/files.hpp"
#include "permit/checks_json.hpp"
#include "permit/run_checks.hpp"
#include "study/worker_pool.hpp"

namespace study {

namespace {

namespace fs = std::filesystem;

constexpr const char* kChecks = file_names::kChecks;

// The key of a "key = value" line of a site file; empty for blank lines, comments and others.
std::string site_key(const std::string& line, std::string* value = nullptr) {
    // The split is at the first '=', so "limits = a=b" gives the key "limits" and the value "a=b".
    // `value` stays untouched when no key is found.
    const std::string t = trim_blanks(line);
    const auto eq = t.find('=');
    if (t.empty() || t[0] == '#' || eq == std::string::npos) return "";
    if (value) *value = trim_blanks(t.substr(eq + 1));
    return trim_blanks(t.substr(0, eq));
}

// The JSON string that starts at text[at] (its opening quote); `end` gets the position after
// its closing quote. Escapes of the checks file: \" \\ \/ \b \f \n \r \t and \u00XX.
bool json_string(const std::string& text, std::size_t at, std::string& out, std::size_t& end) {
    // On false, `out` may hold part of the string and `end` is not set, so callers must test the
    // result first.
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
        // Stepping onto the escaped character here keeps an escaped quote from ending the string.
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
            // A quote, backslash or slash stands for itself, and so does any other escaped
            // character.
            default:
                out += text[i];
        }
    }
    return false;
}

}  // namespace

// The key alone decides; its value is not looked at.
bool site_asks_for_checks(const std::string& site_text) {
    std::istringstream in(site_text);
    for (std::string line; std::getline(in, line);) {
        const std::string key = site_key(line);
        if (key == "extraction_well" || key == "receptor" || key == "boundary" || key == "limits") return true;
    }
    return false;
}

std::string site_limits_name(const std::string& site_text) {
    std::istringstream in(site_text);
    for (std::string line; std::getline(in, line);) {
        std::string value;
        // The first limits line wins; one with no value gives the same empty result as having
        // none.
        if (site_key(line, &value) == "limits") return value;
    }
    return "";
}

// Reads line by line, not as general JSON, so it depends on the line layout and exact spacing of
// checks_json. A change there must be matched here.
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
            // Having a pair turns the unset value into a definite no; without this section it
            // stays unset and its column blank.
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
        // The search starts after the name's closing quote, so text within a name cannot pass for
        // a verdict.
        if (part == Part::receptors && t.find("\"verdict\": \"inside 1 K\"", end) != std::string::npos)
            c.receptors_inside.push_back(name);
        if (part == Part::limits && t.find("\"pass\": false", end) != std::string::npos)
            c.failed_limits.push_back(name);
    }
    // Set only once all lines are read; an early return leaves the verdict column blank.
    c.made = true;
    return c;
}

std::vector<CaseChecks> check_cases(const std::string& site, const std::vector<std::string>& dirs,
                                    const std::vector<bool>& complete) {
    std::vector<CaseChecks> out(dirs.size());
    const std::string site_path = fs::absolute(site).string();
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        // A case beyond the end of `complete` counts as unfinished.
        if (i >= complete.size() || !complete[i]) {
            out[i].problem = "the case did not finish";
            continue;
        }
        // A varn left running there would still be writing the files the checks read: it ends
        // first, and the folder stays locked while its checks are made and written.
        folder_lock::FolderLock lock;
        std::string error;
        // The wait comes before the lock. When it fails, `error` is still empty, which the next
        // line reports as a stopped study.
        if (caught_stop_signal() != 0 || !wait_for_case_folder(dirs[i]) || !lock.acquire_existing(dirs[i], error)) {
            out[i].problem = caught_stop_signal() != 0 || error.empty() ? "the study was stopped" : error;
            continue;
        }
        const fs::path dir = dirs[i];
        std::error_code ec;
        // With the error_code overload, a failed removal does not throw.
        fs::remove(dir / kChecks, ec);  // never read a file of an earlier summary
        permit::PermitChecks checks;
        if (!permit::check_finished_run(dir, site_path, checks, error)) {
            out[i].problem = error;
            continue;
        }
        // The summary's verdicts are read from the very text the case's file holds.
        const std::string json = permit::checks_json(checks);
        if (!atomic_write::write_file((dir / kChecks).string(), json, error)) {
            out[i].problem = error;
            continue;
        }
        out[i] = parse_checks(json);
    }
    return out;
}

// The names must stay in the order in which checks_fields returns its values.
std::vector<std::string> checks_header() {
    return {"checks", "failed_limits", "receptors_inside_1K", "recirculation", "checks_problem"};
}

std::vector<std::string> checks_fields(const CaseChecks& c) {
    const auto joined = [](const std::vector<std::string>& names) {
        std::string t;
        for (const std::string& n : names) t += (t.empty() ? "" : "; ") + n;
        return t;
    };
    // Without finished checks the verdict is blank, not "fail"; the last column then tells why.
    return {c.made ? (c.pass() ? "pass" : "fail") : "", joined(c.failed_limits), joined(c.receptors_inside),
            c.recirculation ? (*c.recirculation ? "yes" : "no") : "", c.problem};
}

std::string checks_share(const std::vector<CaseChecks>& checks) {
    std::size_t pass = 0;
    for (const CaseChecks& c : checks) pass += c.pass() ? 1 : 0;
    char text[200];
    // The divisor is every case, including those without checks: 3 passes among 4 cases give 75.0
    // %. An empty list gives 0 instead of dividing by zero.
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
