#include "run/fields_output.hpp"

#include <gtest/gtest.h>

#include "model/anomaly_extent.hpp"
#include "support/section_record.hpp"

namespace {

// Eight columns 10 m apart over three layers, the filter section layers 2 and 3, undisturbed at
// 10 °C at step 1; column c deviates by dev[c - 1] K in layer 2 and by half of it in layer 3.
Gw month_end(const std::vector<double>& dev) {
    Gw gw = testsupport::section_record(
        {.ncol = 8, .nz = 3, .nzA = 1, .nzH = 2, .field = 10.0, .ground = 10.0, .spacing = 10.0});
    gw.ncol_up = 1;
    gw.istep = 1;
    for (std::size_t c = 1; c <= dev.size(); ++c) {
        gw.temp_xz(static_cast<int>(c), 2) = 10.0 + dev[c - 1];
        gw.temp_xz(static_cast<int>(c), 3) = 10.0 + 0.5 * dev[c - 1];
    }
    return gw;
}

}  // namespace

TEST(final_year_extents, the_1_K_extents_are_the_same_with_and_without_the_fields_file) {
    // Two month ends: the second reaches further at 1 K, the first further at 4 K.
    const std::vector<double> months[] = {{7.0, 4.5, 0.4}, {3.0, 2.5, 1.8, 1.2, 0.3}};
    Gw plain = month_end({});
    Gw with = month_end({});
    for (Gw* gw : {&plain, &with}) gw->Lmax = gw->Lmax_mean = -10.0;
    FieldsRecorder fields(2, {4.0, 1.0, 9.0});
    for (const auto& dev : months) {
        Gw field = month_end(dev);
        field.Lmax = plain.Lmax;
        field.Lmax_mean = plain.Lmax_mean;
        take_final_year_extents(field, nullptr);
        plain.Lmax = field.Lmax;
        plain.Lmax_mean = field.Lmax_mean;
        field.Lmax = with.Lmax;
        field.Lmax_mean = with.Lmax_mean;
        take_final_year_extents(field, &fields);
        with.Lmax = field.Lmax;
        with.Lmax_mean = field.Lmax_mean;
    }
    EXPECT_EQ(with.Lmax, plain.Lmax);
    EXPECT_EQ(with.Lmax_mean, plain.Lmax_mean);
    // Thresholds 1, 4, 9 K: the file's 1 K values are the record's, bit for bit.
    EXPECT_EQ(fields.extent[0], plain.Lmax);
    EXPECT_EQ(fields.extent_mean[0], plain.Lmax_mean);
    EXPECT_DOUBLE_EQ(plain.Lmax, 40.0 + 0.2 / 0.9 * 10.0);  // 1.2 K at column 4, 0.3 K at column 5
    // 4 K: only the first month, 4.5 K at column 2 and 0.4 K at column 3.
    EXPECT_DOUBLE_EQ(fields.extent[1], 20.0 + 0.5 / 4.1 * 10.0);
    EXPECT_EQ(fields.extent[2], -1.0);
    EXPECT_EQ(fields.extent_mean[2], -1.0);
    EXPECT_EQ(fields.extent_mean[1],
              anomaly_extent(month_end(months[0]), month_end(months[0]), ExtentMeasure::layer_mean, 1, 4.0));
}

TEST(fields_file_path, the_default_lies_beside_the_result_file_a_given_name_stands) {
    RunOptions opt;
    opt.netcdf = true;
    EXPECT_EQ(fields_file_path(opt, "varn_output.txt"), "varn_fields.nc");
    EXPECT_EQ(fields_file_path(opt, "runs/a/varn_output.txt"), "runs/a/varn_fields.nc");
    opt.netcdf_path = "out/f.nc";
    EXPECT_EQ(fields_file_path(opt, "runs/a/varn_output.txt"), "out/f.nc");
}
