/*
 * Builds a model record straight from a compact site description, runs the model's own set-up and
 * transport on it, and computes the closed-form solutions to compare with the result. For the
 * seasonal wave, the record from build goes to wave_response, whose points wave_error and
 * amplitude_at then read. For the hot-water front, the record must be built with columns and taken
 * through run_transport before lauwerier_profile reads its field. The record carries all state
 * between these calls, including the step index that the last run leaves behind. The analytic
 * functions depend on their arguments alone.
 */
#include "model/physics_cases.hpp"

#include <cmath>
#include <complex>
#include <cstddef>

#include "core/constants.hpp"
#include "model/anomaly_extent.hpp"
#include "model/column_geometry.hpp"
#include "model/conduction_form.hpp"
#include "model/ground_temperature.hpp"
#include "model/model_grid.hpp"
#include "model/step_length.hpp"
#include "model/transport_step.hpp"
#include "numerics/scalar.hpp"

namespace physics {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kYear = 31536000.0;

std::size_t sz(int n) { return static_cast<std::size_t>(n); }

}  // namespace

void sinusoidal_surface(Site& s, double mean, double amplitude) {
    // The cosine is taken at mid-month, so months 12 and 1 share the peak and 6 and 7 the trough:
    // with mean 10 and amplitude 8 these are about 17.73 and 2.27.
    for (int m = 1; m <= 12; ++m) s.t_bc[m - 1] = mean + amplitude * std::cos(2.0 * kPi * (m - 0.5) / 12.0);
}

void example_materials(Site& s) {
    s.cvs = 2.0e6;
    s.cvw = 4.18e6;
    s.lamb_A = 0.5;
    s.lamb_H = 2.5;
    s.lamb_W = 0.6;
    s.ne = 0.2;
}

void constant_surface(Site& s, double t) {
    for (double& v : s.t_bc) v = t;
}

std::unique_ptr<Gw> build(const Site& s, bool columns) {
    auto g = std::make_unique<Gw>();
    Gw& gw = *g;
    gw.opt.conduction = s.mode;
    gw.ACCUR = s.accur;
    gw.DT_INIT = 0.1;
    gw.DT_MIN = 0.0001;
    gw.DT_MAX = 86400;
    gw.ne = s.ne;
    // A material value of zero falls back to the site's single value, which keeps the ground
    // homogeneous unless a case sets its own materials.
    const auto own = [](double v, double site) { return v > 0.0 ? v : site; };
    gw.cvs = own(s.cvs, s.C);
    gw.cvw = own(s.cvw, s.C);
    // Bulk heat capacity weighted by porosity: the example materials give 0.2 · 4.18e6 + 0.8 ·
    // 2.0e6 = 2.436e6 J/(m³·K).
    gw.cv = gw.ne * gw.cvw + (1 - gw.ne) * gw.cvs;
    gw.lamb_A = own(s.lamb_A, s.lambda);
    gw.lamb_H = own(s.lamb_H, s.lambda);
    gw.lamb_W = own(s.lamb_W, s.lambda);
    gw.alfa = s.alfa;  // 0 for the closed forms: they are two-dimensional
    gw.H = s.H;
    gw.A = s.A;
    gw.nst = s.nst;
    gw.kf = s.kf;
    gw.j = s.j;
    gw.VBY = 1;
    gw.year = s.year;
    gw.mon = 12;
    gw.step = s.step;
    gw.nc_y = s.nc_y;
    gw.Gdz = s.gdz;
    gw.BCST = s.bcst;
    // Thirteen entries, because months are indexed from 1 to 12. Entry 0 of the surface
    // temperature repeats December, the month before January.
    for (auto* v : {&gw.QB, &gw.TEB, &gw.T_BC}) v->assign(13, 0.0);
    for (int m = 0; m <= 12; ++m) {
        gw.QB[sz(m)] = s.qb;
        gw.TEB[sz(m)] = s.teb;
        gw.T_BC[sz(m)] = s.t_bc[m == 0 ? 11 : m - 1];
    }
    gw.QBmean = vec_mean(gw.mon, gw.QB.data());
    gw.TEBm = vec_mean(gw.mon, gw.TEB.data());
    gw.T_BCm = vec_mean(gw.mon, gw.T_BC.data());
    gw.T_BC_now = gw.T_BCm;
    gw.Bmean = ((gw.QBmean / gw.kf) / gw.H) / gw.j;
    // Well rate over the regional flow per metre of width: 1e-4 m³/s with kf and j of 1e-3 and H
    // of 4 m gives 25 m.
    gw.Bmax = s.qb / (gw.kf * (gw.j * gw.H));

    gw.conduction = &conduction_form(gw.opt.conduction);
    // The checks short-circuit from left to right, so the arrays are allocated only after both
    // counts have succeeded.
    if (!grid_counts(gw, gw).ok() || !layer_counts(gw, gw).ok() || !allocate_model(gw, gw, gw, 0.0).ok())
        return nullptr;
    fill_coefficients(gw, gw);
    ground_temperature(gw, gw, gw);
    if (columns && !column_geometry(gw, gw).ok()) return nullptr;
    return g;
}

