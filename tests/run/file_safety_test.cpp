// The run's files under trouble, each case a real process: a full disk, a file-size limit,
// input that is no regular file, a second run in a busy folder, a run killed half-way. Every
// failure ends with a non-zero exit status and one line on standard error that says why.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "input/input_fixture.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/log_banner.hpp"
#include "support/varn_run.hpp"

namespace fs = std::filesystem;
using testsupport::count_of;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

const std::string kSuccess = "\n2 SUCESS - PROGRAMM TERMINATES CORRECT";
const std::string kCannotOpenInput = "\n0    CANNOT OPEN INPUT FILE  \n";
const std::string kOldResult = "result of an earlier run\n";

std::string small() { return read_file(VARN_TEST_CASES "/robust/small.txt"); }

// varn as a child process in dir; its standard output and error go to files in capture, so
// that the run folder holds only what the program writes there.
struct Child {
    pid_t pid = -1;
    fs::path capture;
};

Child start_varn(const fs::path& dir, const fs::path& capture, rlim_t file_size_limit = RLIM_INFINITY,
                 const char* option = nullptr) {
    std::vector<std::string> argv{VARN_EXE};
    if (option != nullptr) argv.emplace_back(option);
    return {testsupport::start_child(dir, capture, argv, file_size_limit), capture};
}

struct Ended {
    int exit_status = -1;  // -1 when the process did not end by itself within the time
    int signal = 0;
    std::string out, err;
};

// Waits for the child, at most one minute: a run that hangs (on a FIFO, say) fails the test.
Ended wait_for(const Child& c) {
    Ended e;
    int raw = 0;
    for (int i = 0; i < 6000; ++i) {
        if (::waitpid(c.pid, &raw, WNOHANG) == c.pid) {
            if (WIFEXITED(raw)) e.exit_status = WEXITSTATUS(raw);
            if (WIFSIGNALED(raw)) e.signal = WTERMSIG(raw);
            e.out = read_file(c.capture / "out");
            e.err = read_file(c.capture / "err");
            return e;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(c.pid, SIGKILL);
    ::waitpid(c.pid, &raw, 0);
    ADD_FAILURE() << "varn did not end within a minute";
    return e;
}

Ended run_varn_in(const fs::path& dir, rlim_t file_size_limit = RLIM_INFINITY, const char* option = nullptr) {
    ScratchDir capture;
    return wait_for(start_varn(dir, capture.path(), file_size_limit, option));
}

// The names in a folder.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;  // the run folder before the run
    rlim_t file_size_limit;
    int exit_status;
    std::string log_end;      // the log's last entry ("" when the log is not a file to read)
    std::string stderr_line;  // standard error, whole
    const char* result;       // what varn_output.txt holds afterwards: "empty", "complete"
};

void put_input(const fs::path& dir, const std::string& text) { write_file(dir / "varn_input.txt", text); }

}  // namespace

