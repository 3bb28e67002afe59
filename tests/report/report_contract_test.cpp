// The report reads and labels the run's parameters from the parameter table: a log made from the
// table's own echo formats is read back whole, each value under its row's label, unit and
// meaning, and the site values are listed by their rows. The tests walk the real table, so a row
// added there is held to this without an edit here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/output_format.hpp"
#include "core/parameter_layout.hpp"
#include "report/parameter_table.hpp"
#include "report/run_inputs_section.hpp"

using namespace parameter_layout;

namespace {

// One echo entry of the log, written with the table's format.
std::string entry(const char* echo, double v, Kind kind) {
    char buf[96];
    if (kind == Kind::integer)
        std::snprintf(buf, sizeof buf, echo, static_cast<int>(v));
    else
        std::snprintf(buf, sizeof buf, echo, v);
    return buf;
}

// The value a row is echoed with: a site value at its fixed value, a fully penetrating well, 7
// for other whole numbers, 2.5 for other reals.
double echoed(const Row& r) {
    if (site_value(r)) return in_force(r, r.fixed);
    if (r.param == Param::VBY) return 1;
    return r.kind == Kind::integer ? 7 : 2.5;
}

// The log of a run's echo, made from the table alone, closed by the well type.
std::string table_log() {
    std::string log;
    for (const Row& r : kRows)
        if (r.echo != nullptr) log += entry(r.echo, echoed(r), r.kind);
    for (const DerivedRow& d : kDerivedRows)
        if (d.echo != nullptr) log += entry(d.echo, 1.5, d.kind);
    return log + output_format::kFullWellEntry;
}

const report::ParameterRow* find(const std::vector<report::ParameterRow>& rows, std::string_view name) {
    for (const report::ParameterRow& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

}  // namespace

TEST(report_contract, every_echo_of_the_table_is_read_under_its_label_with_its_value_and_code) {
    const report::LogEcho e = report::parse_log_echo(table_log());
    std::size_t echoes = 0;
    for (const Row& r : kRows) {
        if (r.echo == nullptr) continue;
        ++echoes;
        const report::EchoEntry* found = e.find(echo_label(r.echo));
        ASSERT_NE(found, nullptr) << r.name;
        EXPECT_NEAR(found->value, echoed(r), 5e-7) << r.name;
        EXPECT_EQ(found->code, output_format::entry_prefix(r.echo)[0] - '0') << r.name;
    }
    for (const DerivedRow& d : kDerivedRows) {
        if (d.echo == nullptr) continue;
        ++echoes;
        const report::EchoEntry* found = e.find(echo_label(d.echo));
        ASSERT_NE(found, nullptr) << d.name;
        EXPECT_EQ(found->value, 1.5) << d.name;
        EXPECT_EQ(found->code, 4) << d.name;
    }
    EXPECT_EQ(e.echo.size(), echoes);
}

TEST(report_contract, the_parameter_table_labels_each_value_from_its_row) {
    const report::LogEcho e = report::parse_log_echo(table_log());
    const std::vector<report::ParameterRow> rows = report::parameter_rows(e, nullptr, report::ResultFile{});
    ASSERT_EQ(rows.size(), e.echo.size());
    for (const Row& r : kRows) {
        if (r.echo == nullptr) continue;
        const report::ParameterRow* shown = find(rows, echo_label(r.echo));
        ASSERT_NE(shown, nullptr) << r.name;
        EXPECT_EQ(shown->unit, unit_in_force(r).html) << r.name;
        EXPECT_EQ(shown->meaning, r.meaning) << r.name;
        EXPECT_FALSE(shown->meaning.empty()) << r.name;
        EXPECT_EQ(shown->origin, site_value(r) ? "fixed site value" : "file") << r.name;
    }
    for (const DerivedRow& d : kDerivedRows) {
        if (d.echo == nullptr) continue;
        const report::ParameterRow* shown = find(rows, echo_label(d.echo));
        ASSERT_NE(shown, nullptr) << d.name;
        EXPECT_EQ(shown->unit, d.unit->html) << d.name;
        EXPECT_EQ(shown->meaning, d.meaning) << d.name;
        EXPECT_EQ(shown->origin, "derived") << d.name;
    }
}

TEST(report_contract, the_inputs_section_lists_every_site_value_by_rank_with_its_unit) {
    report::RunInputs inputs;
    inputs.shown = true;
    inputs.source = report::SiteSource::fixed;
    inputs.file.year = 2;
    inputs.file.mon = 1;
    inputs.file.VBY = 1;
    inputs.file.QB = {8e-4};
    inputs.file.TEB = {-4};
    inputs.file.T_BC = {10};
    const std::string html = report::run_inputs_section(inputs);
    std::size_t last = 0;
    for (const Param p : site_values_by_rank()) {
        const Row& r = row(p);
        char fixed[32];
        std::snprintf(fixed, sizeof fixed, "%g", r.fixed);
        // In force the fixed value, in the file 0, each with the row's unit.
        const std::string line = std::string("<tr><th>") + r.name + "</th><td class=\"value\">" + fixed + " " +
                                 r.unit->html + "</td><td>0 " + r.unit->html + "</td>";
        const std::size_t at = html.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << html;
        EXPECT_GT(at, last) << r.name;
        last = at;
    }
}
