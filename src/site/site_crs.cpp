#include "site/site_crs.hpp"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/text.hpp"

namespace site {

namespace {

// Outside the area of use by up to this much (degrees), the well is still placed, with a
// warning: a site just across a zone border is often mapped in its neighbour's zone, where a
// transverse Mercator projection still holds its scale within about 0.1 %.
constexpr double kAreaMargin = 1.0;
// The largest departure of the scale at the well from 1 that the map accepts: UTM and the
// national conformal grids stay within 0.1 % over their areas of use, Web Mercator (EPSG:3857)
// reaches 50 % at 48 degrees of latitude.
constexpr double kScaleTolerance = 0.01;
// The step over which the scale is measured, m.
constexpr double kScaleStep = 100.0;

// WGS84 ellipsoid: semi-major axis (m) and first eccentricity squared.
constexpr double kSemiMajor = 6378137.0;
constexpr double kEccentricity2 = 0.00669437999014;

constexpr double kPi = 3.14159265358979323846;

struct ContextGone {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
struct ObjectGone {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextGone>;
using Object = std::unique_ptr<PJ, ObjectGone>;

std::string name_of(const PJ* p) {
    const char* n = proj_get_name(p);
    return n != nullptr ? n : "";
}

// The horizontal part of a compound system, the source of a bound one, else the system itself.
Object horizontal(PJ_CONTEXT* ctx, const PJ* crs) {
    switch (proj_get_type(crs)) {
        case PJ_TYPE_COMPOUND_CRS:
            return Object(proj_crs_get_sub_crs(ctx, crs, 0));
        case PJ_TYPE_BOUND_CRS:
            return Object(proj_get_source_crs(ctx, crs));
        default:
            return Object(proj_clone(ctx, crs));
    }
}

// How far (degrees) a value lies outside [low, high]; 0 inside.
double outside(double v, double low, double high) { return v < low ? low - v : v > high ? v - high : 0.0; }

}  // namespace

bool check_site_crs(const std::string& code, double east, double north, std::string& warning, std::string& error) {
    warning.clear();
    const Context ctx(proj_context_create());
    proj_log_level(ctx.get(), PJ_LOG_NONE);
    const Object crs(proj_create(ctx.get(), code.c_str()));
    if (!crs || !proj_is_crs(crs.get())) {
        error = "PROJ does not know the coordinate system " + code;
        return false;
    }
    const Object h = horizontal(ctx.get(), crs.get());
    const std::string label = code + " (" + name_of(crs.get()) + ")";
    const PJ_TYPE type = h ? proj_get_type(h.get()) : PJ_TYPE_UNKNOWN;
    const char* advice =
        "; the map places the well and the plume in metres: give a system projected in metres, "
        "such as the UTM zone of the site";
    if (type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS) {
        error = label + " is a geographic system in degrees of longitude and latitude" + advice;
        return false;
    }
    if (type == PJ_TYPE_GEOCENTRIC_CRS) {
        error = label + " is a geocentric system (X, Y, Z from the centre of the earth)" + advice;
        return false;
    }
    if (type != PJ_TYPE_PROJECTED_CRS) {
        error = label + " is not a projected system" + advice;
        return false;
    }
    const Object cs(proj_crs_get_coordinate_system(ctx.get(), h.get()));
    const int axes = cs ? proj_cs_get_axis_count(ctx.get(), cs.get()) : 0;
    for (int i = 0; i < std::min(axes, 2); ++i) {
        double factor = 0.0;
        const char* unit = nullptr;
        if (!proj_cs_get_axis_info(ctx.get(), cs.get(), i, nullptr, nullptr, nullptr, &factor, &unit, nullptr, nullptr))
            continue;
        if (std::fabs(factor - 1.0) > 1e-12) {
            error = label + " counts in " + (unit != nullptr ? unit : "another unit") + ", not in metres" + advice;
            return false;
        }
    }

    // Easting and northing in, longitude and latitude out, whatever the systems' axis orders.
    const Object wgs84(proj_create(ctx.get(), "EPSG:4326"));
    const Object raw(proj_create_crs_to_crs_from_pj(ctx.get(), h.get(), wgs84.get(), nullptr, nullptr));
    const Object to_lonlat(raw ? proj_normalize_for_visualization(ctx.get(), raw.get()) : nullptr);
    if (!to_lonlat) {
        error = "PROJ cannot transform " + label + " to longitude and latitude";
        return false;
    }
    const PJ_COORD well = proj_trans(to_lonlat.get(), PJ_FWD, proj_coord(east, north, 0.0, 0.0));
    const double lon = well.v[0], lat = well.v[1];
    char place[160];
    std::snprintf(place, sizeof place, "the well (%.2f, %.2f)", east, north);
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lat) > 90.0) {
        error = std::string(place) + " does not lie on the earth in " + label + ": are its coordinates in this system?";
        return false;
    }

