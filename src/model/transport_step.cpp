#include "model/transport_step.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "core/constants.hpp"
#include "model/column_remap.hpp"
#include "model/conduction_form.hpp"
#include "model/conservative_remap.hpp"
#include "model/model_grid.hpp"
#include "model/section_bulk.hpp"
#include "model/step_length.hpp"
#include "numerics/scalar.hpp"

namespace {

std::size_t sz(long long n) { return static_cast<std::size_t>(n); }

// The most stretches a pass of the section is cut into (one per thread).
constexpr int kMaxSectionParts = 64;

// The well runs in month im.
bool well_pumps(const CheckedInputs& in, int im) { return in.QB[sz(im)] > varn::kTiny; }

// Source: harmonic means of the coefficients at the faces, the conductances of two half-cells
// in series (Patankar (1980), Numerical Heat Transfer and Fluid Flow, section 4.2-3).
// The harmonic means never change during a run: coefficients and layer thicknesses are fixed
// by the set-up. Only the sideways factors are divided by the step's widths later.
void fixed_factors(const Model& model, TransportWork& work) {
    const int ncol = model.ncol;
    const int nz = model.nz;
    const double* dz = model.dz.data();
    for (int k = 1; k <= nz + 1; ++k)
        for (int c = 1; c <= ncol; ++c)
            work.gz[sz(section_slot(ncol, c, k))] =
                harmonic2(model.diff_xz(c, k - 1), model.diff_xz(c, k)) / (dz[k - 1] + dz[k]);
    for (int k = 1; k <= nz; ++k)
        for (int c = 1; c <= ncol + 1; ++c)
            work.hx[sz(section_slot(ncol, c, k))] = harmonic2(model.diff_xz(c - 1, k), model.diff_xz(c, k));
    // No face has been divided by a width yet.
    work.pair_width.assign(sz(ncol + 1), std::numeric_limits<double>::quiet_NaN());
}

}  // namespace

SetupCheck prepare_transport(const CheckedInputs& in, const Model& model, int threads, TransportWork& work) {
    const ConductionForm& form = conduction_of(model);
    const int ncol = model.ncol;
    const int nz = model.nz;
    // The slots hold the consistent form's nz·ncol unknowns too.
    const long long n = section_slots(ncol, nz);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    try {
        work.state_vec.assign(sz(n + 1), 0.0);
        work.heun.ensure(static_cast<int>(n));
        work.hx.assign(sz(n + 1), 0.0);
        work.gx.assign(sz(n + 1), nan);
        work.gz.assign(sz(n + 1), nan);
        work.pair_width.assign(sz(ncol + 1), 0.0);
        work.x_open.assign(sz(ncol + 1), 0);
        form.prepare(in, model, work);
    } catch (const std::bad_alloc&) {
        return {SetupFault::storage, model_storage_bytes(in, model)};
    }
    work.wide_vectors = avx_pass_available();
    // Threads only for a section that gives every thread a share worth handing over.
    const int asked = threads > 0 ? threads : available_cores();
    const long long cells = static_cast<long long>(ncol) * nz;
    const int useful = static_cast<int>(std::min<long long>(asked, cells / work.min_share));
    work.team.reset();
    if (useful > 1) work.team = std::make_unique<ThreadTeam>(useful);
    work.dt_step = step_length(in);
    work.dt_ref = reference_step(in, work.dt_step);
    fixed_factors(model, work);
    // The heat budget costs a pass over the filter layers and a sum along the surface and the
    // bottom per step: kept only when the driver asked for it (budget.on).
    if (work.budget.on) budget_start(in, model, work.budget);
    well_columns_start(in, work.well_columns);
    return {};
}

int TransportWork::parts_for(long long cells) const {
    if (!team) return 1;
    return static_cast<int>(std::max<long long>(1, std::min<long long>(team->size(), cells / min_share)));
}

