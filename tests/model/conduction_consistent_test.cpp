#include "model/conduction_consistent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/ground_temperature.hpp"
#include "numerics/scalar.hpp"

namespace {

// A section of three columns and two layers, all coefficients 1 inside (twice the harmonic
// mean of a pair is 2), the border columns without conductivity, layers 0.5 m thick.
struct Section {
    Gw gw;
    ConsistentWork work;
    std::vector<double> y;  // one-based, column by column

    explicit Section(std::vector<double> widths) {
        gw.ncol = 3;
        gw.nz = 2;
        gw.nstep_year = 1;
        gw.istep = 1;
        gw.diff_xz = alloc_grid(3, 2);
        gw.temp_xz = alloc_grid(3, 2);
        gw.dx_step = alloc_grid(3, 1);
        for (int k = 0; k <= 3; ++k)
            for (int c = 1; c <= 3; ++c) gw.diff_xz(c, k) = k == 3 ? 0.0 : 1.0;
        for (int c = 1; c <= 3; ++c) gw.dx_step(c, 1) = widths[static_cast<std::size_t>(c - 1)];
        gw.dz.assign(4, 0.5);
        gw.T_BC_now = 0.0;
        prepare_consistent(gw, work);
        consistent_factors(gw, work);
        y = {0.0, 1.0, 2.0, 5.0, 7.0, 11.0, 13.0};  // T(c, k) = y[(c-1)·2 + k]
    }
    std::vector<double> rhs() {
        std::vector<double> d(7, 0.0);
        rhs_section_consistent(gw, work, 0.0, y.data(), d.data());
        return d;
    }
};

}  // namespace

TEST(rhs_section_consistent, divides_each_exchange_by_the_cells_own_width_and_thickness) {
    Section s({2.0, 1.0, -4.0});  // an upstream-moving column counts with its magnitude
    const auto d = s.rhs();
    // Column 1, layer 1: east face 2/(2+1)·(5−1), divided by its own width 2; the surface
    // face 2/(0.5+0.5)·(0−1) and the face below 2/1·(2−1), divided by dz 0.5.
    EXPECT_DOUBLE_EQ(d[1], (2.0 / 3.0 * (5.0 - 1.0)) / 2.0 + (2.0 * (0.0 - 1.0) + 2.0 * (2.0 - 1.0)) / 0.5);
    // Column 2, layer 2: west 2/3·(2−7) and east 2/5·(13−7) over width 1; above 2·(5−7);
    // below the insulated bottom.
    EXPECT_DOUBLE_EQ(d[4], (2.0 / 3.0 * (2.0 - 7.0) + 2.0 / 5.0 * (13.0 - 7.0)) / 1.0 + 2.0 * (5.0 - 7.0) / 0.5);
    // Column 3, layer 1: west 2/5·(5−11) over width 4.
    EXPECT_DOUBLE_EQ(d[5], (2.0 / 5.0 * (5.0 - 11.0)) / 4.0 + (2.0 * (0.0 - 11.0) + 2.0 * (13.0 - 11.0)) / 0.5);
}

TEST(rhs_section_consistent, a_column_of_a_centimetre_or_less_exchanges_nothing_sideways) {
    for (const double narrow : {0.01, 0.004, 0.0}) {
        Section s({2.0, narrow, 4.0});
        const auto d = s.rhs();
        // Every cell keeps only its vertical exchange, the narrow column's neighbours included.
        EXPECT_DOUBLE_EQ(d[1], (2.0 * (0.0 - 1.0) + 2.0 * (2.0 - 1.0)) / 0.5) << narrow;
        EXPECT_DOUBLE_EQ(d[4], 2.0 * (5.0 - 7.0) / 0.5) << narrow;
        EXPECT_DOUBLE_EQ(d[6], 2.0 * (11.0 - 13.0) / 0.5) << narrow;
    }
    Section open({2.0, 0.0100001, 4.0});
    EXPECT_NE(open.rhs()[4], 2.0 * (5.0 - 7.0) / 0.5);
}

TEST(rhs_section_consistent, conserves_heat_between_cells_of_unequal_size) {
    // Without exchange at the surface, the heat the cells hold (temperature times width
    // times thickness, one heat capacity) does not change.
    Section s({3.0, 0.7, 12.5});
    for (int c = 1; c <= 3; ++c) s.gw.diff_xz(c, 0) = 0.0;
    s.gw.dz = {0.5, 0.5, 2.0, 2.0};
    prepare_consistent(s.gw, s.work);
    consistent_factors(s.gw, s.work);
    const auto d = s.rhs();
    double total = 0.0, scale = 0.0;
    for (int c = 1; c <= 3; ++c)
        for (int k = 1; k <= 2; ++k) {
            const double cell = d[static_cast<std::size_t>((c - 1) * 2 + k)] * std::fabs(s.gw.dx_step(c, 1)) *
                                s.gw.dz[static_cast<std::size_t>(k)];
            total += cell;
            scale += std::fabs(cell);
        }
    EXPECT_GT(scale, 1.0);
    EXPECT_NEAR(total, 0.0, 1e-12 * scale);
}

TEST(conduct_consistent, a_uniform_section_stays_as_it_is_and_the_surface_row_is_set) {
    Section s({2.0, 1.0, 4.0});
    s.gw.T_BC_now = 6.5;
    s.gw.ACCUR = 0.001;
    s.gw.DT_INIT = 0.1;
    s.gw.DT_MIN = 0.0001;
    for (int k = 0; k <= 3; ++k)
        for (int c = 0; c <= 4; ++c) s.gw.temp_xz(c, k) = k == 0 ? -3.0 : 6.5;
    std::vector<double> state(7, 6.5);
    HeunScratch heun;
    const HeunOutcome r = conduct_consistent(s.gw, s.work, heun, state.data(), 86400.0, 86400.0);
    EXPECT_EQ(r.warnings, 0);
    EXPECT_FALSE(r.budget_spent);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(state[static_cast<std::size_t>(i)], 6.5);
    for (int c = 0; c <= 4; ++c) EXPECT_EQ(s.gw.temp_xz(c, 0), 6.5);
}

TEST(rhs_vertical_consistent, is_the_established_exchange_divided_by_the_layers_thickness) {
    Gw gw;
    gw.ncol = 1;
    gw.nz = 3;
    gw.diff_xz = alloc_grid(1, 3);
    for (int k = 0; k <= 4; ++k) gw.diff_xz(1, k) = 0.5 + 0.25 * k;
    gw.dz = {1.0, 0.5, 2.0, 0.25, 1.0};
    gw.T_BC_now = 1.0;
    gw.T_BCm = 9.0;
    const double y[4] = {0.0, 3.0, 4.0, 8.0};
    double specified[4] = {0, 0, 0, 0};
    double consistent[4] = {0, 0, 0, 0};
    rhs_vertical(gw, 0.0, y, specified);
    rhs_vertical_consistent(gw, 0.0, y, consistent);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NE(specified[i], 0.0);
        EXPECT_DOUBLE_EQ(consistent[i], specified[i] / gw.dz[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(consistent_work_doubles, counts_what_prepare_consistent_allocates) {
    Section s({2.0, 1.0, 4.0});
    const auto& w = s.work;
    EXPECT_EQ(static_cast<double>(w.gx.size() + w.inv_w.size() + w.gz.size() + w.inv_dz.size()),
              consistent_work_doubles(s.gw.ncol, s.gw.nz));
}
