/*
 * Builds the whole HTML page as one string, top to bottom: the notes on how the run ended, an SVG
 * map, the interference matrix, the ranking of wells and, if given, the verdicts on limits.
 * Monthly series are reduced to one signed figure by largest, and worst_total applies it to a
 * system's total, so the matrix's last row and the ranking's last column agree. Wells are drawn
 * from the system table, while the matrix and the ranking run over the names and indices of the
 * Interference. Names are escaped before they enter the markup.
 */
#include "area/area_page.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "area/area_outlines.hpp"
#include "core/text.hpp"
#include "permit/plan_contours.hpp"

namespace area {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The value of the largest magnitude of `v` over the months, signed.
double largest(const std::vector<double>& v) {
    // Starting from zero means that an empty series, or one of NaN only, gives 0 and never NaN.
    // The comparison is strict, so of two equal magnitudes the earlier month wins: {-2, 2} gives
    // -2.
    double out = 0.0;
    for (const double x : v)
        if (!std::isnan(x) && std::fabs(x) > std::fabs(out)) out = x;
    return out;
}

// The colour of an outline: warm in reds, cold in blues, darker for the higher thresholds.
const char* outline_colour(bool warm, double threshold) {
    static const char* const kWarm[] = {"#f4a582", "#d6604d", "#b2182b", "#67001f"};
    static const char* const kCold[] = {"#92c5de", "#4393c3", "#2166ac", "#053061"};
    // Each colour serves from its threshold up to the next: 1 takes index 0, 2 takes 1, 3 takes 2
    // and 6 takes 3. A threshold added to kOutlineThresholds shares the colour of the step below
    // it until both tables and this line grow with it.
    const int k = threshold >= 6 ? 3 : threshold >= 3 ? 2 : threshold >= 2 ? 1 : 0;
    return warm ? kWarm[k] : kCold[k];
}

}  // namespace

// The months are totalled first and the largest is picked afterwards. at_extraction is purely an
// output: it tells the caller which well the figure belongs to, whatever it held before.
double worst_total(const Interference& in, std::size_t to, bool& at_extraction) {
    at_extraction = in.has_extraction[to];
    std::vector<double> v(in.months);
    for (std::size_t m = 0; m < in.months; ++m)
        v[m] = at_extraction ? in.total_extraction(to, m) : in.total_return(to, m);
    return largest(v);
}

