/*
 * Turns the grid warnings of a run into an HTML box, pairing each line with an explanation in the
 * page's language. The explanation is picked by how the line begins, so the openings in the table
 * have to match the run's wording exactly. The matcher returns plain text, and the box builder
 * escapes it when writing the rows.
 */
#include "report/grid_warnings.hpp"

#include <string_view>

#include "report/svg_plot.hpp"
#include "texts/texts.hpp"

namespace report {

namespace {

struct Kind {
    std::string_view begins;  // how the run's line begins
    texts::T meaning;
};

// The kinds of finding varn reports, by the words its lines begin with.
constexpr Kind kKinds[] = {
    {"columns up to", texts::T::front_grid_meaning_columns},
    {"step is at its cap", texts::T::front_grid_meaning_step_cap},
    {"the model puts the water table", texts::T::front_grid_meaning_water_table},
    {"the model's filter section is", texts::T::front_grid_meaning_filter},
    {"the idle months' columns end", texts::T::front_grid_meaning_idle},
    {"changes of the column layout", texts::T::front_grid_meaning_layout},
    {"the two well columns", texts::T::front_grid_meaning_well_columns},
};

}  // namespace

std::vector<GridWarning> explain_grid_warnings(const std::vector<std::string>& lines, texts::Language lang) {
    std::vector<GridWarning> out;
    for (const std::string& line : lines) {
        texts::T meaning = texts::T::front_grid_meaning_other;
        // No opening is a prefix of another, so at most one matches. The loop runs on after a
        // match: were a longer, overlapping opening added, the later entry would win.
        for (const Kind& k : kKinds)
            if (std::string_view(line).starts_with(k.begins)) meaning = k.meaning;
        out.push_back({line, texts::text(lang, meaning)});
    }
    return out;
}

std::string grid_warnings_box(const FieldsFile* fields, texts::Language lang) {
    using texts::T;
    // No fields file gives no box at all, whereas a file without warnings still gives one saying
    // there are none.
    if (fields == nullptr) return "";
    std::string html = "<section class=\"grid-warnings\">\n";
    append(html, "<h2>%s</h2>\n", texts::say_html<T::front_grid_warnings>(lang).c_str());
    if (fields->grid_warnings.empty())
        return html + "<p>" + texts::say_html<T::front_grid_warnings_none>(lang) + "</p>\n</section>\n";
    const std::size_t n = fields->grid_warnings.size();
    append(html,
           "<p class=\"attention\">%s</p>\n<table class=\"warn\">\n<thead><tr><th>%s</th><th>%s</th></tr></thead>\n",
           n == 1 ? texts::say_html<T::front_grid_warnings_one>(lang).c_str()
                  : texts::say_html<T::front_grid_warnings_many>(lang, n).c_str(),
           texts::say_html<T::front_col_warning>(lang).c_str(), texts::say_html<T::front_col_meaning>(lang).c_str());
    // The run's line is escaped because it goes into the markup as the file holds it.
    for (const GridWarning& w : explain_grid_warnings(fields->grid_warnings, lang))
        append(html, "<tr><td>%s</td><td>%s</td></tr>\n", escape_xml(w.text).c_str(), ascii_html(w.meaning).c_str());
    return html + "</table>\n</section>\n";
}

}  // namespace report
