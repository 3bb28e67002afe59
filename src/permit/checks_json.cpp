/*
 * Turns the site's options and a run's results into the permit checks, then renders them as marks,
 * page sections and JSON. make_permit_checks fills one PermitChecks record in a fixed order: well
 * pair, receptors, limits. The limits come last because their evaluation is handed the results of
 * the other two. The remaining functions only read that record, and its optional doublet and two
 * asked flags decide what appears in the page sections and the JSON. A check that was not
 * requested is therefore absent from both, while one that was requested but found nothing still
 * shows up.
 */
#include "permit/checks_json.hpp"

#include <cmath>
#include <cstdio>

#include "core/constants.hpp"
#include "core/text.hpp"
#include "texts/texts.hpp"

namespace permit {

namespace {

// A JSON number with enough digits to round-trip what the report computed; null when not finite.
std::string number(double v) {
    // JSON has no literal for infinity or NaN. Infinity does occur: feedback_change returns it
    // when all the returned water is recaptured at a non-zero temperature change.
    if (!std::isfinite(v)) return "null";
    std::string t;
    append(t, "%.10g", v);
    return t;
}

// An empty optional also becomes null, as for the travel time of a month in which no streamline
// reaches the extraction well.
std::string number(const std::optional<double>& v) { return v ? number(*v) : "null"; }

// A JSON string: quotes, backslashes and control characters escaped; other bytes as they are.
std::string quoted(const std::string& s) {
    std::string t(1, '"');
    t += escape_json(s);
    t += '"';
    return t;
}

}  // namespace

namespace {

// The aquifer the run computed with: the site values in force (the fixed ones unless the run
// took the file's), porosity and heat capacities from the parameter file.
Aquifer aquifer_of(const RunInputs& inputs) {
    const InputFile& in = inputs.file;
    // The two sources count alike here, and kf, j and H all follow this one flag, so site values
    // from the two origins are not mixed.
    const bool fixed = inputs.source == SiteSource::fixed || inputs.source == SiteSource::same;
    Aquifer a;
    a.kf = fixed ? varn::kFixedKf : in.kf;
    a.j = fixed ? varn::kFixedJ : in.j;
    // The source matters for the thickness only when VBY is 1; with any other value LFB is taken,
    // even in a run on the fixed site values.
    a.H = in.VBY != 1 ? in.LFB : fixed ? varn::kFixedH : in.H;
    a.ne = in.ne;
    a.cvw = in.cvw;
    // Heat capacity of the saturated ground, water and solid weighted by their volume shares. With
    // ne 0.2, cvw 4.2 and cvs 2.0 it is 0.84 + 1.6 = 2.44; analyse_doublet divides this by ne *
    // cvw, here 0.84, and so slows the thermal front by a factor of about 2.9.
    a.cv = in.ne * in.cvw + (1.0 - in.ne) * in.cvs;
    return a;
}

}  // namespace

namespace {

// Least distance of the extraction well from the return well, m: well screens are some decimetres
// wide, and closer wells are one well to the model of the pair.
constexpr double kLeastWellDistance = 1.0;

}  // namespace

bool make_permit_checks(const site::SiteOptions& site, const std::string& limits_file, const ResultFile& result,
                        const LogFigures& log, const FieldsFile* fields, const RunInputs& inputs, PermitChecks& out,
                        std::string& error, bool& usage, const plan_field::PlanField* plan,
                        const ThresholdRows* outline) {
    usage = false;
    out.lang = site.language.value_or(texts::Language::en);
    // Without shown inputs or monthly rates the record keeps its default of 12 periods.
    if (inputs.shown && !inputs.file.QB.empty()) out.months = static_cast<int>(inputs.file.QB.size());
    const bool pair = site.extraction_east.has_value();
    const bool receptors = !site.receptors.empty() || !site.boundaries.empty();
    if ((pair || receptors) && (!site.east || !site.flow_azimuth)) {
        usage = true;
        error = std::string(pair ? "the extraction well" : "a receptor") +
                " needs the return well and the flow direction: --well=E,N and --flow-azimuth=DEG (or their lines "
                "in varn_site.txt)";
        return false;
    }
    MapOrientation map;
    // north is read on the strength of east alone, so the two must be set together. The map stays
    // at its defaults only when neither the pair nor a receptor was asked for, since the test
    // above has returned otherwise.
    if (site.east && site.flow_azimuth) map = {*site.east, *site.north, *site.flow_azimuth};
    // Receptors alone pass this test: they are judged from the result, the fields and the log, not
    // from the monthly rates.
    if ((pair || !limits_file.empty()) && !inputs.shown) {
        error = "the well pair and the limits need the run's monthly rates and changes: " + inputs.note;
        return false;
    }
    if (pair) {
        double x = 0.0, y = 0.0;
        // The flow frame has the return well at its origin and x pointing downstream, which is
        // what the doublet formulas assume; hypot(x, y) is thus the distance between the wells.
        to_flow_frame(map, *site.extraction_east, *site.extraction_north, x, y);
        out.extraction = {x, y};
        const Aquifer a = aquifer_of(inputs);
        // Two wells this close are one well to the point-well model of the pair, and tracing
        // streamlines between them would take steps without end.
        if (std::hypot(x, y) < kLeastWellDistance) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "the extraction well lies %.6g m from the return well; the well pair needs them at least "
                          "%g m apart",
                          std::hypot(x, y), kLeastWellDistance);
            error = text;
            return false;
        }
        // Written as negated comparisons so that NaN is refused too; a NaN distance also slips
        // through the test above, where comparing it gives false. analyse_doublet divides by kf *
        // j * H and by ne * cvw, so zeros must not get past this point.
        if (!(std::hypot(x, y) > 0.0) || !(a.kf > 0.0) || !(a.j > 0.0) || !(a.H > 0.0) || !(a.ne > 0.0) ||
            !(a.cvw > 0.0)) {
            error =
                "the well pair needs the extraction well apart from the return well and positive kf, j, H, ne "
                "and cvw";
            return false;
        }
        out.doublet = analyse_doublet(a, out.extraction, inputs.file.QB, inputs.file.TEB);
    }
    if (receptors) {
        out.receptors_asked = true;
        for (const site::Receptor& r : site.receptors)
            out.receptors.push_back(assess_receptor(result, fields, log, map, r, plan, outline, out.lang));
        for (const site::Boundary& b : site.boundaries)
            out.receptors.push_back(assess_boundary(result, fields, log, map, b, plan, outline, out.lang));
    }
    if (!limits_file.empty()) {
        std::vector<LimitSpec> limits;
        // On a failure here or in evaluate_limits, out already holds the pair and the receptors;
        // the caller has to go by the return value.
        if (!read_limits_file(limits_file, limits, error)) return false;
        LimitInputs in;
        in.result = &result;
        in.QB = inputs.file.QB;
        in.TEB = inputs.file.TEB;
        if (fields != nullptr) {
            in.return_temperature = fields->return_temperature;
            // The filter section's layer rows of the sections, for the 1 K extent's month.
            in.fields = fields;
            // Both ends are inclusive: with nzA 4 and nzH 6 the rows are 5 to 10, six in all.
            in.first_row = log.nzA + 1;
            in.last_row = log.nzA + log.nzH;
        }
        in.lang = out.lang;
        // These pointers lead into out itself, so its doublet and receptors must not be changed
        // before evaluate_limits returns. Null tells it that the check was not asked for.
        in.doublet = out.doublet ? &*out.doublet : nullptr;
        in.receptors = out.receptors_asked ? &out.receptors : nullptr;
        if (!evaluate_limits(limits, in, out.limits, error)) return false;
        out.limits_asked = true;
    }
    return true;
}

