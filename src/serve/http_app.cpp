/*
 * Connects HTTP requests to the run queue and the parameter form. A request first passes the
 * pre-routing check of its origin and then of its token or host; only then does a route's handler
 * run. The handler takes its values from the query, the body or the multipart parts, checks them,
 * calls the queue or the form functions and answers with JSON, text or a run's file. Refusals go
 * through reply_error and so share one JSON shape. The handlers keep nothing between requests;
 * what lasts is in the RunQueue.
 */
#include "serve/http_app.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <httplib.h>

#include "core/file_names.hpp"
#include "core/file_read.hpp"
#include "serve/embedded.hpp"
#include "serve/json_text.hpp"
#include "serve/parameter_form.hpp"
#include "serve/run_queue.hpp"

namespace serve {

namespace {

constexpr const char* kJson = "application/json";
// The page brings everything it needs; nothing may be loaded from elsewhere.
constexpr const char* kPagePolicy =
    "default-src 'self'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data:; "
    "frame-src 'self'; connect-src 'self'; form-action 'none'; frame-ancestors 'self'";

// The text in extra is spliced in as raw JSON before the closing brace, so it must start with a
// comma and be escaped already: ", \"line\": 7" gives {"error": "...", "line": 7}.
void reply_error(httplib::Response& res, int status, const std::string& why, const std::string& extra = {}) {
    res.status = status;
    res.set_content("{\"error\": " + json_string(why) + extra + "}", kJson);
}

// A request's value from the query or from a part of a multipart body; empty when absent.
std::string field_value(const httplib::Request& req, const std::string& name) {
    // A parameter wins over a part of the same name, so the query can override what the body says.
    if (req.has_param(name)) return req.get_param_value(name);
    if (req.is_multipart_form_data() && req.has_file(name)) return req.get_file_value(name).content;
    return {};
}

// All values of a name in a multipart body, in the order sent.
std::vector<std::string> field_values(const httplib::Request& req, const std::string& name) {
    std::vector<std::string> values;
    // The parts are held in a multimap, which keeps equal keys in the order inserted; the form
    // relies on this to match values to periods.
    const auto range = req.files.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) values.push_back(it->second.content);
    return values;
}

// Between low and high decimal digits and nothing else.
bool digits(const std::string& text, std::size_t low, std::size_t high) {
    // The lower bound matters to the callers: with low = 1 an empty piece, such as what follows
    // the point in "11.", is refused.
    if (text.size() < low || text.size() > high) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Differences are gathered over the whole length instead of stopping at the first, so the time
// taken does not tell how many leading characters match. The length test also keeps b[i] in range.
bool equal_in_constant_time(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Without a token only a page opened as a loopback address may talk to the server: a page of
// another site that points a name of its own at 127.0.0.1 sends that name as Host.
bool loopback_host(const std::string& host) {
    std::string name = host;
    // Only a colon after the closing bracket starts a port. "[::1]:8080" is cut to "[::1]", while
    // in a bare "[::1]" the last colon belongs to the address and the whole text is compared.
    const std::size_t colon = host.rfind(':');
    const std::size_t bracket = host.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        const std::string port = host.substr(colon + 1);
        if (!digits(port, 1, 5)) return false;
        name = host.substr(0, colon);
    }
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

// A browser names the page a request comes from: a page of another site may not start runs.
bool same_origin(const httplib::Request& req) {
    // Clients other than browsers usually send no Origin, nor do plain page loads; these are left
    // to the token or host check that follows.
    if (!req.has_header("Origin")) return true;
    const std::string origin = req.get_header_value("Origin");
    const std::size_t scheme = origin.find("://");
    return scheme != std::string::npos && origin.substr(scheme + 3) == req.get_header_value("Host");
}

// A switch that is absent keeps the value c came with, while an absent temperature is stored as
// empty text. Flags are set as they are read, so after a false return c may be half changed and
// should be dropped.
bool read_choice(const httplib::Request& req, RunChoices& c, std::string& why) {
    const struct {
        const char* name;
        const char* on;
        const char* off;
        bool* flag;
    } switches[] = {{"netcdf", "1", "0", &c.netcdf},
                    {"conduction", "consistent", "specified", &c.consistent},
                    {"site_values", "input", "fixed", &c.site_input},
                    {"strict", "1", "0", &c.strict}};
    for (const auto& s : switches) {
        const std::string v = field_value(req, s.name);
        if (v.empty()) continue;
        if (v == s.on)
            *s.flag = true;
        else if (v == s.off)
            *s.flag = false;
        else {
            why = std::string(s.name) + " takes " + s.on + " or " + s.off;
            return false;
        }
    }
    const std::string t = field_value(req, "groundwater_temperature");
    // -?D{1,3}(.D{1,6})?: a temperature as people write it, and never an option of its own.
    const std::string unsigned_t = !t.empty() && t[0] == '-' ? t.substr(1) : t;
    // Without a point, substr(0, npos) takes the whole text. "-10.5" is checked as "10" and "5";
    // ".5", "11." and "1.2.3" fail because a piece is empty or holds a point itself.
    const std::size_t dot = unsigned_t.find('.');
    const bool temperature = digits(unsigned_t.substr(0, dot), 1, 3) &&
                             (dot == std::string::npos || digits(unsigned_t.substr(dot + 1), 1, 6));
    if (!t.empty() && !temperature) {
        why = "groundwater_temperature takes a temperature in degrees Celsius, such as 11 or 10.5";
        return false;
    }
    c.groundwater_temperature = t;
    return true;
}

// A run's file: only a regular file, never through a link, at most the large cap.
bool read_run_file(const std::string& path, std::string& bytes) {
    struct stat st {};
    // lstat describes a symbolic link itself and not its target, so a link fails the regular-file
    // test.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string error;
    return file_read::read_regular_file(path, file_read::kLargeFileCap, bytes, error) == file_read::ReadStatus::ok;
}

}  // namespace

std::size_t upload_cap() { return file_read::kSmallFileCap; }

// Callers must test for an empty result before passing it on, because install_routes takes an
// empty token to mean that none is asked for.
std::string new_token() {
    unsigned char random[16];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
    std::string token;
    char hex[3];
    for (const unsigned char b : random) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        token += hex;
    }
    return token;
}

// The handlers hold a reference to runs, so the queue must live as long as the server answers
// requests; the token is copied. With the 16 MiB per file named in the error texts, the payload
// limit set below comes to 3 * 16 + 1 = 49 MiB.
void install_routes(httplib::Server& server, RunQueue& runs, const std::string& token) {
    // A request larger than its three files can be is refused before it is read whole.
    server.set_payload_max_length(3 * upload_cap() + (1 << 20));

    // Handled ends the request with the response as filled in; Unhandled passes it on to the
    // routes. The origin test comes first and applies with or without a token.
    server.set_pre_routing_handler([token](const httplib::Request& req, httplib::Response& res) {
        if (!same_origin(req)) {
            reply_error(res, 403, "requests come from this server's own page only");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (token.empty()) {
            if (loopback_host(req.get_header_value("Host"))) return httplib::Server::HandlerResponse::Unhandled;
            reply_error(res, 403, "this server answers only pages opened as http://127.0.0.1 or http://localhost");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The header wins over the query. The query form is needed for opening the page from an
        // address, where no header can be set. With neither present the text is empty and cannot
        // equal the token.
        const std::string given =
            req.has_header("X-Varn-Token") ? req.get_header_value("X-Varn-Token") : req.get_param_value("token");
        if (equal_in_constant_time(given, token)) return httplib::Server::HandlerResponse::Unhandled;
        reply_error(res, 401, "this server needs its access token: open the address it printed at its start");
        return httplib::Server::HandlerResponse::Handled;
    });

    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Security-Policy", kPagePolicy);
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(page_html(), "text/html; charset=utf-8");
    });

    server.Get("/api/parameters",
               [](const httplib::Request&, httplib::Response& res) { res.set_content(parameters_json(), kJson); });

    server.Get("/api/example", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(example_input(), "text/plain; charset=ISO-8859-1");
    });

