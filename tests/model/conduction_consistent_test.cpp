#include "model/conduction_consistent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/model_grid.hpp"
#include "numerics/scalar.hpp"
#include "support/section_record.hpp"

namespace {

// A section of three columns and two layers: layer 1 unsaturated (heat capacity cvs = 2,
// coefficient 1, so conductivity 2), layer 2 saturated (cv = 4, coefficient 0.5, conductivity
// 2... or as a case sets it), the border columns without conductivity, the bottom insulated.
struct Section {
    Gw gw = testsupport::section_record({.ncol = 3, .nz = 2, .nzA = 1, .nzH = 1});
    ConsistentWork work;
    std::vector<double> y;  // one-based, column by column

    explicit Section(std::vector<double> widths, std::vector<double> dz = {0.5, 0.5, 0.5, 0.5}) {
        gw.cvs = 2.0;
        gw.cv = 4.0;
        gw.istep = 1;
        gw.DT_MAX = 1.0;
        gw.DT_MIN = 1e-6;  // a smallest step that closes no face
        for (int k = 0; k <= 3; ++k)
            for (int c = 1; c <= 3; ++c) gw.diff_xz(c, k) = k == 3 ? 0.0 : (k <= 1 ? 1.0 : 0.5);
        // Columns side by side along x.
        double x = 0.0;
        for (int c = 1; c <= 3; ++c) {
            gw.dx_step(c, 1) = widths[static_cast<std::size_t>(c - 1)];
            gw.x_step(c, 1) = x + 0.5 * std::fabs(gw.dx_step(c, 1));
            x += std::fabs(gw.dx_step(c, 1));
        }
        gw.dz = dz;
        gw.T_BC_now = 0.0;
        refresh();
        y = {0.0, 1.0, 2.0, 5.0, 7.0, 11.0, 13.0};  // T(c, k) = y[(c-1)·2 + k]
    }
    void refresh() {
        prepare_consistent(gw, gw, work);
        consistent_factors(gw, gw, gw, work);
    }
    std::vector<double> rhs() {
        std::vector<double> d(7, 0.0);
        rhs_section_consistent(gw, gw, work, 0.0, y.data(), d.data());
        return d;
    }
};

// Two half-cells in series: sizes a and b, conductivities la and lb.
double series(double a, double la, double b, double lb) { return 1.0 / (0.5 * a / la + 0.5 * b / lb); }

}  // namespace

TEST(rhs_section_consistent, conducts_through_the_half_cells_in_series_and_divides_by_own_capacity_and_size) {
    Section s({2.0, 1.0, -4.0});  // an upstream-moving column counts with its magnitude
    const auto d = s.rhs();
    // Conductivity 2 in both layers (1·2 and 0.5·4). Column 1, layer 1 (C = 2, 2 m wide, 0.5 m
    // thick): east face through 1 m and 0.5 m of ground, the surface half a layer above the
    // centre, the face below through two half-layers.
    const double east = series(2.0, 2.0, 1.0, 2.0) * (5.0 - 1.0);
    const double top = 2.0 * 2.0 / 0.5 * (0.0 - 1.0);
    const double below = series(0.5, 2.0, 0.5, 2.0) * (2.0 - 1.0);
    EXPECT_DOUBLE_EQ(d[1], east / (2.0 * 2.0) + (top + below) / (2.0 * 0.5));
    // Column 2, layer 2 (C = 4, 1 m wide): west and east, the face above; insulated bottom.
    const double side = series(2.0, 2.0, 1.0, 2.0) * (2.0 - 7.0) + series(1.0, 2.0, 4.0, 2.0) * (13.0 - 7.0);
    EXPECT_DOUBLE_EQ(d[4], side / (4.0 * 1.0) + series(0.5, 2.0, 0.5, 2.0) * (5.0 - 7.0) / (4.0 * 0.5));
}

TEST(rhs_section_consistent, a_column_of_a_centimetre_or_less_exchanges_nothing_sideways) {
    for (const double narrow : {0.01, 0.004, 0.0}) {
        Section s({2.0, narrow, 4.0});
        const auto d = s.rhs();
        // The narrow column's neighbours keep only their vertical exchange.
        const double vertical = (2.0 * 2.0 / 0.5 * (0.0 - 1.0) + 4.0 * (2.0 - 1.0)) / (2.0 * 0.5);
        EXPECT_DOUBLE_EQ(d[1], vertical) << narrow;
        EXPECT_DOUBLE_EQ(d[6], 4.0 * (11.0 - 13.0) / (4.0 * 0.5)) << narrow;
    }
    Section open({2.0, 0.0100001, 4.0});
    EXPECT_NE(open.rhs()[6], 4.0 * (11.0 - 13.0) / (4.0 * 0.5));
}

TEST(rhs_section_consistent, a_face_stiffer_than_the_smallest_step_is_closed) {
    // Face 2|3 evens out the 0.1 m column at a rate series(3, 2, 0.1, 2) / (C·0.1) ≈ 3.2/s in
    // layer 2: a smallest step of 1 s makes it stiff (rate·step > 0.1), one of 1 µs does not.
    Section s({2.0, 3.0, 0.1});
    const double closed_layer2 = series(0.5, 2.0, 0.5, 2.0) * (11.0 - 13.0) / (4.0 * 0.5);
    EXPECT_NE(s.rhs()[6], closed_layer2);
    s.gw.DT_MIN = 1.0;
    s.refresh();
    EXPECT_DOUBLE_EQ(s.rhs()[6], closed_layer2);
}

