// The JSON interface of varn-serve, against the real program on a free port: a run gives the
// files varn gives, a refused file names its field, no request reaches a file outside the run
// table, runs queue and run side by side, a server outside 127.0.0.1 asks for its token, and a
// stop signal stops the runs cleanly so that a restarted server lists them.
#include <gtest/gtest.h>

#include <string>

#include "serve/serve_process.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using servetest::json_member;
using servetest::ServeProcess;
using servetest::wait_for_end;
using testsupport::read_file;
using testsupport::ScratchDir;

// Read once, before the tests start. The tests count lines in this text and compare served bytes
// with it, so a line added to or removed from the example shifts the numbers given to with_line.
const std::string kExample = read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt");

// Posts the input as plain text and returns the new run's id. A missing reply or a status other
// than 202 gives an empty string, which callers check before they use the id. The query is
// appended as it stands, so it has to bring its own question mark.
std::string submit(httplib::Client& c, const std::string& input, const std::string& query = "") {
    const auto res = c.Post(("/api/runs" + query).c_str(), input, "text/plain");
    if (!res || res->status != 202) return {};
    return json_member(res->body, "id");
}

// The example with one value line replaced (line counted from 1).
std::string with_line(std::string text, int number, const std::string& line) {
    // Each pass moves to the first character after the next newline, so for number 6 five newlines
    // are passed. The line must exist: past the last newline find gives npos, and npos + 1 wraps
    // to 0, the top of the text.
    std::size_t at = 0;
    for (int i = 1; i < number; ++i) at = text.find('\n', at) + 1;
    // The count stops before the newline, so the line keeps its ending and the lines after it keep
    // their numbers. On a last line without a newline the count is cut at the end of the text.
    return text.replace(at, text.find('\n', at) - at, line);
}

}  // namespace

// The same input goes through the server and through a direct run of VARN_EXE in a folder of its
// own, and the two result files are compared as bytes.
TEST(varn_serve, a_run_of_the_example_gives_the_result_file_of_varn_byte_for_byte) {
    ScratchDir dir;
    ServeProcess server(dir / "server", {"--data", (dir / "data").string()});
    ASSERT_TRUE(server.serving()) << server.err();
    auto c = server.client();
    const std::string id = submit(*c, kExample);
    ASSERT_FALSE(id.empty());
    const std::string end = wait_for_end(*c, id);
    EXPECT_EQ(json_member(end, "state"), "done") << end;
    EXPECT_EQ(json_member(end, "result_code"), "0");
    // submit sent no query, so these are the server's defaults. The direct run below has to use
    // the same options, or the two results would not be comparable.
    EXPECT_EQ(json_member(end, "options"), "--netcdf --conduction=consistent --site-values=input");

    fs::create_directories(dir / "direct");
    testsupport::write_file(dir / "direct" / "varn_input.txt", kExample);
    ASSERT_EQ(testsupport::run_in(dir / "direct", VARN_EXE, "--netcdf --conduction=consistent --site-values=input")
                  .exit_status,
              0);
    const auto result = c->Get(("/api/runs/" + id + "/files/varn_output.txt").c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole files on a difference.
    EXPECT_TRUE(result->body == read_file(dir / "direct" / "varn_output.txt")) << "the served result differs";
    // With download=1 the reply carries an attachment header with the plain file name, so a
    // browser saves the log instead of showing it.
    const auto log = c->Get(("/api/runs/" + id + "/files/log.txt?download=1").c_str());
    ASSERT_TRUE(log);
    EXPECT_EQ(log->get_header_value("Content-Disposition"), "attachment; filename=\"log.txt\"");
    const auto report = c->Get(("/api/runs/" + id + "/files/varn_report.html").c_str());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status, 200);
    EXPECT_NE(report->body.find("<html"), std::string::npos);
    const auto list = c->Get("/api/runs");
    ASSERT_TRUE(list);
    // The search text includes the blank after the colon, so it depends on how the server spaces
    // its JSON.
    EXPECT_NE(list->body.find("\"id\": \"" + id + "\""), std::string::npos);
}

