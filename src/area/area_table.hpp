#pragma once
// The table of the systems that share one aquifer (AREA.csv): one row per open-loop system, its
// parameter file, where its return well and (optionally) its extraction well stand, and whether
// its return temperature follows what reaches its intake. Every check that needs no run happens
// here, so that a bad table stops the area before any system runs.
#include <optional>
#include <string>
#include <vector>

namespace area {

enum class Feedback { none, spread };

struct System {
    std::string name;
    std::string input;                                        // the parameter file as a path from the working directory
    double east = 0.0, north = 0.0;                           // the return well, m
    std::optional<double> extraction_east, extraction_north;  // the extraction well, m
    Feedback feedback = Feedback::none;
    int line = 0;  // the row's line in the table, for messages

    bool has_extraction() const { return extraction_east.has_value(); }
};

// The least distance between two wells of different systems, m. The model places each well in a
// plan cell of its own run and the combined raster samples each run's field at its cells; the
// automatic plan cells of a small system are a few metres wide, so two wells closer than this
// share cells and the field at one well would be read inside the other's well cell, where no
// run resolves the water's radial flow.
inline constexpr double kWellSpacing = 10.0;

// A system name names its case folder: letters, digits, '_', '-' and '.', not starting with '.',
// at most 64 characters, and not "all".
bool valid_system_name(const std::string& name);

// Reads the table's text (csv_path names it in messages; a relative input counts from the CSV's
// folder). Columns: name, input, easting, northing required; extraction_easting,
// extraction_northing and feedback optional, in any order. False with `error` =
// "FILE, line N: reason" on the first row refused: a missing or unknown column, a name given
// twice or unfit for a folder, a number that is not a finite decimal, an extraction well with
// one coordinate only, a feedback other than none or spread, spread without an extraction well,
// or two wells of different systems closer than kWellSpacing.
bool read_area_table(const std::string& text, const std::string& csv_path, std::vector<System>& systems,
                     std::string& error);

}  // namespace area
