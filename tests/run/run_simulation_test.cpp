/*
 * Calls the simulation within the test process, so that the Gw and the RunEnd it leaves can be
 * checked beside the files. Each test fills a scratch folder, enters it through InFolder, opens a
 * RunFolder on its Gw and carries the RunEnd out of the block. The checks follow once the
 * RunFolder is gone and the old working folder is back.
 */
#include "run/run_simulation.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/gw.hpp"
#include "core/numerical_stop.hpp"
#include "run/run_folder.hpp"
#include "support/files.hpp"
#include "support/varn_run.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;

const std::string kCase = VARN_TEST_CASES "/run/small_cooling_well";

// While it lives, the working folder is dir, as for a run of the program in dir: the run's
// files and its lock are named relative to it.
class InFolder {
public:
    // The old folder is stored before the change. The working folder belongs to the whole process,
    // so other threads would see the change too.
    explicit InFolder(const ScratchDir& dir) : before_(fs::current_path()) { fs::current_path(dir.path()); }
    ~InFolder() { fs::current_path(before_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path before_;
};

// A set, because a directory is listed in no particular order; hidden names such as the lock are
// included.
std::set<std::string> files_in(const ScratchDir& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(run_simulation, a_complete_run_writes_the_expected_files_and_puts_its_result_in_place) {
    ScratchDir dir;
    testsupport::write_file(dir / "varn_input.txt", read_file(kCase + ".txt"));
    Gw gw;
    RunEnd end;
    {
        // Declared before the RunFolder and so destroyed after it: whatever the RunFolder still
        // does to its relative names happens in the right folder.
        const InFolder here(dir);
        RunFolder files(gw);
        end = run_simulation(gw, files);
    }
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(end.stopped);
    EXPECT_EQ(end.why, "");
    EXPECT_EQ(gw.log, nullptr);
    EXPECT_EQ(read_file(dir / "varn_output.txt"), read_file(kCase + ".expected_output"));
    EXPECT_EQ(testsupport::without_timing(read_file(dir / "log.txt")), read_file(kCase + ".expected_log"));
    // No temporary result is left beside the files of the run and its lock.
    EXPECT_EQ(files_in(dir), (std::set<std::string>{".varn.lock", "log.txt", "varn_input.txt", "varn_output.txt"}));
}

TEST(run_simulation, a_run_that_fails_leaves_an_empty_result_and_gives_the_log_entry_as_its_reason) {
    ScratchDir dir;
    std::string input = read_file(kCase + ".txt");
    // The leading line break ties the match to the start of a line, so a value that merely ends in
    // 0 is not taken.
    const std::string gdx = "\n0           Gdx";
    ASSERT_NE(input.find(gdx), std::string::npos);
    input.replace(input.find(gdx), gdx.size(), "\n1e-12       Gdx");
    testsupport::write_file(dir / "varn_input.txt", input);
    Gw gw;
    RunEnd end;
    {
        const InFolder here(dir);
        RunFolder files(gw);
        end = run_simulation(gw, files);
    }
    // A refused output grid is an ordinary failure with code 1; stopped stays false, unlike after
    // a NumericalStop.
    EXPECT_EQ(end.code, 1);
    EXPECT_FALSE(end.stopped);
    EXPECT_EQ(gw.log, nullptr);
    EXPECT_EQ(read_file(dir / "varn_output.txt"), "");
    const std::string entry = "\n0 Fehler im Ausgabegitter: Gdx = 1e-12";
    EXPECT_NE(read_file(dir / "log.txt").find(entry), std::string::npos);
    // The reason quotes the entry without its line break and leading 0, hence the shorter text.
    EXPECT_NE(end.why.find("Fehler im Ausgabegitter: Gdx = 1e-12"), std::string::npos) << end.why;
}

TEST(end_after_stop, writes_the_stop_as_the_last_log_entry_and_an_empty_result) {
    ScratchDir dir;
    testsupport::write_file(dir / "varn_input.txt", read_file(kCase + ".txt"));
    Gw gw;
    RunEnd end;
    {
        const InFolder here(dir);
        RunFolder files(gw);
        ASSERT_TRUE(files.open_log());
        ASSERT_TRUE(files.open_result());
        // Stands for a run stopped midway: the half result must not show up in varn_output.txt,
        // which has to end up empty.
        std::fputs("\n1 half a result", gw.result);
        end = end_after_stop(gw, files, NumericalStop("\n0 a stop of the test\n"));
    }
    EXPECT_TRUE(end.stopped);
    EXPECT_EQ(end.exit_status(), 1);
    EXPECT_EQ(gw.log, nullptr);
    EXPECT_EQ(read_file(dir / "varn_output.txt"), "");
    // Nothing may be logged after the stop's own text.
    EXPECT_TRUE(read_file(dir / "log.txt").ends_with("\n0 a stop of the test\n")) << read_file(dir / "log.txt");
}