TEST(rhs_section_consistent, a_column_lying_on_its_downstream_neighbour_is_closed_sideways) {
    // Column 1 moved on top of column 2 (as the last upstream column of a weak well does).
    Section s({2.0, 2.0, 2.0});
    const auto apart = s.rhs();
    s.gw.x_step(1, 1) = s.gw.x_step(2, 1) - 0.1;
    s.refresh();
    const auto d = s.rhs();
    EXPECT_DOUBLE_EQ(d[1], (2.0 * 2.0 / 0.5 * (0.0 - 1.0) + 4.0 * (2.0 - 1.0)) / (2.0 * 0.5));
    EXPECT_NE(d[1], apart[1]);
    // Column 2 still exchanges with column 3.
    EXPECT_NE(d[3], (2.0 * 2.0 / 0.5 * (0.0 - 5.0) + 4.0 * (7.0 - 5.0)) / (2.0 * 0.5));
}

TEST(rhs_section_consistent, conserves_heat_between_cells_of_unequal_size_and_heat_capacity) {
    // The heat the cells gain (C·width·thickness times the rate) is what enters through the
    // surface, also where the heat capacity changes from one layer to the next.
    Section s({3.0, 0.7, 12.5}, {0.5, 0.5, 2.0, 2.0});
    const auto d = s.rhs();
    double total = 0.0, scale = 0.0, surface = 0.0;
    for (int c = 1; c <= 3; ++c) {
        const double w = std::fabs(s.gw.dx_step(c, 1));
        surface += w * 2.0 * 2.0 / 0.5 * (0.0 - s.y[static_cast<std::size_t>((c - 1) * 2 + 1)]);
        for (int k = 1; k <= 2; ++k) {
            const double cell = d[static_cast<std::size_t>((c - 1) * 2 + k)] * w *
                                s.gw.dz[static_cast<std::size_t>(k)] * layer_capacity(s.gw, s.gw, k);
            total += cell;
            scale += std::fabs(cell);
        }
    }
    EXPECT_GT(scale, 1.0);
    EXPECT_NEAR(total, surface, 1e-12 * scale);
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
    const HeunOutcome r = conduct_consistent(s.gw, s.gw, s.gw, s.work, heun, state.data(), 86400.0, 86400.0);
    EXPECT_EQ(r.warnings, 0);
    EXPECT_FALSE(r.budget_spent);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(state[static_cast<std::size_t>(i)], 6.5);
    for (int c = 0; c <= 4; ++c) EXPECT_EQ(s.gw.temp_xz(c, 0), 6.5);
}

TEST(conduct_consistent, the_watched_fluxes_are_the_heat_the_cells_gained) {
    // Integrated over a step, the flux through the surface is the change of C·ΔT·volume of the
    // section (the bottom is insulated and the ends closed).
    Section s({2.0, 1.0, 4.0}, {0.5, 0.5, 2.0, 2.0});
    s.gw.T_BC_now = -2.0;
    s.gw.ACCUR = 0.001;
    s.gw.DT_INIT = 0.1;
    s.gw.DT_MIN = 0.0001;
    std::vector<double> state = s.y;
    HeunScratch heun;
    BoundaryWatch watch;
    conduct_consistent(s.gw, s.gw, s.gw, s.work, heun, state.data(), 0.5, 0.5, &watch);
    double gained = 0.0;
    for (int c = 1; c <= 3; ++c)
        for (int k = 1; k <= 2; ++k) {
            const std::size_t i = static_cast<std::size_t>((c - 1) * 2 + k);
            gained += layer_capacity(s.gw, s.gw, k) * std::fabs(s.gw.dx_step(c, 1)) *
                      s.gw.dz[static_cast<std::size_t>(k)] * (state[i] - s.y[i]);
        }
    EXPECT_LT(gained, -1.0);
    EXPECT_NEAR(watch.surface, gained, 1e-9 * std::fabs(gained));
    EXPECT_EQ(watch.bottom, 0.0);
}

TEST(rhs_vertical_consistent, is_the_sections_vertical_exchange_of_one_column) {
    Section s({2.0, 2.0, 2.0}, {0.5, 0.5, 2.0, 2.0});
    s.y = {0.0, 3.0, 4.0, 3.0, 4.0, 3.0, 4.0};  // every column alike: nothing flows sideways
    s.gw.T_BC_now = 1.0;
    const auto section = s.rhs();
    const double profile[3] = {0.0, 3.0, 4.0};
    double d[3] = {0, 0, 0};
    rhs_vertical_consistent(s.gw, s.gw, s.gw, 0.0, profile, d);
    EXPECT_DOUBLE_EQ(d[1], section[1]);
    EXPECT_DOUBLE_EQ(d[2], section[2]);
}

TEST(consistent_work_doubles, counts_what_prepare_consistent_allocates) {
    Section s({2.0, 1.0, 4.0});
    const auto& w = s.work;
    EXPECT_EQ(static_cast<double>(w.gx.size() + w.inv_w.size() + w.gz.size() + w.inv_cap.size() + w.inv_cdz.size()),
              consistent_work_doubles(s.gw.ncol, s.gw.nz));
}
