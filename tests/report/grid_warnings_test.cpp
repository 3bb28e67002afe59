// The run's grid warnings on the first page, each with its meaning; and the filter-depth note
// that tells how each conduction form places the filter.
#include "report/grid_warnings.hpp"

#include <gtest/gtest.h>

#include "core/text.hpp"
#include "support/files.hpp"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;

// The general meaning's wording, used from two sides: the table below expects it for a line of no
// known kind, and the bundled example's test forbids it in the row of any warning the run printed.
const std::string kGeneral = "A finding of the run on its grid";

}  // namespace

// Each line goes in alone and must come back unchanged as the one entry's text; the meaning is
// matched by a fragment, so its wording can change around that fragment.
TEST(explain_grid_warnings, gives_each_kind_its_own_meaning_and_an_unknown_line_the_general_one) {
    const struct {
        const char* line;
        // For the unknown line this points into kGeneral, which outlives the test.
        const char* meaning_part;
    } cases[] = {
        {"columns up to 13.0 m long lie within the 1 K extent of 55.0 m (more than 10 % of it): the step sets the "
         "extent; step 120 at least is needed to resolve it (a lower bound: sized on this extent, which the long "
         "columns stretch)",
         "the step length, not the physics, sets"},
        {"step is at its cap of 50: the extent depends on the month calendar", "month calendar"},
        {"the model puts the water table at 4.05 m, the input at 3.40 m (more than 0.1 m apart)", "water table"},
        {"the model's filter section is 4.50 m thick, the input's 4.20 m (more than 0.1 m apart)",
         "dilutes the anomaly"},
        {"the idle months' columns end 80.0 m downstream of the well, inside the 1 K extent of 120.0 m: the anomaly "
         "beyond them is dropped when the well stops",
         "(nc_y)"},
        {"changes of the column layout made 3786 MJ per metre of section width in the final year, 34.7 % of the "
         "heat the well returned",
         "not brought by the well"},
        {"the two well columns, held whole at the return temperature, add 11.4 % to the heat the well returned "
         "(columns up to 13.1 m wide)",
         "not only the water"},
        {"a finding of a later version", kGeneral.c_str()},
    };
    for (const auto& c : cases) {
        const auto w = report::explain_grid_warnings({c.line});
        // Fatal, because the next lines read w[0].
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].text, c.line);
        EXPECT_NE(w[0].meaning.find(c.meaning_part), std::string::npos) << c.line << "\n" << w[0].meaning;
    }
}

TEST(grid_warnings_box, needs_the_fields_file_and_says_when_it_records_none) {
    // A null pointer (no fields file) gives no box at all, while a file with an empty warning list
    // still gives one, which says that nothing was recorded.
    EXPECT_EQ(report::grid_warnings_box(nullptr), "");
    fields_read::FieldsFile none;
    EXPECT_NE(report::grid_warnings_box(&none).find("records no place"), std::string::npos);
    fields_read::FieldsFile one;
    // The angle brackets check the escaping: they must reach the page as &lt;x&gt;. The single
    // entry checks the singular "1 place".
    one.grid_warnings = {"step is at its cap of 50: <x>"};
    const std::string html = report::grid_warnings_box(&one);
    EXPECT_NE(html.find("found 1 place where"), std::string::npos);
    EXPECT_NE(html.find("<td>step is at its cap of 50: &lt;x&gt;</td>"), std::string::npos) << html;
    // The header row is a thead, which a printed page repeats where the table splits.
    EXPECT_NE(html.find("<table class=\"warn\">\n<thead><tr><th>Warning</th><th>Meaning</th></tr></thead>\n<tr><td>"),
              std::string::npos)
        << html;
    const std::string de = report::grid_warnings_box(&one, texts::Language::de);
    EXPECT_NE(de.find("<thead><tr><th>Warnung</th><th>Bedeutung</th></tr></thead>"), std::string::npos) << de;
    EXPECT_NE(de.find("Die Schritte je Monat sind an ihrer Obergrenze"), std::string::npos) << de;
}

// The bundled example in both forms, as a user runs it: every grid warning that varn prints is
// on the page with a meaning of its own, and the filter note says where each form puts the
// filter.
TEST(varn_report, shows_every_grid_warning_of_the_run_and_the_filter_placement_of_its_form) {
    const struct {
        const char* options;
        const char* placement;
    } forms[] = {
        {"--netcdf", "the model places it on whole layers of Gdz = 0.9 m, so its depths can differ"},
        {"--netcdf --conduction=consistent",
         "Filter section: model 3.40 to 7.60 m (layer rows 5 to 9), input 3.40 to 7.60 m; the model keeps each zone "
         "at its input thickness"},
    };
    for (const auto& form : forms) {
        // A fresh directory for each form, so that neither run's files can stand in for the
        // other's.
        ScratchDir dir;
        testsupport::write_file(dir / "varn_input.txt", read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt"));
        const auto run = testsupport::run_in(dir.path(), VARN_EXE, form.options);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const auto report = testsupport::run_in(dir.path(), VARN_REPORT_EXE);
        ASSERT_EQ(report.exit_status, 0) << report.err;
        const std::string page = read_file(dir / "varn_report.html");
        // Counts the warnings compared, since the loop would pass without checking anything if the
        // run printed none.
        int printed = 0;
        for (std::size_t at = run.err.find("varn: grid: "); at != std::string::npos;
             at = run.err.find("varn: grid: ", at + 1)) {
            // 12 is the length of "varn: grid: ", so the text starts right after the prefix. On a
            // last line without a newline, the oversized count makes substr stop at the end of the
            // output.
            const std::size_t from = at + 12;
            const std::string line = run.err.substr(from, run.err.find('\n', from) - from);
            // The page holds the escaped text, so the printed line is escaped before the search;
            // the closing and opening td tags around it make the whole cell match, not just its
            // start.
            const std::size_t row = page.find("<tr><td>" + escape_xml(line) + "</td><td>");
            // Fatal, because substr below would throw if row were npos.
            ASSERT_NE(row, std::string::npos) << form.options << ": " << line;
            // Cut at the row's end, so that the general meaning in another row cannot fail this
            // one.
            EXPECT_EQ(page.substr(row, page.find("</tr>", row) - row).find(kGeneral), std::string::npos) << line;
            ++printed;
        }
        EXPECT_GT(printed, 0) << form.options;  // the example's layout changes make more than 1 % of its heat
        EXPECT_NE(page.find(form.placement), std::string::npos) << form.options;
    }
}
