/*
 * Checks how a run record becomes a ready model grid: column counts, layer counts, array
 * allocation, conduction coefficients, and build_model, which does the whole set-up in one call.
 * The steps share one Gw, passed as each of their record arguments, so what one writes the next
 * reads; grid_counts and layer_counts have to succeed before allocate_model can size anything.
 * Failures come back as a SetupCheck with a fault and, for storage faults, the bytes needed, and
 * the tests also look at what the record holds after such a stop. Each case starts from a fresh
 * ModelRecord, because the steps leave their counts in it.
 */
#include "model/build_model.hpp"
#include "model/model_grid.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/column_geometry.hpp"
#include "model/transport_step.hpp"
#include "model_build.hpp"
#include "model_fixture.hpp"

using modeltest::build_grid;
using modeltest::ModelRecord;

namespace {

// The cases fill this positionally, so the member order is part of the table: swapping two doubles
// would still compile and feed wrong thicknesses to layer_counts.
struct LayerCase {
    int VBY;
    double zB, A, H, LFB, nst, Gdz;
    // The total is nzA + nzH + nzS. nzpu is already inside nzA and is not added again: in the
    // partially penetrating case (1.0 + 3.4) / 0.5 = 8.8 gives nzA 9, and 9 + 4 + 2 = 15, with
    // nzpu 2 marking the part of the 9 that is saturated.
    int nzA, nzH, nzS, nzpu, nz;
};

}  // namespace

TEST(layer_counts, zones_round_to_layers_with_halves_down) {
    const LayerCase cases[] = {
        // fully penetrating: 6.8 -> 7, 8.4 -> 8, 4 -> 4
        {1, 0.0, 3.4, 4.2, 0.0, 2.0, 0.5, 7, 8, 4, 0, 19},
        // partially penetrating: zB and A both above the filter, H ignored in favour of LFB
        {0, 1.0, 3.4, 2.0, 2.0, 1.0, 0.5, 9, 4, 2, 2, 15},
        // a filter of one rounded layer under 3 m layers gets Gdz truncated = 3 layers
        {1, 0.0, 3.4, 4.2, 0.0, 2.0, 3.0, 1, 3, 1, 0, 5},
    };
    for (const LayerCase& c : cases) {
        ModelRecord r;
        r.gw.VBY = c.VBY;
        r.gw.zB = c.zB;
        r.gw.A = c.A;
        r.gw.H = c.H;
        r.gw.LFB = c.LFB;
        r.gw.nst = c.nst;
        r.gw.Gdz = c.Gdz;
        ASSERT_TRUE(layer_counts(r.gw, r.gw).ok());
        EXPECT_EQ(r.gw.nzA, c.nzA);
        EXPECT_EQ(r.gw.nzH, c.nzH);
        EXPECT_EQ(r.gw.nzS, c.nzS);
        EXPECT_EQ(r.gw.nzpu, c.nzpu);
        EXPECT_EQ(r.gw.nz, c.nz);
        EXPECT_EQ(r.log_text(), "");  // the model writes no log
    }
}