    double w = 0.0, s = 0.0, e = 0.0, n = 0.0;
    const char* area = nullptr;
    if (proj_get_area_of_use(ctx.get(), crs.get(), &w, &s, &e, &n, &area) && w > -1000.0) {
        // An area across the antimeridian has its west bound east of its east bound.
        const double off_lon = w <= e ? outside(lon, w, e) : (lon >= w || lon <= e ? 0.0 : std::min(w - lon, lon - e));
        const double off = std::max(off_lon, outside(lat, s, n));
        if (off > 0.0) {
            std::string where = area != nullptr ? area : "";
            while (!where.empty() && where.back() == '.') where.pop_back();
            char text[1024];
            std::snprintf(text, sizeof text,
                          "%s lies at longitude %.4f, latitude %.4f, %.2f degrees outside the area of use of %s "
                          "(%.2f to %.2f east, %.2f to %.2f north: %s)",
                          place, lon, lat, off, label.c_str(), w, e, s, n, where.c_str());
            if (off > kAreaMargin) {
                error = std::string(text) + ": are its coordinates in this system?";
                return false;
            }
            warning = std::string(text) + "; the map is drawn in it all the same";
        }
    }

    // The scale at the well: the projected length of 100 m on the ellipsoid northward and
    // eastward, from the radii of curvature in the meridian, M = a (1 - e2) / W^3, and in the
    // prime vertical, N = a / W, with W = sqrt(1 - e2 sin^2 lat) (Torge & Mueller 2012,
    // Geodesy, 4th ed., section 4.1).
    const double phi = lat * kPi / 180.0;
    const double wq = std::sqrt(1.0 - kEccentricity2 * std::sin(phi) * std::sin(phi));
    const double m_radius = kSemiMajor * (1.0 - kEccentricity2) / (wq * wq * wq);
    const double n_radius = kSemiMajor / wq;
    const double dlat = kScaleStep / m_radius * 180.0 / kPi;
    const double dlon = kScaleStep / (n_radius * std::cos(phi)) * 180.0 / kPi;
    const auto projected = [&](double lo, double la) {
        return proj_trans(to_lonlat.get(), PJ_INV, proj_coord(lo, la, 0.0, 0.0));
    };
    const PJ_COORD p0 = projected(lon, lat), pn = projected(lon, lat + dlat), pe = projected(lon + dlon, lat);
    const double k_north = std::hypot(pn.v[0] - p0.v[0], pn.v[1] - p0.v[1]) / kScaleStep;
    const double k_east = std::hypot(pe.v[0] - p0.v[0], pe.v[1] - p0.v[1]) / kScaleStep;
    if (!std::isfinite(k_north) || !std::isfinite(k_east)) {
        error = "PROJ cannot measure the scale of " + label + " at " + place;
        return false;
    }
    if (std::fabs(k_north - 1.0) > kScaleTolerance || std::fabs(k_east - 1.0) > kScaleTolerance) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "%s stretches lengths at %s by %.4f northward and %.4f eastward; the map places the plume's "
                      "metres as they are, so on the ground it would show the plume at %.0f %% of its length: give "
                      "a system whose scale is near 1 at the site, such as its UTM zone",
                      label.c_str(), place, k_north, k_east, 200.0 / (k_north + k_east));
        error = text;
        return false;
    }
    return true;
}

}  // namespace site

namespace site {

std::string crs_wkt(const std::string& crs) {
    const Context ctx(proj_context_create());
    proj_log_level(ctx.get(), PJ_LOG_NONE);
    const Object object(proj_create(ctx.get(), crs.c_str()));
    if (!object || !proj_is_crs(object.get())) return {};
    const char* wkt = proj_as_wkt(ctx.get(), object.get(), PJ_WKT2_2019, nullptr);
    return wkt != nullptr ? std::string(wkt) : std::string();
}

}  // namespace site
