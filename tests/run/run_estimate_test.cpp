#include "run/run_estimate.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

TEST(remaining_text, names_the_largest_units_that_matter) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "0 s"},          {-3.0, "0 s"},           {12.4, "12 s"},         {59.6, "1 min 00 s"},
        {185.0, "3 min 05 s"}, {3599.0, "59 min 59 s"}, {3600.0, "1 h 00 min"}, {7620.0, "2 h 07 min"},
    };
    for (const auto& c : cases) EXPECT_EQ(remaining_text(c.seconds), c.text) << c.seconds;
}

TEST(run_estimate, a_long_run_on_a_terminal_shows_the_time_left_after_each_year_and_clears_it) {
    RunEstimate e(21, true, true);
    // 1.5 s for the first of 21 years: about 31.5 s in all, 30 s left.
    const std::string first = e.after_year(1, 1.5);
    const std::string visible = " year 1 of 21, about 30 s left";
    EXPECT_EQ(first, visible + "\033[K" + std::string(visible.size(), '\b'));
    // Once shown, every year updates it, at the pace of the years so far.
    EXPECT_EQ(e.after_year(2, 2.0).substr(0, 31), " year 2 of 21, about 19 s left\033");
    // After the last year there is nothing left to estimate; the text is cleared once.
    EXPECT_EQ(e.after_year(21, 30.0), "");
    EXPECT_EQ(e.clear(), "\033[K");
    EXPECT_EQ(e.clear(), "");
}

TEST(run_estimate, shows_nothing_off_a_terminal_or_for_a_short_run) {
    RunEstimate piped(21, false, false);
    EXPECT_EQ(piped.after_year(1, 100.0), "");
    EXPECT_EQ(piped.clear(), "");
    // 0.4 s a year for 21 years: 8.4 s in all, below the 10 s worth an estimate.
    RunEstimate quick(21, true, true);
    EXPECT_EQ(quick.after_year(1, 0.4), "");
    EXPECT_EQ(quick.clear(), "");
    // Without stars on the same terminal the text starts at the line's start.
    RunEstimate alone(3, true, false);
    EXPECT_EQ(alone.after_year(1, 20.0).substr(0, 12), "year 1 of 3,");
}

TEST(is_terminal, tells_a_pseudo_terminal_from_a_pipe) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    EXPECT_FALSE(is_terminal(pipe_fds[1]));
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) GTEST_SKIP() << "no pseudo-terminal available";
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    EXPECT_TRUE(is_terminal(slave));
    ::close(slave);
    ::close(master);
}

// A daily calendar's first year alone can take minutes: the estimate comes after its first
// months, at the pace of the months so far, naming the year under way.
TEST(run_estimate, a_long_calendar_shows_the_time_left_within_its_first_year) {
    RunEstimate e(2, true, false);
    // 3 s for 30 of 365 days: 36.5 s a year, 73 s in all, 70 s left.
    EXPECT_EQ(e.after_month(1, 30, 365, 3.0).substr(0, 30), "year 1 of 2, about 1 min 10 s ");
    // The last period of the run leaves nothing to estimate.
    EXPECT_EQ(e.after_month(2, 365, 365, 70.0), "");
    // A short run shows nothing however it is cut.
    RunEstimate quick(2, true, false);
    EXPECT_EQ(quick.after_month(1, 180, 365, 2.0), "");
}