TEST(layer_counts, zones_the_grid_cannot_hold_are_reported_as_faults) {
    struct Case {
        const char* name;
        int VBY;
        double zB, LFB, nst, Gdz;
        SetupFault fault;
        int nz;  // the layer count set before the fault was found; 0: the counts stay unset
    };
    const Case cases[] = {
        {"filter section without a layer: 0.4 layers round to 0, and 0.5 truncates to 0", 0, 1.0, 0.2, 2.0, 0.5,
         SetupFault::no_filter_layer, 13},
        {"negative zone below the filter", 1, 0.0, 0.0, -2.0, 0.5, SetupFault::negative_zone, 11},
        {"layer count beyond int: a storage fault", 1, 0.0, 0.0, 2.0, 1e-12, SetupFault::storage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRecord r;
        ASSERT_TRUE(grid_counts(r.gw, r.gw).ok());
        r.gw.VBY = c.VBY;
        r.gw.zB = c.zB;
        r.gw.LFB = c.LFB;
        r.gw.nst = c.nst;
        r.gw.Gdz = c.Gdz;
        const SetupCheck check = layer_counts(r.gw, r.gw);
        EXPECT_EQ(check.fault, c.fault);
        EXPECT_EQ(check.bytes > 0, c.fault == SetupFault::storage);
        // The counts are stored before the zones are judged, so two of the faults leave a total
        // behind: 9 + 0 + 4 = 13 without a filter layer, and 7 + 8 - 4 = 11 with the negative
        // zone. At 1e-12 m the unsaturated zone alone would need 3.4e12 layers, which no int
        // holds, so nz stays 0.
        EXPECT_EQ(r.gw.nz, c.nz);
        EXPECT_EQ(r.log_text(), "");
    }
}

TEST(allocate_model, sizes_every_array_for_the_grid) {
    ModelRecord r;  // mon 4, nc_y 2, step 3, 19 layers
    ASSERT_TRUE(grid_counts(r.gw, r.gw).ok());
    EXPECT_EQ(r.gw.nstep_year, 12);
    // 4 months of 3 steps make 12 steps a year, and nc_y 2 doubles that to 24 columns.
    EXPECT_EQ(r.gw.ncol, 24);
    ASSERT_TRUE(layer_counts(r.gw, r.gw).ok());
    // A limit of 0.0 does not refuse the allocation, so zero here does not mean that no memory is
    // available.
    ASSERT_TRUE(allocate_model(r.gw, r.gw, r.gw, 0.0).ok());
    // The arrays carry a border entry at both ends: 24 + 2 columns by 19 + 2 layers. The same two
    // extra entries turn 12 steps into 14, 4 months into 6 and 2 layouts into 4.
    EXPECT_EQ(r.gw.temp_xz.data.size(), 26u * 21u);
    EXPECT_EQ(r.gw.dx_step.data.size(), 26u * 4u);  // two layouts: the pumping months' and the idle month's
    EXPECT_EQ(r.gw.temp_ground.data.size(), 14u * 21u);
    EXPECT_EQ(r.gw.temp_mean_xmon.data.size(), 26u * 6u);
    EXPECT_EQ(r.gw.dz.size(), 21u);
}

TEST(allocate_model, a_year_of_daily_periods_is_refused_before_allocating) {
    ModelRecord r;
    // A different rate every day: one column layout per day.
    std::vector<double> rates(365);
    // The rates must all differ, since months with equal rates share a layout; a constant series
    // would shrink x_step and dx_step and with them the storage need.
    for (std::size_t d = 0; d < rates.size(); ++d) rates[d] = 8e-4 + 1e-6 * static_cast<double>(d);
    modeltest::set_series(r.gw, rates, std::vector<double>(365, 4.0), std::vector<double>(365, 10.0));
    r.gw.step = 50;
    r.gw.nc_y = 250;
    ASSERT_TRUE(grid_counts(r.gw, r.gw).ok());
    ASSERT_TRUE(layer_counts(r.gw, r.gw).ok());
    EXPECT_EQ(column_layouts(r.gw), 365);
    const double need = model_storage_bytes(r.gw, r.gw);
    EXPECT_GT(need, 40e9);  // x_step and dx_step alone hold 4562502 × 367 doubles each
    const SetupCheck check = allocate_model(r.gw, r.gw, r.gw, physical_memory_bytes());
    EXPECT_EQ(check.fault, SetupFault::storage);
    EXPECT_EQ(check.bytes, need);
    EXPECT_TRUE(r.gw.temp_xz.empty());
    EXPECT_TRUE(r.gw.x_step.empty());
}

TEST(allocate_model, need_above_the_memory_limit_is_refused) {
    ModelRecord r;
    ASSERT_TRUE(grid_counts(r.gw, r.gw).ok());
    ASSERT_TRUE(layer_counts(r.gw, r.gw).ok());
    // One byte below the need is enough for a refusal, which pins the limit to the exact figure of
    // model_storage_bytes.
    EXPECT_EQ(allocate_model(r.gw, r.gw, r.gw, model_storage_bytes(r.gw, r.gw) - 1.0).fault, SetupFault::storage);
    EXPECT_TRUE(r.gw.temp_xz.empty());
}

TEST(grid_counts, column_count_beyond_int_is_refused) {
    ModelRecord r;
    r.gw.mon = 100000;
    r.gw.step = 50;
    r.gw.nc_y = 1000;  // 5e9 columns
    const SetupCheck check = grid_counts(r.gw, r.gw);
    EXPECT_EQ(check.fault, SetupFault::storage);
    EXPECT_GT(check.bytes, 5e9 * 8);
    // The product 100000 · 50 · 1000 is past the int maximum of about 2.1e9, so ncol must keep its
    // 0 rather than take a wrapped value.
    EXPECT_EQ(r.gw.ncol, 0);
}

TEST(model_storage_bytes, covers_what_the_run_allocates) {
    ModelRecord r;
    build_grid(r);
    TransportWork work;
    // This sizes the work vectors, so it has to run before they are counted below.
    ASSERT_TRUE(prepare_transport(r.gw, r.gw, r.gw.opt.threads, work).ok());
    double doubles = 0;
    for (const GridArray* g : {&r.gw.temp_xz, &r.gw.temp_xz_new, &r.gw.diff_xz, &r.gw.dx_step, &r.gw.temp_ground,
                               &r.gw.x_step, &r.gw.temp_mean_xmon})
        doubles += static_cast<double>(g->data.size());
    doubles +=
        static_cast<double>(r.gw.dz.size() + work.state_vec.size() + 4 * work.heun.y_new.size() + work.hx.size() +
                            work.gx.size() + work.pair_width.size() + work.x_open.size() + work.gz.size());
    // An int takes half the room of a double, hence the division.
    doubles += static_cast<double>(r.gw.layout_of_step.size()) / 2.0;  // ints
    doubles += static_cast<double>(r.gw.nz + 2 + 4 * (r.gw.nz + 1));   // the pre-run's profile and scratch
    // The comparison is exact, so an array added to the run has to enter both the estimate and
    // this sum.
    EXPECT_EQ(model_storage_bytes(r.gw, r.gw), 8.0 * doubles);
}

TEST(fill_coefficients, unsaturated_rows_above_saturated_rows_insulated_border) {
    for (const int bcst : {0, 1}) {
        ModelRecord r;
        r.gw.BCST = bcst;
        build_grid(r);
        const Gw& gw = r.gw;
        const double unsat = gw.lamb_A / gw.cvs;
        const double sat = (gw.ne * gw.lamb_W + (1 - gw.ne) * gw.lamb_H) / gw.cv;
        for (int k = 0; k <= gw.nz + 1; ++k) {
            for (int c = 0; c <= gw.ncol + 1; ++c) {
                double expected = 0.0;
                // The bottom row is tested before the columns because with BCST 1 it conducts over
                // its full width, while in the rows above the side columns 0 and ncol + 1 stay at
                // 0.
                if (k == gw.nz + 1)
                    expected = bcst == 1 ? sat : 0.0;  // corners included
                else if (c >= 1 && c <= gw.ncol)
                    expected = k <= 7 ? unsat : sat;
                EXPECT_EQ(gw.diff_xz(c, k), expected) << "c=" << c << " k=" << k << " BCST=" << bcst;
            }
        }
        for (double d : gw.dz) EXPECT_EQ(d, 0.5);
    }
}

TEST(fill_coefficients, saturated_layers_above_the_filter_take_the_aquifer_coefficient) {
    ModelRecord r;
    r.gw.VBY = 0;
    r.gw.zB = 1.0;
    r.gw.LFB = 2.0;
    r.gw.nst = 1.0;
    build_grid(r);
    ASSERT_EQ(r.gw.nz, 15);
    const double unsat = r.gw.lamb_A / r.gw.cvs;
    // Of the nzA = 9 layers above the filter the lowest nzpu = 2 are saturated, so the unsaturated
    // value ends at 9 - 2 = 7 and layers 8 and 9 already take the other one. Row 0, the surface
    // border, counts as unsaturated.
    for (int k = 0; k <= 15; ++k) EXPECT_EQ(r.gw.diff_xz(5, k) == unsat, k <= 7) << "k=" << k;
}

TEST(build_model, lays_out_a_ready_model_and_tells_how_far_it_got) {
    ModelRecord r;
    const ModelBuild b = build_model(r.gw, r.gw, r.gw, r.gw.opt);
    ASSERT_TRUE(b.ok());
    EXPECT_TRUE(b.layers_counted);
    EXPECT_TRUE(b.allocated);
    EXPECT_EQ(r.gw.nz, 19);
    EXPECT_GT(r.gw.ncol_up, 0);
    // The recorded ground year is closed: entry 0 repeats the last of the 12 steps.
    EXPECT_EQ(r.gw.temp_ground(0, 10), r.gw.temp_ground(12, 10));
    EXPECT_EQ(r.log_text(), "");
}

TEST(build_model, more_upstream_columns_than_columns_is_a_fault) {
    ModelRecord r;
    // Four periods of three steps in a two-year grid give 24 columns; a well of 200 l/s
    // pushes water upstream over more steps than that.
    modeltest::set_series(r.gw, {0.2, 0.2, 0.2, 0.2}, {4, 4, 4, 4}, {10, 10, 10, 10});
    const ModelBuild b = build_model(r.gw, r.gw, r.gw, r.gw.opt);
    EXPECT_EQ(b.check.fault, SetupFault::upstream_columns);
    // The fault is found only after the arrays exist, and ncol_up keeps the count that did not fit
    // instead of being cut to 24.
    EXPECT_TRUE(b.allocated);
    EXPECT_GT(r.gw.ncol_up, 24);
}