// An empty list gives false, so a run without limits counts as having none failed.
bool PermitChecks::any_limit_failed() const {
    for (const LimitVerdict& v : limits)
        if (!v.pass) return true;
    return false;
}

std::vector<PlanMark> permit_marks(const PermitChecks& c) {
    std::vector<PlanMark> marks;
    if (c.doublet) {
        bool reached = false;
        // One month with breakthrough is enough to flag the extraction well for the whole year.
        for (const DoubletMonth& m : c.doublet->months) reached = reached || m.breakthrough;
        marks.push_back(
            {c.extraction.real(), c.extraction.imag(), texts::text(c.lang, texts::T::permit_extraction_mark), reached});
    }
    // A receptor that could not be judged gets the same flag as one reached in some month, so
    // missing evidence does not look like a clear result.
    for (const ReceptorVerdict& r : c.receptors)
        marks.push_back({r.x, r.y, r.name, !r.months_inside.empty() || !r.unjudged.empty()});
    return marks;
}

std::string permit_sections(const PermitChecks& c) {
    std::string html;
    if (c.doublet) html += doublet_section(*c.doublet, c.extraction, c.lang);
    if (c.receptors_asked) html += receptors_section(c.receptors, c.lang, c.months);
    if (c.limits_asked) html += limits_section(c.limits, c.lang);
    return html;
}