TEST(file_safety, every_failure_ends_non_zero_with_its_entry_and_one_line_on_standard_error) {
    const std::string input_error =
        "\n0 ERROR Eingabefehler in varn_input.txt - ne = 0.000000 muss gr\xF6\xDF"
        "er als 0 und h\xF6"
        "chstens 1 sein\n";
    const std::string grid_error = "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1";
    // A porosity of 0.0005 makes the groundwater so fast that the 1 K anomaly reaches beyond 10 km.
    std::string far_plume = inputtest::with_line(small(), 11, "0.0005");
    for (int line = 30; line <= 33; ++line) far_plume = inputtest::with_line(far_plume, line, "-90");
    const std::string stop_entry = "\n0 L\xE4nge der Temperaturanomalie unrealistisch = 35661.530427";

    const std::vector<Case> cases = {
        {"missing input", [](const fs::path&) {}, RLIM_INFINITY, 1, kCannotOpenInput,
         "varn: cannot read the parameter file varn_input.txt: No such file or directory - log.txt: \"CANNOT OPEN "
         "INPUT FILE\"\n",
         "empty"},
        {"FIFO as input", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "varn_input.txt").c_str(), 0644), 0); },
         RLIM_INFINITY, 1, kCannotOpenInput,
         "varn: cannot read the parameter file varn_input.txt: a FIFO, not a regular file - log.txt: \"CANNOT OPEN "
         "INPUT FILE\"\n",
         "empty"},
        {"directory as input", [](const fs::path& d) { fs::create_directory(d / "varn_input.txt"); }, RLIM_INFINITY, 1,
         kCannotOpenInput,
         "varn: cannot read the parameter file varn_input.txt: a directory, not a regular file - log.txt: \"CANNOT "
         "OPEN INPUT FILE\"\n",
         "empty"},
        {"/dev/zero as input", [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "varn_input.txt"); },
         RLIM_INFINITY, 1, kCannotOpenInput,
         "varn: cannot read the parameter file varn_input.txt: a device, not a regular file - log.txt: \"CANNOT OPEN "
         "INPUT FILE\"\n",
         "empty"},
        // 1 KiB cuts the log (about 2 KiB) before the result file takes its first line.
        {"file-size limit cuts the log", [](const fs::path& d) { put_input(d, small()); }, 1024, 1, "",
         "varn: cannot write log.txt: File too large\n", "empty"},
        // The log is written where it stands: a link at its name is replaced, never written through.
        {"log name linked to a full disk",
         [](const fs::path& d) {
             put_input(d, small());
             fs::create_symlink("/dev/full", d / "log.txt");
         },
         RLIM_INFINITY, 0, kSuccess, "", "complete"},
        // The result is written under a temporary name and renamed: a link at its name is
        // replaced, never written through.
        {"result name linked to a full disk",
         [](const fs::path& d) {
             put_input(d, small());
             fs::remove(d / "varn_output.txt");
             fs::create_symlink("/dev/full", d / "varn_output.txt");
         },
         RLIM_INFINITY, 0, kSuccess, "", "complete"},
        // 8 KiB hold the log (under 2 KiB) but not the result (about 15 KiB).
        {"file-size limit cuts the result", [](const fs::path& d) { put_input(d, small()); }, 8192, 1,
         "\n0    CANNOT WRITE OUTPUT FILE  \n",
         "varn: cannot write the result file varn_output.txt: File too large - log.txt: \"CANNOT WRITE OUTPUT "
         "FILE\"\n",
         "empty"},
        {"input error", [](const fs::path& d) { put_input(d, inputtest::with_line(small(), 11, "0")); }, RLIM_INFINITY,
         1, input_error,
         "varn: the parameter file was refused - log.txt: \"ERROR Eingabefehler in varn_input.txt - ne = 0.000000 "
         "muss gr\xC3\xB6\xC3\x9F"
         "er als 0 und h\xC3\xB6"
         "chstens 1 sein\"\n",
         "empty"},
        {"grid error", [](const fs::path& d) { put_input(d, inputtest::with_line(small(), 5, "0")); }, RLIM_INFINITY, 2,
         grid_error,
         "varn: the model grid cannot be laid out with these parameters - log.txt: \"Fehler im Grid Festlegung "
         "gw.nc_y < 2    = 1\"\n",
         "empty"},
        {"numerical stop", [&](const fs::path& d) { put_input(d, far_plume); }, RLIM_INFINITY, 1, stop_entry,
         "varn: the run stopped: the anomaly's length is implausible, a sign of a numerical failure - log.txt: "
         "\"L\xC3\xA4nge der Temperaturanomalie unrealistisch = 35661.530427\"\n",
         "empty"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "varn_output.txt", kOldResult);
        c.prepare(dir.path());
        const Ended r = run_varn_in(dir.path(), c.file_size_limit);

        EXPECT_EQ(r.exit_status, c.exit_status);
        EXPECT_EQ(testsupport::without_grid_notes(r.err), c.stderr_line);
        const bool stopped = c.log_end == stop_entry;
        if (stopped) {
            EXPECT_EQ(r.out.find("Result Heat"), std::string::npos) << r.out;
        } else {
            EXPECT_TRUE(r.out.ends_with("\n Result Heat = " + std::to_string(c.exit_status))) << r.out;
        }
        for (const char* bad : {"nan", "inf"}) EXPECT_EQ(r.err.find(bad), std::string::npos) << bad;

        if (!c.log_end.empty()) {
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "log.txt")));
            const std::string log = read_file(dir / "log.txt");
            EXPECT_TRUE(log.ends_with(c.log_end)) << log.substr(log.size() > 300 ? log.size() - 300 : 0);
            EXPECT_EQ(count_of(log, "\n0 "), c.exit_status == 0 ? 0 : 1);
        }
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "varn_output.txt")));
        const std::string result = read_file(dir / "varn_output.txt");
        if (std::string(c.result) == "empty") {
            EXPECT_EQ(result, "");
        } else {
            EXPECT_TRUE(result.ends_with("\n______________________END FILE________________________"));
        }
        // Nothing is left behind under a temporary name.
        for (const std::string& name : names_in(dir.path()))
            EXPECT_TRUE(name == ".varn.lock" || name == "varn_input.txt" || name == "log.txt" ||
                        name == "varn_output.txt")
                << name;
    }
}