    server.Post("/api/parameters/read", [](const httplib::Request& req, httplib::Response& res) {
        // The payload limit allows for three files together, so a single file is measured again by
        // itself.
        if (req.body.size() > upload_cap()) return reply_error(res, 413, "the parameter file is larger than 16 MiB");
        ParameterFile file;
        std::string why;
        long line = 0;
        if (!read_parameter_file(req.body, file, why, line))
            return reply_error(res, 422, why, ", \"line\": " + std::to_string(line));
        res.set_content(parameter_file_json(file), kJson);
    });

    server.Post("/api/compose", [](const httplib::Request& req, httplib::Response& res) {
        if (!req.is_multipart_form_data()) return reply_error(res, 400, "the form is sent as multipart/form-data");
        std::string templ = field_value(req, "template");
        // With no template sent, the form is filled into the bundled example.
        if (templ.empty()) templ = example_input();
        if (templ.size() > upload_cap()) return reply_error(res, 413, "the parameter file is larger than 16 MiB");
        ParameterFile file;
        std::string why, field;
        long line = 0;
        if (!read_parameter_file(templ, file, why, line))
            return reply_error(res, 422, "the form's file: " + why, ", \"line\": " + std::to_string(line));
        FormValues form;
        form.header = field_values(req, "header");
        // A name sent several times collects its values in order, one for each period of a series.
        // Names that belong to no row pass through here, and fill_parameter_file does not look at
        // them.
        for (const auto& [name, part] : req.files)
            if (name != "header" && name != "template") form.values[name].push_back(part.content);
        std::string text;
        if (!fill_parameter_file(file, form, text, why, field))
            return reply_error(res, 422, why, ", \"field\": " + json_string(field));
        res.set_header("Content-Disposition", std::string("attachment; filename=\"") + file_names::kInput + "\"");
        res.set_content(text, "text/plain; charset=ISO-8859-1");
    });

