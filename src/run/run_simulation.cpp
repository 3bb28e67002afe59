#include "run/run_simulation.hpp"

#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/constants.hpp"
#include "core/log.hpp"
#include "core/output_format.hpp"
#include "core/stop_kind.hpp"
#include "input/read_input.hpp"
#include "model/anomaly_extent.hpp"
#include "model/field_range.hpp"
#include "model/grid_findings.hpp"
#include "model/output_grid.hpp"
#include "model/plan_view.hpp"
#include "model/heat_budget.hpp"
#include "model/transport_step.hpp"
#include "numerics/scalar.hpp"
#include "run/fields_output.hpp"
#include "run/plan_output.hpp"
#include "run/result_writer.hpp"
#include "run/run_estimate.hpp"
#include "run/setup_model.hpp"

namespace {

// Heat made or removed by layout changes beyond this share of the well's is worth a warning.
constexpr double kLayoutShareOfWell = 0.01;
// Share of the returned heat that the established form's held well columns may add unwarned.
constexpr double kWellColumnShareOfWell = 0.02;

constexpr char kCannotOpenLog[] = "\n    CANNOT OPEN LOG FILE  ";
constexpr char kCannotOpenResult[] = "\n0    CANNOT OPEN OUTPUT FILE  \n";
constexpr char kCannotWriteResult[] = "\n0    CANNOT WRITE OUTPUT FILE  \n";

// Progress ruler: one star per simulated year; the second row grows against it.
void write_progress_ruler(const Gw& gw) {
    std::FILE* out = terminal_stream(gw.opt);
    std::fputc('\n', out);
    for (int iy = 1; iy <= gw.year + 1; ++iy) std::fputc('*', out);
    std::fputc('\n', out);
    std::fflush(out);
}

// A maxx_out upstream of the grid's first point leaves the output grid without a point: the
// run goes on (every row along x is empty) after a warning; --strict refuses it.
int check_output_window(Gw& gw) {
    const OutputGrid grid = make_output_grid(gw, gw);
    if (grid.x_count > 0) return 0;
    if (gw.opt.strict)
        return log_error(gw, 1, "%s %ld: maxx_out = %g liegt aufstrom von x_first = %g - Ausgabegitter leer\n",
                         output_format::kInputLineError, gw.maxx_out_line, gw.maxx_out, grid.x_first);
    std::fprintf(stderr,
                 "varn: warning: varn_input.txt, line %ld: maxx_out = %g lies upstream of the first grid point "
                 "x_first = %g; the output grid is empty and every row along x holds no value\n",
                 gw.maxx_out_line, gw.maxx_out, grid.x_first);
    return 0;
}

// Why a run stopped, for people, where the log's entry names a symptom rather than the cause;
// empty where the entry says it. An output grid too large for the well's capture width comes
// from a regional flow too weak to carry the well's water.
std::string stop_reason(const Gw& gw, const std::string& log_name) {
    if (stop_kind_of(gw.error_entry) != StopKind::output_grid || !capture_width_overflows_output_grid(gw, gw))
        return "";
    char text[512];
    std::snprintf(text, sizeof text,
                  "the regional flow is too weak to carry the well's water: at kf*j = %.3g m/s the peak rate fills a "
                  "band %.4g m wide (Bmax = Qmax/(kf*j*H)) with its stagnation point %.4g m upstream, more than the "
                  "%d points the output grid holds at Gdx = %g m; the model follows a plume that the regional flow "
                  "carries away from the well",
                  gw.kf * gw.j, gw.Bmax, 0.5 * gw.Bmax / varn::kPi, varn::kMaxOutputPoints, gw.Gdx);
    return reason_with_entry(text, gw.error_entry, log_name);
}

// Month end in year `year`: the extent of the anomaly sets the output spacing, where the input
// left it open, and after the last month the grid is checked and the header written. Only the
// magnitude of an extent counts here.
int evaluate_spacing_month(Gw& gw, int im, FieldsRecorder* fields) {
    gw.Lmax = max2(gw.Lmax, std::fabs(anomaly_extent(gw, gw, ExtentMeasure::largest_layer, gw.istep)));
    if (im != gw.mon) return 0;
    if (std::fabs(gw.Gdx) < varn::kTiny) gw.Gdx = output_spacing(gw.Lmax);
    if (!output_grid_fits(gw, gw))
        return log_error(gw, 1,
                         "\n0 Fehler im Ausgabegitter: Gdx = %g  maxx_out = %g  Bmax = %g - mehr als %d Punkte\n",
                         gw.Gdx, gw.maxx_out, gw.Bmax, varn::kMaxOutputPoints);
    if (const int code = check_output_window(gw)) return code;
    write_header(gw, make_output_grid(gw, gw), fields);
    return 0;
}

// Month end in the final year: both extents, the month's filter-layer means and its section.
void evaluate_final_month(Gw& gw, int im, FieldsRecorder* fields) {
    take_final_year_extents(gw, fields);
    store_monthly_means(gw, gw, im);
    write_month_heading(gw, im);
    write_section(gw, make_output_grid(gw, gw), gw.istep, im, fields);
}

// Month end: the field must still hold numbers; then the evaluation of the last two years.
int end_of_month(Gw& gw, int iy, int im, FieldsRecorder* fields) {
    // A field that has left the numbers behind would only report undefined values.
    if (!temperatures_finite(gw, gw))
        return log_error(gw, 1,
                         "\n0 Fehler bei Berechnung: Temperaturen nicht endlich in Jahr %d Monat %d - "
                         "ACCUR, DT_MIN und Stoffwerte pr\xFC"
                         "fen\n",
                         iy, im);
    // Nor one outside the temperatures it is made of: unstable steps at the smallest step.
    if (const FieldExcursion e = field_excursion(gw, gw, gw); e.outside)
        return log_error(gw, 1,
                         "\n0 Fehler bei Berechnung: Temperatur %g \xB0"
                         "C in Jahr %d Monat %d au\xDF"
                         "erhalb "
                         "des m\xF6"
                         "glichen Bereichs %g bis %g \xB0"
                         "C - Integrator instabil: DT_MIN = %g zu "
                         "gro\xDF"
                         " f\xFC"
                         "r ACCUR = %g\n",
                         written_temperature(gw, e.value), iy, im, written_temperature(gw, e.physical.low),
                         written_temperature(gw, e.physical.high), gw.DT_MIN, gw.ACCUR);
    if (iy == gw.year) return evaluate_spacing_month(gw, im, fields);
    if (iy == gw.year + 1) evaluate_final_month(gw, im, fields);
    return 0;
}

StepHook g_step_hook = nullptr;

// One simulated year of mon months of step calculation steps, with its month ends.
int run_year(Gw& gw, TransportWork& work, int iy, FieldsRecorder* fields,
             const std::function<void(int)>& month_done = {}) {
    std::fputc('*', terminal_stream(gw.opt));
    std::fflush(terminal_stream(gw.opt));
    gw.Lmax = -10.0;
    gw.Lmax_mean = -10.0;
    gw.istep = 0;
    for (int im = 1; im <= gw.mon; ++im) {
        gw.T_BC_now = gw.T_BC[im];
        for (int st = 1; st <= gw.step; ++st) {
            const StepOutcome step = transport_step(gw, gw, gw, work, im);
            if (g_step_hook != nullptr) g_step_hook();
            log_solver_warnings(gw, step.solver_warnings);
            if (!step) {
                char where[96];
                std::snprintf(where, sizeof where, stop_entry::kBudgetInMonth, iy, im);
                return log_error(gw, 1, stop_entry::kIntegratorBudget, varn::kHeunTrialBudget, where);
            }
        }
        if (const int code = end_of_month(gw, iy, im, fields)) return code;
        if (month_done) month_done(im);
    }
    return 0;
}

// The plan view: the model measures the axes and the half-widths, the log gets what it found
// on the way, and the writers print the numbers. Returns 1 after its entry when a lateral
// conduction spent the integrator's trial budget (the block is then left unfinished).
int plan_view_block(Gw& gw, FieldsRecorder* fields, const PlanOutcome* plan) {
    const OutputGrid grid = make_output_grid(gw, gw);
    // The axes first: the warnings of their root finder and lateral run reach the log before
    // the axes entry.
    EllipseAxes axes = ellipse_axes(gw, gw, gw, grid);
    log_notes(gw, axes.notes);
    if (axes.integrator_budget_spent)
        return log_error(gw, 1, stop_entry::kIntegratorBudget, varn::kHeunTrialBudget, stop_entry::kBudgetInPlanView);
    // With the plan field the width across the flow is the field's: the widest 1 K zone, warm or
    // cold, over the months of the final year.
    if (plan != nullptr) {
        double widest = 0.0;
        for (int m = 1; m <= gw.mon; ++m)
            for (const bool warm : {true, false})
                widest = max2(widest, plan_full_width(plan->field, m, varn::kAnomalyThreshold, warm));
        axes.LY = widest;
    }
    write_plan_view_axes(gw, axes, fields);

    ModelNotes notes;
    const std::vector<double> hydraulic = hydraulic_halfwidths(gw, gw, grid, &notes);
    log_notes(gw, notes);
    write_capture_row(gw, grid, hydraulic, fields);

    std::vector<double> warm, cold;
    for (int m = 1; m <= gw.mon; ++m) {
        if (g_step_hook != nullptr) g_step_hook();
        if (plan != nullptr) {
            // The half-widths of the field at the grid points.
            warm.assign(static_cast<std::size_t>(grid.x_count), 0.0);
            cold.assign(static_cast<std::size_t>(grid.x_count), 0.0);
            for (int i = 0; i < grid.x_count; ++i) {
                const double x = grid.x_first + static_cast<double>(i) * gw.Gdx;
                warm[static_cast<std::size_t>(i)] = plan_half_width(plan->field, m, x, varn::kAnomalyThreshold, true);
                cold[static_cast<std::size_t>(i)] = plan_half_width(plan->field, m, x, varn::kAnomalyThreshold, false);
            }
        } else {
            monthly_halfwidths(gw, gw, gw, grid, axes, m, warm, cold);
        }
        write_month_half_widths(gw, grid, m, warm, cold, fields);
    }
    return 0;
}

// After the time loop: the timing entry, the monthly means, the extents, the plan view and
// the end line.
int write_closing_blocks(Gw& gw, FieldsRecorder* fields, const PlanOutcome* plan) {
    // Processor time since the start of the process.
    log_entry(gw, output_format::kTimingEntry, static_cast<double>(std::clock()) / static_cast<double>(CLOCKS_PER_SEC));
    write_means_heading(gw);
    write_monthly_means(gw, make_output_grid(gw, gw), fields);
    write_extents(gw);
    if (const int code = plan_view_block(gw, fields, plan)) return code;
    write_end_line(gw);
    return 0;
}

// Where the grid, not the physics, sets the answer: one line each on standard error and in
// the fields file. The log and the result file stay as they are.
// The heat budget costs a pass over the filter layers and a sum along the surface and the bottom
// per step: the run keeps it for the fields file, and in the consistent form for the budget line
// and the findings it writes to standard error.
bool heat_budget_wanted(const RunOptions& opt) { return opt.netcdf || opt.conduction == Conduction::consistent; }

void report_grid_findings(const Gw& gw, const HeatBudget& budget, const WellColumnTally& well_columns,
                          FieldsRecorder* fields) {
    const GridFindings f = grid_findings(gw, gw, gw.Lmax);
    std::vector<std::string> lines;
    const auto say = [&lines](const char* format, auto... values) {
        char text[512];
        std::snprintf(text, sizeof text, format, values...);
        lines.emplace_back(text);
    };
    if (f.column_too_long) {
        // The count is sized on this run's extent, which long columns stretch: a shorter plume
        // on a finer grid needs shorter columns still, so it is a lower bound.
        if (f.step_needed > 0)
            say("columns up to %.1f m long lie within the 1 K extent of %.1f m (more than %.0f %% of it): the "
                "step sets the extent; step %d at least is needed to resolve it (a lower bound: sized on this "
                "extent, which the long columns stretch)",
                f.longest_column, gw.Lmax, 100 * kColumnShareOfExtent, f.step_needed);
        else if (f.steps_a_year_needed > 0)
            say("columns up to %.1f m long lie within the 1 K extent of %.1f m (more than %.0f %% of it): the "
                "step sets the extent; %ld calculation steps a year (mon times step) at least are needed to resolve "
                "it (a lower bound: sized on this extent, which the long columns stretch)",
                f.longest_column, gw.Lmax, 100 * kColumnShareOfExtent, f.steps_a_year_needed);
        else
            say("columns up to %.1f m long lie within the 1 K extent of %.1f m (more than %.0f %% of it): the "
                "step sets the extent, and no calendar of up to %d steps a year resolves it",
                f.longest_column, gw.Lmax, 100 * kColumnShareOfExtent, kMostStepsSearched);
    }
    if (f.step_at_cap) say("step is at its cap of %d: the extent depends on the month calendar", varn::kMaxStep);
    if (f.water_table_moved)
        say("the model puts the water table at %.2f m, the input at %.2f m (more than %.1f m apart)",
            f.model_water_table, f.input_water_table, kDepthTolerance);
    if (f.filter_changed)
        say("the model's filter section is %.2f m thick, the input's %.2f m (more than %.1f m apart)", f.model_filter,
            f.input_filter, kDepthTolerance);
    if (f.idle_ends_inside)
        say("the idle months' columns end %.1f m downstream of the well, inside the 1 K extent of %.1f m: the "
            "anomaly beyond them is dropped when the well stops",
            f.idle_end, gw.Lmax);
    if (budget.on) {
        BudgetTerms year;
        for (int m = 1; m <= gw.mon; ++m) year.add(budget.month[static_cast<std::size_t>(m)]);
        if (std::fabs(year.layout) > kLayoutShareOfWell * std::fabs(year.well))
            say("changes of the column layout %s %.4g MJ per metre of section width in the final year, %.1f %% of "
                "the heat the well returned",
                year.layout > 0 ? "made" : "removed", std::fabs(year.layout) * 1e-6,
                100 * std::fabs(year.layout) / std::fabs(year.well));
    }
    if (gw.opt.conduction == Conduction::specified && !well_columns.made.empty()) {
        double made = 0.0, returned = 0.0;
        for (int m = 1; m <= gw.mon; ++m) {
            made += well_columns.made[static_cast<std::size_t>(m)];
            returned += well_columns.returned[static_cast<std::size_t>(m)];
        }
        if (returned != 0.0 && std::fabs(made) > kWellColumnShareOfWell * std::fabs(returned))
            say("the two well columns, held whole at the return temperature, add %.1f %% to the heat the well "
                "returned (columns up to %.1f m wide)",
                100 * made / returned, well_columns.widest);
    }
    for (const std::string& line : lines) std::fprintf(stderr, "varn: grid: %s\n", line.c_str());
    if (fields != nullptr) fields->grid_warnings = lines;
}

// The heat budget of the final year: one line on standard error, and the months for the
// fields file.
void report_heat_budget(const Gw& gw, const HeatBudget& b, FieldsRecorder* fields) {
    BudgetTerms year;
    const std::vector<BudgetTerms> months(b.month.begin() + 1, b.month.end());
    for (const BudgetTerms& m : months) year.add(m);
    std::fprintf(stderr,
                 "varn: heat budget of the final year in MJ per metre of section width: well %.4g, stored %.4g, "
                 "surface %.4g, bottom %.4g, ends %.4g, sideways %.4g, layout changes %.4g; discrepancy %.3f %%\n",
                 year.well * 1e-6, year.storage * 1e-6, year.surface * 1e-6, year.bottom * 1e-6, year.ends * 1e-6,
                 year.lateral * 1e-6, year.layout * 1e-6, discrepancy_percent(months));
    if (fields == nullptr) return;
    FieldsRecorder::Budget& f = fields->budget;
    for (int m = 1; m <= gw.mon; ++m) {
        const BudgetTerms& t = b.month[static_cast<std::size_t>(m)];
        f.well.push_back(t.well);
        f.storage.push_back(t.storage);
        f.surface.push_back(t.surface);
        f.bottom.push_back(t.bottom);
        f.ends.push_back(t.ends);
        f.lateral.push_back(t.lateral);
        f.layout.push_back(t.layout);
        f.discrepancy_percent.push_back(t.discrepancy_percent());
    }
}

void release_model(Gw& gw) {
    for (GridArray* g :
         {&gw.diff_xz, &gw.temp_xz, &gw.temp_xz_new, &gw.temp_ground, &gw.dx_step, &gw.x_step, &gw.temp_mean_xmon})
        free_grid(*g);
    for (std::vector<double>* v : {&gw.dz, &gw.QB, &gw.TEB, &gw.T_BC}) {
        v->clear();
        v->shrink_to_fit();
    }
}

std::string log_write_failure(const RunFolder& files, int error) {
    return "cannot write " + files.names().log + ": " + std::strerror(error);
}

// A file that no longer takes every write ends the run; 0 while both do.
int check_writes(Gw& gw, RunFolder& files, std::string& why) {
    if (gw.log_errno != 0) {
        why = log_write_failure(files, gw.log_errno);
        return 1;
    }
    if (!files.result_written()) {
        const int code = log_error(gw, 1, kCannotWriteResult);
        why = reason_with_entry(files.why(), gw.error_entry, files.names().log);
        return code;
    }
    return 0;
}

// Closing: after a complete run the result takes its name and the closing entry follows;
// after a failed one the result file is left empty. Then the log is closed. A file that
// could not be written turns a complete run into a failed one.
RunEnd close_run(Gw& gw, RunFolder& files, int code, std::string why = {}) {
    RunEnd end{code, false, std::move(why)};
    const std::string& log_name = files.names().log;
    if (code == 0) {
        release_model(gw);
        if (files.commit_result()) {
            log_entry(gw, output_format::kClosingEntry);
        } else {
            end.code = log_error(gw, 1, kCannotWriteResult);
            end.why = reason_with_entry(files.why(), gw.error_entry, log_name);
            // As after any failed run, the result file is left empty, not with an earlier result.
            if (!files.empty_result()) end.why += "; " + files.why();
        }
    } else if (!files.empty_result()) {
        if (end.why.empty()) end.why = reason_of_entry(gw.error_entry, log_name);
        end.why += "; " + files.why();
    }
    if (!log_close(gw)) {
        // The log cannot tell what happened: the terminal says why instead.
        if (end.code == 0) end.code = 1;
        end.why = log_write_failure(files, gw.log_errno);
    }
    if (end.code != 0 && end.why.empty()) end.why = reason_of_entry(gw.error_entry, log_name);
    return end;
}

}  // namespace