TEST(file_safety, a_second_run_in_a_locked_folder_refuses_at_once_and_touches_no_file) {
    ScratchDir dir;
    put_input(dir.path(), small());
    write_file(dir / "log.txt", "log of the run that holds the folder");
    write_file(dir / "varn_output.txt", kOldResult);
    // This test holds the lock as a running varn would.
    const int lock = ::open((dir / ".varn.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const auto log_time = fs::last_write_time(dir / "log.txt");
    const auto result_time = fs::last_write_time(dir / "varn_output.txt");
    const auto names = names_in(dir.path());

    const Ended r = run_varn_in(dir.path());
    ::close(lock);

    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "varn: another run is working in this folder (it holds .varn.lock); no file was touched\n");
    EXPECT_EQ(r.out, "\n Result Heat = 1");
    EXPECT_EQ(read_file(dir / "log.txt"), "log of the run that holds the folder");
    EXPECT_EQ(read_file(dir / "varn_output.txt"), kOldResult);
    EXPECT_EQ(fs::last_write_time(dir / "log.txt"), log_time);
    EXPECT_EQ(fs::last_write_time(dir / "varn_output.txt"), result_time);
    EXPECT_EQ(names_in(dir.path()), names);

    // Once the lock is free the folder runs again.
    EXPECT_EQ(run_varn_in(dir.path()).exit_status, 0);
    EXPECT_TRUE(read_file(dir / "log.txt").ends_with(kSuccess));
}

TEST(file_safety, a_killed_run_leaves_the_earlier_result_and_a_log_of_how_far_it_got) {
    ScratchDir dir;
    ScratchDir capture;
    // The bundled example over thirty years runs for seconds; the kill comes once the model is set up.
    put_input(dir.path(), inputtest::with_line(read_file(VARN_EXAMPLES "/varn_input.txt"), 5, "30"));
    write_file(dir / "varn_output.txt", kOldResult);
    const Child child = start_varn(dir.path(), capture.path());
    const std::string set_up = "\n2 Elemente in Matrix x-z =";
    for (int i = 0; i < 3000 && read_file(dir / "log.txt").find(set_up) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
    const Ended r = wait_for(child);

    ASSERT_EQ(r.signal, SIGKILL) << "the run ended before the kill";
    EXPECT_EQ(read_file(dir / "varn_output.txt"), kOldResult);
    const std::string log = read_file(dir / "log.txt");
    EXPECT_EQ(log.rfind(testsupport::kLogBanner, 0), 0u);
    EXPECT_NE(log.find("\n3 year   30"), std::string::npos);
    EXPECT_NE(log.find(set_up), std::string::npos);
    EXPECT_EQ(log.find(kSuccess), std::string::npos);

    // The next run clears the killed run's temporary result and puts its own in place.
    put_input(dir.path(), small());
    EXPECT_EQ(run_varn_in(dir.path()).exit_status, 0);
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{".varn.lock", "log.txt", "varn_input.txt", "varn_output.txt"}));
    EXPECT_TRUE(
        read_file(dir / "varn_output.txt").ends_with("\n______________________END FILE________________________"));
}

