// The key figures table beside the report: the figures of the small run, the verdicts of its
// checks one row each, and a receptor's name that a spreadsheet would take for a formula.
#include <gtest/gtest.h>

#include <cstdlib>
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

TEST(key_figures, the_small_runs_figures_and_a_receptor_named_like_a_formula) {
    ScratchDir dir;
    write_file(dir / "varn_output.txt", read_file(kCases + "varn_output.txt"));
    write_file(dir / "log.txt", read_file(kCases + "log.txt"));
    // Flow to the east: the plan point (x, y) lies at E = 500000 + x, N = 5400000 + y; the receptor
    // at x = 5 m, 1 m to the left, lies inside month 1's 1 K outline (half-width 2.1 m).
    write_file(dir / "varn_site.txt",
               "well = 500000, 5400000\ncrs = EPSG:25832\nflow_azimuth = 90\n"
               "receptor = =HYPERLINK(\"http://x\"), 500005, 5400001\n");
    const auto r = run_in(dir.path(), VARN_REPORT_EXE);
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
    EXPECT_EQ(rows["outline_1K_measure"], (Row{"filter-layer mean", ""}));
    // Without the fields file there is no groundwater temperature to give.
    EXPECT_EQ(rows["groundwater_temperature"], (Row{"none", "degC"}));
    // The receptor's name comes after the word "receptor", so that no cell starts with its "=";
    // its quotes are doubled inside the quoted cell.
    EXPECT_EQ(rows["receptor =HYPERLINK(\"http://x\"): verdict"].first, "inside 1 K") << text;
    EXPECT_NE(text.find("\"receptor =HYPERLINK(\"\"http://x\"\"): verdict\",inside 1 K,\n"), std::string::npos) << text;
    EXPECT_EQ(rows["receptor =HYPERLINK(\"http://x\"): distance to 1 K"], (Row{"0", "m"}));
}

// The bundled example with its permit files: every limit gives four rows that agree with
// varn_checks.json, and the figures that need the run's inputs and fields file are there.
TEST(key_figures, every_verdict_of_the_worked_example_is_a_row) {
    ScratchDir dir;
    const std::string examples = VARN_EXAMPLES;
    write_file(dir / "varn_input.txt", read_file(examples + "/varn_input.txt"));
    ASSERT_EQ(run_in(dir.path(), VARN_EXE, "--netcdf").exit_status, 0);
    for (const char* name : {"varn_site.txt", "varn_limits.txt"})
        write_file(dir / name, read_file(examples + "/permit/" + name));
    ASSERT_EQ(run_in(dir.path(), VARN_REPORT_EXE).exit_status, 0);
    auto rows = rows_of(read_file(dir / "varn_key_figures.csv"));
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(rows["limit max_extent_m: allowed"], (Row{"200", "m"}));
    EXPECT_EQ(rows["limit max_extent_m: value"], (Row{"221.984513", "m"}));
    EXPECT_EQ(rows["limit max_extent_m: verdict"], (Row{"fail", ""}));
    // The month of the permit figure's measure, the key figures' worst month.
    EXPECT_EQ(rows["limit max_extent_m: worst month"], (Row{"6", "month"}));
    EXPECT_EQ(rows["limit max_change_K: verdict"], (Row{"pass", ""}));
    EXPECT_EQ(rows["limit return_temperature_max_C: allowed"], (Row{"20", "degC"}));
    EXPECT_EQ(rows["permit_extent_1K"], (Row{"221.984513", "m"}));
    EXPECT_EQ(rows["outline_1K_measure"], (Row{"largest change of any filter layer", ""}));
    EXPECT_EQ(rows["extent_any_layer_6K"], (Row{"not reached", "m"}));
    EXPECT_EQ(rows["extraction_well_breakthrough"], (Row{"yes", ""}));
    // The heating well takes heat from the aquifer over the year; the groundwater temperature
    // lies near the example's 10 degrees C.
    EXPECT_EQ(rows["heat_returned_year"].second, "GJ");
    EXPECT_LT(std::atof(rows["heat_returned_year"].first.c_str()), 0.0);
    EXPECT_NEAR(std::atof(rows["groundwater_temperature"].first.c_str()), 10.0, 1.0);
    // Every limit of the file has its four rows.
    for (const char* key : {"max_change_K", "return_temperature_min_C", "return_temperature_max_C", "max_extent_m",
                            "max_extraction_change_K", "min_receptor_distance_m"})
        for (const char* part : {": allowed", ": value", ": verdict", ": worst month"})
            EXPECT_EQ(rows.count(std::string("limit ") + key + part), 1u) << key << part;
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
