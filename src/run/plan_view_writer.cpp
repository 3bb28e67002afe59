// The plan-view block of the result file: the ellipse axes (also in the log), the widest
// anomaly and the capture width across the flow, the hydraulic half-width row and, for every
// month, the half-width rows of the warm and of the cold anomaly.
#include <cstdio>
#include <vector>

#include "model/plan_view.hpp"
#include "run/log.hpp"
#include "run/result_writer.hpp"

void write_plan_view_block(Gw& gw, const OutputGrid& grid) {
    // The axes first: the warnings of their root finder and lateral run reach the log before
    // the axes entry.
    const EllipseAxes axes = ellipse_axes(gw, grid);
    log_entry(gw, "\n4 Hauptachsen der Ausbreitungsellipse LX = %lf   LY = %lf  ", axes.LX, axes.LY);
    std::fprintf(gw.result, "\n %f    Max Breite der Temp.anomalie in Y Richtung", axes.LY);
    std::fprintf(gw.result, "\n %f    Max hydraulische Breite bei Qmax in Y Richtung", gw.Bmax);

    const std::vector<double> hydraulic = hydraulic_halfwidths(gw, grid);
    write_row_1(gw, hydraulic.data(), grid.x_count);

    std::vector<double> warm, cold;
    for (int m = 1; m <= gw.mon; ++m) {
        monthly_halfwidths(gw, grid, axes, m, warm, cold);
        write_row_1(gw, warm.data(), grid.x_count);
        write_row_1(gw, cold.data(), grid.x_count);
    }
}