double damping_depth(double kappa) {
    const double omega = 2.0 * kPi / kYear;
    return std::sqrt(2.0 * kappa / omega);
}

std::vector<WavePoint> wave_response(const Gw& gw) {
    using cplx = std::complex<double>;
    const double omega = 2.0 * kPi / kYear;
    const int n = gw.nstep_year;
    const double dt = kYear / n;
    // Annual harmonic of the surface temperature as the model applies it: constant over each
    // month, so the coefficient is the exact integral over the month's interval.
    cplx surface = 0.0;
    for (int m = 1; m <= gw.mon; ++m) {
        const double t0 = (m - 1) * kYear / gw.mon;
        const double t1 = m * kYear / gw.mon;
        const cplx integral = (std::exp(cplx(0, -omega * t0)) - std::exp(cplx(0, -omega * t1))) / cplx(0, omega);
        // Summed over the whole year, the constant part of the temperature cancels and only the
        // annual harmonic remains. The factor 2 / kYear scales it to an amplitude, matching the 2
        // / n used for the layers.
        surface += gw.T_BC[sz(m)] * integral * (2.0 / kYear);
    }
    // Annual harmonic of each layer from the end-of-step temperatures of the recorded year.
    std::vector<WavePoint> out;
    // Starting from the surface's lag of zero ties the first layer to the branch within pi of it;
    // each deeper layer is then unwrapped against the one above.
    double previous_lag = 0.0;
    for (int k = 1; k <= gw.nz; ++k) {
        cplx c = 0.0;
        for (int s = 1; s <= n; ++s) c += gw.temp_ground(s, k) * std::exp(cplx(0, -omega * s * dt));
        c *= 2.0 / n;
        const cplx ratio = c / surface;
        // A delayed wave has a negative phase relative to the surface, so the sign is flipped to
        // make the lag positive.
        double lag = -std::arg(ratio);
        // Unwrap: the lag grows with depth, by less than pi from one layer to the next.
        while (lag < previous_lag - kPi) lag += 2.0 * kPi;
        while (lag > previous_lag + kPi) lag -= 2.0 * kPi;
        previous_lag = lag;
        out.push_back({layer_depth(gw, gw, k), std::abs(ratio), lag});
    }
    return out;
}

double two_layer_amplitude(double z, double a, double lam1, double c1, double lam2, double c2) {
    using cplx = std::complex<double>;
    const double omega = 2.0 * kPi / kYear;
    // The principal root has a positive real part, so the term with -k2 dies out with depth and
    // the lower layer needs no growing term.
    const cplx k1 = std::sqrt(cplx(0, omega * c1 / lam1));
    const cplx k2 = std::sqrt(cplx(0, omega * c2 / lam2));
    // Rows: θ(0) = 1; θ continuous at a; λ·θ' continuous at a. Unknowns p, q, r.
    cplx m[3][4] = {{1.0, 1.0, 0.0, 1.0},
                    {std::exp(k1 * a), std::exp(-k1 * a), -1.0, 0.0},
                    {lam1 * k1 * std::exp(k1 * a), -lam1 * k1 * std::exp(-k1 * a), lam2 * k2, 0.0}};
    // Gaussian elimination with partial pivoting.
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
        for (int c = 0; c < 4; ++c) std::swap(m[col][c], m[pivot][c]);
        // Rows above the pivot are cleared as well as those below, which leaves a diagonal matrix;
        // each unknown is then a single division without back substitution.
        for (int r = 0; r < 3; ++r) {
            if (r == col) continue;
            const cplx f = m[r][col] / m[col][col];
            for (int c = col; c < 4; ++c) m[r][c] -= f * m[col][c];
        }
    }
    const cplx p = m[0][3] / m[0][0], q = m[1][3] / m[1][1], r = m[2][3] / m[2][2];
    const cplx theta = z <= a ? p * std::exp(k1 * z) + q * std::exp(-k1 * z) : r * std::exp(-k2 * (z - a));
    return std::abs(theta);
}

