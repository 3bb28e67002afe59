// varn-validate: the fine-grid comparisons of docs/validation.md. Prints the tables as
// Markdown on standard output and writes the figures as SVG.
//
//   varn-validate wave DIR       damped seasonal wave, both conduction forms, Gdz 0.5/1/2 m
//   varn-validate lauwerier DIR  constant well against the Lauwerier solution
//   varn-validate extents FILE   figure of the 1 K extents read from standard input, one line
//                                "Gdz step specified consistent" per refinement
//   varn-validate doublet DIR    the well pair's tracing against its closed forms (docs/doublet.md)
//   varn-validate plan DIR       the plan field at filter depth against the moving line source,
//                                the thermal radius and the well pair's recirculation
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "model/physics_cases.hpp"
#include "model/plan_field.hpp"
#include "permit/doublet.hpp"
#include "report/svg_plot.hpp"

using physics::Site;
using report::Frame;

namespace {

// The callers index this modulo 6, so the array length and the 6 in those expressions must change
// together.
const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

// One curve of a chart. x and y run in parallel: chart takes the count from x and reads y at the
// same index, so y must be at least as long. The label is escaped for XML when drawn, the colour
// goes into the attributes as it stands. points adds circles to the line and does not replace it.
struct Series {
    std::string label;
    std::vector<double> x, y;
    std::string colour;
    bool dashed = false;
    bool points = false;
};

// A line chart with a legend on the right.
std::string chart(const std::string& title, const std::string& x_title, const std::string& y_title, Frame f,
                  const std::vector<Series>& series) {
    // The 230 on the right hold the legend, which starts 20 past the plot. With the sizes from
    // frame() the picture is 70 + 520 + 230 = 820 wide and 40 + 320 + 60 = 420 high.
    const double width = f.left + f.width + 230.0;
    const double height = f.top + f.height + 60.0;
    std::string svg = report::svg_open("validation", width, height, title);
    report::draw_axes(svg, f, x_title, y_title);
    // An axis may run backwards, as extents() does with x from 1.1 to 0, so the bounds are sorted
    // before the range tests.
    const double xa = std::fmin(f.x0, f.x1), xb = std::fmax(f.x0, f.x1);
    const double ya = std::fmin(f.y0, f.y1), yb = std::fmax(f.y0, f.y1);
    for (std::size_t s = 0; s < series.size(); ++s) {
        const Series& r = series[s];
        std::string pts;
        for (std::size_t i = 0; i < r.x.size(); ++i) {
            // Outside the x range a point is dropped, so a curve ends at its last point inside and
            // not at the frame. In y it is clamped instead: the line source of plan() is about
            // 1.24 K at x = 1 m and is drawn on the top edge of an axis that ends at 1.
            if (r.x[i] < xa || r.x[i] > xb) continue;
            const double y = std::fmin(std::fmax(r.y[i], ya), yb);
            append(pts, "%s%.2f,%.2f", pts.empty() ? "" : " ", report::px(f, r.x[i]), report::py(f, y));
            if (r.points)
                append(svg, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"%s\"/>", report::px(f, r.x[i]),
                       report::py(f, y), r.colour.c_str());
        }
        // The circles went into svg during the loop while the line was gathered in pts, so the
        // line is painted over its own markers.
        append(svg, "<polyline points=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"%s/>\n", pts.c_str(),
               r.colour.c_str(), r.dashed ? "1.5" : "2", r.dashed ? " stroke-dasharray=\"6 4\"" : "");
        // Each legend row sits 18 below the one before, in the order of the series. The height
        // does not grow with their number, so a long list would run out of the picture.
        const double ly = f.top + 18.0 * static_cast<double>(s) + 6.0;
        const double lx = f.left + f.width + 20.0;
        append(svg, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"2.5\"%s/>", lx,
               ly, lx + 22.0, ly, r.colour.c_str(), r.dashed ? " stroke-dasharray=\"6 4\"" : "");
        append(svg, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>\n", lx + 28.0, ly,
               escape_xml(r.label).c_str());
    }
    svg += report::svg_close();
    return svg;
}

// Replaces the file at path and reports whether all of it got there. The directory must exist,
// since fopen does not create it.
bool write(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs(text.c_str(), f) >= 0;
    // fclose stands first so that the file is closed even after a failed fputs. Its result counts
    // too, because buffered text may only reach the disk here and a full disk then shows up as a
    // failed close.
    return std::fclose(f) == 0 && ok;
}

// Gives all charts the same plot area, so that only the axis ranges differ. x0 may be larger than
// x1 for an axis that falls to the right.
Frame frame(double x0, double x1, double y0, double y1, bool down = false) {
    Frame f;
    f.left = 70.0;
    f.top = 40.0;
    f.width = 520.0;
    f.height = 320.0;
    f.x0 = x0;
    f.x1 = x1;
    f.y0 = y0;
    f.y1 = y1;
    f.down = down;
    return f;
}

const char* name(Conduction m) { return m == Conduction::consistent ? "consistent" : "specified"; }

// Runs six models, two conduction forms times three layer thicknesses, against one exact solution.
// Rows are printed as the runs finish, the curves are kept for the two charts at the end. If a
// model cannot be built it returns 1 with part of the table printed and no figure written.
int wave(const std::string& dir) {
    std::vector<Series> amp, lag;
    Site base;
    physics::sinusoidal_surface(base, 10.0, 8.0);
    base.step = 9;
    base.year = 5;
    // One depth d serves as reference for all six runs, which holds because the copies of base
    // differ only in mode and gdz. The exact wave shrinks as exp(-z/d) and lags by z/d, so at z =
    // d it has 0.368 of the surface amplitude and lags by 1 rad.
    const double d = physics::damping_depth(physics::diffusivity(base));
    std::printf("Damping depth d = %.3f m (kappa = %.1e m2/s)\n\n", d, physics::diffusivity(base));
    std::printf(
        "| form | Gdz (m) | amplitude 2/4/6/8 m (exact %.3f/%.3f/%.3f/%.3f) | lag 2/4/6/8 m, rad (exact "
        "%.2f/%.2f/%.2f/%.2f) | worst amplitude error | worst lag error (rad) |\n",
        std::exp(-2 / d), std::exp(-4 / d), std::exp(-6 / d), std::exp(-8 / d), 2 / d, 4 / d, 6 / d, 8 / d);
    std::printf("|---|---|---|---|---|---|\n");
    Series exact_amp{"exp(-z/d)", {}, {}, "#000", true, false};
    Series exact_lag{"z/d", {}, {}, "#000", true, false};
    // Adding 0.1 a hundred times lands near 10 and not exactly on it. The 1e-9 keeps the last
    // point whichever way the rounding falls.
    for (double z = 0.0; z <= 10.0 + 1e-9; z += 0.1) {
        exact_amp.x.push_back(z);
        exact_amp.y.push_back(std::exp(-z / d));
        exact_lag.x.push_back(z);
        exact_lag.y.push_back(z / d);
    }
    amp.push_back(exact_amp);
    lag.push_back(exact_lag);
    int colour = 0;
    for (const Conduction mode : {Conduction::specified, Conduction::consistent}) {
        for (const double gdz : {0.5, 1.0, 2.0}) {
            Site s = base;
            s.mode = mode;
            s.gdz = gdz;
            const auto gw = physics::build(s, false);
            if (gw == nullptr) return 1;
            const auto points = physics::wave_response(*gw);
            const auto e = physics::wave_error(points, d, 2.0, 8.0);
            // std::to_string gives "0.500000", and the first three characters leave "0.5". This
            // suits values below 10 with one decimal; 10.0 would become "10.".
            Series a{std::string(name(mode)) + ", Gdz " + std::to_string(gdz).substr(0, 3) + " m",
                     {},
                     {},
                     kColours[colour % 6],
                     false,
                     true};
            // Copied while the vectors are still empty, so both charts show the run with the same
            // label and colour.
            Series l = a;
            std::string amps, lags;
            for (const auto& p : points) {
                // Stopping at the first point below 10 m relies on the points coming in order of
                // rising depth.
                if (p.z > 10.0 + 1e-9) break;
                a.x.push_back(p.z);
                a.y.push_back(p.amplitude);
                l.x.push_back(p.z);
                l.y.push_back(p.lag);
            }
            // At the depths of the table, interpolated between the nearest layers (the consistent
            // form's layers are centred half a layer off these depths).
            for (const double z : {2.0, 4.0, 6.0, 8.0}) {
                append(amps, "%s%.3f", amps.empty() ? "" : "/", physics::at(a.x, a.y, z));
                append(lags, "%s%.2f", lags.empty() ? "" : "/", physics::at(l.x, l.y, z));
            }
            std::printf("| %s | %.1f | %s | %s | %.1f %% | %.2f |\n", name(mode), gdz, amps.c_str(), lags.c_str(),
                        100.0 * e.amplitude, e.lag);
            amp.push_back(a);
            lag.push_back(l);
            ++colour;
        }
    }
    // The && stops at the first failure: if the amplitude chart cannot be written, the lag chart
    // is not tried.
    const bool ok =
        write(dir + "/wave_amplitude.svg", chart("Annual wave: amplitude against depth", "depth (m)",
                                                 "amplitude / surface amplitude", frame(0.0, 10.0, 0.0, 1.0), amp)) &&
        write(dir + "/wave_lag.svg",
              chart("Annual wave: lag against depth", "depth (m)", "lag (rad)", frame(0.0, 10.0, 0.0, 5.0), lag));
    return ok ? 0 : 1;
}

// Runs eight models: fine and coarse columns, two porosities, two conduction forms. All eight give
// a table row, but only the four fine ones enter the figure. A failed build returns 1 before the
// figure is written.
int lauwerier(const std::string& dir) {
    std::vector<Series> fig;
    Series exact{"Lauwerier", {}, {}, "#000", true, false};
    std::printf("| form | porosity | column width (m) | dT/dT0 at 10 / 25 / 50 / 100 m | 1 K reached at (m) |\n");
    std::printf("|---|---|---|---|---|\n");
    int colour = 0;
    // Columns 2.6 m wide in the fine cases and 13 m in the coarse ones, for both porosities:
    // a porosity five times smaller needs five times more steps for the same width.
    for (const int coarse : {0, 1}) {
        for (const double ne : {0.2, 1.0}) {
            for (const Conduction mode : {Conduction::specified, Conduction::consistent}) {
                Site s;
                s.mode = mode;
                s.gdz = 0.25;
                s.A = 15.0;
                s.H = 1.0;
                s.nst = 15.0;
                s.bcst = 0;
                s.ne = ne;
                // Fine cases get 10 / 0.2 = 50 and 10 / 1 = 10 steps, coarse ones 2 / 0.2 = 10 and
                // 2 / 1 = 2. lround keeps a quotient that comes out just under a whole number from
                // losing a step in the cast.
                s.step = static_cast<int>(std::lround((coarse ? 2 : 10) / ne));
                s.year = 0;
                s.kf = 5e-3;
                s.j = 2e-3;
                s.qb = 1e-6;
                s.teb = 5.0;
                physics::constant_surface(s, 10.0);
                const auto gw = physics::build(s, true);
                if (gw == nullptr) return 1;
                // Has to come before the profile is taken, which reads the result from the same
                // model.
                physics::run_transport(*gw, true);
                const auto p = physics::lauwerier_profile(*gw, s);
                // The exact curve is taken once, from the first run (fine, porosity 0.2,
                // specified), and so is sampled at that run's distances. Its row comes first in
                // the table, and it is the first curve of the figure. The exact values of later
                // runs are not used.
                if (exact.x.empty()) {
                    exact.x = p.x;
                    exact.y = p.exact;
                    fig.push_back(exact);
                    // The last column looks for 0.2 of the change at the well, which is the 1 K of
                    // the heading when that change is 5 K, the gap between the 10 and the 5 set
                    // above.
                    std::printf("| Lauwerier | | | %.3f / %.3f / %.3f / %.3f | %.1f |\n", physics::at(p.x, p.exact, 10),
                                physics::at(p.x, p.exact, 25), physics::at(p.x, p.exact, 50),
                                physics::at(p.x, p.exact, 100), physics::reach(p.x, p.exact, 0.2));
                }
                const double width = step_widths(*gw, 1)[gw->ncol];
                std::printf("| %s | %.1f | %.1f | %.3f / %.3f / %.3f / %.3f | %.1f |\n", name(mode), ne, width,
                            physics::at(p.x, p.model, 10), physics::at(p.x, p.model, 25), physics::at(p.x, p.model, 50),
                            physics::at(p.x, p.model, 100), physics::reach(p.x, p.model, 0.2));
                // Output sent to a file is held back in blocks; flushing shows each row as soon as
                // its run is done.
                std::fflush(stdout);
                // The colour counter moves on only in here, so the four fine curves take the first
                // four colours whatever the coarse runs do.
                if (!coarse) {
                    char label[96];
                    std::snprintf(label, sizeof label, "%s, porosity %.1f", name(mode), ne);
                    fig.push_back({label, p.x, p.model, kColours[colour++ % 6], false, false});
                }
            }
        }
    }
    return write(dir + "/lauwerier.svg",
                 chart("Constant well after one year: depth-averaged change", "distance downstream of the well (m)",
                       "dT / dT0", frame(0.0, 150.0, 0.0, 1.0), fig))
               ? 0
               : 1;
}

// Draws figures worked out elsewhere and runs no model. The argument is the path of the SVG
// itself, not a directory as in the other commands.
int extents(const std::string& file) {
    Series established{"specified", {}, {}, kColours[1], false, true};
    Series cons{"consistent", {}, {}, kColours[0], false, true};
    double gdz = 0, a = 0, b = 0;
    int step = 0;
    double lo = 1e300, hi = 0.0;
    // Reading ends at the end of input or at the first line that does not give four numbers. A
    // heading line would therefore end it at once, leave the series empty and return 1. step is
    // read to keep the columns in place but is not drawn.
    while (std::scanf("%lf %d %lf %lf", &gdz, &step, &a, &b) == 4) {
        established.x.push_back(gdz);
        established.y.push_back(a);
        cons.x.push_back(gdz);
        cons.y.push_back(b);
        lo = std::fmin(lo, std::fmin(a, b));
        hi = std::fmax(hi, std::fmax(a, b));
    }
    if (established.x.empty()) return 1;
    // A tenth of the span plus 1 m: extents from 100 to 120 m give a margin of 3 and an axis from
    // 97 to 123. The extra metre keeps the axis from shrinking to nothing when all extents are
    // equal.
    const double margin = 0.1 * (hi - lo) + 1.0;
    // The x axis falls from 1.1 to 0, so refinement reads from left to right. A thickness above
    // 1.1 m is left out of the figure, though it still widened the y range.
    return write(file, chart("1 K extent of the example as layers and steps are refined", "Gdz (m)", "1 K extent (m)",
                             frame(1.1, 0.0, std::floor(lo - margin), std::ceil(hi + margin)), {established, cons}))
               ? 0
               : 1;
}

// The well pair on one flow line, the extraction well 20 m upstream in the bundled example's
// aquifer: the traced recirculated share, shortest travel time and critical rate against the
// closed forms (docs/doublet.md).
int doublet(const std::string& dir) {
    const permit::Aquifer a{0.00082, 0.0037, 4.2, 0.2, 2436000.0, 4180000.0};
    const double L = 20.0;
    // Positions are complex numbers measured from the return well: the real part along the flow,
    // the imaginary part across it. A negative real part is upstream.
    const std::complex<double> ze{-L, 0.0};
    // All rates below are multiples of this closed-form value, for the traced results too. An
    // error in the traced critical rate therefore shows in the line printed next and does not
    // shift the rows of the table.
    const double qc = permit::critical_rate_on_line(a, L);
    const double traced_qc = permit::critical_rate_traced(a, ze);
    std::printf("critical rate: closed form %.6g m3/s, traced %.6g m3/s (%+.3f %%)\n", qc, traced_qc,
                100.0 * (traced_qc / qc - 1.0));
    // Beside the flow line the true critical rate rises, linearly with the offset (about 0.29 %
    // per 0.1 m here): any offset separates the two stagnation points that meet on the line.
    // The tracing finds it; tests/permit/doublet_test.cpp checks it against the rate at which a
    // streamline joins the stagnation points. Across the flow the rate is 1.099 times as large.
    for (const double across : {0.01, 0.1}) {
        const double q = permit::critical_rate_traced(a, {-L, across});
        std::printf("critical rate, extraction well %.2f m beside the flow line: traced %.6g m3/s (%+.3f %%)\n", across,
                    q, 100.0 * (q / qc - 1.0));
    }
    const double q_across = permit::critical_rate_traced(a, {0.0, L});
    std::printf("critical rate, extraction well %.0f m across the flow: traced %.6g m3/s (%+.3f %%)\n", L, q_across,
                100.0 * (q_across / qc - 1.0));
    std::printf("\n");
    std::printf("| Q/Q_crit | share, closed form | share, traced | travel time closed form (d) | traced (d) |\n");
    std::printf("|---|---|---|---|---|\n");
    Series share_closed{"share, closed form", {}, {}, kColours[0]};
    Series share_traced{"share, traced", {}, {}, kColours[1], true, true};
    Series time_closed{"travel time, closed form", {}, {}, kColours[0]};
    Series time_traced{"travel time, traced", {}, {}, kColours[1], true, true};
    // 180 additions of 0.05 lead from 1 to about 10; the 10.0001 keeps the last one in spite of
    // rounding.
    for (double rho = 1.0; rho <= 10.0001; rho += 0.05) {
        share_closed.x.push_back(rho);
        share_closed.y.push_back(permit::recirculated_share_on_line(a, rho * qc, L));
        // At the critical rate the path between the wells runs through a stagnation point, where
        // the water stands still and the time has no finite value. The curve therefore starts at
        // 1.05.
        if (rho > 1.0) {
            time_closed.x.push_back(rho);
            time_closed.y.push_back(permit::travel_time_on_line(a, rho * qc, L) / 86400.0);
        }
    }
    // 0.8 lies below the critical rate on purpose: no water returns there, and the row shows how
    // both methods report that.
    for (const double rho : {0.8, 1.1, 1.5, 2.0, 3.0, 5.0, 7.5, 10.0}) {
        const permit::Recirculation r = permit::recirculation(a, rho * qc, ze);
        const double closed = permit::recirculated_share_on_line(a, rho * qc, L);
        const double t = permit::travel_time_on_line(a, rho * qc, L) / 86400.0;
        share_traced.x.push_back(rho);
        share_traced.y.push_back(r.share);
        // A rate without a traced time adds no point, so this series can be shorter than the one
        // for the share and needs its own x values.
        if (r.time_s) {
            time_traced.x.push_back(rho);
            time_traced.y.push_back(*r.time_s / 86400.0);
        }
        // Both texts start as "none" and are replaced only by a real time: the closed form must be
        // finite, the tracing must have returned a value.
        char closed_time[32] = "none", traced_time[32] = "none";
        if (std::isfinite(t)) std::snprintf(closed_time, sizeof closed_time, "%.3f", t);
        if (r.time_s) std::snprintf(traced_time, sizeof traced_time, "%.3f", *r.time_s / 86400.0);
        std::printf("| %.1f | %.4f | %.4f | %s | %s |\n", rho, closed, r.share, closed_time, traced_time);
    }
    const bool ok = write(dir + "/doublet_share.svg",
                          chart("Recirculated share of the well pair, extraction 20 m upstream", "rate / critical rate",
                                "recirculated share", frame(0.0, 10.0, 0.0, 1.0), {share_closed, share_traced})) &&
                    write(dir + "/doublet_travel_time.svg",
                          chart("Shortest travel time from the return to the extraction well", "rate / critical rate",
                                "travel time (days)", frame(1.0, 10.0, 0.0, 60.0), {time_closed, time_traced}));
    return ok ? 0 : 1;
}

}  // namespace