TEST(varn_serve, a_refused_parameter_file_gives_varns_reason_and_the_field) {
    ScratchDir dir;
    ServeProcess server(dir / "server", {"--data", (dir / "data").string()});
    ASSERT_TRUE(server.serving()) << server.err();
    auto c = server.client();
    const struct {
        int line;
        const char* text;
        const char* field;
        const char* period;
        const char* said;
    } cases[] = {
        {6, "0           mon", "mon", "0", "mon = 0"},
        {11, "1.5         ne", "ne", "0", "ne = 1.5"},
        {28, "-0.1        QB", "QB", "3", "QB[3]"},
    };
    for (const auto& k : cases) {
        // The upload itself is accepted with 202 even though the value is bad: the refusal shows
        // up later, as a run that ends in the state failed with result code 1.
        const std::string id = submit(*c, with_line(kExample, k.line, k.text));
        ASSERT_FALSE(id.empty());
        const std::string end = wait_for_end(*c, id);
        EXPECT_EQ(json_member(end, "state"), "failed") << end;
        EXPECT_EQ(json_member(end, "result_code"), "1");
        EXPECT_EQ(json_member(end, "field"), k.field) << end;
        EXPECT_EQ(json_member(end, "period"), k.period) << end;
        EXPECT_NE(json_member(end, "message").find(k.said), std::string::npos) << end;
    }
}

TEST(varn_serve, requests_reach_no_file_outside_the_table_of_a_runs_files) {
    ScratchDir dir;
    ServeProcess server(dir / "server", {"--data", (dir / "data").string()});
    ASSERT_TRUE(server.serving()) << server.err();
    auto c = server.client();
    const std::string id = submit(*c, kExample);
    // The run has to be over first, so that varn_output.txt exists: a refusal below then cannot be
    // put down to a result not yet written, and the last check of this test has a file to find.
    ASSERT_FALSE(wait_for_end(*c, id).empty());
    // One file lies in the data folder, two levels above the run's files, and one in the run's own
    // folder. The second shows that lying in the right folder is not enough to be served.
    testsupport::write_file(dir / "data" / "secret.txt", "secret");
    testsupport::write_file(dir / "data" / "runs" / id / "secret.txt", "secret");
    // %2F stands for a slash and %2e for a dot. Decoded, the first path asks for ../../secret.txt,
    // which from data/runs/ID is the file in the data folder. Others try an absolute path, a zero
    // byte after a valid name, and run ids that do not exist, one of them with letters in its last
    // group.
    const std::string tricks[] = {
        "/api/runs/" + id + "/files/..%2F..%2Fsecret.txt",
        "/api/runs/" + id + "/files/..%2fsecret.txt",
        "/api/runs/" + id + "/files/secret.txt",
        "/api/runs/" + id + "/files/%2Fetc%2Fpasswd",
        "/api/runs/" + id + "/files/%2e%2e%2f%2e%2e%2fsecret.txt",
        "/api/runs/" + id + "/files/varn_output.txt%00.txt",
        "/api/runs/..%2F" + id + "/files/varn_output.txt",
        "/api/runs/%2Fetc/files/passwd",
        "/api/runs/../../secret.txt",
        "/api/runs/" + id + "/files/../../secret.txt",
        "/api/runs/20261218-000000-zzzzzz/files/log.txt",
        "/api/runs/20261218-000000-000000/files/log.txt",
        "/api/runs/" + id + "/files/" + id + "/log.txt",
    };
    for (const std::string& path : tricks) {
        const auto res = c->Get(path.c_str());
        ASSERT_TRUE(res) << path;
        EXPECT_GE(res->status, 400) << path;
        // The requested paths contain this word themselves, so an error reply that repeats the
        // path would fail here as well as one that gives the file's content.
        EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
        EXPECT_EQ(res->body.find("root:"), std::string::npos) << path;
    }
    // Removing an id that is not one, or one that does not exist, touches nothing.
    for (const char* id_like : {"..", "..%2F..%2Fdata", "20261218-000000-000000"}) {
        const auto res = c->Delete((std::string("/api/runs/") + id_like).c_str());
        ASSERT_TRUE(res);
        EXPECT_GE(res->status, 400) << id_like;
    }
    // Both files must outlive the deletes: the one that a climbing id could have reached and the
    // result of the finished run.
    EXPECT_TRUE(fs::exists(dir / "data" / "secret.txt"));
    EXPECT_TRUE(fs::exists(dir / "data" / "runs" / id / "varn_output.txt"));
}