std::string area_page(const std::vector<System>& systems, double azimuth, const Raster& r, const Interference& in,
                      const PageFacts& facts, const std::vector<SystemVerdict>* verdicts) {
    std::string h;
    h += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>varn-area</title>\n"
         "<style>body{font-family:sans-serif;margin:1.5em;max-width:70em}table{border-collapse:collapse}"
         "td,th{border:1px solid #bbb;padding:2px 6px;text-align:right}th{background:#eee}"
         ".bad{color:#b2182b;font-weight:bold}.note{color:#555}</style></head><body>\n";
    append(h, "<h1>Several systems in one aquifer: %zu systems</h1>\n", systems.size());
    if (!facts.without.empty()) {
        std::string names;
        for (const std::string& n : facts.without) names += (names.empty() ? "" : ", ") + escape_xml(n);
        append(h, "<p><b>Combination without %s.</b></p>\n", names.c_str());
    }
    // Without feedback there was nothing to settle, so the page says nothing about rounds.
    if (facts.feedback) {
        if (facts.settled)
            append(h,
                   "<p>Return temperatures that follow the intake: settled in %d rounds (the last moved the intakes "
                   "by %.4f K, at most 0.01 K).</p>\n",
                   facts.rounds, facts.moved);
        else
            append(h,
                   "<p class=\"bad\">NOT FINAL: after %d rounds the intakes still moved by %.4f K (more than "
                   "0.01 K). The figures show the last round, not a settled answer.</p>\n",
                   facts.rounds, facts.moved);
    }
    h += "<p class=\"note\">The combined field is the sum of each system's own run (superposition). It holds while "
         "the wells' flow fields do not interact: no run holds its neighbours' wells, and the properties of water "
         "and rock are taken as independent of temperature.</p>\n";

    // The map: the combined field's outlines of the year's largest change, the wells, north up.
    const double width = 760.0, pad = 30.0;
    // One scale serves both axes, so the map is not distorted; the tighter axis decides it. A
    // raster of 2000 m by 1000 m gives 700 / 2000 = 0.35 pixels per metre and a height of 350 + 60
    // = 410. The 1e-9 keeps a raster of no extent from dividing by zero.
    const double e0 = r.west, n0 = r.south, span_e = r.columns * r.cell, span_n = r.rows * r.cell;
    const double scale =
        std::min((width - 2 * pad) / std::max(span_e, 1e-9), (width - 2 * pad) / std::max(span_n, 1e-9));
    const double height = span_n * scale + 2 * pad;
    const auto sx = [&](double e) { return pad + (e - e0) * scale; };
    // SVG counts y downwards, so northing is flipped. At a height of 410 and a scale of 0.35 the
    // south edge lands at 380, and a point 1000 m north of it at 30, the top margin.
    const auto sy = [&](double n) { return height - pad - (n - n0) * scale; };
    append(h,
           "<h2>Map</h2>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
           "viewBox=\"0 0 %.0f %.0f\">\n<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fafafa\" "
           "stroke=\"#999\"/>\n",
           width, height, width, height, pad, pad, span_e * scale, span_n * scale);
    std::vector<double> xs, ys;
    for (int c = 0; c < r.columns; ++c) xs.push_back(r.easting(c));
    for (int row = 0; row < r.rows; ++row) ys.push_back(r.northing(row));
    // The same field, thresholds and tracing as in area_outlines_geojson, so the map and the
    // GeoJSON file show the same outlines. A change to one needs the other.
    const std::vector<double> year = raster_largest(r);
    for (const double threshold : kOutlineThresholds)
        for (const bool warm : {true, false})
            for (const permit::PlanRing& ring : permit::trace_outline(xs, ys, year, threshold, warm)) {
                // The ring does not repeat its first point; the Z in the path closes it. Nothing
                // is filled, so holes need no grouping into polygons as they do in the GeoJSON.
                std::string d;
                for (std::size_t i = 0; i < ring.size(); ++i)
                    append(d, "%s%.1f,%.1f", i ? " L" : "M", sx(ring[i].x), sy(ring[i].y));
                append(
                    h,
                    "<path d=\"%s Z\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"><title>%s %g K</title></path>\n",
                    d.c_str(), outline_colour(warm, threshold), warm ? "warm" : "cold", threshold);
            }
    for (std::size_t s = 0; s < systems.size(); ++s) {
        const System& sys = systems[s];
        const std::string name = escape_xml(sys.name);
        // The extraction coordinates are optional and are dereferenced only behind this test. The
        // dashed line is written before the markers because SVG paints later elements on top.
        if (sys.has_extraction()) {
            append(h,
                   "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\" stroke-dasharray=\"3,3\"/>\n",
                   sx(sys.east), sy(sys.north), sx(*sys.extraction_east), sy(*sys.extraction_north));
            // A rect is placed by its corner, so half of its 7 pixels is taken off to centre it on
            // the well.
            append(h,
                   "<rect x=\"%.1f\" y=\"%.1f\" width=\"7\" height=\"7\" fill=\"#fff\" stroke=\"#000\"><title>%s "
                   "extraction well</title></rect>\n",
                   sx(*sys.extraction_east) - 3.5, sy(*sys.extraction_north) - 3.5, name.c_str());
        }
        append(h, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#000\"><title>%s return well</title></circle>\n",
               sx(sys.east), sy(sys.north), name.c_str());
        append(h, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\">%s</text>\n", sx(sys.east) + 6, sy(sys.north) - 6,
               name.c_str());
    }
    // The flow arrow and a north mark in the top-left corner.
    const double ax = pad + 40, ay = pad + 40, s = std::sin(azimuth * kDegree), c = std::cos(azimuth * kDegree);
    append(h,
           "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#2166ac\" stroke-width=\"2\"/>"
           "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"#2166ac\"/><text x=\"%.1f\" y=\"%.1f\" font-size=\"11\">"
           "flow</text><text x=\"%.1f\" y=\"%.1f\" font-size=\"11\">N &#8593;</text>\n",
           ax - 25 * s, ay + 25 * c, ax + 25 * s, ay - 25 * c, ax + 25 * s, ay - 25 * c, ax + 30, ay + 4, pad + 4,
           pad + 14);
    h += "</svg>\n<p class=\"note\">Outlines of the year's largest change: warm in reds, cold in blues, at 1, 2, 3 "
         "and 6 K (darker for more). Dots: return wells; squares: extraction wells.</p>\n";

    // The interference matrix: the largest change over the months that each system causes at the
    // intake of each other (its return well where it has none).
    h += "<h2>Interference</h2>\n<p>Largest change over the months (K) that the system of the row causes at the "
         "intake of the system of the column (at its return well, marked r, where it has no extraction well); "
         "the grey diagonal is each system's own change; the last row is the sum over all "
         "systems.</p>\n<table><tr><th>from \\ to</th>";
    for (const std::string& n : in.names) append(h, "<th>%s</th>", escape_xml(n).c_str());
    h += "</tr>\n";
    // The loop runs one step past the last system on purpose: from == in.size() is the row of
    // totals. No array may be indexed with from in that step, hence the tests below.
    for (std::size_t from = 0; from <= in.size(); ++from) {
        // The escaped name is a temporary; its c_str() stays valid only until this whole call
        // ends, so it must not be kept in a pointer first.
        append(h, "<tr><th>%s</th>", from < in.size() ? escape_xml(in.names[from]).c_str() : "all");
        for (std::size_t to = 0; to < in.size(); ++to) {
            double v = 0.0;
            bool ext = in.has_extraction[to];
            if (from < in.size()) {
                std::vector<double> month(in.months);
                for (std::size_t m = 0; m < in.months; ++m)
                    month[m] = ext ? in.at_extraction[in.at(from, to, m)] : in.at_return[in.at(from, to, m)];
                v = largest(month);
            } else {
                v = worst_total(in, to, ext);
            }
            // The diagonal is the system's own change: its recirculation, or its returned change.
            const bool own = from == to;
            append(h, "<td%s>%.3f%s</td>",
                   own                   ? " class=\"note\""
                   : std::fabs(v) >= 1.0 ? " class=\"bad\""
                                         : "",
                   v, ext ? "" : " r");
        }
        h += "</tr>\n";
    }
    h += "</table>\n";

    // The worst-affected wells: the systems ordered by their total change at the intake.
    std::vector<std::size_t> order(in.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> worst(in.size());
    std::vector<bool> at_ext(in.size());
    for (std::size_t to = 0; to < in.size(); ++to) {
        // An element of vector<bool> cannot bind to the bool& that worst_total takes, so the flag
        // passes through a local.
        bool e = false;
        worst[to] = worst_total(in, to, e);
        at_ext[to] = e;
    }
    // What the neighbours cause, without the system's own change (at a return well that is its
    // own returned change, at an intake its own recirculation).
    std::vector<double> from_others(in.size());
    for (std::size_t to = 0; to < in.size(); ++to) {
        std::vector<double> others(in.months, 0.0);
        // Neighbours are added month by month before the largest is taken, because their peaks may
        // fall in different months or cancel. With {1.0, 0.2} from one and {-0.4, 0.9} from
        // another the sums are {0.6, 1.1}, giving 1.1 and not 1.9.
        for (std::size_t m = 0; m < in.months; ++m)
            for (std::size_t from = 0; from < in.size(); ++from)
                if (from != to)
                    others[m] += at_ext[to] ? in.at_extraction[in.at(from, to, m)] : in.at_return[in.at(from, to, m)];
        from_others[to] = largest(others);
    }
    // Sorted by magnitude, so strong cooling ranks with strong warming; ties keep the order of the
    // Interference. The keys come from largest and are never NaN, which would break the ordering
    // that the sort relies on.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::fabs(from_others[a]) > std::fabs(from_others[b]);
    });
    h += "<h2>Worst-affected wells</h2>\n<p>The systems ordered by the largest change that the other systems cause "
         "at their intake (at the return well where a system has no extraction well).</p>\n<table><tr><th>system"
         "</th><th>well</th><th>from the others (K)</th><th>all systems, its own included (K)</th></tr>\n";
    // The list stops at ten systems; the matrix above still shows them all. Red follows the
    // neighbours' share alone, not the total beside it.
    for (std::size_t k = 0; k < order.size() && k < 10; ++k) {
        const std::size_t to = order[k];
        append(h, "<tr><td>%s</td><td>%s</td><td%s>%.3f</td><td>%.3f</td></tr>\n", escape_xml(in.names[to]).c_str(),
               at_ext[to] ? "extraction" : "return", std::fabs(from_others[to]) >= 1.0 ? " class=\"bad\"" : "",
               from_others[to], worst[to]);
    }
    h += "</table>\n";
    if (verdicts != nullptr) {
        h += "<h2>Limits</h2>\n<p>The authority's limits per system: the returned water's change as the system runs "
             "in the area (with the feedback), and the change at its intake from all systems together.</p>\n"
             "<table><tr><th>system</th><th>limit</th><th>allowed</th><th>value</th><th>worst month</th>"
             "<th>verdict</th></tr>\n";
        for (const SystemVerdict& v : *verdicts) {
            append(h, "<tr><td>%s</td><td>%s</td><td>%g</td>", escape_xml(v.system).c_str(),
                   escape_xml(v.limit).c_str(), v.limit_value);
            // A verdict with a note has no figures to show, so its value is not touched. One
            // without a note must carry a value, since it is dereferenced unchecked.
            if (!v.note.empty())
                append(h, "<td></td><td></td><td class=\"note\">not judged: %s</td></tr>\n",
                       escape_xml(v.note).c_str());
            else
                append(h, "<td>%.3f</td><td>%d</td><td%s>%s</td></tr>\n", *v.value, v.worst_month,
                       v.pass ? "" : " class=\"bad\"", v.pass ? "pass" : "fail");
        }
        h += "</table>\n";
    }
    h += "</body></html>\n";
    return h;
}

}  // namespace area