namespace plan_cases {

// 365 days of 86400 s, which makes a twelfth of it 2628000 s.
constexpr double kYear = 31536000.0;

// A sandy gravel aquifer 5 m thick on a grid of spacing h; rate and change the same all year.
PlanSetup setup(double q0, double rate, double change, double h, double up, double down, double half, int years) {
    PlanSetup s;
    // plan() repeats these numbers for its exact solutions, so a change here has to be made there
    // as well or the comparisons lose their meaning.
    s.aquifer = {5.0, q0, 2.4e6, 4.18e6, 2.4};
    const PlanGrid g = plan_grid(up, down, half, h);
    s.spacing = g.spacing;
    s.nx = g.nx;
    s.ny = g.ny;
    s.i_well = g.i_well;
    s.mon = 12;
    s.years = years;
    s.month_seconds = kYear / 12.0;
    // Months count from 1, so twelve of them need 13 entries and entry 0 is only a filler. Code
    // that changes mon must resize both vectors to mon + 1, as the no-flow case does.
    s.rate.assign(13, rate);
    s.change.assign(13, change);
    return s;
}

// Reads the last month at the grid point nearest to (x, y), without interpolating. With x[0] = -15
// and a spacing of 0.5, x = 5 gives index 40. Nothing checks the range, so the point must lie on
// the grid. Note that the row index goes before the column index.
double value_at(const PlanResult& r, double x, double y) {
    const long i = std::lround((x - r.x[0]) / r.spacing), j = std::lround((y - r.y[0]) / r.spacing);
    return r.value(r.mon, static_cast<int>(j), static_cast<int>(i));
}

}  // namespace plan_cases

