// The page in a real browser: headless chromium driven through chromedriver's WebDriver
// protocol fills the form, pastes a spreadsheet column of rates, sets a limit, runs, waits for
// the permit verdict and opens the report; the run got exactly the values of the form.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "serve/serve_process.hpp"
#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using servetest::json_member;
using testsupport::ScratchDir;

const char* const kChromium = "/usr/bin/chromium";
const char* const kDriver = "/usr/bin/chromedriver";

// A port no one listens on now (the kernel's pick for a socket bound to port 0).
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        if (c == '\n') {
            q += "\\n";
            continue;
        }
        q += c;
    }
    return q + "\"";
}

// chromedriver on `port` in a process group of its own, its output into `log`.
pid_t start_driver(const fs::path& log, int port) {
    const std::string log_name = log.string();
    const std::string port_option = "--port=" + std::to_string(port);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
        ::execl(kDriver, kDriver, port_option.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid > 0) ::setpgid(pid, pid);  // from both sides, whichever runs first
    return pid;
}

// A WebDriver session of chromedriver, in plain HTTP.
class Browser {
public:
    explicit Browser(const fs::path& dir) {
        port_ = free_port();
        pid_ = start_driver(dir / "driver.log", port_);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_read_timeout(120, 0);
        for (int i = 0; i < 200; ++i) {
            if (auto r = client_->Get("/status"); r && r->status == 200) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const std::string args =
            "[\"--headless\", \"--no-sandbox\", \"--disable-gpu\", \"--disable-quic\", "
            "\"--no-first-run\", \"--disable-background-networking\", "
            "\"--disable-component-update\", \"--disable-sync\", \"--window-size=1400,1800\", "
            "\"--user-data-dir=" +
            (dir / "profile").string() + "\"]";
        const auto r = client_->Post("/session",
                                     "{\"capabilities\": {\"alwaysMatch\": {\"browserName\": \"chrome\", "
                                     "\"goog:chromeOptions\": {\"binary\": \"" +
                                         std::string(kChromium) + "\", \"args\": " + args + "}}}}",
                                     "application/json");
        if (r) session_ = json_member(r->body, "sessionId");
        if (r && session_.empty()) error_ = r->body;
    }
    ~Browser() {
        if (!session_.empty()) client_->Delete(("/session/" + session_).c_str());
        if (pid_ > 0) {
            // chromedriver and the browser it started share the driver's process group: a browser
            // that outlived its session goes with it.
            ::kill(-pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(-pid_, SIGKILL);
        }
    }
    bool ready() const { return !session_.empty(); }
    const std::string& error() const { return error_; }

    void go(const std::string& url) { post("/url", "{\"url\": " + quoted(url) + "}"); }

    // Runs a script in the page and returns the response's "value" as JSON text.
    std::string script(const std::string& body) {
        const std::string r = post("/execute/sync", "{\"script\": " + quoted(body) + ", \"args\": []}");
        const std::size_t at = r.find("\"value\":");
        return at == std::string::npos ? r : r.substr(at + 8, r.rfind('}') - at - 8);
    }

    // Waits until the script returns true.
    bool until(const std::string& condition, int seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (script("return !!(" + condition + ");") == "true") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The element a CSS selector finds, as WebDriver names it; empty when there is none.
    std::string element(const std::string& css) {
        return json_member(post("/element", "{\"using\": \"css selector\", \"value\": " + quoted(css) + "}"),
                           "element-6066-11e4-a52e-4f735466cecf");
    }
    // Types into a field as a person would: it is cleared first, then the keys are sent.
    void type(const std::string& css, const std::string& text) {
        const std::string id = element(css);
        post("/element/" + id + "/clear", "{}");
        post("/element/" + id + "/value", "{\"text\": " + quoted(text) + "}");
    }
    void click(const std::string& css) { post("/element/" + element(css) + "/click", "{}"); }

    std::string screenshot_base64() {
        const auto r = client_->Get(("/session/" + session_ + "/screenshot").c_str());
        // The picture is megabytes of base64: cut out by hand, not by a (recursive) regex.
        if (!r) return {};
        const std::size_t at = r->body.find("\"value\":\"");
        if (at == std::string::npos) return {};
        return r->body.substr(at + 9, r->body.find('"', at + 9) - at - 9);
    }

private:
    std::string post(const std::string& path, const std::string& body) {
        const auto r = client_->Post(("/session/" + session_ + path).c_str(), body, "application/json");
        return r ? r->body : std::string();
    }

    pid_t pid_ = -1;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
    std::string session_;
    std::string error_;
};

}  // namespace

TEST(varn_serve_in_a_browser, fills_the_form_pastes_a_column_runs_and_shows_the_verdict_and_report) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
    if (!fs::exists(kDriver)) GTEST_SKIP() << "chromedriver is not installed (Debian package chromium-driver)";
    ScratchDir dir;
    servetest::ServeProcess server(dir / "server", {"--data", (dir / "data").string()});
    ASSERT_TRUE(server.serving()) << server.err();
    Browser browser(dir.path());
    ASSERT_TRUE(browser.ready()) << browser.error();
    browser.go("http://127.0.0.1:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(browser.until("document.body.dataset.ready === '1'", 30));
    EXPECT_EQ(browser.script("return document.getElementById('p-kf').value;"), "\"0.00082\"");

    // A value typed into the form, a column of twelve rates pasted into January's cell, a limit.
    browser.type("#p-year", "6");
    browser.script(
        "const dt = new DataTransfer(); dt.setData('text/plain', "
        "'0.0008\\r\\n0.0008\\r\\n0.0006\\r\\n0.0004\\r\\n0.0002\\r\\n0.0001\\r\\n0\\r\\n0\\r\\n0.0002\\r\\n"
        "0.0004\\r\\n0.0006\\r\\n0.00085\\r\\n');"
        "document.getElementById('s-QB-0').dispatchEvent(new ClipboardEvent('paste', "
        "{clipboardData: dt, bubbles: true, cancelable: true}));");
    EXPECT_EQ(browser.script("return document.getElementById('s-QB-11').value;"), "\"0.00085\"");
    EXPECT_EQ(browser.script("return document.getElementById('s-QB-2').value;"), "\"0.0006\"");
    browser.type("#limit-max_change_K", "6");
    browser.click("#run");

    ASSERT_TRUE(browser.until("document.getElementById('verdict-box')", 120)) << browser.script(
        "return document.getElementById('status').textContent + ' | ' + "
        "document.getElementById('run-refused').textContent;");
    EXPECT_EQ(browser.script("return document.getElementById('verdict-box').textContent;"),
              "\"Permit verdict: all limits pass\"");
    EXPECT_NE(browser.script("return document.getElementById('used').textContent;").find("--conduction=consistent"),
              std::string::npos);
    // The report opens in the page, and the downloads list the run's files.
    ASSERT_TRUE(
        browser.until("document.getElementById('report').contentDocument && "
                      "document.getElementById('report').contentDocument.body && "
                      "document.getElementById('report').contentDocument.body.innerText.includes('Lmax')",
                      30));
    EXPECT_EQ(browser.script("return [...document.querySelectorAll('#downloads a')].map(a => a.textContent)"
                             ".includes('fields file');"),
              "true");
    if (const char* shot = std::getenv("VARN_SERVE_SCREENSHOT"))
        testsupport::write_file(shot, browser.screenshot_base64());

    // The run read the form's values: six years, the pasted December rate, the example's comments.
    const auto runs = server.client()->Get("/api/runs");
    ASSERT_TRUE(runs);
    const std::string id = json_member(runs->body, "id");
    const std::string input = testsupport::read_file(dir / "data" / "runs" / id / "varn_input.txt");
    EXPECT_NE(input.find("\n6           year      simulated years"), std::string::npos) << input;
    EXPECT_NE(input.find("\n0.00085     QB        flow rate returned to the aquifer in December in m3/s\n"),
              std::string::npos)
        << input;
    EXPECT_EQ(testsupport::read_file(dir / "data" / "runs" / id / "varn_limits.txt"), "max_change_K = 6\n");
}
