#include "model/anomaly_extent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/numerical_stop.hpp"
#include "model_fixture.hpp"
#include "support/section_record.hpp"

namespace {

// Eight columns 10 m apart (column c centred at 10·c) over layers 1..3, the filter section
// layers 2 and 3, undisturbed at 10 °C; the field starts undisturbed.
Gw section(int ncol_up) {
    Gw gw = testsupport::section_record(
        {.ncol = 8, .nz = 3, .nzA = 1, .nzH = 2, .field = 10.0, .ground = 10.0, .spacing = 10.0});
    gw.ncol_up = ncol_up;
    return gw;
}

// Deviations of the two filter layers of column c.
void disturb(Gw& gw, int c, double d2, double d3) {
    gw.temp_xz(c, 2) = 10.0 + d2;
    gw.temp_xz(c, 3) = 10.0 + d3;
}

}  // namespace

TEST(anomaly_extent, last_column_at_1_K_and_the_crossing_after_it) {
    struct Deviation {
        int c;
        double d2, d3;  // the two filter layers of column c
    };
    struct Case {
        const char* name;
        int ncol_up;
        std::vector<Deviation> deviations;
        double largest, mean;  // the extents by the largest layer and by the layer mean
    };
    const Case cases[] = {
        {"undisturbed field", 1, {}, -1.0, -1.0},
        {"deviations upstream of the scan are not seen", 3, {{1, 5, 5}, {2, 5, 5}}, -1.0, -1.0},
        // Type 1: the last column reaching 1 K is 3 (1.5 K), the next has 0: crossed a third of the
        // way. Type 2: column 2 (mean 1.5 K) is the last, column 3 has 0.75 K: two thirds of the way.
        // Cooling counts like warming.
        {"one layer counts for the largest layer, the mean for the layer mean",
         1,
         {{2, 3.0, 0.0}, {3, -1.5, 0.0}},
         30.0 + 0.5 / 1.5 * 10.0,
         20.0 + 0.5 / 0.75 * 10.0},
        {"one layer above 1 K, the mean below", 1, {{2, 1.8, 0.0}}, 20.0 + 0.8 / 1.8 * 10.0, -1.0},
        // With two upstream columns the end region starts at column 8 - 1 - 2 = 5.
        {"anomaly reaching the end of the section gives the negated position", 2, {{5, 2.0, 2.0}}, -50.0, -50.0},
        {"one column before the end region the position is measured", 2, {{4, 2.0, 2.0}}, 45.0, 45.0},
        {"exactly 1 K is the column position", 1, {{3, 1.0, 1.0}}, 30.0, 30.0},
        {"last scanned column and the next both exactly at 1 K: no 0/0", 1, {{7, 1.0, 1.0}, {8, 1.0, 1.0}}, 70.0, 70.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gw gw = section(c.ncol_up);
        for (const Deviation& d : c.deviations) disturb(gw, d.c, d.d2, d.d3);
        EXPECT_DOUBLE_EQ(anomaly_extent(gw, gw, ExtentMeasure::largest_layer, 1), c.largest);
        EXPECT_DOUBLE_EQ(anomaly_extent(gw, gw, ExtentMeasure::layer_mean, 1), c.mean);
    }
}

TEST(output_spacing, bands_include_their_upper_bound) {
    const struct {
        double length, spacing;
    } cases[] = {{-5, 1},   {0, 1},     {50, 1},      {50.0001, 2}, {150, 2},   {150.5, 5}, {300, 5},
                 {301, 10}, {1000, 10}, {1000.1, 20}, {2500, 20},   {2501, 50}, {10000, 50}};
    for (const auto& c : cases) EXPECT_EQ(output_spacing(c.length), c.spacing) << c.length;
}

TEST(output_spacing, implausible_length_is_a_numerical_stop_with_its_entry) {
    for (const double length : {10000.5, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "\n0 L\xE4nge der Temperaturanomalie unrealistisch = %lf", length);
        try {
            output_spacing(length);
            ADD_FAILURE() << length << " went on";
        } catch (const NumericalStop& stop) {
            EXPECT_STREQ(stop.what(), expected);
        }
    }
}

TEST(anomaly_extent, each_threshold_is_measured_by_the_same_rule) {
    // Columns 1..5 with the filter layers at (2v, 0): the largest deviation is 2v, the mean v,
    // for v = 3.5, 2.5, 1.25, 0.75, 0.25; columns 6..8 undisturbed.
    Gw gw = section(1);
    const double v[] = {3.5, 2.5, 1.25, 0.75, 0.25};
    for (int c = 1; c <= 5; ++c) disturb(gw, c, 2 * v[c - 1], 0.0);
    const struct {
        double threshold, largest, mean;
    } cases[] = {
        {1.0, 40.0 + 0.5 / 1.0 * 10.0, 30.0 + 0.25 / 0.5 * 10.0},  // 1.5 -> 0.5 K; 1.25 -> 0.75 K
        {2.0, 30.0 + 0.5 / 1.0 * 10.0, 20.0 + 0.5 / 1.25 * 10.0},  // 2.5 -> 1.5 K; 2.5 -> 1.25 K
        {3.0, 20.0 + 2.0 / 2.5 * 10.0, 10.0 + 0.5 / 1.0 * 10.0},   // 5 -> 2.5 K; 3.5 -> 2.5 K
        {6.0, 10.0 + 1.0 / 2.0 * 10.0, -1.0},                      // 7 -> 5 K; the mean never reaches 6 K
        {7.5, -1.0, -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(anomaly_extent(gw, gw, ExtentMeasure::largest_layer, 1, c.threshold), c.largest)
            << c.threshold;
        EXPECT_DOUBLE_EQ(anomaly_extent(gw, gw, ExtentMeasure::layer_mean, 1, c.threshold), c.mean) << c.threshold;
    }
}

TEST(anomaly_extent, thresholds_have_their_own_end_of_section_and_exact_cases) {
    // Two upstream columns: the end region starts at column 5. Column 5 deviates by 3 K, column
    // 4 by exactly 4 K, column 3 by 5 K: 2 K reaches the end of the section, 4 K ends exactly
    // at column 4 (its own position), 4.5 K is crossed between columns 3 and 4.
    Gw gw = section(2);
    disturb(gw, 3, 5.0, 5.0);
    disturb(gw, 4, 4.0, 4.0);
    disturb(gw, 5, 3.0, 3.0);
    EXPECT_EQ(anomaly_extent(gw, gw, ExtentMeasure::largest_layer, 1, 2.0), -50.0);
    EXPECT_EQ(anomaly_extent(gw, gw, ExtentMeasure::largest_layer, 1, 4.0), 40.0);
    EXPECT_DOUBLE_EQ(anomaly_extent(gw, gw, ExtentMeasure::largest_layer, 1, 4.5), 30.0 + 0.5 / 1.0 * 10.0);
    // The 1 K extent is the default of the routine.
    EXPECT_EQ(anomaly_extent(gw, gw, ExtentMeasure::largest_layer, 1),
              anomaly_extent(gw, gw, ExtentMeasure::largest_layer, 1, 1.0));
}

TEST(anomaly_extents, one_scan_gives_what_each_threshold_gives_alone) {
    Gw gw = section(1);
    disturb(gw, 1, 6.5, 1.0);
    disturb(gw, 2, 3.2, -2.0);
    disturb(gw, 3, -2.7, 0.4);
    disturb(gw, 4, 1.1, 0.9);
    const double thresholds[] = {6.0, 1.0, 3.0, 2.0, 1.0};
    double extents[5];
    for (const ExtentMeasure measure : {ExtentMeasure::largest_layer, ExtentMeasure::layer_mean}) {
        anomaly_extents(gw, gw, measure, 1, thresholds, extents);
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(extents[t], anomaly_extent(gw, gw, measure, 1, thresholds[t]))
                << static_cast<int>(measure) << " " << thresholds[t];
    }
}