void set_step_hook(StepHook hook) { g_step_hook = hook; }

RunEnd run_simulation(Gw& gw, RunFolder& files) {
    if (!files.lock()) return {1, false, files.why()};
    // The parameter file is opened first, so that one that cannot be read (missing, a FIFO,
    // a directory, a device) is known before any output file is opened.
    const ParameterFile input = open_parameter_file(files.names().input.c_str());
    if (!files.open_log()) {
        // One line, as puts writes it.
        std::fprintf(terminal_stream(gw.opt), "%s\n", kCannotOpenLog);
        return {1, false, files.why()};
    }
    if (!files.open_result()) {
        const int code = log_error(gw, 1, kCannotOpenResult);
        return close_run(gw, files, code, reason_with_entry(files.why(), gw.error_entry, files.names().log));
    }

    std::string why;
    int code = setup_model(gw, input);
    if (code != 0 && !input.file)
        why = reason_with_entry("cannot read the parameter file " + input.why, gw.error_entry, files.names().log);
    if (code == 0) code = check_writes(gw, files, why);
    if (code != 0) return close_run(gw, files, code, why);
    // The folder is held and the input has passed: only now does an earlier fields file go.
    if (const std::string failure = remove_earlier_fields_file(gw.opt, files.names().result); !failure.empty())
        std::fprintf(stderr, "varn: warning: %s\n", failure.c_str());
    if (gw.opt.groundwater_temperature_given)
        std::fprintf(stderr,
                     "varn: groundwater temperature %g degC: every surface temperature T_BC shifted by %+.6f K "
                     "(the undisturbed filter layers' annual mean was %.6f degC)\n",
                     gw.opt.groundwater_temperature, gw.T_offset, gw.opt.groundwater_temperature - gw.T_offset);

    TransportWork work;
    work.budget.on = heat_budget_wanted(gw.opt);
    if ((code = log_setup_fault(gw, prepare_transport(gw, gw, gw.opt.threads, work))) != 0)
        return close_run(gw, files, code);

    write_progress_ruler(gw);
    // Values for the fields file, only when it was asked for.
    const std::unique_ptr<FieldsRecorder> fields = fields_recorder_for(gw);
    {
        // On a terminal, a long run tells how long it will take; the text is cleared when the
        // years are done or the run stops, before anything else is written.
        struct Estimate {
            RunEstimate estimate;
            ~Estimate() { write_estimate(estimate.clear()); }
        } shown{RunEstimate(gw.year + 1, is_terminal(2), gw.opt.terminal_on_stderr || is_terminal(1))};
        const auto start = std::chrono::steady_clock::now();
        for (int iy = 1; iy <= gw.year + 1; ++iy) {
            // Within a year too: a daily calendar's first year alone can take minutes.
            const auto month_done = [&](int im) {
                if (im == gw.mon) return;  // the year's end is estimated below, after its checks
                const std::chrono::duration<double> so_far = std::chrono::steady_clock::now() - start;
                write_estimate(shown.estimate.after_month(iy, im, gw.mon, so_far.count()));
            };
            if ((code = run_year(gw, work, iy, fields.get(), month_done)) != 0)
                return close_run(gw, files, code, stop_reason(gw, files.names().log));
            // A file that cannot be written stops the run at the end of the year, not at its end.
            if ((code = check_writes(gw, files, why)) != 0) return close_run(gw, files, code, why);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            write_estimate(shown.estimate.after_year(iy, elapsed.count()));
        }
    }
    // Stars on standard error end their row, so that the run's next message starts a line of its own.
    if (gw.opt.terminal_on_stderr) std::fputc('\n', stderr);
    std::unique_ptr<PlanOutcome> plan;
    if (plan_field_on(gw)) {
        try {
            plan = std::make_unique<PlanOutcome>(compute_run_plan(gw, fields.get()));
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "varn: plan: the plan field was not computed: not enough memory\n");
        }
    }
    if ((code = write_closing_blocks(gw, fields.get(), plan.get())) != 0) return close_run(gw, files, code);
    report_grid_findings(gw, work.budget, work.well_columns, fields.get());
    if (work.budget.on) report_heat_budget(gw, work.budget, fields.get());
    // The fields file reads the parameters and series before they are released; the log and
    // the result file stay as they are whether it can be written or not.
    const std::string fields_failure = fields ? write_fields(gw, *fields, files.names().result) : std::string();
    RunEnd end = close_run(gw, files, 0);
    if (end.code == 0 && !fields_failure.empty()) {
        end.code = kFieldsFileFailed;
        end.why = fields_failure;
    }
    return end;
}

RunEnd end_after_stop(Gw& gw, RunFolder& files, const NumericalStop& stop) {
    RunEnd end = close_run(gw, files, log_error(gw, 1, "%s", stop.what()));
    end.stopped = true;
    return end;
}
