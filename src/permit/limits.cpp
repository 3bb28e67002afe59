#include "permit/limits.hpp"

#include <charconv>
#include <cmath>
#include <iterator>
#include <sstream>

#include "core/file_read.hpp"
#include "core/text.hpp"
#include "permit/side_extents.hpp"
#include "texts/texts.hpp"

namespace permit {

namespace {

constexpr double kIdleRate = 1e-20;  // m³/s: an idle month returns no water

bool known_key(const std::string& key) {
    for (const char* k : kLimitKeys)
        if (key == k) return true;
    return false;
}

// A word of the form of the limit keys (lower-case letters, digits and underscores, not long):
// quoting it names a misspelt key without showing the lines of a file that is not a limits file.
bool key_like(const std::string& key) {
    if (key.empty() || key.size() > 40) return false;
    for (const char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The largest (or smallest) of values[m] over the months with flow; month 1-based, 0 when none.
int worst(const std::vector<double>& values, const std::vector<double>& QB, bool largest) {
    int at = 0;
    for (std::size_t m = 0; m < values.size() && m < QB.size(); ++m) {
        if (!(QB[m] >= kIdleRate)) continue;
        if (at == 0 || (largest ? values[m] > values[static_cast<std::size_t>(at - 1)]
                                : values[m] < values[static_cast<std::size_t>(at - 1)]))
            at = static_cast<int>(m + 1);
    }
    return at;
}

}  // namespace

LimitPlace place_judged(const std::string& key) {
    if (key == "max_extraction_change_K") return LimitPlace::extraction_well;
    if (key == "min_receptor_distance_m" || key == "max_receptor_change_K") return LimitPlace::receptor;
    return LimitPlace::none;
}

bool parse_limits(const std::string& text, const std::string& name, std::vector<LimitSpec>& out, std::string& error) {
    out.clear();
    // A byte-order mark that an editor put before the first key is no part of it.
    std::istringstream in(text.starts_with(kUtf8ByteOrderMark) ? text.substr(kUtf8ByteOrderMark.size()) : text);
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        const std::string t = trim_blanks(line);
        if (t.empty() || t[0] == '#') continue;
        const auto fail = [&](const std::string& why) {
            error = name + ", line " + std::to_string(no) + ": " + why;
            return false;
        };
        // The text of a line is quoted only where it has the form of a limits line: a file that
        // is none (a wrong name, /etc/passwd) is named by its line number, never shown.
        const auto eq = t.find('=');
        if (eq == std::string::npos) {
            const std::string first_word = t.substr(0, t.find_first_of(" \t"));
            if (known_key(first_word)) return fail("expected key = value, found \"" + t + "\"");
            return fail("expected key = value; this is no line of a limits file (its text is not shown)");
        }
        const std::string key = trim_blanks(t.substr(0, eq));
        const std::string value = trim_blanks(t.substr(eq + 1));
        if (!known_key(key))
            return fail("unknown limit " +
                        (key_like(key) ? "\"" + key + "\"" : std::string("(its text is not shown)")) +
                        " (max_change_K, return_temperature_min_C, return_temperature_max_C, max_extent_m, "
                        "max_extraction_change_K, min_receptor_distance_m, max_receptor_change_K)");
        for (const LimitSpec& s : out)
            if (s.name == key) return fail(key + " is given twice (first on line " + std::to_string(s.line) + ")");
        double v = 0.0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(v))
            return fail(key + " needs a number, found \"" + value + "\"");
        out.push_back({key, v, no});
    }
    // A file without a limit would let every check pass without judging anything.
    if (out.empty()) {
        error = name +
                " holds no limit: write one key = value a line (max_change_K, return_temperature_min_C, "
                "return_temperature_max_C, max_extent_m, max_extraction_change_K, min_receptor_distance_m, "
                "max_receptor_change_K)";
        return false;
    }
    return true;
}

bool read_limits_file(const std::string& path, std::vector<LimitSpec>& out, std::string& error) {
    // Only a regular file of a limits file's size is read: a FIFO would hang the report, a
    // device such as /dev/zero would never end.
    std::string text, why;
    switch (file_read::read_regular_file(path, file_read::kSmallFileCap, text, why)) {
        case file_read::ReadStatus::missing:
            error = "cannot read the limits file " + path;
            return false;
        case file_read::ReadStatus::refused:
            error = "the limits file " + why;
            return false;
        case file_read::ReadStatus::ok:
            break;
    }
    return parse_limits(text, path, out, error);
}

bool evaluate_limits(const std::vector<LimitSpec>& limits, const LimitInputs& in, std::vector<LimitVerdict>& out,
                     std::string& error) {
    out.clear();
    for (const char* key : kLimitKeys)
        for (const LimitSpec& s : limits) {
            if (s.name != key) continue;
            LimitVerdict v;
            v.name = s.name;
            v.limit = s.value;
            if (!in.QB.empty()) v.months = static_cast<int>(in.QB.size());
            const std::string k = s.name;
            if (k == "max_change_K") {
                // The returned water against the undisturbed groundwater, months with flow.
                std::vector<double> size;
                for (double t : in.TEB) size.push_back(std::fabs(t));
                v.worst_month = worst(size, in.QB, true);
                v.value = v.worst_month ? size[static_cast<std::size_t>(v.worst_month - 1)] : 0.0;
                v.pass = *v.value <= v.limit;
            } else if (k == "return_temperature_min_C" || k == "return_temperature_max_C") {
                if (in.return_temperature.empty()) {
                    error = k +
                            " needs the absolute temperature of the returned water: run varn --netcdf so that "
                            "varn_fields.nc lies beside the outputs";
                    return false;
                }
                const bool upper = k == "return_temperature_max_C";
                v.worst_month = worst(in.return_temperature, in.QB, upper);
                if (v.worst_month == 0) {
                    v.pass = true;
                } else {
                    v.value = in.return_temperature[static_cast<std::size_t>(v.worst_month - 1)];
                    v.pass = upper ? *v.value <= v.limit : *v.value >= v.limit;
                }
            } else if (k == "max_extent_m") {
                // The run's 1 K extent Lmax, the largest change of any filter layer; the worst
                // month is that measure's: the month whose 1 K extent of any filter layer reaches
                // farthest downstream. Without the fields file's sections, the month whose outline
                // of the result file's half-widths reaches farthest.
                const ResultFile& r = *in.result;
                bool by_layers = false;
                if (in.fields != nullptr && in.first_row >= 0 && in.last_row >= in.first_row) {
                    const SideExtents e = side_extents(*in.fields, in.first_row, in.last_row);
                    for (std::size_t t = 0; t < in.fields->threshold.size(); ++t)
                        if (std::fabs(in.fields->threshold[t] - 1.0) < 1e-9) {
                            v.worst_month = farthest_extent_month(e, t);
                            by_layers = true;
                        }
                }
                const std::vector<double> xs = grid_x(r);
                double reach = -1e300;
                for (std::size_t m = 0; !by_layers && m < r.warm_halfwidth.size() && m < r.cold_halfwidth.size(); ++m)
                    for (std::size_t i = 0; i < xs.size(); ++i)
                        if ((r.warm_halfwidth[m][i] > 0.0 || r.cold_halfwidth[m][i] > 0.0) && xs[i] > reach) {
                            reach = xs[i];
                            v.worst_month = static_cast<int>(m + 1);
                        }
                if (r.Lmax) {
                    v.value = *r.Lmax;
                } else if (v.worst_month == 0) {
                    v.value = 0.0;  // no month reaches 1 K
                }
                // Otherwise the anomaly reached the end of the model: no value, and it fails.
                v.pass = v.value && *v.value <= v.limit;
            } else if (k == "max_extraction_change_K") {
                if (in.doublet == nullptr) {
                    error = k + " needs the extraction well: --extraction-well=E,N or extraction_well in varn_site.txt";
                    return false;
                }
                // The larger of the two figures at the extraction well: under heat-pump feedback
                // (never smaller, as 1/(1 - f) >= 1) unless nothing recirculates.
                double largest = 0.0;
                bool feedback = false;
                for (const DoubletMonth& m : in.doublet->months)
                    for (const bool fb : {false, true}) {
                        const double change = std::fabs(fb ? m.change_feedback_K : m.change_upper_K);
                        if (v.worst_month == 0 || change > largest) {
                            largest = change;
                            feedback = fb;
                            v.worst_month = m.month;
                        }
                    }
                // A share of 1 has no steady state under feedback: not measurable, and it fails.
                if (std::isfinite(largest)) v.value = largest;
                v.pass = v.value && largest <= v.limit;
                v.basis = feedback ? texts::text(in.lang, texts::T::permit_basis_feedback)
                                   : texts::text(in.lang, texts::T::permit_basis_tied);
            } else if (k == "min_receptor_distance_m") {
                if (in.receptors == nullptr || in.receptors->empty()) {
                    error = k + " needs at least one receptor: --receptor=NAME,E,N or receptor lines in varn_site.txt";
                    return false;
                }
                std::optional<double> nearest;
                bool unjudged = false;
                for (const ReceptorVerdict& r : *in.receptors) {
                    unjudged = unjudged || !r.unjudged.empty();
                    if (r.distance_m && (!nearest || *r.distance_m < *nearest)) {
                        nearest = r.distance_m;
                        v.worst_month = r.closest_month;
                    }
                }
                // Without any 1 K outline every receptor is clear of it; a receptor that cannot be
                // judged leaves the distance unmeasured, and the limit fails.
                v.value = unjudged ? std::nullopt : nearest;
                v.pass = !unjudged && (!nearest || *nearest >= v.limit);
                if (unjudged) v.worst_month = 0;
            } else if (k == "max_receptor_change_K") {
                if (in.receptors == nullptr || in.receptors->empty()) {
                    error = k +
                            " needs at least one receptor or property line: --receptor=NAME,E,N, or receptor or "
                            "boundary lines in varn_site.txt";
                    return false;
                }
                // The largest change at any receptor, month by month; a receptor that cannot be
                // judged leaves it unmeasured, and the limit fails.
                bool unjudged = false, bound = false;
                double largest = 0.0;
                for (const ReceptorVerdict& r : *in.receptors) {
                    unjudged = unjudged || !r.unjudged.empty();
                    if (!r.unjudged.empty()) continue;
                    if (!r.largest_change_K) {
                        error = k +
                                " needs the change at the receptors: run varn --netcdf (with --conduction=consistent "
                                "for the plan field) so that varn_fields.nc lies beside the outputs";
                        return false;
                    }
                    bound = bound || r.source != ReceptorSource::plan_field;
                    if (v.worst_month == 0 || std::fabs(*r.largest_change_K) > largest) {
                        largest = std::fabs(*r.largest_change_K);
                        v.worst_month = r.change_month;
                    }
                }
                if (!unjudged) v.value = largest;
                v.pass = !unjudged && largest <= v.limit;
                if (unjudged) v.worst_month = 0;
                v.basis = bound ? texts::text(in.lang, texts::T::permit_basis_centre_line)
                                : texts::text(in.lang, texts::T::permit_basis_plan_field);
            }
            out.push_back(v);
        }
    return true;
}

namespace {

// The words of each limit key, in the order of kLimitKeys.
constexpr texts::T kLimitLabels[] = {texts::T::permit_limit_max_change,     texts::T::permit_limit_return_min,
                                     texts::T::permit_limit_return_max,     texts::T::permit_limit_max_extent,
                                     texts::T::permit_limit_extraction,     texts::T::permit_limit_distance,
                                     texts::T::permit_limit_receptor_change};
static_assert(std::size(kLimitLabels) == std::size(kLimitKeys), "every limit key has its words");

}  // namespace

std::string limit_label(const std::string& key, texts::Language lang) {
    for (std::size_t i = 0; i < std::size(kLimitKeys); ++i)
        if (key == kLimitKeys[i]) return texts::text(lang, kLimitLabels[i]);
    return key;
}

std::string limits_section(const std::vector<LimitVerdict>& verdicts, texts::Language lang) {
    using texts::T;
    std::string h = texts::say_html<T::permit_limits_head>(lang);
    for (const LimitVerdict& v : verdicts) {
        std::string value = ascii_markup(texts::text(lang, T::permit_not_measurable));
        if (v.value) {
            value.clear();
            append(value, "%.2f", *v.value);
        } else if (v.pass) {
            value = ascii_markup(texts::text(lang, T::permit_no_value));
        }
        std::string month = "&#8211;";
        if (v.worst_month > 0) month = ascii_html(texts::month_name(lang, v.worst_month, v.months));
        if (!v.basis.empty()) {
            value += " (";
            value += ascii_html(v.basis);
            value += ")";
        }
        // A lower limit that fails is fallen short of ("unterschritten"), an upper one exceeded.
        const bool lower = v.name == "return_temperature_min_C" || v.name == "min_receptor_distance_m";
        const T verdict = v.pass ? T::permit_limit_pass : lower ? T::permit_limit_fail_below : T::permit_limit_fail;
        // The key beside the words, in a small code font: the name the limits file and
        // varn_checks.json use.
        append(h,
               "<tr class=\"%s\"><td class=\"limit\">%s <code class=\"key\" "
               "style=\"font-size:80%%\">%s</code></td><td>%.2f</td><td>%s</td>"
               "<td><b>%s</b></td><td>%s</td></tr>\n",
               v.pass ? "pass" : "fail", ascii_html(limit_label(v.name, lang)).c_str(), escape_xml(v.name).c_str(),
               v.limit, value.c_str(), ascii_markup(texts::text(lang, verdict)).c_str(), month.c_str());
    }
    h += "</table>\n<p class=\"note\">";
    h += texts::say_html<T::permit_limits_note>(lang);
    for (const LimitVerdict& v : verdicts)
        if (v.name == "max_receptor_change_K") {
            h += ' ';
            h += texts::say_html<T::permit_limits_note_receptor>(lang);
        }
    const std::string point = texts::say_html<T::permit_decimal_point>(lang);
    if (!point.empty()) {
        h += ' ';
        h += point;
    }
    h += "</p>\n";
    return h;
}

}  // namespace permit
