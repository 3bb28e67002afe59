/*
 * Checks the building blocks of the plan view one at a time: finding warm and cold stretches in a
 * temperature profile, the half-width of the well's water at a distance x, the slopes of lateral
 * conduction, and the width an anomaly reaches across the flow. The tests share a fixture whose Gw
 * holds the site values and one column with one layer, so a single conduction coefficient governs
 * a case and must be set before the call that uses it. Faults and warnings are counted in
 * ModelNotes, and the log is read back where it must stay empty.
 */
#include "model/plan_view_tools.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "plan_view_site.hpp"
#include "support/files.hpp"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;

// A site with a capture width of 20 m at the peak flow, an output spacing of 5 m and a log.
class PlanViewTools : public ::testing::Test {
protected:
    void SetUp() override {
        modeltest::set_plan_site(gw, 20.0, (dir / "log.txt").string());
        ASSERT_NE(gw.log, nullptr);
        gw.nzA = 0;
        gw.nz = 1;
        gw.ncol = 1;
        gw.diff_xz = alloc_grid(gw.ncol, gw.nz);
    }
    // Runs even when the assertion in SetUp fails, so the log may be null here.
    void TearDown() override {
        if (gw.log != nullptr) std::fclose(gw.log);
    }
    // The flush comes first because text still in the stdio buffer would be missing from the file,
    // and a check for an empty log would pass wrongly.
    std::string log_text() {
        std::fflush(gw.log);
        return read_file(dir / "log.txt");
    }
    // Peak flow that belongs to Bmax.
    double q_peak() const { return gw.Bmax * gw.H * gw.kf * gw.j; }
    void set_lateral_conduction(double d) { gw.diff_xz(1, gw.nzA + 1) = d; }

    ScratchDir dir;
    Gw gw;
};

// Point i of the profile lies at x0 + (i - 1)·Gdx, but a stretch closed by point i ends at x0 +
// i·Gdx. For {10, 12, 12, 10} the first warm point is 2 and the closing point is 4, hence {1, 4}.
struct ScanCase {
    const char* what;
    bool above;
    std::vector<double> values;           // v[1..n]
    std::vector<std::array<int, 2>> got;  // each stretch as (start, end) in spacings from x0
};