TEST(file_safety, a_file_size_limit_at_the_last_bytes_leaves_an_empty_result_or_a_run_without_its_fields_file) {
    // The sizes of a complete run's files, to put the limit just below one of them.
    ScratchDir whole;
    put_input(whole.path(), small());
    ASSERT_EQ(run_varn_in(whole.path(), RLIM_INFINITY, "--netcdf").exit_status, 0);
    const rlim_t result_size = fs::file_size(whole / "varn_output.txt");
    const rlim_t fields_size = fs::file_size(whole / "varn_fields.nc");
    ASSERT_GT(fields_size, result_size + 1);
    const std::string complete_result = read_file(whole / "varn_output.txt");

    const struct {
        const char* name;
        rlim_t limit;
        const char* option;
        int exit_status;
        std::string err;
        bool result_complete;
    } cases[] = {
        // The last byte of the result fails when the result is put in place: an earlier result
        // must not stay, the file is left empty.
        {"result short of its last byte", result_size - 1, nullptr, 1,
         "varn: cannot write varn_output.txt: File too large - log.txt: \"CANNOT WRITE OUTPUT FILE\"\n", false},
        // The fields file is made in memory and written as a whole: a failed write is result 3
        // with the run's own files complete, no signal and no leftover.
        {"fields file short of its last byte", fields_size - 1, "--netcdf", 3,
         "varn: the fields file was not written: cannot write varn_fields.nc: File too large\n", true},
        {"fields file beyond the result", result_size + 1, "--netcdf", 3,
         "varn: the fields file was not written: cannot write varn_fields.nc: File too large\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        put_input(dir.path(), small());
        write_file(dir / "varn_output.txt", kOldResult);
        write_file(dir / "varn_fields.nc", "fields file of an earlier run");
        const Ended r = run_varn_in(dir.path(), c.limit, c.option);

        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_status, c.exit_status);
        EXPECT_EQ(testsupport::without_grid_notes(r.err), c.err);
        EXPECT_TRUE(r.out.ends_with("\n Result Heat = " + std::to_string(c.exit_status))) << r.out;
        EXPECT_EQ(read_file(dir / "varn_output.txt"), c.result_complete ? complete_result : "");
        const std::string log = read_file(dir / "log.txt");
        EXPECT_EQ(log.ends_with(kSuccess), c.result_complete);
        // The earlier fields file is removed once the run has begun; none takes its place.
        if (c.option != nullptr) {
            EXPECT_FALSE(fs::exists(dir / "varn_fields.nc"));
        }
        for (const std::string& name : names_in(dir.path()))
            EXPECT_TRUE(name == ".varn.lock" || name == "varn_input.txt" || name == "log.txt" ||
                        name == "varn_output.txt" || (c.option == nullptr && name == "varn_fields.nc"))
                << name;
    }
}

// A hard link at log.txt shares its bytes with another name: the run replaces it, as it replaces a
// symbolic link, and the other file keeps its text.
TEST(file_safety, a_hard_link_at_the_log_is_replaced_and_never_written_through) {
    ScratchDir dir, elsewhere;
    write_file(dir / "varn_input.txt", small());
    write_file(elsewhere / "notes.txt", "notes of their own\n");
    fs::create_hard_link(elsewhere / "notes.txt", dir / "log.txt");
    const auto r = testsupport::run_in(dir.path(), VARN_EXE);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_file(elsewhere / "notes.txt"), "notes of their own\n");
    EXPECT_EQ(fs::hard_link_count(elsewhere / "notes.txt"), 1u);
    EXPECT_EQ(fs::hard_link_count(dir / "log.txt"), 1u);
    EXPECT_TRUE(read_file(dir / "log.txt").ends_with(kSuccess));
}
