#include "report/heat_budget_table.hpp"
#include "report/report_page.hpp"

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

// The cells of a row as the page writes them: right-aligned numbers, each in a cell of its own.
std::string cells(std::initializer_list<const char*> values) {
    std::string s;
    for (const char* v : values) s += std::string("<td class=\"num\">") + v + "</td>";
    return s;
}

TEST(heat_budget_table, shows_each_month_the_year_and_the_years_discrepancy) {
    const std::string html = report::heat_budget_table(two_months());
    EXPECT_NE(html.find("<h2>Heat budget</h2>"), std::string::npos);
    // January: well 10, stored 8, surface -1, bottom 0, ends 0, sideways -1, layout 0 (MJ/m).
    EXPECT_NE(html.find("<tr><td>period 1</td>" + cells({"10.0", "8.0", "-1.0", "0.0", "0.0", "-1.0", "0.0", "0.000"}) +
                        "</tr>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find(cells({"40.000"}) + "</tr>"), std::string::npos) << html;
    // The year: in 14, out 3, stored 10 -> 100·(14 - 3 - 10)/8.5.
    EXPECT_NE(html.find("<tr class=\"year\"><th>Year</th>" + cells({"14.0"})), std::string::npos) << html;
    EXPECT_NE(html.find("<th class=\"num\">11.765</th></tr>"), std::string::npos) << html;
}

// Two numbers never touch: every number is a cell of its own, right-aligned in a column with
// room on its left, and the header row is a thead that a printed page repeats where the table
// splits.
TEST(heat_budget_table, numbers_sit_in_cells_of_their_own_under_a_repeated_header) {
    fields_read::FieldsFile f = two_months();
    f.budget.well = {-1900.9e6, -1.0e6};
    f.budget.storage = {-596.7e6, 0.0};
    const std::string html = report::heat_budget_table(f);
    EXPECT_NE(html.find(cells({"-1900.9", "-596.7"})), std::string::npos) << html;
    EXPECT_EQ(html.find("-1900.9-596.7"), std::string::npos);
    const std::size_t head = html.find("<table class=\"budget\">\n<thead><tr><th>Month</th>");
    ASSERT_NE(head, std::string::npos) << html;
    EXPECT_LT(html.find("</tr></thead>", head), html.find("<tr><td>period 1</td>"));
    // The page's style gives the budget's cells room and aligns them right.
    const std::string page = report::build_report(permit::ResultFile{}, permit::LogFigures{}, "run", &f).back().content;
    EXPECT_NE(page.find("table.budget th,table.budget td{padding:2px 0 2px 14px;"), std::string::npos);
    EXPECT_NE(page.find("text-align:right;white-space:nowrap"), std::string::npos);
}

TEST(heat_budget_table, german_heads_and_periods) {
    const std::string html = report::heat_budget_table(two_months(), texts::Language::de);
    EXPECT_NE(html.find("<h2>W&#228;rmebilanz</h2>"), std::string::npos) << html;
    EXPECT_NE(html.find("<th>Abweichung (%)</th>"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr><td>Periode 1</td>"), std::string::npos) << html;
}

TEST(heat_budget_table, a_fields_file_without_a_budget_gives_no_section) {
    EXPECT_EQ(report::heat_budget_table(fields_read::FieldsFile{}), "");
}
