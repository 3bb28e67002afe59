#include "report/write_all.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>

#include "support/files.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;

int renames = 0;
// The third rename into place fails, as on a full or read-only disk.
int third_rename_fails(const char* from, const char* to) {
    if (++renames == 3) {
        errno = EIO;
        return -1;
    }
    return std::rename(from, to);
}

// The second rename into place comes with a SIGTERM, as from a `kill` at that moment.
int stop_signal_at_second_rename(const char* from, const char* to) {
    if (++renames == 2) ::raise(SIGTERM);
    return std::rename(from, to);
}

// How a forked child that runs `body` ended: its exit status, or 1000 + the signal that ended it.
template <class Body>
int ending_of_child(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
}

const std::vector<report::OutputFile> kNewReport = {
    {"a.svg", "new a"}, {"b.svg", "new b"}, {"c.svg", "new c"}, {"page.html", "new page"}};

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(write_all_or_nothing, a_failed_rename_gives_every_file_back_its_earlier_text) {
    ScratchDir dir;
    testsupport::write_file(dir / "a.svg", "old a");
    testsupport::write_file(dir / "c.svg", "old c");
    const std::vector<report::OutputFile> files = {
        {"a.svg", "new a"}, {"b.svg", "new b"}, {"c.svg", "new c"}, {"page.html", "new page"}};
    renames = 0;
    std::string error;
    EXPECT_FALSE(report::write_all_or_nothing(dir.path(), files, error, third_rename_fails));
    EXPECT_NE(error.find("every file keeps its earlier text"), std::string::npos) << error;
    EXPECT_EQ(read_file(dir / "a.svg"), "old a");
    EXPECT_EQ(read_file(dir / "c.svg"), "old c");
    // b.svg did not exist before and is gone again; no temporary or copy stays behind.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.svg", "c.svg"}));
}

TEST(write_all_or_nothing, replaces_every_file_and_leaves_nothing_else) {
    ScratchDir dir;
    testsupport::write_file(dir / "a.svg", "old a");
    ::umask(022);
    std::string error;
    ASSERT_TRUE(report::write_all_or_nothing(dir.path(), {{"a.svg", "new a"}, {"b.svg", "new b"}}, error)) << error;
    EXPECT_EQ(read_file(dir / "a.svg"), "new a");
    EXPECT_EQ(read_file(dir / "b.svg"), "new b");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.svg", "b.svg"}));
    // Readable like any file the user creates, not only by the owner as mkstemp makes it.
    EXPECT_NE(fs::status(dir / "b.svg").permissions() & fs::perms::group_read, fs::perms::none);
}

TEST(write_all_or_nothing, a_stop_signal_during_the_renames_waits_until_every_file_is_in_place) {
    ScratchDir dir;
    testsupport::write_file(dir / "a.svg", "old a");
    testsupport::write_file(dir / "page.html", "old page");
    renames = 0;
    const int ending = ending_of_child([&] {
        std::string error;
        report::write_all_or_nothing(dir.path(), kNewReport, error, stop_signal_at_second_rename);
        return 3;  // not reached: the held signal ends the child once the files are in place
    });
    EXPECT_EQ(ending, 1000 + SIGTERM);
    for (const auto& f : kNewReport) EXPECT_EQ(read_file(dir / f.name), f.content) << f.name;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.svg", "b.svg", "c.svg", "page.html"}))
        << "a temporary file or a copy of an earlier one stayed behind";
}

TEST(write_all_or_nothing, a_stop_signal_before_the_renames_leaves_every_file_as_it_was) {
    ScratchDir dir;
    testsupport::write_file(dir / "a.svg", "old a");
    testsupport::write_file(dir / "page.html", "old page");
    // The signal arrives while the new texts are written; the child holds it back itself, so
    // that it sees what the write returns.
    const int ending = ending_of_child([&] {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &term, nullptr);
        ::raise(SIGTERM);
        std::string error;
        const bool written = report::write_all_or_nothing(dir.path(), kNewReport, error);
        return !written && error.find("stopped by a signal") != std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(ending, 0);
    EXPECT_EQ(read_file(dir / "a.svg"), "old a");
    EXPECT_EQ(read_file(dir / "page.html"), "old page");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.svg", "page.html"}));
}