void section_factors(const Model& model, const RunState& run, TransportWork& work) {
    const int ncol = model.ncol;
    const int nz = model.nz;
    const double* dx = step_widths(model, run.istep);
    for (int c = 1; c <= ncol + 1; ++c) {
        // Summed width of the pair of columns c-1 and c; narrower pairs exchange no heat sideways.
        const double w = std::fabs(dx[c - 1]) + std::fabs(dx[c]);
        // Every step of a month has the same widths: most steps find nothing to divide.
        if (w == work.pair_width[sz(c - 1)]) continue;
        work.pair_width[sz(c - 1)] = w;
        const bool open = w > varn::kMinPairWidth;
        work.x_open[sz(c - 1)] = open ? 1 : 0;
        // A closed face adds no term at all; NaN marks its columns' cells in the contiguous
        // pass as ones that are done again in full.
        for (int k = 1; k <= nz; ++k) {
            const std::size_t j = sz(section_slot(ncol, c, k));
            work.gx[j] = open ? work.hx[j] / w : std::numeric_limits<double>::quiet_NaN();
        }
    }
}

namespace {

// The corrector's inputs and output for SectionPass::correct.
struct Correction {
    const double* k1;     // slopes at the start state
    const double* start;  // the start state
    HeunCorrector corr;
    double* y_new;  // receives the corrected state
};

// Where a pass puts what it forms from a cell's slope (slot j of the state): the slope; the
// slope and the predictor h·slope + y; or the corrected state and its error term.
template <SectionPass P>
struct PassOutput {
    const double* y;
    double* dydt;
    double h;
    double* pred;
    const Correction& cx;
    double err_max = 0.0;

