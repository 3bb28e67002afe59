#include "model/transport_step.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/constants.hpp"
#include "model/build_model.hpp"
#include "model/conduction_form.hpp"
#include "model/model_grid.hpp"
#include "model/section_bulk.hpp"
#include "model_fixture.hpp"
#include "support/section_record.hpp"

using modeltest::ModelRecord;

namespace {

// A small hand-made section: ncol columns, nz layers, the filter section layers
// nzA+1..nzA+nzH, one step of the year.
Gw small_section(int ncol, int nz, int nzA, int nzH) {
    return testsupport::section_record({.ncol = ncol, .nz = nz, .nzA = nzA, .nzH = nzH});
}

// The conduction's state for the cells (c-1)·nz + k: the field's layout, the cells inside and
// the field's borders around them, the surface temperature in force above.
std::vector<double> as_state(const Gw& gw, const std::vector<double>& cells) {
    std::vector<double> y(static_cast<std::size_t>(section_slots(gw.ncol, gw.nz)) + 1, 0.0);
    for (int k = 0; k <= gw.nz + 1; ++k) {
        for (int c = 0; c <= gw.ncol + 1; ++c) {
            const bool inside = c >= 1 && c <= gw.ncol && k >= 1 && k <= gw.nz;
            y[static_cast<std::size_t>(section_slot(gw.ncol, c, k))] =
                inside ? cells[static_cast<std::size_t>((c - 1) * gw.nz + k)]
                       : (k == 0 ? gw.T_BC_now : gw.temp_xz(c, k));
        }
    }
    return y;
}

// Every calculation step of one year with each month's surface temperature; false when a step
// spent the integrator's budget.
bool run_year(Gw& gw, TransportWork& work) {
    bool done = true;
    gw.istep = 0;
    for (int m = 1; m <= gw.mon; ++m) {
        gw.T_BC_now = gw.T_BC[static_cast<std::size_t>(m)];
        for (int is = 1; is <= gw.step; ++is) done = transport_step(gw, gw, gw, work, m) && done;
    }
    return done;
}

// A built four-season model (19 layers, 24 columns) ready for the transport.
void build_ready(ModelRecord& r, TransportWork& work) {
    ASSERT_TRUE(build_model(r.gw, r.gw, r.gw, r.gw.opt).ok());
    ASSERT_TRUE(prepare_transport(r.gw, r.gw, r.gw.opt.threads, work).ok());
}

}  // namespace

