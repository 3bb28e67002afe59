// The key figures table beside the report: the figures of the small run, the verdicts of its
// checks one row each, and a receptor's name that a spreadsheet would take for a formula.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "support/files.hpp"

namespace {

using testsupport::read_file;
using testsupport::run_in;
using testsupport::ScratchDir;
using testsupport::write_file;

const std::string kCases = std::string(VARN_TEST_CASES) + "/report/";

// The rows of a CSV text of three plain or quoted fields a line (name, value, unit), by name.
std::map<std::string, std::pair<std::string, std::string>> rows_of(const std::string& text) {
    std::map<std::string, std::pair<std::string, std::string>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (quoted && c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                fields.back() += '"';
                ++at;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == ',') {
                fields.emplace_back();
            } else if (!quoted && c == '\n') {
                ++at;
                break;
            } else {
                fields.back() += c;
            }
        }
        EXPECT_EQ(fields.size(), 3u) << fields[0];
        fields.resize(3);
        rows[fields[0]] = {fields[1], fields[2]};
    }
    return rows;
}

}  // namespace

TEST(key_figures, the_table_holds_the_figures_and_one_row_per_verdict) {
    ScratchDir dir;
    write_file(dir / "varn_output.txt", read_file(kCases + "varn_output.txt"));
    write_file(dir / "log.txt", read_file(kCases + "log.txt"));
    // Flow to the east: the plan point (x, y) lies at E = 500000 + x, N = 5400000 + y; the receptor
    // at x = 5 m, 1 m to the left, lies inside month 1's 1 K outline (half-width 2.1 m).
    write_file(dir / "varn_site.txt",
               "well = 500000, 5400000\ncrs = EPSG:25832\nflow_azimuth = 90\n"
               "receptor = =HYPERLINK(\"http://x\"), 500005, 5400001\n");
    write_file(dir / "limits.txt", "max_extent_m = 10\nmin_receptor_distance_m = 0\n");
    const auto r = run_in(dir.path(), VARN_REPORT_EXE, "--limits=limits.txt");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string text = read_file(dir / "varn_key_figures.csv");
    ASSERT_EQ(text.rfind("name,value,unit\n", 0), 0u) << text;
    auto rows = rows_of(text);
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(rows["permit_extent_1K"], (Row{"12.5", "m"}));
    EXPECT_EQ(rows["permit_width_1K"], (Row{"4.2", "m"}));   // twice the widest half-width, 2.1 m
    EXPECT_EQ(rows["worst_month_1K"], (Row{"1", "month"}));  // month 1 reaches 15 m, month 2 10 m
    EXPECT_EQ(rows["extent_filter_mean_1K"], (Row{"cannot be computed", "m"}));
    EXPECT_EQ(rows["capture_width_Bmax"], (Row{"6.3", "m"}));
    // Without the fields file there is no groundwater temperature to give.
    EXPECT_EQ(rows["groundwater_temperature"], (Row{"none", "degC"}));
    // Every verdict: limit, value, pass or fail, worst month.
    EXPECT_EQ(rows["limit max_extent_m: allowed"], (Row{"10", "m"}));
    EXPECT_EQ(rows["limit max_extent_m: value"], (Row{"12.5", "m"}));
    EXPECT_EQ(rows["limit max_extent_m: verdict"], (Row{"fail", ""}));
    EXPECT_EQ(rows["limit max_extent_m: worst month"], (Row{"1", "month"}));
    EXPECT_EQ(rows["limit min_receptor_distance_m: verdict"], (Row{"pass", ""}));
    // The receptor's name comes after the word "receptor", so that no cell starts with its "=";
    // its quotes are doubled inside the quoted cell.
    EXPECT_EQ(rows["receptor =HYPERLINK(\"http://x\"): verdict"].first, "inside 1 K") << text;
    EXPECT_NE(text.find("\"receptor =HYPERLINK(\"\"http://x\"\"): verdict\",inside 1 K,\n"), std::string::npos) << text;
    EXPECT_EQ(rows["limit min_receptor_distance_m: value"], (Row{"0", "m"}));
}

TEST(key_figures, spreadsheet_cells_lose_their_formula_but_numbers_stay_numbers) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"=1+2", "'=1+2"}, {"@SUM(A1)", "'@SUM(A1)"}, {"-3.5", "-3.5"}, {"+2", "+2"},
                 {"-x", "'-x"},     {"plain", "plain"},        {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(spreadsheet_text(c.in), c.out) << c.in;
    EXPECT_EQ(csv_field("a,\"b\""), "\"a,\"\"b\"\"\"");
}
