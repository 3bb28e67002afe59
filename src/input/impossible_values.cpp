/*
 * Checks the monthly series and the grid settings one after another and stops at the first refused
 * value, handing back what log_error returns; 0 means that nothing was refused. Months count from
 * 1 to mon both in the values and in the line numbers kept beside them, so a message can name the
 * input line. The check of the return water relies on the warmest surface temperature gathered by
 * the loop before it.
 */
#include "input/impossible_values.hpp"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "core/constants.hpp"
#include "core/log.hpp"
#include "core/output_format.hpp"

namespace {

constexpr const char* kPrefix = output_format::kInputLineError;

double at(const std::vector<double>& series, int m) { return series[static_cast<std::size_t>(m)]; }
long at(const std::vector<long>& lines, int m) { return lines[static_cast<std::size_t>(m)]; }

}  // namespace

int refuse_impossible_values(const CheckedInputs& in, RunState& run, const RunOptions& opt, const ValueLines& lines) {
    // Values just below zero, down to but not including -kTiny, still pass.
    for (int m = 1; m <= in.mon; ++m)
        if (at(in.QB, m) <= -varn::kTiny)
            return log_error(run, 1, "%s %ld: QB[%d] = %g darf nicht negativ sein\n", kPrefix, at(lines.QB, m), m,
                             at(in.QB, m));
    for (int m = 1; m <= in.mon; ++m)
        if (std::fabs(at(in.TEB, m)) > varn::kMaxReturnChange)
            return log_error(run, 1,
                             "%s %ld: TEB[%d] = %g - Betrag gr\xF6\xDF"
                             "er als %g K\n",
                             kPrefix, at(lines.TEB, m), m, at(in.TEB, m), varn::kMaxReturnChange);

    // Starting from month 1 rather than from 0 keeps the maximum right when every month is below
    // zero; the series must therefore hold an element 1.
    double warmest = at(in.T_BC, 1);
    for (int m = 1; m <= in.mon; ++m) {
        const double t = at(in.T_BC, m);
        if (t < varn::kAbsoluteZero)
            return log_error(run, 1,
                             "%s %ld: T_BC[%d] = %g unter dem absoluten Nullpunkt %g \xB0"
                             "C\n",
                             kPrefix, at(lines.T_BC, m), m, t, varn::kAbsoluteZero);
        if (t > varn::kMaxSurfaceTemperature)
            return log_error(run, 1,
                             "%s %ld: T_BC[%d] = %g \xFC"
                             "ber dem Siedepunkt des Wassers %g \xB0"
                             "C\n",
                             kPrefix, at(lines.T_BC, m), m, t, varn::kMaxSurfaceTemperature);
        if (t > warmest) warmest = t;
    }
    // Needs its own loop, since the maximum covers all months. Adding the warmest temperature
    // refuses only a drop too large for every month: with 10 as the warmest, a TEB of -280 gives
    // -270 and passes here, while -290 gives -280 and is refused.
    for (int m = 1; m <= in.mon; ++m)
        if (warmest + at(in.TEB, m) < varn::kAbsoluteZero)
            return log_error(run, 1,
                             "%s %ld: TEB[%d] = %g - R\xFC"
                             "ckgabewasser unter dem absoluten Nullpunkt %g \xB0"
                             "C\n",
                             kPrefix, at(lines.TEB, m), m, at(in.TEB, m), varn::kAbsoluteZero);

    // A spacing longer than the longest anomaly the model accepts cannot resolve any anomaly.
    if (in.Gdx > varn::kMaxAnomalyLength)
        return log_error(run, 1,
                         "%s %ld: Gdx = %g gr\xF6\xDF"
                         "er als die l\xE4ngste m\xF6gliche Anomalie %g m\n",
                         kPrefix, lines.Gdx, in.Gdx, varn::kMaxAnomalyLength);

    // The output grid runs from its first point x_first to maxx_out; minx_out does not bound
    // it. A window given the other way round still runs, with a warning; --strict refuses it
    // as the slip it most likely is.
    const bool window_given = std::fabs(in.minx_out) >= varn::kTiny && std::fabs(in.maxx_out) >= varn::kTiny;
    // A bound within kTiny of zero counts as not given, so minx_out = 50 with maxx_out = 0 goes
    // unremarked, while maxx_out = -20 is caught.
    if (window_given && in.maxx_out < in.minx_out) {
        if (opt.strict)
            return log_error(run, 1, "%s %ld: maxx_out = %g liegt aufstrom von minx_out = %g\n", kPrefix,
                             lines.maxx_out, in.maxx_out, in.minx_out);
        std::fprintf(stderr,
                     "varn: warning: varn_input.txt, line %ld: maxx_out = %g lies upstream of minx_out = %g; the "
                     "output grid still runs from its first point up to maxx_out (minx_out does not bound it)\n",
                     lines.maxx_out, in.maxx_out, in.minx_out);
    }
    return 0;
}
