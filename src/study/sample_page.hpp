#pragma once
// What a sampled study adds to its page and its folder: the exceedance probability of the 1 K
// anomaly in plan view with its 10, 50 and 90 % contours, the distribution of Lmax over the
// cases, the quantiles' convergence with the number of cases, and the contours as GeoJSON on
// the site's map.
#include <string>
#include <vector>

#include "study/quantiles.hpp"
#include "study/summary.hpp"
#include "texts/language.hpp"

namespace study {

// Every complete case's 1 K half-width on one grid along the flow (the union of the cases'
// grid points; linear between a case's points, 0 outside its grid).
struct ExceedanceMap {
    std::vector<double> x;                        // m along the flow
    std::vector<std::vector<double>> half_width;  // [case][point], m
};
ExceedanceMap exceedance_map(const std::vector<CaseRow>& rows);

// The share of the cases whose 1 K outline covers the plan-view point (x[i], y): a positive
// half-width there of at least |y|.
double covering_share(const ExceedanceMap& m, std::size_t i, double y);

// The region that at least a share p of the cases cover is |y| <= w_p(x): at each point w_p is
// the ceil(p N)-th largest of the N half-widths (0 where that is not positive: not covered).
std::vector<double> contour_half_width(const ExceedanceMap& m, double p);

inline constexpr double kContourLevels[] = {0.10, 0.50, 0.90};

// The page's sections for a sample (HTML with inline SVG), in the page's language.
std::string sample_sections(const std::vector<CaseRow>& rows, const std::vector<FigureValues>& figures,
                            const std::vector<QuantileRow>& quantiles, texts::Language lang = texts::Language::en);

// Writes the 10, 50 and 90 % contours as RFC 7946 GeoJSON (WGS84 longitude/latitude through
// PROJ's cs2cs): one feature per level, a Polygon or MultiPolygon with the property
// exceedance_share. The site file gives well = E, N, crs = EPSG:NNNN and flow_azimuth = DEG,
// read and checked as for varn-report's map: the system must be projected in metres, hold the
// well in its area of use and keep its scale there within 1 % of 1. False with `why` when the
// site file has a bad line or lacks a value, the system does not suit the map, cs2cs is
// missing or fails, or no level has a region; `warning` is set when the well lies just outside
// the system's area of use (the map is written all the same).
bool write_contours_geojson(const std::string& site_path, const std::vector<CaseRow>& rows, const std::string& out_path,
                            std::string& warning, std::string& why);

}  // namespace study