double amplitude_at(const std::vector<WavePoint>& points, double z) {
    // Points must be ordered by increasing depth. A depth above the first layer or below the last
    // gives 0, with no extrapolation towards the surface.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i - 1].z <= z && z <= points[i].z) {
            const double f = (z - points[i - 1].z) / (points[i].z - points[i - 1].z);
            return points[i - 1].amplitude + f * (points[i].amplitude - points[i - 1].amplitude);
        }
    return 0.0;
}

WaveError wave_error(const std::vector<WavePoint>& points, double d, double z_lo, double z_hi) {
    WaveError e;
    for (const WavePoint& p : points) {
        // The 1e-9 slack keeps layers lying on a band limit despite rounding. If no layer falls in
        // the band, both errors stay 0.
        if (p.z < z_lo - 1e-9 || p.z > z_hi + 1e-9) continue;
        e.amplitude = std::fmax(e.amplitude, std::fabs(p.amplitude / std::exp(-p.z / d) - 1.0));
        e.lag = std::fmax(e.lag, std::fabs(p.lag - p.z / d));
    }
    return e;
}

double run_transport(Gw& gw, bool mean) {
    TransportWork work;
    if (!prepare_transport(gw, gw, gw.opt.threads, work).ok()) return -1.0;
    double extent = -10.0;
    // A spin-up of 0 years still runs one year. The extent restarts each year, so only the final
    // year's largest month-end value is returned; -1 means that the preparation failed.
    for (int iy = 1; iy <= gw.year + 1; ++iy) {
        gw.istep = 0;
        extent = -10.0;
        for (int im = 1; im <= gw.mon; ++im) {
            gw.T_BC_now = gw.T_BC[sz(im)];
            for (int st = 1; st <= gw.step; ++st) transport_step(gw, gw, gw, work, im);
            extent =
                max2(extent,
                     anomaly_extent(gw, gw, mean ? ExtentMeasure::layer_mean : ExtentMeasure::largest_layer, gw.istep));
        }
    }
    return extent;
}

double lauwerier(double x, double t, double q, double b, double lambda_c, double C_c, double C_a, double C_w) {
    const double tau = C_a * x / (C_w * q);  // arrival of the front without losses
    // Before the front arrives nothing has changed, and the early return also keeps the root below
    // from a zero or negative argument. With equal heat capacities and q = 1e-5 m/s, x = 100 m is
    // reached after 1e7 s.
    if (t <= tau) return 0.0;
    return std::erfc(std::sqrt(lambda_c * C_c) * x / (C_w * q * b * std::sqrt(t - tau)));
}

Profile lauwerier_profile(const Gw& gw, const Site& s) {
    Profile p;
    // Matches the year + 1 years that run_transport simulates; the two must change together.
    const double t = (gw.year + 1) * kYear;
    const double q = s.kf * s.j;
    for (int c = gw.ncol_up + 1; c <= gw.ncol; ++c) {
        double sum = 0.0;
        double ground = 0.0;
        for (int k = gw.nzA + 1; k <= gw.nzA + gw.nzH; ++k) {
            sum += gw.temp_xz(c, k);
            ground += gw.temp_ground(gw.istep, k);
        }
        const double x = step_centres(gw, gw.istep)[c];
        p.x.push_back(x);
        // Mean change over the filter layers as a fraction of the well's change, so teb must not
        // be 0. Two layers summing to 25 over a ground sum of 20, with teb 5, give 0.5.
        p.model.push_back((sum - ground) / gw.nzH / s.teb);
        p.exact.push_back(lauwerier(x, t, q, s.H, s.lambda, s.C, gw.cv, gw.cvw));
    }
    return p;
}

double at(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
    for (std::size_t i = 1; i < xs.size(); ++i) {
        if (x >= xs[i - 1] && x <= xs[i]) {
            const double f = (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
            return ys[i - 1] + f * (ys[i] - ys[i - 1]);
        }
    }
    return 0.0;
}

double reach(const std::vector<double>& xs, const std::vector<double>& ys, double level) {
    for (std::size_t i = 1; i < xs.size(); ++i) {
        // Only a drop from at or above the level to below it counts. For level 0.2, values 0.3 at
        // x = 10 and 0.1 at x = 12 give 11.
        if (ys[i] < level && ys[i - 1] >= level) {
            const double f = (ys[i - 1] - level) / (ys[i - 1] - ys[i]);
            return xs[i - 1] + f * (xs[i] - xs[i - 1]);
        }
    }
    return xs.empty() ? 0.0 : xs.back();
}

}  // namespace physics
