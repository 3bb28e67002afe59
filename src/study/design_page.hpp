#pragma once
// DIR/design.html: the design answer as a page beside design.csv, in English or German. The
// largest rate (or temperature change) in l/s (K), the heat power in kW and the heat per year in
// MWh from the monthly series, the answer rounded down to what the output grid resolves, the
// runs of the search, and the permit checks of the design case.
#include <optional>
#include <string>
#include <vector>

#include "study/design.hpp"
#include "texts/language.hpp"

namespace study {

// The heat the returned water carries in one period of the year.
struct PeriodHeat {
    double rate_ls = 0.0;     // l/s
    double change_K = 0.0;    // temperature change of the returned water, K (warmer: positive)
    double power_kW = 0.0;    // heat put into the aquifer (negative: taken from it), kW
    double energy_MWh = 0.0;  // over the period, MWh
};

struct DesignHeat {
    std::vector<PeriodHeat> periods;
    double peak_kW = 0.0;        // the largest |power| of any period
    double injected_MWh = 0.0;   // heat put into the aquifer per year (cooling)
    double extracted_MWh = 0.0;  // heat taken from the aquifer per year (heating), as a positive number
};

// The heat of monthly rates QB (m3/s) and temperature changes TEB (K), one per period of a
// 365-day year split into QB.size() equal periods, with cvw the heat capacity of water per
// volume (J/(m3 K)).
DesignHeat design_heat(const std::vector<double>& QB, const std::vector<double>& TEB, double cvw);

// An answer rounded down to a decimal step that the search can tell apart: the largest step of
// 1, 2 or 5 times a power of ten at or below the resolution, which is the larger of `grid_resolution` (the change of the answer
// that moves the extent by one grid spacing, when known) and the step between two of the
// search's factors (0.54 % of the answer).
struct RoundedAnswer {
    double value = 0.0;                     // rounded down, never above the answer
    double step = 0.0;                      // the decimal step it is rounded to
    std::optional<double> grid_resolution;  // as given
};
RoundedAnswer round_down_to_resolution(double answer, std::optional<double> grid_resolution);

// The change of the factor that moves the limited extent by one grid spacing near `factor`: a
// least-squares line through the runs at factors from half to twice `factor` that gave a finite
// extent above 0; nullopt when fewer than two such factors, or the extent does not grow.
std::optional<double> factor_per_grid_step(const std::vector<Trial>& trials, double factor, double spacing);

// The grid spacing along the flow of a run's plan-view rows (the median of the steps between
// neighbouring points); nullopt for fewer than two points.
std::optional<double> grid_spacing(const std::vector<double>& x);

// What the page shows.
struct DesignPageData {
    texts::Language lang = texts::Language::en;
    std::string folder;          // the design folder's name, for the title
    std::string project;         // UTF-8; empty: not known
    std::string criterion_html;  // what a run must meet (HTML, ASCII)
    bool scale_temperature = false;
    std::vector<double> QB, TEB;  // the base file's monthly values
    double cvw = 0.0;             // J/(m3 K), from the base file
    DesignAnswer answer;
    std::vector<std::string> run_names;  // one per trial of the answer, in the same order
    std::string measure;                 // the limited extent's name ("Lmax", "Lmax at 2 K")
    std::optional<double> spacing;       // the design run's grid spacing along the flow, m
    std::string checks_html;             // the permit checks of the design case, or a note (HTML)
};

// The answer as the page gives it: found, rounded, and the heat at the rounded answer; nullopt
// without an answer.
struct DesignFigures {
    double found = 0.0;         // the search's answer, l/s (or K)
    RoundedAnswer rounded;      // magnitude, rounded down
    double signed_value = 0.0;  // the rounded answer with its sign (a heating change is negative)
    double rounded_factor = 0.0;
    int decimals = 3;  // that show the step
    const char* unit = " l/s";
    DesignHeat heat;  // at the rounded answer
};
std::optional<DesignFigures> design_figures(const DesignPageData& d);

// The rounded answer in one line for standard error (English); "" without an answer.
std::string design_answer_line(const DesignPageData& d);

std::string design_page(const DesignPageData& d);

}  // namespace study
