#include "core/log.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/files.hpp"

TEST(log_error, writes_the_entry_at_once_keeps_it_as_the_reason_and_leaves_the_log_open) {
    testsupport::ScratchDir dir;
    Gw gw;
    gw.log = std::fopen((dir / "log.txt").c_str(), "w");
    ASSERT_NE(gw.log, nullptr);
    log_entry(gw, "\n2 AUTOSET gw.step");
    EXPECT_EQ(log_error(gw, 2, "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = %d", 1), 2);
    // Flushed entry by entry: a reader sees both before the log is closed.
    EXPECT_EQ(testsupport::read_file(dir / "log.txt"),
              "\n2 AUTOSET gw.step\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1");
    EXPECT_EQ(gw.error_entry, "\n0 Fehler im Grid Festlegung gw.nc_y < 2    = 1");
    EXPECT_NE(gw.log, nullptr);
    EXPECT_TRUE(log_close(gw));
    EXPECT_EQ(gw.log, nullptr);
    log_entry(gw, "\n2 after the close");
    EXPECT_EQ(testsupport::read_file(dir / "log.txt").find("after"), std::string::npos);
}

TEST(log_close, reports_a_log_that_could_not_be_written) {
    Gw gw;
    gw.log = std::fopen("/dev/full", "w");
    ASSERT_NE(gw.log, nullptr);
    write_log_banner(gw);
    EXPECT_EQ(gw.log_errno, ENOSPC);
    EXPECT_FALSE(log_close(gw));
    EXPECT_EQ(gw.log, nullptr);
}
