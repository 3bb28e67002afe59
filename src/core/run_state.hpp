#pragma once
// What changes while a run goes: the temperature field and its scratch, the step within the
// year, the surface temperature in force, the extents found so far, the monthly means, the two
// file handles and what the log and the integrator reported. The driver owns the one state.
#include <cstdio>
#include <string>

#include "core/grid_array.hpp"

struct RunState {
    GridArray temp_xz;         // ncol × nz: temperature of column c in layer r (°C)
    GridArray temp_xz_new;     // ncol × nz: remapped temperatures
    GridArray temp_mean_xmon;  // ncol × mon: filter-layer mean of column c at the end of month r

    int istep = 0;        // calculation step within the year, 1..nstep_year
    double T_BC_now = 0;  // surface temperature in force, °C

    double Lmax = 0;       // largest extent of the 1 K anomaly (largest filter-layer deviation), m
    double Lmax_mean = 0;  // the same for the filter-layer mean, m

    std::FILE* log = nullptr;     // log.txt
    std::FILE* result = nullptr;  // the result file, under a temporary name until it is complete
    int log_errno = 0;            // error number of the first write to the log that failed; 0 while all succeeded
    std::string error_entry;      // the code-0 entry that ended the run (log_error), for the terminal
    long solver_warnings = 0;     // the integrator's warning entries written to the log, for the terminal
};