TEST(rhs_section, the_vector_passes_equal_the_reference_bit_for_bit) {
    for (const int nz : {1, 2, 4, 5}) {
        const int ncol = 9;
        Gw gw = small_section(ncol, nz, 0, 1);
        gw.istep = 1;
        gw.T_BC_now = -0.0;
        // Uneven coefficients, an open bottom, insulated ends.
        for (int k = 0; k <= nz + 1; ++k)
            for (int c = 1; c <= ncol; ++c)
                gw.diff_xz(c, k) = (k <= 1 ? 2.5e-7 : 6.3e-7) * (1.0 + 0.1 * ((c * 7 + k * 3) % 5));
        // Widths: columns 3 and 4 sum to 0.008 m, columns 5 and 6 to exactly 0.01 m (no
        // sideways exchange across either pair); negative widths count by magnitude.
        const double widths[ncol + 2] = {0.0, 3.1, -1.7, 0.004, 0.004, 0.005, 0.005, 2.2, 1.3, 0.8, 0.0};
        for (int c = 0; c <= ncol + 1; ++c) gw.dx_step(c, 1) = widths[c];
        // A field with zeros of both signs and borders with their own values; the interior of
        // the field differs from the state, which alone must count.
        for (int k = 0; k <= nz + 1; ++k)
            for (int c = 0; c <= ncol + 1; ++c) gw.temp_xz(c, k) = 100.0 + c - k;
        std::vector<double> cells(ncol * nz + 1, 0.0);
        for (int i = 1; i <= ncol * nz; ++i)
            cells[i] = (i % 4 == 0) ? 0.0 : (i % 4 == 1 ? -0.0 : 8.0 + 0.37 * i - 0.011 * i * i);
        // The state's layout; the reference gives the border slots -0 (they keep their values).
        const std::vector<double> y = as_state(gw, cells);
        std::vector<double> expected(y.size(), 1.0);
        rhs_section_reference(gw, gw, y.data(), expected.data());
        std::vector<bool> border(y.size(), true);
        for (int c = 1; c <= ncol; ++c)
            for (int k = 1; k <= nz; ++k) border[static_cast<std::size_t>(section_slot(ncol, c, k))] = false;
        const int n = static_cast<int>(y.size()) - 1;

        // The four-wide pass where the processor has it, and the two-wide one.
        for (const bool wide : {false, true}) {
            if (wide && !avx_pass_available()) continue;
            SCOPED_TRACE(testing::Message() << "nz " << nz << (wide ? " four-wide" : " two-wide"));
            TransportWork work;
            ASSERT_TRUE(prepare_transport(gw, gw, gw.opt.threads, work).ok());
            work.wide_vectors = wide;
            section_factors(gw, gw, work);

            std::vector<double> got(y.size(), 0.0);
            rhs_section(gw, gw, work, 0.0, y.data(), got.data());
            for (int j = 1; j <= n; ++j)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got[j]), std::bit_cast<std::uint64_t>(expected[j])) << j;
            for (int c = 0; c <= ncol + 1; ++c) EXPECT_TRUE(std::signbit(gw.temp_xz(c, 0)) && gw.temp_xz(c, 0) == 0.0);

            // The fused predictor: the same slopes, and h·slope + y for every slot.
            const double h = 1234.5;
            std::vector<double> slopes(y.size(), 0.0), pred(y.size(), 0.0);
            rhs_section_predict(gw, gw, work, 0.0, y.data(), slopes.data(), h, pred.data());
            for (int j = 1; j <= n; ++j) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(slopes[j]), std::bit_cast<std::uint64_t>(expected[j])) << j;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(pred[j]), std::bit_cast<std::uint64_t>(h * expected[j] + y[j]))
                    << j;
            }

            // The fused corrector: y taken as the predicted state from a start state and its
            // slopes k1 (-0 at the border, as the predictor's pass leaves them), one of them NaN
            // (its error term never counts), against the separate pass.
            std::vector<double> start(y.size(), 0.0), k1(y.size(), 0.0);
            for (int j = 1; j <= n; ++j) {
                start[j] = y[j] - 0.01 * j;
                k1[j] = border[static_cast<std::size_t>(j)] ? -0.0 : expected[j] * (1.0 + 0.003 * (j % 7));
            }
            k1[static_cast<std::size_t>(section_slot(ncol, 4, (nz + 1) / 2))] =
                std::numeric_limits<double>::quiet_NaN();
            // The largest error term in an inner cell of an inner column, which the contiguous pass does.
            k1[static_cast<std::size_t>(section_slot(ncol, 8, (nz + 1) / 2))] += 50.0;
            const HeunCorrector corr{2.0 * h, 0.5 * h};
            std::vector<double> want(y.size(), 0.0), y_new(y.size(), 0.0);
            const double want_err =
                heun_detail::correct(n, start.data(), k1.data(), expected.data(), corr, want.data());
            const double err =
                rhs_section_correct(gw, gw, work, 0.0, y.data(), k1.data(), start.data(), corr, y_new.data());
            EXPECT_EQ(std::bit_cast<std::uint64_t>(err), std::bit_cast<std::uint64_t>(want_err));
            for (int j = 1; j <= n; ++j)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(y_new[j]), std::bit_cast<std::uint64_t>(want[j])) << j;
        }
    }
}

