/*
 * Explains a run's parameters for the report page. Each entry of the log's echo becomes one row:
 * its label is looked up in the parameter layout, which gives unit and meaning, and the run's
 * inputs and results decide what is said of its origin. The rows hold finished HTML except for the
 * name, and the table is put together from them without further conversion. The depths of the
 * filter section are worked out separately, from the same echo.
 */
#include "report/parameter_table.hpp"

#include <cmath>
#include <iterator>
#include <limits>

#include "core/parameter_layout.hpp"
#include "core/text.hpp"
#include "report/svg_plot.hpp"
#include "texts/texts.hpp"

namespace report {

namespace {

using parameter_layout::Derived;
using parameter_layout::DerivedRow;
using parameter_layout::Param;
using parameter_layout::Row;

// The log's six decimals without the trailing zeros, or the integer as printed.
std::string shown(const EchoEntry& e) {
    // "12.500000" becomes "12.5" and "3.000000" becomes "3". Without the test for a point, the
    // integer "100" would lose its zeros and read "1".
    std::string t = e.text;
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    return t;
}

// The echo of a parameter in the log, by the label its echo format gives it.
const EchoEntry* echo_of(const LogEcho& echo, Param p) {
    // Null when the log has no such entry, so callers test the pointer before they use it.
    return echo.find(parameter_layout::echo_label(parameter_layout::echo_of(p)));
}

std::string number(double v) {
    std::string s;
    append(s, "%g", v);
    return s;
}

// The meanings' texts stand in the order of the parameters and of the derived values.
constexpr texts::T meaning_text(Param p) {
    // Finds the text by counting on from the first one, so the texts must follow the enum's order
    // without gaps.
    return static_cast<texts::T>(static_cast<int>(texts::T::report_meaning_year) + static_cast<int>(p));
}
constexpr texts::T meaning_text(Derived d) {
    return static_cast<texts::T>(static_cast<int>(texts::T::report_derived_cv) + static_cast<int>(d));
}
// Pins both ends of the list: a text added or left out in between shifts the last one and stops
// the build. Two texts swapped in between still compile, so their order needs care by hand.
static_assert(meaning_text(Param::year) == texts::T::report_meaning_year &&
                  meaning_text(Param::DT_MAX) == texts::T::report_meaning_DT_MAX &&
                  static_cast<int>(Param::end_marker) == static_cast<int>(Param::DT_MAX) + 1,
              "one meaning text per parameter of the file, in the file's order");
static_assert(meaning_text(Derived::nzS) == texts::T::report_derived_nzS &&
                  std::size(parameter_layout::kDerivedRows) == static_cast<std::size_t>(Derived::nzS) + 1,
              "one meaning text per derived value, in their order");

std::string words(texts::Language lang, texts::T id) { return texts::text(lang, id); }

}  // namespace

std::string parameter_meaning(const Row& row, texts::Language lang) {
    // The end marker has no entry in the text tables; counting on to it would land just past the
    // last parameter's text.
    if (row.kind == parameter_layout::Kind::end_marker) return row.meaning;
    return lang == texts::Language::en ? std::string(row.meaning) : ascii_markup(words(lang, meaning_text(row.param)));
}

std::string derived_meaning(const DerivedRow& row, texts::Language lang) {
    return lang == texts::Language::en ? std::string(row.meaning) : ascii_markup(words(lang, meaning_text(row.which)));
}

std::string unit_html(const parameter_layout::Unit& unit, texts::Language lang) {
    // Units are told apart by address, not by content: a row has to refer to the layout's own
    // kYears or kDegree object for its word to be translated.
    if (&unit == &parameter_layout::kYears) return ascii_markup(words(lang, texts::T::report_unit_years));
    if (&unit == &parameter_layout::kDegree) return ascii_markup(words(lang, texts::T::report_unit_degree));
    return unit.html;
}

// The origin is chosen by the first case that fits: derived, filter length, site value, automatic,
// and otherwise the file. Notes on limits are added after that, and the conversion to ASCII comes
// last so that it covers them too.
std::vector<ParameterRow> parameter_rows(const LogEcho& echo, const RunInputs* inputs, const ResultFile& result,
                                         texts::Language lang) {
    using texts::T;
    std::vector<ParameterRow> rows;
    const EchoEntry* vby = echo_of(echo, Param::VBY);
    // A log without this entry counts as not partial.
    const bool partial = vby != nullptr && vby->value != 1.0;
    const bool file_sites = inputs != nullptr && inputs->shown && inputs->source == SiteSource::file;
    // The file's values equal the fixed ones: either mode of the run used the same numbers.
    const bool same_sites = inputs != nullptr && inputs->shown && inputs->source == SiteSource::same;
    for (const EchoEntry& e : echo.echo) {
        const Row* p = parameter_layout::find_echo(e.name);
        // A parameter's label wins over a derived one. An entry found in neither list still gets a
        // row, with unit and meaning empty.
        const DerivedRow* d = p == nullptr ? parameter_layout::find_derived_echo(e.name) : nullptr;
        ParameterRow row{e.name, shown(e),
                         p   ? unit_html(parameter_layout::unit_in_force(*p), lang)
                         : d ? unit_html(*d->unit, lang)
                             : "",
                         p   ? parameter_meaning(*p, lang)
                         : d ? derived_meaning(*d, lang)
                             : "",
                         words(lang, T::report_origin_file)};
        // The end marker stands for a value that is not a parameter of the file.
        const Param param = p ? p->param : Param::end_marker;
        if (d != nullptr) {
            row.origin = words(lang, T::report_origin_derived);
        } else if (param == Param::H && partial) {
            row.origin = words(lang, T::report_origin_filter_length);
        } else if (p != nullptr && parameter_layout::site_value(*p)) {
            const double fixed = parameter_layout::in_force(*p, p->fixed);
            // The tolerance covers the rounding of the log's six decimals and grows with the
            // value: for a fixed value of 10 it is 5e-7 · 11 = 5.5e-6, so 10.000004 still counts
            // as fixed and 10.00001 does not.
            const bool is_fixed = std::fabs(e.value - fixed) <= 5e-7 * (1.0 + std::fabs(fixed));
            // The order matters: site values read from the file are named so even when they happen
            // to equal the fixed ones.
            row.origin = words(lang, file_sites               ? T::report_origin_file_input
                                     : same_sites && is_fixed ? T::report_origin_file_same
                                     : is_fixed               ? T::report_origin_fixed
                                                              : T::report_origin_file);
        } else if (p != nullptr && echo.automatic(p->name)) {
            row.origin = words(lang, T::report_origin_automatic);
            // For these three the result file supplies the number that the automatic choice led
            // to. The two grid limits show a dash as value and give the number in the origin text.
            if (param == Param::Gdx) {
                row.value = number(result.Gdx);
            } else if (param == Param::minx_out) {
                row.value = "&#8211;";
                row.origin = texts::say<T::report_origin_grid_start>(lang, number(result.x_first));
            } else if (param == Param::maxx_out) {
                row.value = "&#8211;";
                row.origin = texts::say<T::report_origin_grid_end>(lang, number(result.x_last));
            }
        }
        // Separate tests rather than further branches above, because a limit can apply on top of
        // any origin and its note is appended to it.
        if (param == Param::step && echo.step_limited) row.origin += words(lang, T::report_origin_step_limited);
        if (param == Param::nc_y && echo.nc_y_limited) row.origin += words(lang, T::report_origin_nc_y_limited);
        if (param == Param::Gdz && echo.Gdz_asked)
            row.origin += texts::say<T::report_origin_Gdz_limited>(lang, number(*echo.Gdz_asked));
        // The origin is UTF-8 text; the page is ASCII HTML.
        row.origin = ascii_html(row.origin);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Only the name is escaped here. The other cells already hold HTML, such as the dash &#8211;, and
// escaping them again would show the entity's letters. The head text has to open the table and the
// body that the last line closes.
std::string parameter_table(const std::vector<ParameterRow>& rows, texts::Language lang) {
    std::string html = texts::say_html<texts::T::report_parameters_head>(lang);
    for (const ParameterRow& r : rows)
        append(html,
               "<tr><th>%s</th><td class=\"num\">%s</td><td>%s</td><td class=\"origin\">%s</td><td>%s</td></tr>\n",
               escape_xml(r.name).c_str(), r.value.c_str(), r.unit.c_str(), r.origin.c_str(), r.meaning.c_str());
    return html + "</tbody>\n</table>\n";
}

FilterDepths filter_depths(const LogEcho& echo, double Gdz, bool zones_at_input) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    FilterDepths d{nan, nan, nan, nan, echo.nzA + 1, echo.nzA + echo.nzH};
    const EchoEntry* A = echo_of(echo, Param::A);
    const EchoEntry* H = echo_of(echo, Param::H);
    const EchoEntry* zB = echo_of(echo, Param::zB);
    const EchoEntry* vby = echo_of(echo, Param::VBY);
    if (A != nullptr && H != nullptr) {
        const bool partial = vby != nullptr && vby->value != 1.0;
        // A partially penetrating well starts lower by zB: A = 3.4 and zB = 2 give 5.4 m. If the
        // log lacks zB, nothing is added.
        d.input_top = A->value + (partial && zB != nullptr ? zB->value : 0.0);
        d.input_bottom = d.input_top + H->value;
    }
    // Copies NaN as well when A or H is missing; the rows are not used as a substitute.
    if (zones_at_input) {
        d.model_top = d.input_top;
        d.model_bottom = d.input_bottom;
    } else if (echo.nzA >= 0 && echo.nzH >= 1 && Gdz > 0.0) {
        // Row k lies at the depth k·Gdz and reaches halfway to its neighbours.
        d.model_top = (d.first_row - 0.5) * Gdz;
        d.model_bottom = (d.last_row + 0.5) * Gdz;
    }
    return d;
}

// Testing the top is enough, as top and bottom are set together. Either half can be absent, and
// the text is empty when both are.
std::string filter_depth_text(const FilterDepths& d, texts::Language lang) {
    std::string s;
    if (std::isfinite(d.model_top))
        s = texts::say<texts::T::report_filter_depth_model>(lang, d.model_top, d.model_bottom, d.first_row, d.last_row);
    if (std::isfinite(d.input_top)) {
        if (!s.empty()) s += ", ";
        s += texts::say<texts::T::report_filter_depth_input>(lang, d.input_top, d.input_bottom);
    }
    return s;
}

}  // namespace report
