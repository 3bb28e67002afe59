#pragma once
// What the command line chose for a run. Every choice is opt-in: a default RunOptions gives
// exactly the run that varn without options makes.
#include <cstdio>
#include <string>
#include <vector>

// Where the six site values kf, j, H, A, alfa and lamb_A come from.
enum class SiteValues { fixed, input };

// How conduction divides a cell's exchange: by the summed size of the pair (the model's
// established form) or by the cell's own size (a finite-volume balance).
enum class Conduction { specified, consistent };

struct RunOptions {
    SiteValues site_values = SiteValues::fixed;
    bool strict = false;  // input warnings are input errors
    Conduction conduction = Conduction::specified;
    bool netcdf = false;                                 // write the fields file
    std::string netcdf_path;                             // its name; empty = the default beside the outputs
    std::vector<double> thresholds{1.0, 2.0, 3.0, 6.0};  // K, extents in the fields file
    bool groundwater_temperature_given = false;          // a measured groundwater temperature was given
    double groundwater_temperature = 0.0;                // °C, annual mean of the undisturbed filter layers
    // Spacing of the plan field at filter depth (m) with --conduction=consistent; 0 = automatic.
    double plan_spacing = 0.0;
    int threads = 0;  // threads of the conduction; 0 = the processors available
    std::string dir;  // folder of the run; empty = the working directory. The entry
                      // makes it the working directory before the run starts.
    // The progress stars and the result line go to standard error instead of standard output
    // (varn-permit, whose standard output lists the files written). Not an option of varn.
    bool terminal_on_stderr = false;
};

// Where the run's progress stars and result line go.
inline std::FILE* terminal_stream(const RunOptions& o) { return o.terminal_on_stderr ? stderr : stdout; }
