// The parameter file through the form: read and written again it is the same bytes, the form's
// values make the file byte for byte, a changed value keeps its comment's column, and a value
// that cannot stand on a line is refused with its field.
#include <gtest/gtest.h>

#include <string>

#include "core/parameter_layout.hpp"
#include "serve/parameter_form.hpp"
#include "support/files.hpp"

namespace {

using serve::FormValues;
using serve::ParameterFile;

// The line numbers and values expected below are those of this example, so a change to its lines
// has to be followed here.
const std::string kExample = testsupport::read_file(std::string(VARN_EXAMPLES) + "/varn_input.txt");

// EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
// value; after a failed read the caller still gets whatever file holds.
ParameterFile read_ok(const std::string& text) {
    ParameterFile file;
    std::string why;
    long line = 0;
    EXPECT_TRUE(serve::read_parameter_file(text, file, why, line)) << why << " at line " << line;
    return file;
}

// The values a form holds when filled from `file`, as the page sends them.
FormValues form_of(const ParameterFile& file) {
    FormValues form;
    for (const auto& h : file.header) form.header.push_back(h.text);
    std::size_t at = 0;
    // file.values is one flat list in the order of kRows, and at is the index of the current row's
    // first value. A single value moves it by one, a series such as QB by file.mon.
    for (const auto& row : parameter_layout::kRows) {
        const std::size_t count = parameter_layout::lines_of_row(row, file.mon);
        // The end marker is no field of the form, but at still moves past its line.
        if (row.kind != parameter_layout::Kind::end_marker)
            for (std::size_t k = 0; k < count; ++k) form.values[row.name].push_back(file.values[at + k].value);
        at += count;
    }
    return form;
}

std::string fill(const ParameterFile& templ, const FormValues& form) {
    std::string text, why, field;
    EXPECT_TRUE(serve::fill_parameter_file(templ, form, text, why, field)) << field << ": " << why;
    return text;
}

// Lines count from 1, and number must be a line the text has: past the end, find gives npos and
// npos + 1 wraps to 0. A last line without a line end works, because substr stops at the end of
// the text.
std::string line_of(const std::string& text, int number) {
    std::size_t at = 0;
    for (int i = 1; i < number; ++i) at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

}  // namespace

TEST(parameter_form, the_form_filled_from_the_example_makes_the_example_byte_for_byte) {
    const ParameterFile file = read_ok(kExample);
    EXPECT_EQ(file.mon, 12);
    // Two ways back to the same bytes: writing the file as read, and filling it with its own
    // values.
    EXPECT_EQ(serve::write_parameter_file(file), kExample);
    EXPECT_EQ(fill(file, form_of(file)), kExample);
}

TEST(parameter_form, line_ends_text_after_the_marker_and_a_missing_last_line_end_are_kept) {
    std::string crlf;
    for (const char c : kExample) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Nothing after the marker is a parameter, so this text can only survive if the reader keeps
    // it along with the values.
    crlf += "notes after the marker\r\nlast line without end";
    const ParameterFile file = read_ok(crlf);
    EXPECT_EQ(fill(file, form_of(file)), crlf);
}

TEST(parameter_form, a_changed_value_keeps_the_comment_in_its_column) {
    const ParameterFile file = read_ok(kExample);
    FormValues form = form_of(file);
    // Comments start after 12 characters: "25" is followed by 10 blanks and "0.00075" by 5, while
    // the 17 characters of the kf value leave room for just one.
    form.values["year"] = {"25"};
    form.values["kf"] = {"0.000123456789012"};
    form.values["QB"][2] = "0.00075";
    const std::string text = fill(file, form);
    EXPECT_EQ(line_of(text, 5), "25          year      simulated years (the last two are evaluated)");
    // Longer than the column: the comment moves right, one blank apart.
    EXPECT_EQ(line_of(text, 21), "0.000123456789012 kf        hydraulic conductivity in m/s (fixed to 0.00082)");
    EXPECT_EQ(line_of(text, 28), "0.00075     QB        flow rate returned to the aquifer in March in m3/s");
    // Index 1 is mon, the line after year; it was not changed and must still read 12.
    EXPECT_EQ(read_ok(text).values[1].value, "12");
}

TEST(parameter_form, more_periods_add_lines_to_every_series_and_read_back) {
    const ParameterFile file = read_ok(kExample);
    FormValues form = form_of(file);
    form.values["mon"] = {"13"};
    // Each series needs as many values as mon says, so all three grow together with it; a series
    // of another length is refused.
    for (const char* series : {"QB", "TEB", "T_BC"}) form.values[series].push_back("7");
    const ParameterFile grown = read_ok(fill(file, form));
    EXPECT_EQ(grown.mon, 13);
    // first_value depends on the number of periods: QB starts at the same index as before, but TEB
    // moves back by one because QB now takes 13 lines.
    const std::size_t qb = parameter_layout::first_value(parameter_layout::Param::QB, 13);
    const std::size_t teb = parameter_layout::first_value(parameter_layout::Param::TEB, 13);
    EXPECT_EQ(grown.values[qb + 12].value, "7");
    EXPECT_EQ(grown.values[qb].value, "0.0009");
    EXPECT_EQ(grown.values[teb].value, "-4");
    // The marker is still the last value after the three added lines.
    EXPECT_EQ(grown.values.back().value, "999");
}

TEST(parameter_form, an_unchanged_header_keeps_its_iso_8859_1_bytes_and_a_changed_one_is_written) {
    std::string latin = kExample;
    // Only the first header line is replaced. The new text is split after \xE4 because the c that
    // follows is a hex digit and would be read as part of the escape.
    latin.replace(0, latin.find('\n'),
                  "Br\xFCnnen M\xE4"
                  "chtigkeit");
    const ParameterFile file = read_ok(latin);
    FormValues form = form_of(file);
    form.header[0] =
        "Br\xC3\xBCnnen M\xC3\xA4"
        "chtigkeit";  // as the page shows it, in UTF-8
    // The form's UTF-8 text differs in bytes from the file's line but not in meaning, so the line
    // must keep its own bytes.
    EXPECT_EQ(fill(file, form), latin);
    form.header[1] = "Site Nord";
    EXPECT_EQ(line_of(fill(file, form), 2), "Site Nord");
}

TEST(parameter_form, values_that_cannot_stand_on_a_line_are_refused_with_their_field) {
    const struct {
        const char* name;
        std::vector<std::string> values;
        // The field to blame is the one changed, also for a wrong count: two QB values against mon
        // 12 name QB, not mon. TEB has the right count of 12, so there it is the 41 characters of
        // a value that are refused.
        const char* field;
    } cases[] = {
        {"year", {""}, "year"},
        {"kf", {"0.1 0.2"}, "kf"},
        {"ne", {"0.2\n999"}, "ne"},
        {"QB", {"1", "2"}, "QB"},
        {"mon", {"0"}, "mon"},
        {"mon", {"twelve"}, "mon"},
        {"TEB", std::vector<std::string>(12, std::string(41, '1')), "TEB"},
    };
    const ParameterFile file = read_ok(kExample);
    for (const auto& c : cases) {
        // A fresh form for each case, so that just one field differs from the valid example.
        FormValues form = form_of(file);
        form.values[c.name] = c.values;
        std::string text, why, field;
        EXPECT_FALSE(serve::fill_parameter_file(file, form, text, why, field)) << c.name;
        EXPECT_EQ(field, c.field) << why;
        EXPECT_FALSE(why.empty());
    }
}

TEST(parameter_form, files_that_cannot_fill_the_form_name_their_line) {
    const struct {
        std::string text;
        long line;
    } cases[] = {
        {"only\ntwo header lines\n", 3},
        {kExample.substr(0, kExample.find("0.0009")), 26},
        {"a\nb\nc\nd\n10\n0\n", 6},
        {"a\nb\nc\nd\n10\n   \n", 6},
    };
    for (const auto& c : cases) {
        ParameterFile file;
        std::string why;
        long line = 0;
        EXPECT_FALSE(serve::read_parameter_file(c.text, file, why, line));
        EXPECT_EQ(line, c.line) << why;
    }
}

TEST(parameter_form, a_file_line_names_its_parameter_and_period) {
    const struct {
        long line;
        int mon;
        const char* name;
        int period;
    } cases[] = {{5, 12, "year", 0},        {6, 12, "mon", 0},  {26, 12, "QB", 1},
                 {28, 12, "QB", 3},         {38, 12, "TEB", 1}, {62, 12, "Gdx", 0},
                 {69, 12, "end_marker", 0}, {27, 2, "QB", 2},   {28, 2, "TEB", 1}};
    for (const auto& c : cases) {
        std::string name;
        // Starts at -1 so that an expected 0 has to come from the call.
        int period = -1;
        ASSERT_TRUE(serve::field_of_line(c.line, c.mon, name, period)) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(period, c.period) << c.line;
    }
    std::string name;
    int period = 0;
    EXPECT_FALSE(serve::field_of_line(4, 12, name, period));
    EXPECT_FALSE(serve::field_of_line(70, 12, name, period));
}

TEST(parameter_form, the_parameter_table_lists_every_value_with_unit_and_range) {
    const std::string json = serve::parameters_json();
    // Goes through the layout table itself, so a new row without a range or without an entry in
    // the JSON fails here.
    for (const auto& row : parameter_layout::kRows) {
        if (row.kind == parameter_layout::Kind::end_marker) continue;
        EXPECT_NE(json.find(std::string("\"name\": \"") + row.name + "\""), std::string::npos) << row.name;
        EXPECT_NE(std::string(row.range), "") << row.name;
    }
    EXPECT_NE(json.find("\"range\": \"above 0, at most 1\""), std::string::npos);
}
