#pragma once
// Tuning constants and fixed values of the model, named once and used by name.

namespace varn {

// Seconds in the model's year (365 days).
inline constexpr double kSecondsPerYear = 31536000.0;
// The decimal pi and 2·pi that every formula of the model uses (not the full-precision value).
inline constexpr double kPi = 3.1415926535898;
inline constexpr double kTwoPi = 6.2831853071796;
// A real whose magnitude is below this counts as zero or unset (0 in the parameter file asks
// for an automatic choice).
inline constexpr double kTiny = 1e-20;
// End marker of the parameter file.
inline constexpr int kEndMarker = 999;
// Bytes of the line buffer of the parameter reader.
inline constexpr int kLineBuffer = 200;

// Fixed site values that replace whatever the parameter file gives.
inline constexpr double kFixedAlfaDeg = 1.0;  // lateral spreading angle, degrees
inline constexpr double kFixedH = 4.2;        // aquifer thickness of a fully penetrating well, m
inline constexpr double kFixedJ = 0.0037;     // hydraulic gradient of the regional flow
inline constexpr double kFixedKf = 0.00082;   // hydraulic conductivity, m/s
inline constexpr double kFixedLambA = 0.5;    // conductivity of the unsaturated zone, W/(m·K)
inline constexpr double kFixedA = 3.4;        // depth of the water table, m

// Limits of the automatic settings.
inline constexpr int kMaxStep = 50;             // calculation steps per period
inline constexpr double kMaxGdz = 3.0;          // layer thickness, m
inline constexpr int kMaxUpstreamColumns = 50;  // columns upstream of the well

// Longest simulation a parameter file may ask for, in years: a well's service life is decades,
// and the year loop runs year + 1 years, so the count must also stay clear of the int range.
inline constexpr int kMaxYears = 1000;
// Points of the output grid along the flow and across it (0.5·Bmax / Gdx): a window of 10 km
// at 0.1 m spacing. A finer grid would make a result file of gigabytes.
inline constexpr int kMaxOutputPoints = 100000;

// Absolute zero (°C): no surface or water temperature lies below it.
inline constexpr double kAbsoluteZero = -273.15;
// Largest temperature change (K) of the water that a well returns. Heat pumps change it by a
// few kelvin, cooling plants and heat stores by some tens; liquid water in a shallow aquifer
// spans about 100 K, so no real well returns water more than that warmer or colder than it took.
inline constexpr double kMaxReturnChange = 100.0;
// Highest monthly mean surface temperature (°C). The model carries liquid groundwater under a
// ground driven by this temperature; water boils at 100 °C under the standard atmosphere
// (101.325 kPa; the boiling point of the ITS-90 scale, Preston-Thomas 1990, is 99.97 °C),
// and the hottest land surfaces measured from space stay below 71 °C as single readings
// (Mildrexler, Zhao and Running 2011), far below as monthly means.
inline constexpr double kMaxSurfaceTemperature = 100.0;

// Range of a measured groundwater temperature (°C, --groundwater-temperature): liquid water in a
// shallow aquifer, saline groundwater a few kelvin below 0 °C included.
inline constexpr double kGroundwaterTemperatureLow = -10.0;
inline constexpr double kGroundwaterTemperatureHigh = 100.0;

// Travel distance: positions within this of the well count as the well (m); a parcel
// starting there starts this far downstream (m); displacements at or below the first
// threshold count as no movement (m).
inline constexpr double kWellZone = 0.001;
inline constexpr double kWellStart = 0.01;
inline constexpr double kNoMove = 0.001;
// Substitutions after which the travel-distance iteration stops with its latest displacement.
// Near the well the iteration contracts by about 1 - 2·X/d per pass, so a flow of thousands of
// m³/s needs some 10^5 passes and a flow of 10^12 m³/s would need more than 10^10; every
// rate a well can have converges far below this bound.
inline constexpr long kMaxSubstitutions = 100000;

// Column widths whose pair sum is at or below this exchange no heat sideways (m); an
// upstream column narrower than this (or moving upstream) takes the undisturbed profile (m).
inline constexpr double kMinPairWidth = 0.01;
inline constexpr double kMinInflowWidth = 0.01;
// Gap between the upstream and downstream column chains at the well (m).
inline constexpr double kUpstreamChainStart = -0.01;

// The extent of the anomaly and its plan-view stretches and widths are measured against this
// temperature difference (K).
inline constexpr double kAnomalyThreshold = 1.0;
// Anomalies longer than this (m) are implausible and end the run.
inline constexpr double kMaxAnomalyLength = 10000.0;

// Margin around the temperature range that the section cannot leave (model/field_range), on
// either side: kelvin, plus a share of the range's width. The integrator accepts a step whose
// error is at most ACCUR times the temperature's magnitude (hundredths of a kelvin per step at
// ACCUR 0.01 and groundwater temperatures), conduction damps such errors instead of adding
// them up, and the quadratic remap overshoots only a part of the local span at steep fronts.
// Sound runs, also ones with thousands of solver warnings, stay inside the plain range; an
// integration made unstable by too large a smallest step grows by a factor every step and
// passes any such margin long before the month is over.
inline constexpr double kFieldMargin = 2.0;
inline constexpr double kFieldMarginShare = 0.25;

// Added to the error scale and to the clipped last step of the integrator.
inline constexpr double kHeunTiny = 1e-20;
// Trial steps of the integrator (each predictor-corrector pass, retries after a halving
// included) after which one interval is given up. The most demanding runs we know take a few
// hundred per interval: 255 for ACCUR 1e-6, 44 for ACCUR 1e-4 on 0.53 m layers, under 20 for the
// examples; a year-long interval (mon 1, step 1) at ACCUR 1e-6 would take some 3·10^4. Only
// settings with which the error control cannot succeed (an ACCUR below the rounding of the
// temperatures, with a tiny DT_MIN) come near this bound, and there every step is wasted work.
inline constexpr long kHeunTrialBudget = 1000000;

}  // namespace varn