TEST(varn_serve, uploads_beyond_the_cap_are_refused_and_an_empty_body_is_no_run) {
    ScratchDir dir;
    ServeProcess server(dir / "server", {"--data", (dir / "data").string()});
    ASSERT_TRUE(server.serving()) << server.err();
    auto c = server.client();
    // The cap is 16 MiB, 16777216 bytes; this body is one byte longer, the smallest size that must
    // be refused.
    const auto big = c->Post("/api/runs", std::string((std::size_t{16} << 20) + 1, '1'), "text/plain");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    const auto huge = c->Post("/api/runs", std::string(std::size_t{50} << 20, '1'), "text/plain");
    // With a body this far over the cap the server may close the connection while the client is
    // still sending, and then there is no reply to read. Where one arrives it must be 413.
    if (huge) {
        EXPECT_EQ(huge->status, 413);
    }
    const auto empty = c->Post("/api/runs", "", "text/plain");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 400);
    // An unknown option value is refused with the request itself, unlike a bad value inside the
    // parameter file, which is accepted and fails as a run.
    const auto choice = c->Post("/api/runs?conduction=other", kExample, "text/plain");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->status, 400);
    EXPECT_NE(choice->body.find("conduction"), std::string::npos);
    const auto runs = c->Get("/api/runs");
    ASSERT_TRUE(runs);
    // The data folder was new, so an empty list proves that none of the refused uploads left a run
    // behind.
    EXPECT_EQ(runs->body, "{\"runs\": []}");
}

