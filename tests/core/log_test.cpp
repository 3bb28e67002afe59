/*
 * Checks that log entries reach the disk at once, that an error entry is also kept in the run
 * state, and that closing the log reports an earlier write failure.
 */
#include "core/log.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/files.hpp"

TEST(log_error, writes_the_entry_at_once_keeps_it_as_the_reason_and_leaves_the_log_open) {
    testsupport::ScratchDir dir;
    RunState run;
    run.log = std::fopen((dir / "log.txt").c_str(), "w");
    ASSERT_NE(run.log, nullptr);
    log_entry(run, "\n2 AUTOSET gw.step");
    // The code 2 is handed back, so a caller can log and return in one statement.
    EXPECT_EQ(log_error(run, 2, "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = %d", 1), 2);
    // Flushed entry by entry: a reader sees both before the log is closed.
    EXPECT_EQ(testsupport::read_file(dir / "log.txt"),
              "\n2 AUTOSET gw.step\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1");
    EXPECT_EQ(run.error_entry, "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1");
    EXPECT_NE(run.log, nullptr);
    EXPECT_TRUE(log_close(run));
    EXPECT_EQ(run.log, nullptr);
    // After the close the log pointer is null, and an entry must then be dropped quietly.
    log_entry(run, "\n2 after the close");
    EXPECT_EQ(testsupport::read_file(dir / "log.txt").find("after"), std::string::npos);
}

TEST(log_close, reports_a_log_that_could_not_be_written) {
    RunState run;
    // Opening /dev/full succeeds and writing to it fails with ENOSPC, so the failure first shows
    // when the banner is flushed.
    run.log = std::fopen("/dev/full", "w");
    ASSERT_NE(run.log, nullptr);
    write_log_banner(run);
    EXPECT_EQ(run.log_errno, ENOSPC);
    EXPECT_FALSE(log_close(run));
    EXPECT_EQ(run.log, nullptr);
}