TEST_F(PlanViewTools, scans_find_stretches_beyond_the_threshold) {
    const double x0 = -5.0;
    const std::vector<ScanCase> cases = {
        {"warm stretch ends one spacing past the first cooler point", true, {10, 12, 12, 10, 0.0}, {{1, 4}}},
        {"cold stretch mirrors it", false, {10, 8, 8, 10}, {{1, 4}}},
        {"0.0 beyond the last column does not end a warm stretch", true, {10, 12, 0.0, 12, 12}, {{1, 5}}},
        {"a cooler point after the 0.0 ends it", true, {10, 12, 0.0, 10, 12}, {{1, 4}, {4, 5}}},
        {"a stretch up to the last point ends one spacing past it", true, {10, 10, 12, 12}, {{2, 4}}},
        {"a value on the threshold neither starts nor ends", true, {11, 12, 11, 10}, {{1, 4}}},
        {"cold: a value on the threshold neither starts nor ends", false, {9, 8, 9, 10}, {{1, 4}}},
        {"0.0 never starts a cold stretch", false, {10, 0.0, 10}, {}},
        {"0.0 inside a cold stretch does not end it", false, {10, 8, 0.0, 8}, {{1, 4}}},
        {"an empty profile has no stretch", true, {}, {}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The scans count from 1. Slot 0 holds -1.0, which is below the cold threshold of 9 and
        // would show up as a cold stretch if it were read.
        std::vector<double> v(c.values.size() + 1, -1.0);
        for (std::size_t i = 0; i < c.values.size(); ++i) v[i + 1] = c.values[i];
        std::array<double, kMaxIntervals + 1> starts{}, ends{};
        const int n = static_cast<int>(c.values.size());
        const int k = c.above ? intervals_above(gw, n, x0, v.data(), starts.data(), ends.data(), 1.0, 10.0)
                              : intervals_below(gw, n, x0, v.data(), starts.data(), ends.data(), 1.0, 10.0);
        // Fatal on a mismatch, because the loop below uses k to index the expected stretches.
        ASSERT_EQ(k, static_cast<int>(c.got.size()));
        for (int i = 1; i <= k; ++i) {
            EXPECT_EQ(starts[i], x0 + c.got[i - 1][0] * gw.Gdx);
            EXPECT_EQ(ends[i], x0 + c.got[i - 1][1] * gw.Gdx);
        }
    }
}

TEST_F(PlanViewTools, scan_positions_are_products_not_running_sums) {
    gw.Gdx = 0.1;
    const int n = 31;
    std::vector<double> v(n + 1, 10.0);
    v[30] = 12.0;  // a one-point stretch, ended by point 31
    double running = 0.0;
    for (int i = 1; i <= 29; ++i) running += gw.Gdx;
    // The comparisons below are exact, so they detect a running sum only if rounding really
    // separates it from the product at this spacing.
    ASSERT_NE(running, 29 * gw.Gdx);  // otherwise the case could not tell the two apart

    std::array<double, kMaxIntervals + 1> starts{}, ends{};
    ASSERT_EQ(intervals_above(gw, n, 0.0, v.data(), starts.data(), ends.data(), 1.0, 10.0), 1);
    // Point 30 starts the stretch at 29 spacings; point 31 closes it at 31, one spacing past its
    // own position.
    EXPECT_EQ(starts[1], 0.0 + 29 * gw.Gdx);
    EXPECT_EQ(ends[1], 0.0 + 31 * gw.Gdx);
}

TEST_F(PlanViewTools, scans_keep_the_first_nine_stretches_and_write_nothing_beyond) {
    for (const bool above : {true, false}) {
        SCOPED_TRACE(above ? "warm" : "cold");
        const double odd = above ? 12.0 : 8.0;
        std::vector<double> v(1, 0.0);
        for (int i = 0; i < 12; ++i) {  // twelve one-point stretches
            v.push_back(odd);
            v.push_back(10.0);
        }
        const int n = static_cast<int>(v.size()) - 1;
        // Two guard slots after the ten usable ones.
        std::array<double, kMaxIntervals + 3> starts{}, ends{};
        starts[10] = starts[11] = ends[10] = ends[11] = -999.0;
        const int k = above ? intervals_above(gw, n, 0.0, v.data(), starts.data(), ends.data(), 1.0, 10.0)
                            : intervals_below(gw, n, 0.0, v.data(), starts.data(), ends.data(), 1.0, 10.0);
        EXPECT_EQ(k, 9);
        // Stretch k starts at point 2k - 1 and is closed by point 2k, so it runs from 2k - 2 to 2k
        // spacings. The ninth therefore runs from 16 to 18.
        EXPECT_EQ(starts[9], 16 * gw.Gdx);
        EXPECT_EQ(ends[9], 18 * gw.Gdx);
        for (const int g : {10, 11}) {
            EXPECT_EQ(starts[g], -999.0);
            EXPECT_EQ(ends[g], -999.0);
        }
    }
}

TEST_F(PlanViewTools, capture_halfwidth_at_the_well_is_a_quarter_of_the_capture_width) {
    ModelNotes notes;
    const double w = capture_halfwidth(gw, 0.0, q_peak(), 0.5 * gw.Bmax, 0.01, 0.001, &notes);
    // On the boundary x = -y·cos(m·y)/sin(m·y), x = 0 needs m·y = pi/2. With m = 2·pi/Bmax at the
    // peak flow this gives y = Bmax/4, here 5 m.
    EXPECT_NEAR(w, gw.Bmax / 4, 0.001);
    EXPECT_TRUE(notes.empty());
}

TEST_F(PlanViewTools, capture_halfwidth_lies_on_the_boundary_of_the_well_water) {
    // Points of the boundary x = -y·cos(m·y)/sin(m·y), upstream and downstream of the well.
    const double m = 6.2831853071796 * gw.H * gw.kf * gw.j / q_peak();
    // With Bmax = 20 m the half-widths 4, 6.67 and 9 m belong to x of about -1.3, 3.8 and 27.7 m.
    // Bmax/4 separates points upstream of the well from those downstream.
    for (const double y : {0.2 * gw.Bmax, gw.Bmax / 3, 0.45 * gw.Bmax}) {
        const double x = -y * std::cos(m * y) / std::sin(m * y);
        SCOPED_TRACE(x);
        EXPECT_NEAR(capture_halfwidth(gw, x, q_peak(), 0.5 * gw.Bmax, 0.01, 0.001), y, 0.01);
    }
}

TEST_F(PlanViewTools, capture_halfwidth_upstream_of_the_stagnation_point_is_the_error_value) {
    ModelNotes notes;
    // As y goes to 0 the boundary tends to x = -Bmax/(2·pi), about -3.2 m. At x = -20 m there is
    // no half-width to find.
    EXPECT_EQ(capture_halfwidth(gw, -gw.Bmax, q_peak(), 0.5 * gw.Bmax, 0.01, 0.001, &notes), -3.0);
    EXPECT_EQ(notes.count(NoteKind::plan_view_fault), 1);
    EXPECT_EQ(log_text(), "");  // the driver writes the note
}

TEST_F(PlanViewTools, capture_halfwidth_without_convergence_is_plus_three) {
    // With a zero accuracy no step is ever small enough, and cos never hits 0.0 exactly.
    ModelNotes notes;
    // Unlike -3.0, this value could pass for a real half-width of 3 m; the counted fault tells
    // them apart.
    EXPECT_EQ(capture_halfwidth(gw, 0.0, q_peak(), 0.5 * gw.Bmax, 0.01, 0.0, &notes), 3.0);
    EXPECT_EQ(notes.count(NoteKind::plan_view_fault), 1);
}

TEST_F(PlanViewTools, rhs_lateral_divides_the_coefficient_by_the_spacing_once_and_holds_both_ends) {
    gw.Gdx = 4.0;
    gw.ny_lat = 4;
    set_lateral_conduction(2.0);
    // The 100.0 in slots 0 and 5 lies outside the profile and would distort a slope that used it.
    // The -7.0 in dydt shows which slots are left unwritten.
    const double y[6] = {100.0, 1.0, 4.0, 9.0, 16.0, 100.0};
    double dydt[6] = {-7.0, -7.0, -7.0, -7.0, -7.0, -7.0};
    rhs_lateral(gw, gw, 0.0, y, dydt);
    EXPECT_EQ(dydt[1], 0.0);
    EXPECT_EQ(dydt[2], 1.0);  // (2/4)·(9 + 1 - 8)
    EXPECT_EQ(dydt[3], 1.0);  // (2/4)·(16 + 4 - 18)
    EXPECT_EQ(dydt[4], 0.0);
    EXPECT_EQ(dydt[0], -7.0);
    EXPECT_EQ(dydt[5], -7.0);
}

TEST_F(PlanViewTools, rhs_lateral_up_to_a_front_forms_those_slopes_only) {
    gw.Gdx = 4.0;
    gw.ny_lat = 5;
    set_lateral_conduction(2.0);
    const double y[7] = {100.0, 1.0, 4.0, 9.0, 16.0, 25.0, 100.0};
    double whole[7], part[7];
    rhs_lateral(gw, gw, 0.0, y, whole);
    // The front is not a held end: with m = 2 the slope at point 2 must still be 1.0, formed with
    // point 3 beyond the front. Only the profile's own ends, 1 and 5, have a slope of zero.
    for (const int m : {1, 2, 4, 5}) {
        for (double& d : part) d = -7.0;
        rhs_lateral(gw, gw, 0.0, y, part, m);
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(part[i], i <= m ? whole[i] : -7.0) << m << " " << i;
        EXPECT_EQ(part[0], -7.0);
        EXPECT_EQ(part[6], -7.0);
    }
}

TEST_F(PlanViewTools, lateral_spread_sets_the_profile_length) {
    lateral_spread(gw, gw, 10.0, 50.0, 14.0, 10.0);
    // The 10 is Bmax / 2, not the half-width argument of the same size; a half-width of 100 m in
    // the cases further down is still cut at slot 3.
    EXPECT_EQ(gw.ny_lat, 3);  // round(10 / 5) + 1
}

// The expected width is the full one, 2·Gdx times the last slot that is still 1 K off Tm: slot 2
// gives 2·5·2 = 20 m. A centre exactly at Tm skips the slots and gives 2·W, so 7.3 becomes 14.6.
struct SpreadCase {
    const char* what;
    double W, Tc, Tm, width;
};

TEST_F(PlanViewTools, lateral_spread_without_conduction_keeps_the_drawn_profile) {
    // Warm profile 14, 12.5, 11, 10: slot 2 is the last at Tm + 1. Cold profile 4, 7.5, 11:
    // the line still ends at Tm + 1, so only slot 1 is at or below Tm - 1.
    const std::vector<SpreadCase> cases = {
        {"warm", 10.0, 14.0, 10.0, 20.0},
        {"cold", 10.0, 4.0, 10.0, 10.0},
        {"centre at the aquifer temperature gives the half-width itself", 7.3, 10.0, 10.0, 14.6},
        {"half-width below half a spacing: only the centre line", 2.0, 14.0, 10.0, 0.0},
        {"the error half-width -3: only the centre line", -3.0, 14.0, 10.0, 0.0},
        {"cold, only the centre line", 2.0, 4.0, 10.0, 0.0},
        {"half-width wider than the profile is cut at its end", 100.0, 14.0, 10.0, 30.0},
        {"a warm centre less than 1 K warm reaches no slot", 2.0, 10.5, 10.0, 0.0},
        {"a cold centre less than 1 K cold reaches no slot", 10.0, 9.5, 10.0, 0.0},
    };
    for (const SpreadCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lateral_spread(gw, gw, c.W, 50.0, c.Tc, c.Tm), c.width);
    }
}

