// varn DIR: the run in a named folder, as a real process started elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "support/varn_run.hpp"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::shell_quoted;
using testsupport::write_file;

namespace {

std::string small() { return read_file(VARN_TEST_CASES "/run/small_cooling_well.txt"); }

}  // namespace

// A run started inside its folder is the reference; the same input run by folder name from
// elsewhere has to match it in output, log and result.
TEST(run_folder, named_folder_gives_the_files_of_a_run_inside_it) {
    ScratchDir inside, elsewhere;
    write_file(inside / "varn_input.txt", small());
    const auto here = run_in(inside.path(), VARN_EXE);
    ASSERT_EQ(here.exit_status, 0);

    // By an absolute name, and by a relative one with a blank in it.
    const fs::path folders[] = {elsewhere / "abs", elsewhere / "my run"};
    // The arguments pass through a shell, so without quotes the name with a blank would arrive as
    // two arguments. The relative name counts from elsewhere, where the process starts.
    const std::string args[] = {shell_quoted(folders[0]), "'my run'"};
    for (int i = 0; i < 2; ++i) {
        fs::create_directory(folders[i]);
        write_file(folders[i] / "varn_input.txt", small());
        const auto there = run_in(elsewhere.path(), VARN_EXE, args[i]);
        EXPECT_EQ(there.exit_status, 0) << args[i];
        EXPECT_EQ(there.out, here.out) << args[i];
        EXPECT_EQ(testsupport::without_grid_notes(there.err), "") << args[i];
        // Timings differ from run to run and are taken out on both sides; the result files are
        // compared unchanged.
        EXPECT_EQ(testsupport::without_timing(read_file(folders[i] / "log.txt")),
                  testsupport::without_timing(read_file(inside / "log.txt")));
        EXPECT_EQ(read_file(folders[i] / "varn_output.txt"), read_file(inside / "varn_output.txt"));
    }
    // Nothing was written where the program was started.
    EXPECT_FALSE(fs::exists(elsewhere / "log.txt"));
    EXPECT_FALSE(fs::exists(elsewhere / "varn_output.txt"));
}

// Covers an absent folder, a plain file and a folder whose parent is absent. The option in front
// of the name does not keep it from being read as the folder.
TEST(run_folder, folder_that_cannot_be_entered_exits_2_and_touches_nothing) {
    ScratchDir dir;
    write_file(dir / "a_file", "x");
    for (const char* name : {"missing", "a_file", "missing/deeper"}) {
        const auto r = run_in(dir.path(), VARN_EXE, std::string("--strict ") + name);
        EXPECT_EQ(r.exit_status, 2) << name;
        EXPECT_EQ(r.out, "") << name;
        // The system's reason follows the colon and is left out of the comparison.
        EXPECT_NE(r.err.find(std::string("varn: cannot run in folder ") + name + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: varn"), std::string::npos) << name;
    }
    // The iterator also lists names that begin with a dot, so a count of 1 leaves room for a_file
    // alone: no log, no lock, no newly made folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(read_file(dir / "a_file"), "x");
}
