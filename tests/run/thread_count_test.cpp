// The number of threads changes nothing a run writes: every bundled example and every input of
// the test cases, run on one, two and three threads, gives the same log (but for its timing
// entry), result file, standard output, standard error and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/varn_run.hpp"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::without_timing;
using testsupport::write_file;

namespace {

std::vector<fs::path> inputs() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(VARN_EXAMPLES))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    for (const auto& e : fs::recursive_directory_iterator(VARN_TEST_CASES))
        if (e.is_regular_file() && e.path().extension() == ".txt" && e.path().filename() != "log.txt" &&
            e.path().filename() != "varn_output.txt")
            files.push_back(e.path());
    return files;
}

struct Written {
    int exit_status;
    std::string out, err, log, result;
};

Written run_with(const fs::path& input, int threads) {
    ScratchDir dir;
    write_file(dir / "varn_input.txt", read_file(input));
    const auto r = run_in(dir.path(), VARN_EXE, "--threads=" + std::to_string(threads));
    return {r.exit_status, r.out, r.err, without_timing(read_file(dir / "log.txt")),
            read_file(dir / "varn_output.txt")};
}

}  // namespace

TEST(thread_count, every_example_and_test_input_writes_the_same_bytes_on_one_two_and_three_threads) {
    const std::vector<fs::path> files = inputs();
    ASSERT_GE(files.size(), 3u);
    for (const fs::path& input : files) {
        SCOPED_TRACE(input.string());
        const Written one = run_with(input, 1);
        for (const int threads : {2, 3}) {
            const Written many = run_with(input, threads);
            EXPECT_EQ(many.exit_status, one.exit_status) << threads;
            EXPECT_EQ(many.out, one.out) << threads;
            EXPECT_EQ(many.err, one.err) << threads;
            EXPECT_EQ(many.log, one.log) << threads;
            EXPECT_EQ(many.result, one.result) << threads;
        }
    }
}
