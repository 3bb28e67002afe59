// A study folder under trouble, with real varn-study and varn processes: a second study in a
// busy folder, a stop signal to varn-study alone, case folders that point elsewhere, and a
// resume after a case that ended with result 3.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "study_run.hpp"
#include "support/child_process.hpp"

namespace {

using namespace studytest;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

// The bundled example over thirty years: a case that runs for a second or more, so that a
// study of two is still at work when the test acts on it.
void write_slow_base(const fs::path& p) {
    std::string text = read_file(VARN_EXAMPLES "/varn_input.txt");
    std::vector<std::string> lines = lines_of(text);
    lines.at(4) = "30" + lines.at(4).substr(lines.at(4).find(' '));
    text.clear();
    for (const std::string& l : lines) text += l + "\n";
    write_file(p, text);
}

// varn-study started in the background in dir, its standard output and error in files of `capture`.
struct Study {
    pid_t pid = -1;
    fs::path capture;
};

Study start_study(const fs::path& dir, const fs::path& capture, const std::vector<std::string>& args) {
    std::vector<std::string> argv{VARN_STUDY_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return {testsupport::start_child(dir, capture, argv), capture};
}

// The exit status of the study, -1 when it did not end within two minutes (it is then killed).
int wait_for(const Study& s) {
    int raw = 0;
    for (int i = 0; i < 12000; ++i) {
        if (::waitpid(s.pid, &raw, WNOHANG) == s.pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(s.pid, SIGKILL);
    ::waitpid(s.pid, &raw, 0);
    ADD_FAILURE() << "varn-study did not end within two minutes";
    return -1;
}

// Polls for at most a minute until `ready` holds.
bool wait_until(const std::function<bool()>& ready) {
    for (int i = 0; i < 6000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Whether some process holds the lock of a folder (varn's and varn-study's .varn.lock).
bool lock_held(const fs::path& dir) {
    const int fd = ::open((dir / ".varn.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

}  // namespace

TEST(study_folder, a_second_sweep_into_a_busy_folder_stops_at_once_and_the_first_keeps_its_own_summary) {
    ScratchDir dir, capture;
    write_slow_base(dir / "site.txt");
    const Study first = start_study(dir.path(), capture.path(),
                                    {"sweep", "site.txt", "--vary", "kf=0.0005,0.001", "--out", "s", "--jobs", "1"});
    ASSERT_TRUE(wait_until([&] { return lock_held(dir / "s"); }));

    const auto second =
        run_study(dir.path(), {"sweep", "site.txt", "--vary", "j=0.001,0.002", "--out", "s", "--jobs", "1"});
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_NE(second.err.find("another varn-study is working in"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("nothing was changed"), std::string::npos) << second.err;

    ASSERT_EQ(wait_for(first), 0) << read_file(capture / "err");
    const auto rows = read_csv(dir / "s/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], "kf");
    const std::size_t result = column(rows[0], "result");
    const char* kf[] = {"", "0.0005", "0.001"};
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k][0], "case_000" + std::to_string(k));
        EXPECT_EQ(rows[k][1], kf[k]);
        EXPECT_EQ(rows[k][result], "0");
        // Each case ran its own file of the kf sweep, never one of the j sweep's.
        const std::string input = read_file(dir / "s" / rows[k][0] / "varn_input.txt");
        EXPECT_EQ(word_of_line(input, " kf ", 0), kf[k]);
        EXPECT_EQ(word_of_line(input, " j ", 0), "0.0037");
    }
}

TEST(study_folder, sigterm_to_varn_study_alone_stops_its_running_case_and_a_rerun_completes_every_case) {
    ScratchDir dir, capture;
    write_slow_base(dir / "site.txt");
    const std::vector<std::string> sweep{"sweep", "site.txt", "--vary", "lamb_H=1.5,2.5", "--out", "s", "--jobs", "1"};
    const Study study = start_study(dir.path(), capture.path(), sweep);
    // Once the first case's model is set up, varn-study alone gets the signal, as from `kill`.
    ASSERT_TRUE(wait_until([&] {
        return read_file(dir / "s/case_0001/log.txt").find("\n2 Elemente in Matrix x-z =") != std::string::npos;
    }));
    ASSERT_EQ(::kill(study.pid, SIGTERM), 0);
    EXPECT_EQ(wait_for(study), 128 + SIGTERM);

    const std::string err = read_file(capture / "err");
    EXPECT_NE(err.find("stopped by signal 15"), std::string::npos) << err;
    // The case's varn ended with varn-study: nothing holds its folder, its log never reached
    // success, and no further case started.
    EXPECT_FALSE(lock_held(dir / "s/case_0001"));
    EXPECT_EQ(read_file(dir / "s/case_0001/log.txt").find("SUCESS"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "s/case_0002/log.txt"));
    EXPECT_FALSE(fs::exists(dir / "s/summary.csv"));

    const auto again = run_study(dir.path(), sweep);
    ASSERT_EQ(again.exit_status, 0) << again.err;
    const auto rows = read_csv(dir / "s/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t k = 1; k < rows.size(); ++k) EXPECT_EQ(rows[k][column(rows[0], "result")], "0");
}

// SIGKILL cannot be caught and a hangup used to end the study at once: in both its running
// varn ends with it (it never reaches its success entry), and a rerun completes every case.
TEST(study_folder, a_study_killed_or_hung_up_takes_its_running_case_with_it_and_a_rerun_completes_every_case) {
    for (const int sig : {SIGKILL, SIGHUP}) {
        SCOPED_TRACE(sig);
        ScratchDir dir, capture;
        write_slow_base(dir / "site.txt");
        const std::vector<std::string> sweep{"sweep", "site.txt", "--vary", "lamb_H=1.5,2.5",
                                             "--out", "s",        "--jobs", "1"};
        const Study study = start_study(dir.path(), capture.path(), sweep);
        ASSERT_TRUE(wait_until([&] {
            return read_file(dir / "s/case_0001/log.txt").find("\n2 Elemente in Matrix x-z =") != std::string::npos;
        }));
        ASSERT_EQ(::kill(study.pid, sig), 0);
        EXPECT_EQ(wait_for(study), sig == SIGKILL ? -1 : 128 + sig);
        ASSERT_TRUE(wait_until([&] { return !lock_held(dir / "s/case_0001"); }));
        EXPECT_EQ(read_file(dir / "s/case_0001/log.txt").find("SUCESS"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "s/case_0002/log.txt"));

        const auto again = run_study(dir.path(), sweep);
        ASSERT_EQ(again.exit_status, 0) << again.err;
        const auto rows = read_csv(dir / "s/summary.csv");
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t k = 1; k < rows.size(); ++k) EXPECT_EQ(rows[k][column(rows[0], "result")], "0");
    }
}

// A varn still at work in a case folder (left by a killed study, or started by hand) holds its
// lock: a rerun waits for it before it removes that case's files, and then runs the case.
TEST(study_folder, a_rerun_waits_for_a_program_still_working_in_a_case_folder_before_touching_its_files) {
    ScratchDir dir, capture;
    const std::vector<std::string> sweep{"sweep", kBase, "--vary", "lamb_H=1.5,2.5", "--out", "s", "--jobs", "1"};
    ASSERT_EQ(run_study(dir.path(), sweep).exit_status, 0);
    // case_0002 as a killed run left it: a log without its success entry.
    const fs::path c2 = dir / "s/case_0002";
    const std::string log = read_file(c2 / "log.txt");
    write_file(c2 / "log.txt", log.substr(0, log.rfind('\n')));
    const int held = ::open((c2 / ".varn.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const Study study = start_study(dir.path(), capture.path(), sweep);
    const bool waiting =
        wait_until([&] { return read_file(capture / "err").find("waiting for it to end") != std::string::npos; });
    // The case's files are still those of the program that holds the folder.
    EXPECT_EQ(read_file(c2 / "log.txt"), log.substr(0, log.rfind('\n')));
    ::close(held);
    ASSERT_TRUE(waiting) << read_file(capture / "err");
    ASSERT_EQ(wait_for(study), 0) << read_file(capture / "err");
    EXPECT_NE(read_file(capture / "err").find("case_0002: a varn or varn-report is still working there"),
              std::string::npos);
    const auto rows = read_csv(dir / "s/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][column(rows[0], "result")], "0");
    EXPECT_TRUE(read_file(c2 / "log.txt").ends_with("2 SUCESS - PROGRAMM TERMINATES CORRECT"));
}

TEST(study_folder, a_case_folder_that_points_elsewhere_or_holds_a_special_file_is_refused_and_nothing_is_written) {
    const struct {
        const char* name;
        std::function<void(const fs::path& study, const fs::path& other)> plant;
        const char* says;
    } cases[] = {
        {"case folder is a link to another folder",
         [](const fs::path& s, const fs::path& other) { fs::create_directory_symlink(other, s / "case_0001"); },
         "case_0001 is a symbolic link"},
        {"case folder is a file", [](const fs::path& s, const fs::path&) { write_file(s / "case_0002", "a file"); },
         "case_0002 is not a folder"},
        {"case log is a link to another folder's log",
         [](const fs::path& s, const fs::path& other) {
             fs::create_directory(s / "case_0001");
             fs::create_symlink(other / "log.txt", s / "case_0001/log.txt");
         },
         "case_0001/log.txt is not a regular file"},
        {"case result is a FIFO",
         [](const fs::path& s, const fs::path&) {
             fs::create_directory(s / "case_0002");
             ASSERT_EQ(::mkfifo((s / "case_0002/varn_output.txt").c_str(), 0644), 0);
         },
         "case_0002/varn_output.txt is not a regular file"},
    };
    const char* other_files[] = {"varn_input.txt", "log.txt", "varn_output.txt", "varn_fields.nc"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fs::create_directories(dir / "s");
        fs::create_directories(dir / "other");
        for (const char* f : other_files) write_file(dir / "other" / f, std::string("other folder's ") + f);
        c.plant(dir / "s", dir / "other");

        const auto r = run_study(dir.path(), {"sweep", kBase, "--vary", "lamb_H=1.5,2.5", "--out", "s", "--jobs", "1"});
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        for (const char* f : other_files)
            EXPECT_EQ(read_file(dir / "other" / f), std::string("other folder's ") + f) << f;
        EXPECT_FALSE(fs::exists(dir / "s/summary.csv"));
        for (const char* name : {"case_0001/varn_stdout.txt", "case_0002/varn_stdout.txt"})
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "s" / name))) << name << " ran";
    }
}

TEST(study_folder, a_resume_runs_again_a_case_that_ended_with_result_3) {
    ScratchDir dir;
    const std::vector<std::string> sweep{"sweep", kBase, "--vary", "lamb_H=1.5,2.5", "--out", "s", "--jobs", "1"};
    ASSERT_EQ(run_study(dir.path(), sweep).exit_status, 0);
    // What a case whose fields file could not be written leaves: a log that ends with success,
    // a complete result file, result 3 on standard output and no fields file.
    const fs::path c2 = dir / "s/case_0002";
    std::string out = read_file(c2 / "varn_stdout.txt");
    ASSERT_TRUE(out.ends_with("Result Heat = 0")) << out;
    out.back() = '3';
    write_file(c2 / "varn_stdout.txt", out);
    write_file(c2 / "varn_stderr.txt", "varn: cannot write varn_fields.nc: File too large\n");
    fs::remove(c2 / "varn_fields.nc");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const char* c : {"case_0001", "case_0002"}) fs::last_write_time(dir / "s" / c / "log.txt", old);

    // collect sees the failed case with its reason.
    const auto collected = run_study(dir.path(), {"collect", "s"});
    EXPECT_EQ(collected.exit_status, 1);
    auto rows = read_csv(dir / "s/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][column(rows[0], "result")], "3");
    EXPECT_EQ(rows[2][column(rows[0], "reason")], "varn: cannot write varn_fields.nc: File too large");

    const auto again = run_study(dir.path(), sweep);
    ASSERT_EQ(again.exit_status, 0) << again.err;
    EXPECT_EQ(fs::last_write_time(dir / "s/case_0001/log.txt"), old);
    EXPECT_GT(fs::last_write_time(c2 / "log.txt"), old);
    EXPECT_TRUE(fs::is_regular_file(c2 / "varn_fields.nc"));
    rows = read_csv(dir / "s/summary.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][column(rows[0], "result")], "0");
}

TEST(study_folder, what_a_killed_study_left_under_temporary_names_goes_with_the_next_command_and_nothing_else) {
    ScratchDir dir, elsewhere;
    const std::vector<std::string> sweep{"sweep", kBase, "--vary", "lamb_H=1.5,2.5", "--out", "s", "--jobs", "1"};
    ASSERT_EQ(run_study(dir.path(), sweep).exit_status, 0);
    // A summary cut off by SIGKILL, and a link at a temporary name that must go without its target.
    write_file(dir / "s/.varn-partial-summary.csv.Ab12Cd", "case,lamb_H\ncase_0001,1.");
    write_file(elsewhere / "notes.txt", "keep me");
    fs::create_symlink(elsewhere / "notes.txt", dir / "s/.varn-partial-study.html.Xy34Zw");
    write_file(dir / "s/my_notes.txt", "mine");
    const auto collected = run_study(dir.path(), {"collect", "s"});
    ASSERT_EQ(collected.exit_status, 0) << collected.err;
    for (const auto& e : fs::directory_iterator(dir / "s"))
        EXPECT_FALSE(e.path().filename().string().starts_with(".varn-partial-")) << e.path() << " stayed";
    EXPECT_EQ(read_file(elsewhere / "notes.txt"), "keep me");
    EXPECT_EQ(read_file(dir / "s/my_notes.txt"), "mine");
}

TEST(study_folder, collect_reads_no_fifo_or_device_in_a_case_and_names_it) {
    ScratchDir dir;
    ASSERT_EQ(
        run_study(dir.path(), {"sweep", kBase, "--vary", "lamb_H=1.5,2.5", "--out", "s", "--jobs", "1"}).exit_status,
        0);
    // A FIFO would block the reader for good, /dev/zero would feed it without end.
    fs::remove(dir / "s/case_0001/log.txt");
    ASSERT_EQ(::mkfifo((dir / "s/case_0001/log.txt").c_str(), 0644), 0);
    fs::remove(dir / "s/case_0002/varn_output.txt");
    fs::create_symlink("/dev/zero", dir / "s/case_0002/varn_output.txt");
    const auto start = std::chrono::steady_clock::now();
    const auto r = run_study(dir.path(), {"collect", "s"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("case_0001/log.txt is not a regular file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("case_0002/varn_output.txt is not a regular file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("0 of 2 cases collected, 2 missing"), std::string::npos) << r.err;
}

TEST(study_folder, sigterm_while_collect_makes_the_permit_checks_stops_them_and_keeps_the_earlier_summary) {
    ScratchDir dir, capture;
    fs::create_directories(dir / "project");
    write_file(dir / "project/base.txt", read_file(kBase));
    // The well pair takes each check a moment: time enough to stop the study inside the later ones.
    write_file(dir / "project/varn_site.txt",
               "well = 500000, 5400000\nflow_azimuth = 120\nextraction_well = 499970, 5400017\n");
    ASSERT_EQ(run_study(dir.path(), {"sweep", "project/base.txt", "--vary", "rate_factor=0.5,0.75,1,1.25,1.5", "--out",
                                     "s", "--jobs", "1"})
                  .exit_status,
              0);
    write_file(dir / "s/summary.csv", "earlier summary");
    write_file(dir / "s/study.html", "earlier page");
    const std::vector<std::string> cases{"case_0001", "case_0002", "case_0003", "case_0004", "case_0005"};
    for (const std::string& c : cases) fs::remove(dir / "s" / c / "varn_checks.json");

    // The checks are made case by case in the study's own process: the first case's file shows
    // that they have begun.
    const Study collect = start_study(dir.path(), capture.path(), {"collect", "s"});
    ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "s/case_0001/varn_checks.json"); }))
        << read_file(capture / "err");
    ASSERT_EQ(::kill(collect.pid, SIGTERM), 0);
    EXPECT_EQ(wait_for(collect), 128 + SIGTERM);
    EXPECT_NE(read_file(capture / "err").find("stopped by signal 15"), std::string::npos) << read_file(capture / "err");
    // The summary and the page are the earlier ones; a case's checks file is there whole or not
    // at all, and nothing is written after the study has ended.
    EXPECT_EQ(read_file(dir / "s/summary.csv"), "earlier summary");
    EXPECT_EQ(read_file(dir / "s/study.html"), "earlier page");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(dir / "s/case_0005/varn_checks.json"));
    for (const std::string& c : cases) {
        for (const auto& e : fs::directory_iterator(dir / "s" / c))
            EXPECT_NE(e.path().filename().string().rfind(".varn-partial-", 0), 0u) << e.path();
        if (fs::exists(dir / "s" / c / "varn_checks.json")) {
            const std::string json = read_file(dir / "s" / c / "varn_checks.json");
            EXPECT_EQ(json.substr(json.size() - 2), "}\n") << c;
        }
    }
}

// A case run again by hand with other values and without the fields file: collect gives the new
// run's figures and no extent of the earlier run's fields file beside them.
TEST(study_folder, collect_after_a_case_ran_again_by_hand_mixes_no_figures_of_two_runs) {
    ScratchDir dir;
    ASSERT_EQ(
        run_study(dir.path(), {"sweep", kBase, "--vary", "lamb_H=1.5,2.5", "--out", "s", "--jobs", "1"}).exit_status,
        0);
    const auto before = read_csv(dir / "s/summary.csv");
    const std::size_t lmax = column(before[0], "Lmax"), extent = column(before[0], "extent_2K");
    ASSERT_NE(before[1][extent], "");

    // case_0001 with a far larger porosity: a shorter plume.
    const fs::path c1 = dir / "s/case_0001";
    std::vector<std::string> lines = lines_of(read_file(c1 / "varn_input.txt"));
    lines.at(10) = "0.35" + lines.at(10).substr(lines.at(10).find(' '));
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_file(c1 / "varn_input.txt", text);
    ASSERT_EQ(testsupport::run_in(c1, VARN_EXE).exit_status, 0);

    ASSERT_EQ(run_study(dir.path(), {"collect", "s"}).exit_status, 0);
    const auto after = read_csv(dir / "s/summary.csv");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NE(after[1][lmax], before[1][lmax]);
    EXPECT_EQ(after[1][lmax], word_of_line(read_file(c1 / "log.txt"), "Maximale Ausbreitung", 1, "Mittelwert"));
    EXPECT_EQ(after[1][extent], "");
    EXPECT_EQ(after[2][extent], before[2][extent]);
}