    void cell(long long j, double slope) {
        if constexpr (P == SectionPass::correct) {
            err_max = heun_error_max(cx.corr.cell(cx.k1[j], slope, cx.start[j], cx.y_new + j), err_max);
        } else {
            dydt[j] = slope;
            if constexpr (P == SectionPass::predict) pred[j] = h * slope + y[j];
        }
    }
    // A border slot keeps its value: slope -0, so that h·slope + y and the corrector give y
    // whatever it is, and an error term of 0, which never counts.
    void border(long long j) {
        if constexpr (P == SectionPass::correct) {
            cx.y_new[j] = cx.start[j];
        } else {
            dydt[j] = -0.0;
            if constexpr (P == SectionPass::predict) pred[j] = y[j];
        }
    }
};

// The slope of slot j from its four neighbours; a closed side's term is left out altogether, so
// that it adds an exact 0 as the formula says, whatever the temperatures are.
inline double slot_slope(const double* v, const double* g, const double* f, int row, long long j, bool west_open,
                         bool east_open) {
    const double t = v[j];
    const double west = west_open ? g[j] * (v[j - 1] - t) : 0.0;
    const double east = east_open ? g[j + 1] * (v[j + 1] - t) : 0.0;
    const double upper = f[j] * (v[j - row] - t);
    const double lower = f[j + row] * (v[j + row] - t);
    return west + east + upper + lower;
}

template <SectionPass P>
double section_pass(const Model& model, RunState& run, const TransportWork& work, const double* y, double* dydt,
                    double h, double* pred, const Correction& cx) {
    const int ncol = model.ncol;
    const int nz = model.nz;
    const int row = ncol + 2;  // slots per row of the section
    // The surface row holds the surface temperature in force (the result file prints it).
    double* surface = run.temp_xz.row(0);
    for (int c = 0; c <= ncol + 1; ++c) surface[c] = run.T_BC_now;

    const double* __restrict v = y;
    const double* __restrict g = work.gx.data();
    const double* __restrict f = work.gz.data();
    // Rows 1..nz in one contiguous pass over the state: every slot with its four neighbours in
    // the state vector. The border columns and every column with a closed face come out NaN
    // here (see the factors), so their error terms never count, and are written again below;
    // the pass needs no branch.
    // Slots from..to-1 of the contiguous pass; returns their largest error term. The vector
    // passes (model/section_bulk) do the bulk, the cells they leave over are done one by one.
    const SectionBulk bulk{v, g, f, row, dydt, h, pred, cx.k1, cx.start, cx.corr, cx.y_new};
    const auto span = [&](int from, int to) {
        PassOutput<P> part{y, dydt, h, pred, cx};
        const auto singles = [&](int j, int end) {
            for (; j < end; ++j) part.cell(j, slot_slope(v, g, f, row, j, true, true));
        };
        int j = from;
        if (work.wide_vectors) {
            // Two-wide up to the first slot whose four-wide loads and stores start on a 32-byte
            // boundary of the cache-line aligned vectors, so that none of them straddles two
            // cache lines; four-wide from there.
            const int aligned = std::min(to, (from + 3) / 4 * 4);
            singles(section_bulk_sse2(P, bulk, from, aligned - 1, part.err_max), aligned);
            j = section_bulk_avx(P, bulk, aligned, to - 1, part.err_max);
        }
        singles(section_bulk_sse2(P, bulk, j, to - 1, part.err_max), to);
        return part.err_max;
    };
    const int first = static_cast<int>(section_slot(ncol, 0, 1));
    const int end = static_cast<int>(section_slot(ncol, 0, nz + 1));
    PassOutput<P> out{y, dydt, h, pred, cx};
    const int parts = work.parts_for(static_cast<long long>(ncol) * nz);
    if (parts == 1) {
        out.err_max = span(first, end);
    } else {
        // Each thread takes a stretch of whole cache lines (8 slots of the aligned vectors), so
        // that no two write to one line; every cell is computed as in the single pass, and the
        // largest error term is the largest of the stretches' (none of them NaN, so the order
        // of merging does not matter).
        struct alignas(64) PartMax {
            double err = 0.0;
        };
        PartMax maxima[kMaxSectionParts];
        const int n_parts = std::min(parts, kMaxSectionParts);
        const long long length = end - first;
        const auto edge = [&](int p) {
            if (p == n_parts) return end;
            return std::max(first, static_cast<int>((first + length * p / n_parts) / 8 * 8));
        };
        work.team->run(n_parts, [&](int p) { maxima[p].err = span(edge(p), edge(p + 1)); });
        for (int p = 0; p < n_parts; ++p) out.err_max = heun_error_max(maxima[p].err, out.err_max);
    }

    // The border slots: the surface and bottom rows and the first and last column.
    for (int c = 0; c <= ncol + 1; ++c) {
        out.border(section_slot(ncol, c, 0));
        out.border(section_slot(ncol, c, nz + 1));
    }
    for (int k = 1; k <= nz; ++k) {
        out.border(section_slot(ncol, 0, k));
        out.border(section_slot(ncol, ncol + 1, k));
    }
    // Columns beside a closed face.
    for (int c = 1; c <= ncol; ++c) {
        const bool west_open = work.x_open[sz(c - 1)] != 0;
        const bool east_open = work.x_open[sz(c)] != 0;
        if (west_open && east_open) continue;
        for (int k = 1; k <= nz; ++k) {
            const long long i = section_slot(ncol, c, k);
            out.cell(i, slot_slope(v, g, f, row, i, west_open, east_open));
        }
    }
    return out.err_max;
}

}  // namespace

void rhs_section(const Model& model, RunState& run, const TransportWork& work, double /*t*/, const double* y,
                 double* dydt) {
    section_pass<SectionPass::slopes>(model, run, work, y, dydt, 0.0, nullptr, Correction{});
}

void rhs_section_predict(const Model& model, RunState& run, const TransportWork& work, double /*t*/, const double* y,
                         double* dydt, double h, double* pred) {
    section_pass<SectionPass::predict>(model, run, work, y, dydt, h, pred, Correction{});
}

double rhs_section_correct(const Model& model, RunState& run, const TransportWork& work, double /*t*/,
                           const double* y_trial, const double* k1, const double* start, const HeunCorrector& corr,
                           double* y_new) {
    const Correction cx{k1, start, corr, y_new};
    return section_pass<SectionPass::correct>(model, run, work, y_trial, nullptr, 0.0, nullptr, cx);
}