TEST(varn_serve, runs_queue_behind_the_jobs_and_two_run_at_once) {
    ScratchDir dir;
    {
        ServeProcess one(dir / "one", {"--data", (dir / "data1").string(), "--jobs", "1"});
        ASSERT_TRUE(one.serving()) << one.err();
        auto c = one.client();
        const std::string first = submit(*c, kExample);
        const std::string second = submit(*c, kExample);
        // Asked right after the two uploads, while the first run still holds the single job. The
        // check relies on the example taking longer than these few requests.
        const auto waiting = c->Get(("/api/runs/" + second).c_str());
        ASSERT_TRUE(waiting);
        EXPECT_EQ(json_member(waiting->body, "state"), "queued");
        EXPECT_EQ(json_member(wait_for_end(*c, first), "state"), "done");
        EXPECT_EQ(json_member(wait_for_end(*c, second), "state"), "done");
    }
    ServeProcess two(dir / "two", {"--data", (dir / "data2").string(), "--jobs", "2"});
    ASSERT_TRUE(two.serving()) << two.err();
    auto c = two.client();
    const std::string a = submit(*c, kExample);
    // netcdf=0 takes --netcdf out of the options, so this run writes no varn_fields.nc. Its text
    // result must not change, which lets the two runs be compared at the end.
    const std::string b = submit(*c, kExample, "?netcdf=0");
    bool both_running = false;
    // Looks up to 100 times with 20 ms between, about two seconds plus the requests. Once the
    // first run is done the two can no longer overlap, so the loop ends early and the check below
    // fails without further waiting.
    for (int i = 0; i < 100 && !both_running; ++i) {
        const auto ra = c->Get(("/api/runs/" + a).c_str());
        const auto rb = c->Get(("/api/runs/" + b).c_str());
        ASSERT_TRUE(ra && rb);
        both_running = json_member(ra->body, "state") == "running" && json_member(rb->body, "state") == "running";
        if (json_member(ra->body, "state") == "done") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(both_running) << "two jobs: the second run waited for the first";
    EXPECT_EQ(json_member(wait_for_end(*c, a), "state"), "done");
    const std::string end_b = wait_for_end(*c, b);
    EXPECT_EQ(json_member(end_b, "state"), "done");
    EXPECT_EQ(json_member(end_b, "options"), "--conduction=consistent --site-values=input");
    // Equal results also show that two runs side by side do not disturb each other's files.
    EXPECT_EQ(read_file(dir / "data2" / "runs" / a / "varn_output.txt"),
              read_file(dir / "data2" / "runs" / b / "varn_output.txt"));
    EXPECT_FALSE(fs::exists(dir / "data2" / "runs" / b / "varn_fields.nc"));
}

TEST(varn_serve, outside_127_0_0_1_every_request_needs_the_token) {
    ScratchDir dir;
    ServeProcess server(dir / "server", {"--data", (dir / "data").string(), "--listen", "127.0.0.2"});
    ASSERT_TRUE(server.serving()) << server.err();
    ASSERT_EQ(server.host(), "127.0.0.2");
    ASSERT_EQ(server.token().size(), 32u);
    auto c = server.client();
    // The page itself needs the token as much as the JSON requests do, and a token that is too
    // short counts as none.
    for (const char* path : {"/", "/api/runs", "/api/parameters", "/api/runs?token=0123"}) {
        const auto res = c->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 401) << path;
        EXPECT_EQ(res->body.find("<html"), std::string::npos);
    }
    // The wrong token has the right length of 32 characters, so the refusal must come from its
    // content.
    const auto wrong = c->Get("/api/runs", {{"X-Varn-Token", std::string(32, '0')}});
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    const auto by_header = c->Get("/api/runs", {{"X-Varn-Token", server.token()}});
    ASSERT_TRUE(by_header);
    EXPECT_EQ(by_header->status, 200);
    // A browser that opens an address cannot add a header of its own, so the page also takes the
    // token from the query.
    const auto by_query = c->Get(("/?token=" + server.token()).c_str());
    ASSERT_TRUE(by_query);
    EXPECT_EQ(by_query->status, 200);
    EXPECT_NE(by_query->body.find("X-Varn-Token"), std::string::npos) << "the page keeps the token for its requests";
}

TEST(varn_serve, without_a_token_only_loopback_host_names_are_answered) {
    ScratchDir dir;
    ServeProcess server(dir / "server", {"--data", (dir / "data").string()});
    ASSERT_TRUE(server.serving()) << server.err();
    auto c = server.client();
    // The connection still goes to the local server; the Host header alone changes, as it would
    // when a foreign name resolves to this machine.
    const auto rebound = c->Get("/api/runs", {{"Host", "attacker.example:8750"}});
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 403);
    // The port in the header is fixed, whatever port the server got, so the host name decides and
    // not the port.
    const auto local = c->Get("/api/runs", {{"Host", "localhost:8750"}});
    ASSERT_TRUE(local);
    EXPECT_EQ(local->status, 200);
}

