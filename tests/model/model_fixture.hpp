#pragma once
// A hand-built run record for the model's tests: a fully penetrating well in a sandy aquifer,
// the log open on a file in a scratch directory.
#include <cstdio>
#include <string>
#include <vector>

#include "core/constants.hpp"
#include "core/gw.hpp"
#include "numerics/scalar.hpp"
#include "support/files.hpp"

namespace modeltest {

// Sets the three monthly series (one-based, entry 0 a copy of the last month) and the values
// the parameter reader derives from them.
inline void set_series(Gw& gw, const std::vector<double>& qb, const std::vector<double>& teb,
                       const std::vector<double>& tbc) {
    gw.mon = static_cast<int>(qb.size());
    for (auto* v : {&gw.QB, &gw.TEB, &gw.T_BC}) v->assign(qb.size() + 1, 0.0);
    for (std::size_t m = 1; m <= qb.size(); ++m) {
        gw.QB[m] = qb[m - 1];
        gw.TEB[m] = teb[m - 1];
        gw.T_BC[m] = tbc[m - 1];
    }
    gw.QB[0] = gw.QB.back();
    gw.TEB[0] = gw.TEB.back();
    gw.T_BC[0] = gw.T_BC.back();
    gw.QBmean = vec_mean(gw.mon, gw.QB.data());
    gw.TEBm = vec_mean(gw.mon, gw.TEB.data());
    gw.T_BCm = vec_mean(gw.mon, gw.T_BC.data());
    gw.T_BC_now = gw.T_BCm;
    double qmax = 0.0;
    for (int m = 1; m <= gw.mon; ++m) qmax = max2(qmax, gw.QB[static_cast<std::size_t>(m)]);
    gw.Bmean = ((gw.QBmean / gw.kf) / gw.H) / gw.j;
    gw.Bmax = qmax / (gw.kf * (gw.j * gw.H));
}

// Site values of a fully penetrating well (A 3.4 m, H 4.2 m, nst 2 m, Gdz 0.5 m: 19 layers).
inline void set_site(Gw& gw) {
    gw.ACCUR = 0.001;
    gw.DT_INIT = 0.1;
    gw.DT_MIN = 0.0001;
    gw.DT_MAX = 86400;
    gw.ne = 0.2;
    gw.cvs = 2.0e6;
    gw.cvw = 4.18e6;
    gw.cv = gw.ne * gw.cvw + (1 - gw.ne) * gw.cvs;
    gw.lamb_A = 0.5;
    gw.lamb_H = 2.5;
    gw.lamb_W = 0.6;
    gw.alfa = (varn::kPi * 1.0) / 180;
    gw.H = 4.2;
    gw.A = 3.4;
    gw.kf = 0.00082;
    gw.j = 0.0037;
    gw.nst = 2.0;
    gw.VBY = 1;
    gw.year = 1;
    gw.step = 3;
    gw.nc_y = 2;
    gw.Gdz = 0.5;
    gw.BCST = 0;
}

// A record with the site values, four seasons with a pumping well, and an open log.
class ModelRecord {
public:
    ModelRecord() {
        set_site(gw);
        set_series(gw, {8e-4, 8e-4, 0.0, 8e-4}, {-4, -3, 0, -4}, {2, 9, 16, 9});
        gw.log = std::fopen(log_path().c_str(), "w");
    }
    ~ModelRecord() {
        if (gw.log != nullptr) std::fclose(gw.log);
    }
    ModelRecord(const ModelRecord&) = delete;
    ModelRecord& operator=(const ModelRecord&) = delete;

    std::string log_path() const { return (dir / "log.txt").string(); }
    // The log as written so far.
    std::string log_text() {
        if (gw.log != nullptr) std::fflush(gw.log);
        return testsupport::read_file(log_path());
    }

    testsupport::ScratchDir dir;
    Gw gw;
};

}  // namespace modeltest