void well_columns(const CheckedInputs& in, const Model& model, RunState& run, int im) {
    if (!well_pumps(in, im) || conduction_of(model).water_enters_by_shift()) return;
    const double teb = in.TEB[sz(im)];
    for (int k = model.nzA + 1; k <= model.nzA + model.nzH; ++k) {
        run.temp_xz(model.ncol_up, k) = teb;
        run.temp_xz(model.ncol_up + 1, k) = teb;
    }
}

namespace {

// Runs rows(k0, k1) over the filter layers nzA+1..nzA+nzH, cut into blocks of layers for the
// threads of work when the layers hold enough cells; each layer is done whole by one thread.
template <class Rows>
void share_filter_layers(const Model& model, const TransportWork* work, Rows&& rows) {
    const int k_first = model.nzA + 1;
    const int layers = model.nzH;
    const int parts = work ? std::min(work->parts_for(static_cast<long long>(layers) * model.ncol), layers) : 1;
    if (parts <= 1) {
        rows(k_first, k_first + layers);
        return;
    }
    work->team->run(parts, [&](int p) { rows(k_first + layers * p / parts, k_first + layers * (p + 1) / parts); });
}

}  // namespace

void advective_shift(const CheckedInputs& in, const Model& model, RunState& run, int im, const TransportWork* work) {
    // Source: the model's own scheme: the columns move one column's width with the water per
    // step, so advection is a shift of the water's heat with no interpolation.
    // The water's share of each cell's heat moves one column on, the solid keeps its share.
    // Sweeping against the flow uses every neighbour's value from before the shift.
    const int ncol = model.ncol;
    const int up = model.ncol_up;
    const bool pumping = well_pumps(in, im);
    const double water = in.ne * in.cvw;
    const double solid = (1 - in.ne) * in.cvs;
    const double cv = in.cv;
    // The well's water enters by the shift (the consistent form): it also lets undisturbed
    // water in at the upstream end.
    const bool consistent = conduction_of(model).water_enters_by_shift();
    // Upstream only the columns whose water does move upstream take part (consistent form).
    const int reach = pumping && consistent ? upstream_reach(model, run.istep) : 1;
    share_filter_layers(model, work, [&](int k_begin, int k_end) {
        for (int k = k_begin; k < k_end; ++k) {
            double* row = run.temp_xz.row(k);
            if (pumping && consistent) {
                // Away from the well on both sides; the columns next to it take the well's water.
                const double teb = in.TEB[sz(im)];
                for (int c = ncol; c >= up + 2; --c) row[c] = (water * row[c - 1] + solid * row[c]) / cv;
                if (up + 1 <= ncol) row[up + 1] = (water * teb + solid * row[up + 1]) / cv;
                for (int c = reach; c <= up - 1; ++c) row[c] = (water * row[c + 1] + solid * row[c]) / cv;
                if (reach <= up) row[up] = (water * teb + solid * row[up]) / cv;
            } else if (pumping) {
                // Away from the well on both sides; the two well columns keep the well's water.
                for (int c = ncol; c >= up + 2; --c) row[c] = (water * row[c - 1] + solid * row[c]) / cv;
                for (int c = 1; c <= up - 1; ++c) row[c] = (water * row[c + 1] + solid * row[c]) / cv;
            } else {
                // Regional flow only: everything moves downstream, column 1 only conducts.
                for (int c = ncol; c >= 2; --c) row[c] = (water * row[c - 1] + solid * row[c]) / cv;
                // The consistent form lets undisturbed groundwater in at the upstream end, so
                // that an anomaly left in column 1 is not fed into the section again each step.
                if (consistent) row[1] = (water * model.temp_ground(run.istep - 1, k) + solid * row[1]) / cv;
            }
        }
    });
}