    server.Post("/api/runs", [&runs](const httplib::Request& req, httplib::Response& res) {
        Submission s;
        // A plain body is the parameter file alone; site and limits then stay empty, and the
        // choices can still come in the query.
        if (req.is_multipart_form_data()) {
            s.input = field_value(req, "input");
            s.site = field_value(req, "site");
            s.limits = field_value(req, "limits");
        } else {
            s.input = req.body;
        }
        for (const std::string* part : {&s.input, &s.site, &s.limits})
            if (part->size() > upload_cap()) return reply_error(res, 413, "a file is larger than 16 MiB");
        if (s.input.empty())
            return reply_error(res, 400, "no parameter file: send it as the body or as the part \"input\"");
        // A site file that names a limits file would have varn-report read a file the request
        // chose, anywhere: the limits come as a part of their own and go into the run folder.
        if (site_names_key(s.site, "limits"))
            return reply_error(res, 400, "the site file names a limits file: send the limits as the part \"limits\"");
        std::string why;
        // Checked before submit, so a request with a bad choice starts no run.
        if (!read_choice(req, s.choices, why)) return reply_error(res, 400, why);
        std::string id;
        bool busy = false;
        // The busy flag separates a refusal that may pass with time, 503, from a failure, 500.
        if (!runs.submit(s, id, why, busy)) return reply_error(res, busy ? 503 : 500, why);
        // 202 says that the run is accepted, not that it has finished; the client follows it by
        // its id through the routes below.
        res.status = 202;
        res.set_content("{\"id\": " + json_string(id) + "}", kJson);
    });

    server.Get("/api/runs", [&runs](const httplib::Request&, httplib::Response& res) {
        std::string out = "{\"runs\": [";
        bool first = true;
        for (const RunView& v : runs.list()) {
            out += (first ? "\n" : ",\n") + run_json(v);
            first = false;
        }
        res.set_content(out + "]}", kJson);
    });

    server.Get(R"(/api/runs/([^/]+))", [&runs](const httplib::Request& req, httplib::Response& res) {
        RunView v;
        // The form of the id is tested first, so a text that is no id never reaches the queue.
        // Both cases give the same reply.
        if (!valid_run_id(req.matches[1]) || !runs.view(req.matches[1], v)) return reply_error(res, 404, "no such run");
        res.set_content(run_json(v), kJson);
    });

    server.Delete(R"(/api/runs/([^/]+))", [&runs](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        if (!valid_run_id(id)) return reply_error(res, 404, "no such run");
        // Two outcomes are successes, and the "removal" word lets the client tell a run that is
        // still stopping from one that is gone.
        switch (runs.remove(id)) {
            case RunQueue::Removal::unknown:
                return reply_error(res, 404, "no such run");
            case RunQueue::Removal::stopping:
                return res.set_content("{\"id\": " + json_string(id) + ", \"removal\": \"stopping\"}", kJson);
            case RunQueue::Removal::removed:
                return res.set_content("{\"id\": " + json_string(id) + ", \"removal\": \"removed\"}", kJson);
        }
    });

    server.Get(R"(/api/runs/([^/]+)/files/([^/]+))", [&runs](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        const std::string name = req.matches[2];
        // A null entry means that the name is not among the files served; it ends in a 404 before
        // anything is read from disk.
        const ServedFile* file = served_file(name);
        const std::string path = runs.file_path(id, name);
        std::string bytes;
        if (file == nullptr || path.empty()) return reply_error(res, 404, "no such file of a run");
        if (!read_run_file(path, bytes)) return reply_error(res, 404, "the run has no " + name);
        // The parameter's presence is enough, whatever its value. The file name in the header
        // comes from the table entry and not from the request.
        if (req.has_param("download"))
            res.set_header("Content-Disposition", "attachment; filename=\"" + std::string(file->name) + "\"");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(bytes, file->content_type);
    });

    // Everything else, and a path with a part that is no plain name, finds nothing.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The server also calls this for error replies made by the handlers; their bodies are not
        // empty and must be kept.
        if (res.body.empty()) reply_error(res, res.status, "not found");
    });
}

}  // namespace serve
