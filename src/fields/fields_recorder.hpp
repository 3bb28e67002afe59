#pragma once
// The values of the fields file, kept while the run writes its result file: the result writer
// hands over every value it formats (grid, monthly sections, monthly means, plan view), the
// driver the extents of every month end of the final year. Numbers only; fields_file writes them.
#include <cstddef>
#include <string>
#include <vector>

class FieldsRecorder {
public:
    // mon months in the final year; the thresholds (K) of the extents, any order and repeats.
    FieldsRecorder(int mon, const std::vector<double>& thresholds);

    int months() const { return mon_; }

    // The output grid: the x vector row and the z vector row of the result file.
    std::vector<double> x;
    std::vector<double> z;

    // Rows of month m (1..mon), x.size() values each, to be filled by the caller. Layer rows
    // are k = 0..z.size() - 1. The first call allocates the blocks, after x and z are set.
    double* section_row(int m, int k);   // temperature (°C) as printed in the monthly section
    double* aquifer_mean_row(int m);     // filter-layer mean (°C) as printed in the monthly block
    double* warm_half_width_row(int m);  // plan view (m)
    double* cold_half_width_row(int m);
    // Undisturbed temperature of month m's last step at layer index k (°C).
    void set_undisturbed(int m, int k, double value);
    // Grid point i (0-based) of month m lies beyond the most downstream column of the model.
    void set_outside(int m, int i, bool outside);

    std::vector<double> capture_half_width;  // x.size() values (m)
    double ellipse_lx = 0.0;                 // m
    double ellipse_ly = 0.0;                 // m

    // Ascending, without repeats.
    const std::vector<double>& thresholds() const { return thresholds_; }
    // Largest extent over the month ends of the final year at each threshold (m), measured
    // by the largest filter-layer deviation (extent) and by the filter-layer mean (extent_mean). They start at -10 like
    // the record's Lmax and Lmax_mean and are raised the same way.
    std::vector<double> extent;
    std::vector<double> extent_mean;

    // Heat budget of each month of the final year (J per metre of section width; the
    // discrepancy in per cent), mon values each; empty when the run kept none.
    struct Budget {
        std::vector<double> well, storage, surface, bottom, ends, lateral, layout, discrepancy_percent;
    };
    Budget budget;
    // Places where the grid, not the physics, sets the answer: one sentence each.
    std::vector<std::string> grid_warnings;

    // The plan field at filter depth (consistent form only; empty otherwise): cell centres along
    // the flow (x_plan) and across it (y, positive to the left), the temperature change [m][y][x]
    // (K), the method, the spacing, and a note where the model cannot represent the site.
    struct Plan {
        std::vector<double> x, y, change;
        std::string method, note;
        double spacing = 0.0;
        // Where the site is known: easting and northing of every cell [y][x] (m) and its
        // coordinate system ("EPSG:NNNN", and its WKT when PROJ gave one).
        std::vector<double> easting, northing;
        std::string epsg, wkt;
    };
    Plan plan;

    // Whole blocks, month-major: temperature [m][k][i], undisturbed [m][k], outside [m][i],
    // aquifer means and half-widths [m][i]. Allocated by the first row asked for.
    const std::vector<double>& temperature() const { return temperature_; }
    const std::vector<double>& undisturbed() const { return undisturbed_; }
    const std::vector<unsigned char>& outside() const { return outside_; }
    const std::vector<double>& aquifer_mean() const { return aquifer_mean_; }
    const std::vector<double>& warm_half_width() const { return warm_; }
    const std::vector<double>& cold_half_width() const { return cold_; }

private:
    void allocate();
    std::size_t month_row(int m) const;

    int mon_;
    bool allocated_ = false;
    std::vector<double> thresholds_;
    std::vector<double> temperature_, undisturbed_, aquifer_mean_, warm_, cold_;
    std::vector<unsigned char> outside_;
};