TEST(rhs_section_reference, sums_the_four_faces_and_leaves_out_a_pair_of_a_centimetre_or_less) {
    // One cell with coefficient 1 everywhere: every face conducts H(1,1) = 2 over a summed
    // width of 1 m, so the slope is 2·(2-1) + 2·(3-1) + 2·(5-1) + 2·(9-1) = 30. With the western
    // pair 0.005 m + 0.005 m wide, the western term drops out and the eastern one is divided by
    // 0.505 m.
    struct Case {
        double west_width, own_width;
        double slope;
    };
    for (const Case& e : {Case{0.5, 0.5, 30.0}, Case{0.005, 0.005, 2.0 / 0.505 * 2.0 + 8.0 + 16.0}}) {
        Gw gw = small_section(1, 1, 0, 1);
        gw.istep = 1;
        for (int k = 0; k <= 2; ++k)
            for (int c = 0; c <= 2; ++c) gw.diff_xz(c, k) = 1.0;
        gw.dx_step(0, 1) = e.west_width;
        gw.dx_step(1, 1) = e.own_width;
        gw.dx_step(2, 1) = 0.5;
        std::vector<double> y(static_cast<std::size_t>(section_slots(1, 1)) + 1, 0.0), dydt(y.size(), 1.0);
        const auto at = [](int c, int k) { return static_cast<std::size_t>(section_slot(1, c, k)); };
        y[at(1, 1)] = 1.0;
        y[at(0, 1)] = 2.0;
        y[at(2, 1)] = 3.0;
        y[at(1, 0)] = 5.0;
        y[at(1, 2)] = 9.0;
        rhs_section_reference(gw, gw, y.data(), dydt.data());
        EXPECT_DOUBLE_EQ(dydt[at(1, 1)], e.slope) << e.west_width;
        for (std::size_t j = 1; j < y.size(); ++j) {
            if (j == at(1, 1)) continue;
            EXPECT_TRUE(dydt[j] == 0.0 && std::signbit(dydt[j])) << j;
        }
    }
}

TEST(rhs_section, on_a_built_model_equals_the_reference_bit_for_bit_in_every_pass_width) {
    // The model's own rows (26 slots, so the passes start off the vectors' alignment) after a
    // few steps of pumping, the state of a conduction in the middle of a step.
    ModelRecord r;
    TransportWork work;
    build_ready(r, work);
    Gw& gw = r.gw;
    gw.istep = 0;
    gw.T_BC_now = gw.T_BC[1];
    for (int s = 0; s < 2; ++s) ASSERT_TRUE(transport_step(gw, gw, gw, work, 1));
    section_factors(gw, gw, work);
    const std::size_t slots = static_cast<std::size_t>(section_slots(gw.ncol, gw.nz)) + 1;
    std::vector<double> y(slots, 0.0);
    for (int k = 0; k <= gw.nz + 1; ++k)
        for (int c = 0; c <= gw.ncol + 1; ++c)
            y[static_cast<std::size_t>(section_slot(gw.ncol, c, k))] =
                k == 0 ? gw.T_BC_now : gw.temp_xz(c, k) + 1e-3 * c;
    std::vector<double> want(slots, 1.0);
    rhs_section_reference(gw, gw, y.data(), want.data());
    for (const bool wide : {false, true}) {
        if (wide && !avx_pass_available()) continue;
        work.wide_vectors = wide;
        std::vector<double> got(slots, 1.0);
        rhs_section(gw, gw, work, 0.0, y.data(), got.data());
        for (std::size_t j = 1; j < slots; ++j)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got[j]), std::bit_cast<std::uint64_t>(want[j]))
                << j << " wide " << wide;
    }
}