TEST_F(PlanViewTools, lateral_conduction_widens_a_warm_anomaly) {
    // The profile gets round(30 / 5) + 1 = 7 as its length instead of 3, which leaves room to
    // widen past slot 2, where the drawn line ends.
    gw.Bmax = 60.0;
    // Must run before the coefficient is set, as it supplies the width without conduction.
    const double drawn = lateral_spread(gw, gw, 10.0, 100.0, 20.0, 10.0);
    set_lateral_conduction(1e-6);
    ModelNotes notes;
    const double spread = lateral_spread(gw, gw, 10.0, 100.0, 20.0, 10.0, nullptr, &notes);
    EXPECT_EQ(drawn, 20.0);
    EXPECT_GT(spread, drawn);
    EXPECT_LE(spread, 2 * gw.Gdx * gw.ny_lat);
    EXPECT_TRUE(notes.empty());
}

TEST_F(PlanViewTools, lateral_conduction_can_pull_a_weak_anomaly_below_one_kelvin) {
    // The line 10.5, 10.75, 11 reaches Tm + 1 only at its end; conduction lowers that slot.
    set_lateral_conduction(1e-6);
    // Without conduction slot 2, at exactly 11, would count and give 20 m. Its neighbours are
    // 10.75 and 10, so any conduction takes it below the threshold and no slot is left.
    EXPECT_EQ(lateral_spread(gw, gw, 10.0, 100.0, 10.5, 10.0), 0.0);
}

TEST_F(PlanViewTools, lateral_spread_notes_a_warning_for_steps_below_the_smallest) {
    gw.Bmax = 60.0;
    set_lateral_conduction(1e-3);
    gw.DT_INIT = 1.0;
    gw.DT_MIN = 1.0;  // no halving allowed
    gw.DT_MAX = 1e6;
    ModelNotes notes;
    lateral_spread(gw, gw, 10.0, 100.0, 20.0, 10.0, nullptr, &notes);
    // The number of warnings depends on how many steps the integrator takes, so only their
    // presence is checked. Too small a step is a solver warning and must not count as a plan view
    // fault.
    EXPECT_GT(notes.count(NoteKind::solver_warning), 0);
    EXPECT_EQ(notes.count(NoteKind::plan_view_fault), 0);
    EXPECT_EQ(log_text(), "");
}

}  // namespace