TEST(varn_serve, a_stop_signal_stops_the_runs_and_a_restart_lists_them) {
    ScratchDir dir;
    // Enough years that the run is still going when the signal comes.
    const std::string long_run = with_line(kExample, 5, "400         year");
    // Declared outside the block because both ids are needed again after the first server has
    // gone.
    std::string id, done_id;
    {
        ServeProcess server(dir / "first", {"--data", (dir / "data").string()});
        ASSERT_TRUE(server.serving()) << server.err();
        auto c = server.client();
        done_id = submit(*c, kExample);
        ASSERT_EQ(json_member(wait_for_end(*c, done_id), "state"), "done");
        id = submit(*c, long_run);
        // Waits up to 200 times 50 ms, about ten seconds, for progress above 0, so that the signal
        // meets a calculation under way and not a run in the queue. The state is tested first
        // because std::stod throws on text that holds no number.
        for (int i = 0; i < 200; ++i) {
            const auto r = c->Get(("/api/runs/" + id).c_str());
            ASSERT_TRUE(r);
            if (json_member(r->body, "state") == "running" && std::stod(json_member(r->body, "progress")) > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(server.stop(), 0);
        EXPECT_NE(server.err().find("stopping the runs"), std::string::npos);
    }
    // Read from disk while no server is running: the failed state must have been written during
    // the stop and not by the restart.
    const std::string state = read_file(dir / "data" / "runs" / id / "varn_serve_run.txt");
    EXPECT_NE(state.find("state = failed"), std::string::npos) << state;
    EXPECT_NE(state.find("stopped"), std::string::npos) << state;
    // varn was stopped in its run: its log ends without the success entry.
    EXPECT_EQ(read_file(dir / "data" / "runs" / id / "log.txt").find("SUCESS"), std::string::npos);

    // The new process gets the same data folder, the one thing it shares with the first, so what
    // it lists comes from the files there. The stopped run stays failed and is not started again.
    ServeProcess again(dir / "again", {"--data", (dir / "data").string()});
    ASSERT_TRUE(again.serving()) << again.err();
    auto c = again.client();
    const auto stopped = c->Get(("/api/runs/" + id).c_str());
    ASSERT_TRUE(stopped);
    EXPECT_EQ(json_member(stopped->body, "state"), "failed");
    const auto done = c->Get(("/api/runs/" + done_id).c_str());
    ASSERT_TRUE(done);
    EXPECT_EQ(json_member(done->body, "state"), "done");
    EXPECT_NE(done->body.find("varn_output.txt"), std::string::npos);
    const auto removed = c->Delete(("/api/runs/" + done_id).c_str());
    ASSERT_TRUE(removed);
    EXPECT_NE(removed->body.find("removed"), std::string::npos);
    // Removing a run deletes its folder too, not just its entry in the list.
    EXPECT_FALSE(fs::exists(dir / "data" / "runs" / done_id));
}

TEST(varn_serve, the_form_makes_the_example_from_its_values) {
    ScratchDir dir;
    ServeProcess server(dir / "server", {"--data", (dir / "data").string()});
    ASSERT_TRUE(server.serving()) << server.err();
    auto c = server.client();
    const auto example = c->Get("/api/example");
    ASSERT_TRUE(example);
    EXPECT_EQ(example->body, kExample);
    const auto parsed = c->Post("/api/parameters/read", kExample, "text/plain");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->status, 200);
    // The values come back as strings in the spelling of the file, one array for a parameter with
    // several values.
    EXPECT_NE(parsed->body.find("\"QB\": [\"0.0009\", \"0.0009\", \"0.0007\""), std::string::npos) << parsed->body;
    // The values of the example as the page sends them, in multipart parts.
    httplib::MultipartFormDataItems items;
    std::size_t at = 0;
    for (int line = 1; at < kExample.size(); ++line) {
        const std::size_t nl = kExample.find('\n', at);
        const std::string text = kExample.substr(at, nl - at);
        // The example has to end in a newline: without one nl would be npos, and at would wrap to
        // 0 and start over.
        at = nl + 1;
        if (line <= 4) {
            items.push_back({"header", text, "", ""});
            continue;
        }
        const std::size_t v_end = text.find(' ');
        const std::string value = text.substr(0, v_end);
        std::size_t n = v_end;
        while (text[n] == ' ') ++n;
        const std::string name = text.substr(n, text.find(' ', n) - n);
        // Values of 999 are not sent. The composed text must still equal the whole example, so the
        // server has to write such lines itself.
        if (value != "999") items.push_back({name, value, "", ""});
    }
    const auto made = c->Post("/api/compose", items);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->status, 200) << made->body;
    EXPECT_TRUE(made->body == kExample) << made->body;
    // The same parts were accepted a moment ago, so the 422 and the field it names can come from
    // this extra kf alone.
    items.push_back({"kf", "0.001", "", ""});
    const auto refused = c->Post("/api/compose", items);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422);
    EXPECT_EQ(json_member(refused->body, "field"), "kf");
}