TEST(rhs_section, cells_without_conductivity_exchange_nothing) {
    Gw gw = small_section(3, 2, 0, 1);  // all coefficients 0
    gw.istep = 1;
    for (int c = 0; c <= 4; ++c) gw.dx_step(c, 1) = 1.0;
    gw.T_BC_now = 5.0;
    TransportWork work;
    ASSERT_TRUE(prepare_transport(gw, gw, gw.opt.threads, work).ok());
    section_factors(gw, gw, work);
    const std::vector<double> y = as_state(gw, {0, 1, 2, 3, 4, 5, 6});
    std::vector<double> dydt(y.size(), 9.0);
    rhs_section(gw, gw, work, 0.0, y.data(), dydt.data());
    for (std::size_t j = 1; j < y.size(); ++j) EXPECT_EQ(dydt[j], 0.0) << j;
}

TEST(well_columns, pumping_well_fills_the_two_columns_beside_it_in_the_filter_layers) {
    for (const int up : {0, 2}) {
        Gw gw = small_section(5, 3, 1, 1);
        gw.ncol_up = up;
        gw.QB = {0.0, 1e-3};
        gw.TEB = {0.0, 14.0};
        well_columns(gw, gw, gw, 1);
        for (int k = 0; k <= 4; ++k)
            for (int c = 0; c <= 6; ++c)
                EXPECT_EQ(gw.temp_xz(c, k), (k == 2 && (c == up || c == up + 1)) ? 14.0 : 0.0) << c << "," << k;
    }
    Gw idle = small_section(5, 3, 1, 1);
    idle.QB = {0.0, 1e-20};  // not above 1e-20: the well is idle
    idle.TEB = {0.0, 14.0};
    well_columns(idle, idle, idle, 1);
    for (double v : idle.temp_xz.data) EXPECT_EQ(v, 0.0);
}

TEST(advective_shift, moves_the_water_away_from_the_well_on_both_sides) {
    struct Case {
        double ne, cvw, cvs;
        bool pumping;
        double expected[8];  // columns 0..7 of the filter layer afterwards
    };
    const Case cases[] = {
        // all heat in the water: each column takes its upstream neighbour's value
        {1.0, 4e6, 2e6, true, {0, 2, 2, 3, 3, 4, 5, 7}},
        {1.0, 4e6, 2e6, false, {0, 1, 1, 2, 3, 4, 5, 7}},
        // no water: nothing moves
        {0.0, 4e6, 2e6, true, {0, 1, 2, 3, 4, 5, 6, 7}},
        // equal shares: the mean of the column and its neighbour
        {0.5, 2e6, 2e6, true, {0, 1.5, 2, 3, 3.5, 4.5, 5.5, 7}},
    };
    for (const Case& t : cases) {
        Gw gw = small_section(6, 3, 1, 1);  // filter layer 2
        gw.ncol_up = 2;                     // well between columns 2 and 3
        gw.ne = t.ne;
        gw.cvw = t.cvw;
        gw.cvs = t.cvs;
        gw.cv = t.ne * t.cvw + (1 - t.ne) * t.cvs;
        gw.QB = {0.0, t.pumping ? 1e-3 : 0.0};
        for (int k = 0; k <= 4; ++k)
            for (int c = 0; c <= 7; ++c) gw.temp_xz(c, k) = c;
        advective_shift(gw, gw, gw, 1);
        for (int c = 0; c <= 7; ++c) {
            EXPECT_EQ(gw.temp_xz(c, 2), t.expected[c]) << "ne=" << t.ne << " pumping=" << t.pumping << " c=" << c;
            EXPECT_EQ(gw.temp_xz(c, 1), c);  // layers outside the filter only conduct
            EXPECT_EQ(gw.temp_xz(c, 3), c);
        }
    }
}

TEST(advective_shift, single_upstream_column_and_short_downstream_side_have_empty_sweeps) {
    Gw gw = small_section(2, 1, 0, 1);
    gw.ncol_up = 1;  // upstream sweep 1..0, downstream sweep 2..3: both empty
    gw.ne = 1.0;
    gw.cvw = gw.cv = 4e6;
    gw.QB = {0.0, 1e-3};
    for (int c = 0; c <= 3; ++c) gw.temp_xz(c, 1) = c;
    advective_shift(gw, gw, gw, 1);
    for (int c = 0; c <= 3; ++c) EXPECT_EQ(gw.temp_xz(c, 1), c);
}

