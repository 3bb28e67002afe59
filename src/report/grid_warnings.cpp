#include "report/grid_warnings.hpp"

#include <string_view>

#include "report/svg_plot.hpp"
#include "texts/texts.hpp"

namespace report {

namespace {

struct Kind {
    std::string_view begins;  // how the run's line begins
    const char* meaning;
};

// The kinds of finding varn reports, by the words its lines begin with.
constexpr Kind kKinds[] = {
    {"columns up to",
     "The water moves one column a step, so the step length, not the physics, sets where the 1 K edge falls: the "
     "extent can be off by a column. Run again with the step named and compare."},
    {"step is at its cap",
     "The steps a month are at their cap, so the step length follows from the month calendar: another mon gives "
     "another extent. Compare runs before relying on it."},
    {"the model puts the water table",
     "Whole layers of Gdz put the water table elsewhere than the input does. A Gdz that divides the depths, or "
     "--conduction=consistent, removes the difference."},
    {"the model's filter section is",
     "The well's heat is spread over another thickness than the input's: a thicker section dilutes the anomaly, a "
     "thinner one concentrates it. A Gdz that divides the depths, or --conduction=consistent, removes the "
     "difference."},
    {"the idle months' columns end",
     "When the well stops, the plume beyond the model's columns is dropped, and later anomalies come out too "
     "small. A longer column grid (nc_y) keeps it."},
    {"changes of the column layout",
     "Heat made or lost where the columns are remapped between pumping and idle months, not brought by the well. "
     "--conduction=consistent carries it over where the two layouts overlap."},
    {"the two well columns",
     "The solid of the columns beside the well is set to the return temperature too, not only the water: more "
     "steps a month narrow them; --conduction=consistent lets only the water in."},
};

}  // namespace

std::vector<GridWarning> explain_grid_warnings(const std::vector<std::string>& lines) {
    std::vector<GridWarning> out;
    for (const std::string& line : lines) {
        GridWarning w{line, "A finding of the run on its grid; see the README's section on grid warnings."};
        for (const Kind& k : kKinds)
            if (std::string_view(line).starts_with(k.begins)) w.meaning = k.meaning;
        out.push_back(std::move(w));
    }
    return out;
}

std::string grid_warnings_box(const FieldsFile* fields, texts::Language lang) {
    using texts::T;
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
    for (const GridWarning& w : explain_grid_warnings(fields->grid_warnings))
        append(html, "<tr><td>%s</td><td>%s</td></tr>\n", escape_xml(w.text).c_str(), escape_xml(w.meaning).c_str());
    return html + "</table>\n</section>\n";
}

}  // namespace report
