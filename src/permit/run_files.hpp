#pragma once
// Reading a finished run back: the result file varn_output.txt and the log log.txt. Both are
// read strictly; anything that a complete run would not have written is an error that names
// the file and the line.
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_read.hpp"
#include "core/text.hpp"

namespace permit {

using file_read::error_text;
using file_read::ReadError;

// Everything the result file holds. Rows along x hold x_count values on the output grid;
// matrices hold nz + 1 layer rows, the first one at the surface (depth 0).
struct ResultFile {
    double Gdx = 0.0;      // spacing of the output grid along the flow, m
    double Gdz = 0.0;      // layer thickness, m
    double x_first = 0.0;  // first grid point (upstream of the well), m
    double x_last = 0.0;   // last grid point, m
    int x_count = 0;
    int nz = 0;
    std::vector<double> x;  // grid positions as printed, m
    std::vector<double> z;  // depths of the layer rows as printed, m
    // section[m][k][i]: temperature (°C) at the end of month m + 1, layer row k, grid point i.
    std::vector<std::vector<std::vector<double>>> section;
    // monthly_mean[m][i]: mean temperature of the filter layers (the screened aquifer), °C.
    std::vector<std::vector<double>> monthly_mean;
    // Extents of the 1 K anomaly, m; empty where the run could not determine them.
    std::optional<double> Lmax;                       // largest deviation of any filter layer
    std::optional<double> Lmax_mean;                  // deviation of the filter-layer mean
    double LY = 0.0;                                  // width of the anomaly across the flow, m
    double Bmax = 0.0;                                // width of the capture zone at peak flow, m
    std::vector<double> capture_halfwidth;            // [i], m
    std::vector<std::vector<double>> warm_halfwidth;  // [m][i], m
    std::vector<std::vector<double>> cold_halfwidth;  // [m][i], m
};

// The figures that only the log holds.
struct LogFigures {
    int step = 0;                             // calculation steps per month
    int nc_y = 0;                             // length of the column grid in years
    double Gdz = 0.0;                         // layer thickness, m
    int Gdz_line = 0;                         // where the log gives it
    double LX = 0.0, LY = 0.0;                // axes of the anomaly ellipse, m
    double L_Ingerle = 0.0, B_Ingerle = 0.0;  // plume length and width of the heat-balance estimate, m
    int nzA = 0;  // last layer above the filter section (layer rows count from 0 at the surface)
    int nzH = 0;  // layers of the filter section: rows nzA + 1 .. nzA + nzH
    // The filter section as the input gives it, m below ground; NaN when not known.
    double filter_input_top = std::numeric_limits<double>::quiet_NaN();
    double filter_input_bottom = std::numeric_limits<double>::quiet_NaN();
    // The filter section as the model holds it, m below ground; NaN: halfway between the layer rows.
    double filter_model_top = std::numeric_limits<double>::quiet_NaN();
    double filter_model_bottom = std::numeric_limits<double>::quiet_NaN();
};

// Parse the text of a file; `name` is used in messages. Return false with `err` filled on the
// first fault.
// Positions of the output grid as the run forms them: x_first, then repeated addition of Gdx.
std::vector<double> grid_x(const ResultFile& r);

bool parse_result_text(std::string_view text, const std::string& name, ResultFile& out, ReadError& err);
bool parse_log_text(std::string_view text, const std::string& name, LogFigures& out, ReadError& err);

// Read and parse a file; a file that cannot be read is an error at line 0.
bool read_result_file(const std::string& path, ResultFile& out, ReadError& err);
bool read_log_file(const std::string& path, LogFigures& out, ReadError& err);
}  // namespace permit