TEST(advective_shift, consistent_form_lets_undisturbed_water_in_upstream_when_the_well_is_idle) {
    // An anomaly left in column 1 by the last pumping month must not be fed into the section
    // again each idle step: the regional flow brings undisturbed groundwater at its end.
    for (const Conduction mode : {Conduction::specified, Conduction::consistent}) {
        Gw gw = small_section(4, 1, 0, 1);
        gw.conduction = &conduction_form(mode);
        gw.ncol_up = 1;
        gw.istep = 1;
        gw.ne = 0.5;
        gw.cvw = gw.cvs = gw.cv = 2e6;
        gw.QB = {0.0, 0.0};
        gw.temp_ground(0, 1) = 10.0;
        for (int c = 0; c <= 5; ++c) gw.temp_xz(c, 1) = 4.0;  // a cold anomaly everywhere
        advective_shift(gw, gw, gw, 1);
        // Specified form: column 1 keeps its own; consistent: it takes half undisturbed water.
        EXPECT_EQ(gw.temp_xz(1, 1), mode == Conduction::consistent ? 7.0 : 4.0);
        EXPECT_EQ(gw.temp_xz(2, 1), 4.0);
    }
}

TEST(lateral_loss, widening_plume_mixes_in_undisturbed_water) {
    Gw gw = small_section(4, 1, 0, 1);
    gw.ncol_up = 1;
    gw.istep = 1;
    gw.Bmean = 10.0;
    gw.alfa = std::atan(0.5);  // w = 2 · 0.5 · 10 m = 10 m between centres 10 m apart
    for (int c = 0; c <= 5; ++c) gw.x_step(c, 1) = 10.0 * c;
    gw.temp_ground(1, 1) = 10.0;
    for (int c = 0; c <= 5; ++c) gw.temp_xz(c, 1) = 20.0;
    gw.temp_xz(5, 1) = 0.0;  // the border beyond the last column
    lateral_loss(gw, gw, gw);
    EXPECT_EQ(gw.temp_xz(1, 1), 20.0);  // well columns and upstream untouched
    EXPECT_EQ(gw.temp_xz(2, 1), 20.0);
    // (10·40/2 + 10·10) / 20 = 15: the cell drops by 5 K.
    EXPECT_NEAR(gw.temp_xz(3, 1), 15.0, 1e-12);
    // The last column pairs with the border: S = 20, (10·10 + 10·10) / 20 − 10 = 0 change.
    EXPECT_NEAR(gw.temp_xz(4, 1), 20.0, 1e-12);
}

TEST(lateral_loss, no_spreading_angle_changes_nothing) {
    Gw gw = small_section(5, 2, 0, 2);
    gw.istep = 1;
    gw.Bmean = 37.3;
    gw.alfa = 0.0;
    for (int c = 0; c <= 6; ++c) gw.x_step(c, 1) = 3.0 * c * c;
    gw.temp_ground(1, 1) = gw.temp_ground(1, 2) = -40.0;
    for (int k = 0; k <= 3; ++k)
        for (int c = 0; c <= 6; ++c) gw.temp_xz(c, k) = 7.0 + 0.3 * c - 1.1 * k;
    const GridArray before = gw.temp_xz;
    lateral_loss(gw, gw, gw);
    for (std::size_t i = 0; i < before.data.size(); ++i) EXPECT_NEAR(gw.temp_xz.data[i], before.data[i], 1e-12);
}