std::string checks_json(const PermitChecks& c) {
    // Each check becomes one finished member and the commas are added at the end, so leaving out
    // any of them cannot produce a stray comma.
    std::vector<std::string> parts;
    if (c.doublet) {
        const DoubletResult& d = *c.doublet;
        std::string t = "\"extraction_well\": {\"distance_m\": " + number(d.distance_m) +
                        ", \"critical_rate_m3s\": " + number(d.critical_rate) + ", \"months\": [";
        for (std::size_t i = 0; i < d.months.size(); ++i) {
            const DoubletMonth& m = d.months[i];
            // Values go in as text through number() rather than as %g, which would print inf or
            // nan and break the JSON.
            append(t,
                   "%s\n    {\"month\": %d, \"rate_m3s\": %s, \"recirculation\": %s, \"recirculated_fraction\": %s, ",
                   i ? "," : "", m.month, number(m.rate).c_str(), m.breakthrough ? "true" : "false",
                   number(m.share).c_str());
            t += "\"travel_time_days\": " + number(m.travel_days) +
                 ", \"thermal_breakthrough_days\": " + number(m.thermal_days) +
                 ", \"extraction_change_upper_K\": " + number(m.change_upper_K) +
                 ", \"extraction_change_feedback_K\": " + number(m.change_feedback_K) + "}";
        }
        parts.push_back(t + "]}");
    }
    if (c.receptors_asked) {
        std::string t = "\"receptors\": [";
        for (std::size_t i = 0; i < c.receptors.size(); ++i) {
            const ReceptorVerdict& r = c.receptors[i];
            std::string months;
            for (int m : r.months_inside) append(months, "%s%d", months.empty() ? "" : ", ", m);
            t += std::string(i ? "," : "") + "\n    {\"name\": " + quoted(r.name) + ", \"x_m\": " + number(r.x) +
                 ", \"y_m\": " + number(r.y) + ", \"verdict\": " + quoted(receptor_verdict(r, c.lang)) +
                 ", \"months_inside_1K\": [" + months + "], \"distance_to_1K_m\": " + number(r.distance_m) +
                 ", \"centreline_change_K\": " + number(r.centreline_change_K) +
                 ", \"receptor_source\": " + quoted(receptor_source_name(r.source));
            // The extremes are written only for a verdict read from the plan field; for other
            // sources the keys are missing, not null.
            if (r.source == ReceptorSource::plan_field)
                t += ", \"largest_warming_K\": " + number(r.warming_K) +
                     ", \"strongest_cooling_K\": " + number(r.cooling_K);
            if (r.boundary) t += ", \"property_line\": true";
            if (!r.unjudged.empty()) t += ", \"reason\": " + quoted(r.unjudged);
            t += "}";
        }
        parts.push_back(t + "]");
    }
    if (c.limits_asked) {
        std::string t = "\"limits\": [";
        for (std::size_t i = 0; i < c.limits.size(); ++i) {
            const LimitVerdict& v = c.limits[i];
            // A worst_month of 0 or below means there is no month to name and is written as null.
            t += std::string(i ? "," : "") + "\n    {\"name\": " + quoted(v.name) + ", \"limit\": " + number(v.limit) +
                 ", \"value\": " + number(v.value) + ", \"pass\": " + (v.pass ? "true" : "false") +
                 ", \"worst_month\": " + (v.worst_month > 0 ? std::to_string(v.worst_month) : "null") +
                 (v.basis.empty() ? std::string() : ", \"basis\": " + quoted(v.basis)) + "}";
        }
        parts.push_back(t + "]");
    }
    std::string out = "{";
    // With no check asked for, the result is an empty object, still valid JSON.
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ",\n " : "") + parts[i];
    return out + "}\n";
}

}  // namespace permit
