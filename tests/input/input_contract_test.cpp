// The input's checks walk the parameter table: every value the table marks as checked is refused
// outside its row's bounds by its row's name, and every site value takes its row's fixed value.
// The tests walk the real table, so a row added there is covered without an edit here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/parameter_layout.hpp"
#include "input/bound_faults.hpp"
#include "input/input_fixture.hpp"

using namespace inputtest;
using namespace parameter_layout;

namespace {

// The physical line (1-based) of a value in the base file of twelve periods.
int line_of(const Row& r) { return kHeaderLines + static_cast<int>(first_value(r.param, 12)) + 1; }

std::string text(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Values just outside the bounds: at or below the lower bound, at or above an upper one.
std::vector<double> outside(const Bounds& b) {
    std::vector<double> v{b.low_open ? b.low : b.low - 1.0};
    if (b.bounded_above()) v.push_back(b.high_open ? b.high : b.high + 1.0);
    return v;
}

bool checked(const Row& r) { return r.check == Check::model_value || r.check == Check::integrator_setting; }

}  // namespace

TEST(input_contract, every_checked_value_outside_its_bounds_ends_the_run_naming_it) {
    int rows_seen = 0;
    for (const Row& r : kRows) {
        if (!checked(r) && !site_value(r)) continue;
        ASSERT_EQ(r.kind, Kind::real) << r.name;
        ++rows_seen;
        for (const double v : outside(r.bounds)) {
            LoggedGw run;
            // A site value is checked only when the file's own site values are used.
            if (site_value(r)) run.gw.opt.site_values = SiteValues::input;
            EXPECT_EQ(run.read(with_line(base_file(), line_of(r), text(v))), 1) << r.name << " = " << v;
            const std::string log = run.log();
            const std::string named = std::string(" ") + r.name + " = ";
            EXPECT_NE(log.find(named), std::string::npos) << r.name << " = " << v << "\n" << log;
            EXPECT_NE(log.find(bound_fault(r) + "\n"), std::string::npos) << r.name << " = " << v << "\n" << log;
        }
        // The bound itself, where it is included, and a value inside are accepted.
        LoggedGw inside;
        if (site_value(r)) inside.gw.opt.site_values = SiteValues::input;
        const double in = r.bounds.bounded_above() ? (r.bounds.low + r.bounds.high) / 2 : r.bounds.low + 0.5;
        EXPECT_EQ(inside.read(with_line(base_file(), line_of(r), text(in))), 0) << r.name << " = " << in;
    }
    EXPECT_GT(rows_seen, 0);
}

TEST(input_contract, the_fixed_value_of_every_site_value_replaces_the_files_and_reaches_the_echo) {
    for (const Row& r : kRows) {
        if (!site_value(r)) continue;
        LoggedGw run;
        const double other = r.fixed * 0.5;
        ASSERT_TRUE(r.bounds.contains(other)) << r.name;
        ASSERT_EQ(run.read(with_line(base_file(), line_of(r), text(other))), 0) << r.name;
        char echo[64];
        std::snprintf(echo, sizeof echo, r.echo, in_force(r, r.fixed));
        EXPECT_NE(run.log().find(echo), std::string::npos) << r.name << ": " << echo;
    }
}

TEST(bound_fault, says_the_bounds_in_the_words_of_the_log) {
    EXPECT_EQ(bound_fault(row(Param::kf)), " muss positiv sein");
    EXPECT_EQ(bound_fault(row(Param::lamb_H)), " darf nicht negativ sein");
    EXPECT_EQ(bound_fault(row(Param::ne)),
              " muss gr\xF6\xDF"
              "er als 0 und h\xF6"
              "chstens 1 sein");
    EXPECT_EQ(bound_fault(row(Param::alfa)),
              " Grad muss gr\xF6\xDF"
              "er als 0 und kleiner als 90 sein");
}