TEST(varn_serve, a_site_file_names_no_file_and_a_page_of_another_site_starts_no_run) {
    ScratchDir dir;
    ServeProcess server(dir / "server", {"--data", (dir / "data").string()});
    ASSERT_TRUE(server.serving()) << server.err();
    auto c = server.client();
    // limits would name a file on the server's disk, so an uploaded site may not use it at all.
    // The second text shows that capitals, leading blanks, a tab and a Windows line end do not
    // hide the key.
    for (const char* site : {"well = 1, 2\nlimits = /etc/passwd\n", "  LIMITS\t= ../../x\r\n"}) {
        httplib::MultipartFormDataItems items = {{"input", kExample, "", ""}, {"site", site, "", ""}};
        const auto res = c->Post("/api/runs", items);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << site;
        EXPECT_NE(res->body.find("limits"), std::string::npos);
    }
    // Browsers send the Origin of the page that makes a request. A foreign one is refused although
    // the input is valid and the server is addressed correctly.
    const auto foreign = c->Post("/api/runs", {{"Origin", "http://attacker.example"}}, kExample, "text/plain");
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    // The server's own origin includes its port, known only at run time, so the text is built from
    // server.port().
    const auto own =
        c->Post("/api/runs", {{"Origin", "http://127.0.0.1:" + std::to_string(server.port())}}, kExample, "text/plain");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 202);
    EXPECT_EQ(json_member(wait_for_end(*c, json_member(own->body, "id")), "state"), "done");
}

// With the site's well, system and flow direction, the run's plan field comes back as the
// GeoTIFF the report writes, beside the GeoJSON; without them there is none to fetch.
TEST(varn_serve, a_run_with_a_placed_site_serves_the_plan_field_as_a_geotiff) {
    ScratchDir dir;
    ServeProcess server(dir / "server", {"--data", (dir / "data").string()});
    ASSERT_TRUE(server.serving()) << server.err();
    auto c = server.client();
    const std::string site = "well = 512345.0, 5401234.5\ncrs = EPSG:25832\nflow_azimuth = 120\n";
    const httplib::MultipartFormDataItems items = {{"input", kExample, "", ""}, {"site", site, "", ""}};
    const auto res = c->Post("/api/runs", items);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 202) << res->body;
    const std::string id = json_member(res->body, "id");
    const std::string end = wait_for_end(*c, id);
    ASSERT_EQ(json_member(end, "state"), "done") << end;
    const auto tif = c->Get(("/api/runs/" + id + "/files/varn_plan_dT.tif").c_str());
    ASSERT_TRUE(tif);
    ASSERT_EQ(tif->status, 200) << end;
    ASSERT_GE(tif->body.size(), 4u);
    // A TIFF starts with II or MM for its byte order, then the number 42, the code of the
    // asterisk, in two bytes. The length 4 is given because a string made from the bare literal
    // would end at the zero byte.
    EXPECT_TRUE(tif->body.compare(0, 4, std::string("II*\0", 4)) == 0 ||
                tif->body.compare(0, 4, std::string("MM\0*", 4)) == 0);

    const std::string plain = submit(*c, kExample);
    // The run must be done before the file is asked for, so that 404 means there is no plan field
    // and not that it is still to come.
    ASSERT_EQ(json_member(wait_for_end(*c, plain), "state"), "done");
    const auto none = c->Get(("/api/runs/" + plain + "/files/varn_plan_dT.tif").c_str());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);
}
