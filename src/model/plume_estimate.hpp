#pragma once

struct PlumeEstimate {
    double length = 0;  // m of flow path until the plume is within 1 K of T0
    double width = 0;   // m, plume width there
};

// Heat-balance estimate of the plume: follows it downstream in passes of 1 m, widening at
// the angle alfa (rad), mixing in groundwater at T0 and exchanging heat with the surface.
PlumeEstimate ingerle_plume(double Q, double T_start, double T0, double alfa, double kf, double H, double j, double A,
                            double lamb_A, double cvw);