// The plan field against the moving line source (a weak well in strong flow, the planar
// advective heat transport model without dispersion), the thermal radius at no flow, and the
// recirculation of the well pair's closed form.
int plan(const std::string& dir) {
    using namespace plan_cases;
    const double kPiHere = 3.14159265358979323846;
    // Moving line source: Carslaw & Jaeger (1959), section 10.7.
    const double q0 = 2e-7, Q = 1e-6, change = 10.0;
    std::vector<Series> along{{"moving line source", {}, {}, "#000", true, false}};
    std::vector<Series> across{{"moving line source", {}, {}, "#000", true, false}};
    const PlanAquifer a{5.0, q0, 2.4e6, 4.18e6, 2.4};
    // u is the speed of the heat, slower or faster than the flow by the ratio of the heat
    // capacities: 2e-7 * 4.18 / 2.4 = 3.48e-7 m/s. D is 1e-6 m2/s and P is 41.8 W.
    const double u = q0 * a.Cw / a.C, D = a.lambda / a.C, P = a.Cw * Q * change;
    // The steady state, with no time in it. The model is read after 8 years, when heat moving at u
    // has come about 88 m, well past the 40 m compared. At r = 0 the Bessel function is infinite,
    // so the centre line starts at 1 m.
    const auto exact = [&](double x, double y) {
        const double r = std::sqrt(x * x + y * y);
        return P / (2 * kPiHere * a.lambda * a.H) * std::exp(u * x / (2 * D)) * std::cyl_bessel_k(0.0, u * r / (2 * D));
    };
    for (double x = 1.0; x <= 40.0; x += 0.5) {
        along[0].x.push_back(x);
        along[0].y.push_back(exact(x, 0.0));
    }
    for (double y = 0.0; y <= 12.0; y += 0.25) {
        across[0].x.push_back(y);
        across[0].y.push_back(exact(10.0, y));
    }
    std::printf("Moving line source, dT in K after 8 years (centre line at x m; across at x = 10 m, y m):\n\n");
    std::printf("| spacing (m) | x 5 | x 10 | x 20 | x 40 | y 2 | y 5 | worst centre-line error 5..40 m |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::printf("| exact | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | |\n", exact(5, 0), exact(10, 0), exact(20, 0),
                exact(40, 0), exact(10, 2), exact(10, 5));
    int colour = 0;
    // These spacings are exact in binary, so the loops that add h meet the distances without
    // rounding error.
    for (const double h : {1.0, 0.5, 0.25}) {
        const PlanResult r = compute_plan_field(setup(q0, Q, change, h, 15, 80, 60, 8));
        double worst = 0.0;
        Series s1{"spacing " + std::to_string(h).substr(0, 4) + " m", {}, {}, kColours[colour % 6], false, false};
        Series s2 = s1;
        for (double x = 1.0; x <= 40.0; x += h) {
            s1.x.push_back(x);
            s1.y.push_back(value_at(r, x, 0.0));
            // The first metres are left out of the worst error: the exact value climbs without
            // limit towards the source, which cells of finite size cannot follow.
            if (x >= 5.0) worst = std::fmax(worst, std::fabs(value_at(r, x, 0.0) / exact(x, 0.0) - 1.0));
        }
        for (double y = 0.0; y <= 12.0; y += h) {
            s2.x.push_back(y);
            s2.y.push_back(value_at(r, 10.0, y));
        }
        std::printf("| %.2f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.1f %% |\n", h, value_at(r, 5, 0),
                    value_at(r, 10, 0), value_at(r, 20, 0), value_at(r, 40, 0), value_at(r, 10, 2), value_at(r, 10, 5),
                    100 * worst);
        std::fflush(stdout);
        along.push_back(s1);
        across.push_back(s2);
        ++colour;
    }

    // Thermal radius: Gringarten & Sauty (1975), no flow, no conduction, a month at 0.2 l/s.
    std::printf(
        "\nNo flow: radius of the 0.5 K front of a 1 K change after 30 days (area-equivalent and along x):\n\n");
    std::printf(
        "| spacing (m) | thermal radius (m) | area-equivalent radius (m) | error | radius along x (m) | error |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const double h : {1.0, 0.5, 0.25}) {
        // setup fills a whole year, so the lines below cut it to a single month of 30 days and
        // switch conduction off. What remains is a sharp front whose radius follows from the heat
        // balance alone.
        PlanSetup s = setup(0.0, 2e-4, 1.0, h, 25, 25, 25, 1);
        s.aquifer.lambda = 0.0;
        s.mon = 1;
        s.month_seconds = 30 * 86400.0;
        s.rate.assign(2, 2e-4);
        s.change.assign(2, 1.0);
        const PlanResult r = compute_plan_field(s);
        // The heat in the injected water equals the heat in a cylinder of aquifer: 2e-4 * 2592000
        // = 518.4 m3 of water give a radius of 7.58 m.
        const double radius = std::sqrt(2e-4 * s.month_seconds * 4.18e6 / (kPiHere * 2.4e6 * 5.0));
        int inside = 0;
        // Counts all values of the result without choosing a month, which suits this one-month
        // setup. The exact circle covers 180.6 m2, so about 181 cells are expected at 1 m and 2890
        // at 0.25 m.
        for (const double v : r.dT) inside += v >= 0.5;
        const double equivalent = std::sqrt(inside * h * h / kPiHere);
        const double along_x = plan_half_width(r, 1, 0.0, 0.5, true);
        std::printf("| %.2f | %.2f | %.2f | %.1f %% | %.2f | %.1f %% |\n", h, radius, equivalent,
                    100 * (equivalent / radius - 1), along_x, 100 * (along_x / radius - 1));
    }

    // Recirculation of the pair on one flow line, extraction 20 m upstream.
    std::printf("\nWell pair on one flow line 20 m apart: share of the returned water extracted again:\n\n");
    std::printf("| Q / Q_crit | closed form | plan, spacing 1 m | plan, spacing 0.5 m |\n|---|---|---|---|\n");
    Series closed{"closed form", {}, {}, "#000", true, false};
    Series fine{"plan, spacing 0.5 m", {}, {}, kColours[0], false, true};
    // The closed form takes the root of rho - 1, so no ratio below 1 may be listed.
    for (const double rho : {1.2, 1.5, 2.0, 3.0, 5.0, 8.0}) {
        const double L = 20.0, qq = 1e-6;
        // Gives 1.571e-4 m3/s for the 5 m thick aquifer and wells 20 m apart.
        const double Qc = kPiHere * qq * 5.0 * L / 2;
        const double uu = std::sqrt(rho - 1);
        // For rho = 2 the root is 1 and the share is 2/pi * (0.7854 - 0.5) = 0.182. At rho = 1 it
        // is 0.
        const double f = 2 / kPiHere * (std::atan(uu) - uu / rho);
        // One slot for each spacing in the loop below; another spacing needs a larger array and
        // another column in the table.
        double got[2];
        int k = 0;
        for (const double h : {1.0, 0.5}) {
            PlanSetup s = setup(qq, rho * Qc, 1.0, h, 60, 60, 60, 1);
            s.extraction = true;
            s.xe = -L;
            got[k++] = plan_recirculated_share(s, 1);
        }
        std::printf("| %.1f | %.3f | %.3f | %.3f |\n", rho, f, got[0], got[1]);
        closed.x.push_back(rho);
        closed.y.push_back(f);
        fine.x.push_back(rho);
        fine.y.push_back(got[1]);
    }
    // Off the flow line: against the well-pair check's traced streamlines (permit/doublet).
    std::printf("\nExtraction well off the flow line: share against the well-pair check (traced streamlines):\n\n");
    std::printf("| extraction well (x, y) m | rate (l/s) | well-pair check | plan, spacing 0.5 m | difference |\n");
    std::printf("|---|---|---|---|---|\n");
    // The first two values multiply to the 1e-6 passed to setup below, and the 5.0, 2.4e6 and
    // 4.18e6 repeat its aquifer. Both methods must describe the same ground, or the difference
    // column would measure the inputs.
    const permit::Aquifer pair{1e-3, 1e-3, 5.0, 0.2, 2.4e6, 4.18e6};
    // Three positions lie upstream on either side of the flow line; the last is 10 m downstream.
    for (const auto& [xe, ye, rate] : {std::tuple{-20.0, 8.0, 3e-4}, std::tuple{-15.0, -10.0, 5e-4},
                                       std::tuple{-30.0, 5.0, 1e-3}, std::tuple{10.0, 12.0, 4e-4}}) {
        PlanSetup s = setup(1e-6, rate, 1.0, 0.5, 60, 60, 60, 1);
        s.extraction = true;
        s.xe = xe;
        s.ye = ye;
        const double got = plan_recirculated_share(s, 1);
        const double expected = permit::recirculation(pair, rate, {xe, ye}).share;
        std::printf("| (%.0f, %.0f) | %.1f | %.3f | %.3f | %+.3f |\n", xe, ye, rate * 1e3, expected, got,
                    got - expected);
    }
    const bool ok = write(dir + "/plan_line_source.svg",
                          chart("Weak well in strong flow: centre line", "distance downstream of the well (m)",
                                "dT (K)", frame(0.0, 40.0, 0.0, 1.0), along)) &&
                    write(dir + "/plan_line_source_across.svg",
                          chart("Weak well in strong flow: across the flow 10 m downstream",
                                "distance from the flow line (m)", "dT (K)", frame(0.0, 12.0, 0.0, 0.6), across)) &&
                    write(dir + "/plan_recirculation.svg", chart("Well pair: recirculated share", "Q / Q_crit", "share",
                                                                 frame(1.0, 8.0, 0.0, 0.6), {closed, fine}));
    return ok ? 0 : 1;
}

// Returns 0 on success, 1 when a command fails and 2 for a wrong call. An unknown command falls
// through to the usage text, which goes to standard error so that it cannot end up in a redirected
// table.
int main(int argc, char** argv) {
    if (argc == 3) {
        const std::string what = argv[1];
        if (what == "wave") return wave(argv[2]);
        if (what == "lauwerier") return lauwerier(argv[2]);
        if (what == "extents") return extents(argv[2]);
        if (what == "doublet") return doublet(argv[2]);
        if (what == "plan") return plan(argv[2]);
    }
    std::fprintf(stderr,
                 "usage: varn-validate wave DIR | lauwerier DIR | extents FILE < table | doublet DIR | plan DIR\n");
    return 2;
}