void lateral_loss(const CheckedInputs& in, const Model& model, RunState& run, const TransportWork* work) {
    // Source: the model's own mixing rule, no published formula: a plume that widens at a
    // constant angle takes in undisturbed water in proportion to its growth in width.
    // The plume widens at the angle alfa: the mean of a cell and its downstream neighbour,
    // spread over the plume width Bmean, mixes with a strip of width w of undisturbed water.
    // Each cell reads its downstream neighbour before that one's own update, layer by layer.
    GridArray& T = run.temp_xz;
    const double* xs = step_centres(model, run.istep);
    const double spread = 2 * std::tan(in.alfa);
    share_filter_layers(model, work, [&](int k_begin, int k_end) {
        for (int k = k_begin; k < k_end; ++k) {
            double* row = T.row(k);
            const double Tg = model.temp_ground(run.istep, k);
            for (int c = model.ncol_up + 2; c <= model.ncol; ++c) {
                const double w = spread * (xs[c] - xs[c - 1]);
                const double S = row[c] + row[c + 1];
                row[c] = row[c] + (model.Bmean * S / 2 + w * Tg) / (model.Bmean + w) - S / 2;
            }
        }
    });
}

namespace {

// The section's right-hand side for the integrator, with the fused predictor it offers.
struct SectionRhs {
    const Model& model;
    RunState& run;
    const TransportWork& work;
    void operator()(double t, const double* y, double* dydt) const { rhs_section(model, run, work, t, y, dydt); }
    void operator()(double t, const double* y, double* dydt, double h, double* pred) const {
        rhs_section_predict(model, run, work, t, y, dydt, h, pred);
    }
    double correct(double t, const double* y_trial, const double* k1, const double* start, const HeunCorrector& corr,
                   double* y_new) const {
        return rhs_section_correct(model, run, work, t, y_trial, k1, start, corr, y_new);
    }
};

}  // namespace

HeunOutcome conduct_section(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work,
                            double* state) {
    const SectionRhs rhs{model, run, work};
    return integrate_adaptive(work.heun, static_cast<int>(section_slots(model.ncol, model.nz)), work.dt_step, 0.0,
                              state, in.ACCUR, work.dt_ref * in.DT_INIT, work.dt_ref * in.DT_MIN, rhs);
}

namespace {

// The established form's conduction with the heat budget watching its surface and bottom
// fluxes: the same integration, bit for bit, through the same passes.
HeunOutcome conduct_section_watched(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work,
                                    double* state) {
    const int ncol = model.ncol;
    const int nz = model.nz;
    HeatBudget& b = work.budget;
    // Heat flow per kelvin and metre of width into the top and bottom cells: what the
    // established form adds to their temperature, times their heat capacity and thickness.
    std::vector<double> top(sz(ncol) + 1, 0.0), bottom(sz(ncol) + 1, 0.0);
    for (int c = 1; c <= ncol; ++c) {
        top[sz(c)] = b.cap[1] * model.dz[1] * work.gz[sz(section_slot(ncol, c, 1))];
        bottom[sz(c)] = b.cap[sz(nz)] * model.dz[sz(nz)] * work.gz[sz(section_slot(ncol, c, nz + 1))];
    }
    watch_step(model, run, b.watch, top, bottom, [ncol](int c, int k) { return section_slot(ncol, c, k); });
    const SectionRhs rhs{model, run, work};
    const WatchedRhs<SectionRhs> watched{rhs, b.watch};
    return integrate_adaptive(work.heun, static_cast<int>(section_slots(ncol, nz)), work.dt_step, 0.0, state, in.ACCUR,
                              work.dt_ref * in.DT_INIT, work.dt_ref * in.DT_MIN, watched);
}

}  // namespace

