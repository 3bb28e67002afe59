#include "run/setup_model.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/log.hpp"
#include "support/files.hpp"
#include "support/log_banner.hpp"

TEST(setup_model, missing_parameter_file_returns_the_readers_code_after_the_banner) {
    testsupport::ScratchDir dir;
    Gw gw;
    gw.log = std::fopen((dir / "log.txt").c_str(), "w");
    EXPECT_EQ(setup_model(gw, open_parameter_file((dir / "varn_input.txt").c_str())), 1);
    EXPECT_TRUE(log_close(gw));
    EXPECT_TRUE(gw.temp_xz.empty());
    EXPECT_EQ(testsupport::read_file(dir / "log.txt"), std::string(testsupport::kLogBanner) + "\n0    CANNOT OPEN INPUT FILE  \n");
}

TEST(setup_model, example_input_builds_the_model_with_its_counts) {
    testsupport::ScratchDir dir;
    Gw gw;
    gw.log = std::fopen((dir / "log.txt").c_str(), "w");
    ASSERT_EQ(setup_model(gw, open_parameter_file(VARN_EXAMPLES "/varn_input.txt")), 0);
    EXPECT_TRUE(log_close(gw));
    const std::string log = testsupport::read_file(dir / "log.txt");
    EXPECT_EQ(log.rfind(std::string(testsupport::kLogBanner), 0), 0u);
    // Counts follow the parameter echo, the grid sizes follow the counts, and the set-up ends there.
    const auto counts = log.find("\n2 nzA    ");
    const auto sizes = log.find("\n2 Elemente in Richtung x =");
    ASSERT_NE(counts, std::string::npos);
    ASSERT_NE(sizes, std::string::npos);
    EXPECT_LT(log.find("\n4 Berechnung Ingerle:"), counts);
    EXPECT_LT(counts, sizes);
    EXPECT_EQ(log.find("\n0 ", sizes), std::string::npos);
    EXPECT_EQ(gw.ncol, gw.mon * gw.nc_y * gw.step);
    EXPECT_EQ(gw.nz, gw.nzA + gw.nzH + gw.nzS);
    EXPECT_EQ(gw.x_step.width, gw.ncol);
}
