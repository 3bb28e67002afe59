#include "report/heat_budget_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two months: the first closes, the second stores 1 MJ less than its fluxes bring.
fields_read::FieldsFile two_months() {
    fields_read::FieldsFile f;
    auto& b = f.budget;
    b.well = {10e6, 4e6};
    b.storage = {8e6, 2e6};
    b.surface = {-1e6, 0.0};
    b.bottom = {0.0, 0.0};
    b.ends = {0.0, -1e6};
    b.lateral = {-1e6, 0.0};
    b.layout = {0.0, 0.0};
    b.discrepancy = {0.0, 100.0 * 1 / 2.5};
    return f;
}

}  // namespace

TEST(heat_budget_table, shows_each_month_the_year_and_the_years_discrepancy) {
    const std::string html = report::heat_budget_table(two_months());
    EXPECT_NE(html.find("<h2>Heat budget</h2>"), std::string::npos);
    // January: well 10, stored 8, surface -1, bottom 0, ends 0, sideways -1, layout 0 (MJ/m).
    EXPECT_NE(html.find("<td>10.0</td><td>8.0</td><td>-1.0</td><td>0.0</td><td>0.0</td><td>-1.0</td><td>0.0</td>"
                        "<td>0.000</td>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<td>40.000</td></tr>"), std::string::npos) << html;
    // The year: in 14, out 3, stored 10 -> 100·(14 - 3 - 10)/8.5.
    EXPECT_NE(html.find("<tr><th>Year</th><td>14.0</td><td>10.0</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<th>11.765</th></tr>"), std::string::npos) << html;
}

TEST(heat_budget_table, a_fields_file_without_a_budget_gives_no_section) {
    EXPECT_EQ(report::heat_budget_table(fields_read::FieldsFile{}), "");
}