HeunOutcome conduct_field_consistent(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work,
                                     HeatBudget* budget) {
    const int ncol = model.ncol;
    const int nz = model.nz;
    GridArray& T = run.temp_xz;
    // The state holds the field column by column.
    double* state = work.state_vec.data();
    for (int c = 1; c <= ncol; ++c) {
        double* col = state + static_cast<long long>(c - 1) * nz;
        for (int k = 1; k <= nz; ++k) col[k] = T(c, k);
    }
    const HeunOutcome r = conduct_consistent(in, model, run, work.consistent, work.heun, state, work.dt_step,
                                             work.dt_ref, budget != nullptr ? &budget->watch : nullptr);
    if (r.budget_spent) return r;
    for (int c = 1; c <= ncol; ++c) {
        const double* col = state + static_cast<long long>(c - 1) * nz;
        for (int k = 1; k <= nz; ++k) T(c, k) = col[k];
    }
    return r;
}

HeunOutcome conduct_field_established(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work,
                                      HeatBudget* budget) {
    const int ncol = model.ncol;
    const int nz = model.nz;
    GridArray& T = run.temp_xz;
    double* state = work.state_vec.data();
    section_factors(model, run, work);
    // The field with the surface temperature in force above it: the conduction's state.
    // Both copies go row by row, shared among the threads for a large field.
    const int rows = nz + 2;
    const int copy_parts = std::min(work.parts_for(static_cast<long long>(ncol) * nz), rows);
    const auto share_rows = [&](auto&& copy_rows) {
        if (copy_parts <= 1) {
            copy_rows(0, rows);
            return;
        }
        work.team->run(copy_parts, [&](int p) { copy_rows(rows * p / copy_parts, rows * (p + 1) / copy_parts); });
    };
    share_rows([&](int k_begin, int k_end) {
        std::copy(T.row(k_begin), T.row(k_begin) + static_cast<std::ptrdiff_t>(k_end - k_begin) * (ncol + 2),
                  state + section_slot(ncol, 0, k_begin));
    });
    for (int c = 0; c <= ncol + 1; ++c) state[section_slot(ncol, c, 0)] = run.T_BC_now;
    const HeunOutcome r = budget != nullptr ? conduct_section_watched(in, model, run, work, state)
                                            : conduct_section(in, model, run, work, state);
    if (r.budget_spent) return r;
    share_rows([&](int k_begin, int k_end) {
        for (int k = std::max(k_begin, 1); k < std::min(k_end, nz + 1); ++k) {
            const double* from = state + section_slot(ncol, 1, k);
            std::copy(from, from + ncol, T.row(k) + 1);
        }
    });
    return r;
}

StepOutcome transport_step(const CheckedInputs& in, const Model& model, RunState& run, TransportWork& work, int im) {
    const ConductionForm& form = conduction_of(model);
    run.istep = run.istep + 1;
    const bool by_shift = form.water_enters_by_shift();
    HeatBudget* budget = work.budget.on ? &work.budget : nullptr;
    if (budget != nullptr) budget_before_remap(model, run, *budget);
    form.remap(model, run, run.istep);
    if (budget != nullptr) {
        budget_after_remap(model, run, *budget);
        budget_well_and_shift(in, model, run, *budget, im, well_pumps(in, im), by_shift);
    }
    if (!by_shift && well_pumps(in, im)) tally_well_columns(in, model, run, work.well_columns, im);
    well_columns(in, model, run, im);
    advective_shift(in, model, run, im, &work);

    // Conduction over the step in x and z, in the form the model was built with.
    const HeunOutcome r = form.conduct(in, model, run, work, budget);
    if (r.budget_spent) return {false, r.warnings};

    if (budget != nullptr) {
        budget_after_conduction(model, run, *budget);
        budget_before_lateral(in, model, run, *budget);
    }
    lateral_loss(in, model, run, &work);
    if (run.istep % in.step == 0) {
        if (budget != nullptr) budget_month_end(model, run, *budget, im);
        well_columns_month_end(work.well_columns, im);
    }
    return {true, r.warnings};
}

bool temperatures_finite(const Model& model, const RunState& run) {
    for (int k = 0; k <= model.nz + 1; ++k) {
        const double* row = run.temp_xz.row(k);
        for (int c = 1; c <= model.ncol; ++c)
            if (!std::isfinite(row[c])) return false;
    }
    return true;
}
