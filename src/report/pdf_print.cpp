#include "report/pdf_print.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "core/atomic_write.hpp"
#include "core/file_read.hpp"
#include "core/text.hpp"
#include "texts/texts.hpp"

namespace report {

namespace {

namespace fs = std::filesystem;

// How long the renderer may take for one page, s: far more than a report needs (a few seconds),
// so that only a hung renderer is stopped.
constexpr int kRendererSeconds = 180;
// The renderer's messages kept for an error, bytes.
constexpr std::size_t kLastWords = 600;

// The print rules added to the page's own after the page numbers: header rows repeated, the
// small tables (key figures, checks, limits, warnings, extents, budget) kept on one page.
constexpr const char* kPrintStyle =
    "thead{display:table-header-group}\n"
    // Three months' sections a row and the long tables set tighter: the worked example on six pages.
    "figure.section{width:32.6%}\n"
    "table.parameters,table.series{font-size:7pt}\n"
    "table.parameters th,table.parameters td,table.series th,table.series td{padding:1px 5px}\n"
    "table.key,table.ident,table.data,table.warn,table.extents,table.budget{break-inside:avoid;"
    "page-break-inside:avoid}\n"
    "</style>\n";

// A private folder for the renderer's files, removed with everything in it when the object goes.
struct PrivateFolder {
    std::string path;
    ~PrivateFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0 && !fs::is_directory(path); }

}  // namespace

namespace {

// Two numbers that no page text holds, formatted into "page %d of %d" where the counters go.
constexpr int kPageMark = 918273645, kPagesMark = 918273646;

std::string page_number_rule(texts::Language lang) {
    // The words as CSS strings between the two counters, the first letter a capital; a byte
    // beyond ASCII, a quote or a backslash escaped as CSS reads it.
    const std::string words = texts::say<texts::T::page_n_of_m>(lang, kPageMark, kPagesMark);
    const std::string page = std::to_string(kPageMark), pages = std::to_string(kPagesMark);
    std::string content = "\"";
    for (std::size_t i = 0; i < words.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(words[i]);
        if (words.compare(i, page.size(), page) == 0) {
            content += "\" counter(page) \"";
            i += page.size() - 1;
        } else if (words.compare(i, pages.size(), pages) == 0) {
            content += "\" counter(pages) \"";
            i += pages.size() - 1;
        } else if (c == '"' || c == '\\' || c >= 0x80) {
            append(content, "\\%02x ", c);
        } else {
            content += static_cast<char>(i == 0 && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    content += "\"";
    return "@page{size:A4 portrait;margin:12mm 11mm 16mm;@bottom-center{content:" + content +
           ";font-size:8pt;color:#555}}\n";
}

}  // namespace

std::string print_copy(const std::string& html) {
    std::string out;
    out.reserve(html.size() + 4096);
    // The extra rules after the page's own, so that they win; the page numbers in the page's language.
    std::size_t head = html.find("</head>");
    if (head == std::string::npos) head = 0;
    out.append(html, 0, head);
    const texts::Language lang =
        html.find("<html lang=\"de\"") != std::string::npos ? texts::Language::de : texts::Language::en;
    out += "<style>\n" + page_number_rule(lang);
    out += kPrintStyle;
    // Each table's first row, when it is a header row (its first cell a th) and no thead is
    // there, goes into a thead; the rows after it form the table's body.
    std::size_t at = head;
    for (;;) {
        const std::size_t table = html.find("<table", at);
        if (table == std::string::npos) break;
        const std::size_t open_end = html.find('>', table);
        if (open_end == std::string::npos) break;
        std::size_t row = open_end + 1;
        while (row < html.size() && (html[row] == '\n' || html[row] == ' ')) ++row;
        const bool header = html.compare(row, 8, "<tr><th>") == 0 || html.compare(row, 8, "<tr><th ") == 0;
        const std::size_t row_end = header ? html.find("</tr>", row) : std::string::npos;
        const std::size_t table_end = html.find("</table>", table);
        if (row_end == std::string::npos || table_end == std::string::npos || row_end > table_end) {
            out.append(html, at, open_end + 1 - at);
            at = open_end + 1;
            continue;
        }
        out.append(html, at, row - at);
        out += "<thead>";
        out.append(html, row, row_end + 5 - row);
        out += "</thead>";
        at = row_end + 5;
    }
    out.append(html, at, std::string::npos);
    return out;
}

std::string find_renderer() {
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (const char* name : {"chromium", "chromium-browser"}) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = dirs.find(':', start);
            const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!dir.empty() && executable(dir + "/" + name)) return dir + "/" + name;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return "";
}

bool print_pdf(const std::string& renderer, const std::string& html, std::string& pdf, std::string& error) {
    // A folder of its own, readable by this user alone, for the page, the PDF and the renderer's profile.
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "varn_pdf_XXXXXX").string();
    if (ec) pattern = "/tmp/varn_pdf_XXXXXX";
    PrivateFolder folder;
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a temporary folder for the PDF: " + std::string(std::strerror(errno));
        return false;
    }
    folder.path = pattern;
    const std::string page = folder.path + "/varn_print.html", out = folder.path + "/varn_print.pdf";
    const std::string log = folder.path + "/renderer.log";
    if (!atomic_write::write_file(page, print_copy(html), error)) return false;

    const std::vector<std::string> args = {
        renderer, "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
        // The page needs no network: the renderer asks for none.
        "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
        "--disable-sync", "--user-data-dir=" + folder.path + "/profile", "--print-to-pdf=" + out, "file://" + page};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: a process group of its own (so that a hung renderer goes with its helpers),
        // no input, its messages into the log.
        ::setpgid(0, 0);
        if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
        if (log_fd >= 0) {
            ::dup2(log_fd, STDOUT_FILENO);
            ::dup2(log_fd, STDERR_FILENO);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (log_fd >= 0) ::close(log_fd);
    if (null_fd >= 0) ::close(null_fd);
    if (pid < 0) {
        error = "cannot start " + renderer + ": " + std::strerror(errno);
        return false;
    }
    int status = 0;
    bool ended = false;
    const std::time_t deadline = std::time(nullptr) + kRendererSeconds;
    while (!ended) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR)) {
            ended = true;
        } else if (std::time(nullptr) > deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            error = renderer + " did not finish the PDF within " + std::to_string(kRendererSeconds) + " s";
            return false;
        } else {
            ::usleep(50000);
        }
    }
    std::string why;
    const bool made =
        file_read::read_regular_file(out, file_read::kLargeFileCap, pdf, why) == file_read::ReadStatus::ok;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !made || pdf.compare(0, 5, "%PDF-") != 0) {
        std::string words;
        if (file_read::read_regular_file(log, file_read::kSmallFileCap, words, why) == file_read::ReadStatus::ok &&
            words.size() > kLastWords)
            words = words.substr(words.size() - kLastWords);
        error = renderer + " made no PDF of the report (" +
                (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                   : "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0)) +
                ")" + (words.empty() ? std::string() : "; it said: " + words);
        return false;
    }
    return true;
}

}  // namespace report
