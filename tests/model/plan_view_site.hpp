#pragma once
// Site values of the plan-view tests: the fixed aquifer values, an output spacing of 5 m,
// tight integrator settings, a capture width chosen by the test, and the log open on a file.
#include <cstdio>
#include <string>

#include "core/gw.hpp"

namespace modeltest {

inline void set_plan_site(Gw& gw, double Bmax, const std::string& log_path) {
    gw.log = std::fopen(log_path.c_str(), "w");
    gw.H = 4.2;
    gw.kf = 0.00082;
    gw.j = 0.0037;
    gw.Bmax = Bmax;
    gw.Gdx = 5.0;
    gw.ACCUR = 1e-4;
    gw.DT_INIT = 0.01;
    gw.DT_MIN = 1e-6;
    gw.DT_MAX = 86400.0;
}

}  // namespace modeltest