TEST(transport_step, uniform_ground_stays_uniform_through_a_year) {
    ModelRecord r;
    // Constant surface temperature, water returned without temperature change, and a steady
    // well: the columns keep their places, so only the well, shift, conduction and lateral
    // loss act on the field.
    modeltest::set_series(r.gw, {8e-4, 8e-4, 8e-4, 8e-4}, {0, 0, 0, 0}, {10.5, 10.5, 10.5, 10.5});
    TransportWork work;
    build_ready(r, work);
    Gw& gw = r.gw;
    run_year(gw, work);
    EXPECT_EQ(gw.istep, gw.nstep_year);
    for (int k = 0; k <= gw.nz + 1; ++k)
        for (int c = 0; c <= gw.ncol + 1; ++c) ASSERT_NEAR(gw.temp_xz(c, k), 10.5, 1e-12) << c << "," << k;
}

TEST(transport_step, warm_water_forms_a_plume_downstream_and_the_surface_row_holds_the_month) {
    ModelRecord r;
    modeltest::set_series(r.gw, {8e-4, 8e-4, 8e-4, 8e-4}, {5, 5, 5, 5}, {2, 9, 16, 9});
    TransportWork work;
    build_ready(r, work);
    Gw& gw = r.gw;
    gw.istep = 0;
    gw.T_BC_now = 2.0;
    transport_step(gw, gw, gw, work, 1);
    EXPECT_EQ(gw.istep, 1);
    for (int c = 0; c <= gw.ncol + 1; ++c) EXPECT_EQ(gw.temp_xz(c, 0), 2.0);
    const int k = gw.nzA + 1;
    const int first = gw.ncol_up + 1;
    // Beside the well the water is warmer than the ground; far downstream the field only
    // follows the season.
    EXPECT_GT(gw.temp_xz(first + 1, k) - gw.temp_ground(1, k), 1.0);
    EXPECT_NEAR(gw.temp_xz(gw.ncol, k), gw.temp_ground(1, k), 0.1);
}

TEST(transport_step, four_wide_and_two_wide_passes_give_the_same_field_through_a_year) {
    if (!avx_pass_available()) GTEST_SKIP() << "no four-wide pass here (no AVX, or built with VARN_AVX=OFF)";
    const auto year = [](bool wide) {
        ModelRecord r;
        modeltest::set_series(r.gw, {8e-4, 0, 4e-4, 8e-4}, {5, 0, -3, 5}, {2, 9, 16, 9});
        TransportWork work;
        build_ready(r, work);
        work.wide_vectors = wide;
        EXPECT_TRUE(run_year(r.gw, work));
        return r.gw.temp_xz;
    };
    const GridArray two = year(false);
    const GridArray four = year(true);
    for (int k = 0; k <= two.height + 1; ++k)
        for (int c = 0; c <= two.width + 1; ++c)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(four(c, k)), std::bit_cast<std::uint64_t>(two(c, k)))
                << c << "," << k;
}

TEST(transport_step, reports_a_conduction_that_spends_the_integrator_budget) {
    ModelRecord r;
    modeltest::set_series(r.gw, {8e-4, 8e-4, 8e-4, 8e-4}, {5, 5, 5, 5}, {2, 9, 16, 9});
    TransportWork work;
    build_ready(r, work);
    Gw& gw = r.gw;
    gw.T_BC_now = 2.0;
    // The first step's conduction starts at a tenth of the step: it needs more than one trial.
    gw.istep = 0;
    work.heun.trial_budget = 1;
    EXPECT_FALSE(transport_step(gw, gw, gw, work, 1));
    gw.istep = 0;
    work.heun.trial_budget = varn::kHeunTrialBudget;
    EXPECT_TRUE(transport_step(gw, gw, gw, work, 1));
}

TEST(temperatures_finite, finds_an_undefined_or_infinite_cell_of_the_section) {
    Gw gw = small_section(3, 4, 1, 2);
    for (int k = 0; k <= 5; ++k)
        for (int c = 1; c <= 3; ++c) gw.temp_xz(c, k) = 10.0 + c + k;
    EXPECT_TRUE(temperatures_finite(gw, gw));
    gw.temp_xz(2, 3) = std::nan("");
    EXPECT_FALSE(temperatures_finite(gw, gw));
    gw.temp_xz(2, 3) = 10.0;
    gw.temp_xz(3, 5) = -INFINITY;  // the row below the lowest layer counts too
    EXPECT_FALSE(temperatures_finite(gw, gw));
}

TEST(transport_step, any_number_of_threads_gives_the_same_field_through_a_year) {
    // Teams that cut even this small section (24 columns, 19 layers) into stretches and blocks
    // of layers of a few cells each, so that every edge between two threads' shares is crossed.
    const auto year = [](int threads, bool wide) {
        ModelRecord r;
        modeltest::set_series(r.gw, {8e-4, 0, 4e-4, 8e-4}, {5, 0, -3, 5}, {2, 9, 16, 9});
        TransportWork work;
        build_ready(r, work);
        work.wide_vectors = wide && avx_pass_available();
        if (threads > 1) {
            work.team = std::make_unique<ThreadTeam>(threads);
            work.min_share = 1;
        }
        EXPECT_TRUE(run_year(r.gw, work));
        return r.gw.temp_xz;
    };
    const GridArray one = year(1, true);
    for (const int threads : {2, 3, 5}) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads" << (wide ? " four-wide" : " two-wide"));
            const GridArray many = year(threads, wide);
            for (int k = 0; k <= one.height + 1; ++k)
                for (int c = 0; c <= one.width + 1; ++c)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(many(c, k)), std::bit_cast<std::uint64_t>(one(c, k)))
                        << c << "," << k;
        }
    }
}

TEST(rhs_section_correct, shared_among_threads_keeps_the_largest_error_term_and_skips_a_nan_one) {
    ModelRecord r;
    modeltest::set_series(r.gw, {8e-4, 8e-4, 8e-4, 8e-4}, {5, 5, 5, 5}, {2, 9, 16, 9});
    TransportWork work;
    build_ready(r, work);
    Gw& gw = r.gw;
    gw.istep = 1;
    gw.T_BC_now = 2.0;
    section_factors(gw, gw, work);
    const long long n = section_slots(gw.ncol, gw.nz);
    std::vector<double> y(static_cast<std::size_t>(n) + 1), start(y.size()), k1(y.size());
    for (long long j = 1; j <= n; ++j) {
        y[j] = 10.0 + 0.01 * static_cast<double>(j % 97);
        start[j] = y[j] - 0.002 * static_cast<double>(j % 13);
        k1[j] = 1e-7 * static_cast<double>(j % 11);
    }
    const HeunCorrector corr{3600.0, 1800.0};
    // The largest term in the last third of the section, a NaN term in the first; then the other
    // way round, so that each share holds the largest term once.
    const long long early = section_slot(gw.ncol, 3, 2);
    const long long late = section_slot(gw.ncol, gw.ncol - 2, gw.nz - 1);
    for (const auto& [big, nan] : {std::pair{late, early}, std::pair{early, late}}) {
        std::vector<double> k1_case = k1;
        k1_case[static_cast<std::size_t>(big)] += 1e-3;
        k1_case[static_cast<std::size_t>(nan)] = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> want(y.size()), got(y.size());
        work.team.reset();
        const double want_err =
            rhs_section_correct(gw, gw, work, 0.0, y.data(), k1_case.data(), start.data(), corr, want.data());
        EXPECT_TRUE(std::isfinite(want_err));
        for (const int threads : {2, 3}) {
            work.team = std::make_unique<ThreadTeam>(threads);
            work.min_share = 1;
            const double err =
                rhs_section_correct(gw, gw, work, 0.0, y.data(), k1_case.data(), start.data(), corr, got.data());
            EXPECT_EQ(std::bit_cast<std::uint64_t>(err), std::bit_cast<std::uint64_t>(want_err)) << threads;
            for (long long j = 1; j <= n; ++j)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got[j]), std::bit_cast<std::uint64_t>(want[j])) << j;
        }
    }
}
