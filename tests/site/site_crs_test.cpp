#include "site/site_crs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct Case {
    const char* name;
    const char* crs;
    double east, north;   // the well, easting first whatever the system's axis order
    const char* error;    // part of the refusal; nullptr when the system suits the map
    const char* warning;  // part of the warning; nullptr when there is none
};

}  // namespace

TEST(site_crs, takes_systems_projected_in_metres_that_hold_the_well_and_refuses_the_rest) {
    // Coordinates of real places: Munich (11.6 E, 48.1 N), eastern Bavaria (12.5 E, 48.5 N),
    // Manhattan (73.98 W, 40.75 N), central Europe (10 E, 52 N).
    const Case cases[] = {
        {"UTM 32N", "EPSG:25832", 500000.0, 5400000.0, nullptr, nullptr},
        {"Gauss-Krueger zone 4, northing first in the system", "EPSG:31468", 4470314.80, 5329181.12, nullptr, nullptr},
        {"equal-area Europe, northing first in the system", "EPSG:3035", 4321000.0, 3210000.0, nullptr, nullptr},
        {"New York Long Island in metres", "EPSG:32118", 301689.04, 64776.99, nullptr, nullptr},
        {"UTM 32N with a height system", "EPSG:5555", 500000.0, 5400000.0, nullptr, nullptr},
        {"UTM 32N half a degree east of its zone", "EPSG:25832", 758531.99, 5377793.11, nullptr,
         "0.49 degrees outside the area of use of EPSG:25832"},
        {"Gauss-Krueger coordinates given as UTM 32N", "EPSG:25832", 4470314.80, 5329181.12,
         "outside the area of use of EPSG:25832 (ETRS89 / UTM zone 32N)", nullptr},
        {"Web Mercator in Munich", "EPSG:3857", 1291306.09, 6123507.42, "stretches lengths at the well", nullptr},
        {"New York Long Island in US feet", "EPSG:2263", 989791.46, 212522.52,
         "counts in US survey foot, not in metres", nullptr},
        {"longitude and latitude", "EPSG:4326", 11.6, 48.1, "is a geographic system in degrees", nullptr},
        {"earth-centred X, Y, Z", "EPSG:4978", 4180000.0, 850000.0, "is a geocentric system", nullptr},
        {"no such code", "EPSG:999999", 500000.0, 5400000.0, "PROJ does not know the coordinate system EPSG:999999",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string warning, error;
        const bool ok = site::check_site_crs(c.crs, c.east, c.north, warning, error);
        EXPECT_EQ(ok, c.error == nullptr) << error;
        if (c.error != nullptr) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
        if (c.warning != nullptr) {
            EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
        } else {
            EXPECT_EQ(warning, "");
        }
    }
}

TEST(site_crs, the_scale_it_measures_is_that_of_web_mercator_one_over_the_cosine_of_latitude) {
    // Web Mercator puts ellipsoidal latitudes into the spherical Mercator formulas, so its scale
    // at latitude phi is 1/cos(phi) to within e2 sin2(phi)/2, about 0.2 % here.
    const double lat = 48.1 * 3.14159265358979323846 / 180.0;
    std::string warning, error;
    ASSERT_FALSE(site::check_site_crs("EPSG:3857", 1291306.09, 6123507.42, warning, error));
    const std::size_t at = error.find(" by ");
    ASSERT_NE(at, std::string::npos) << error;
    const double k_north = std::strtod(error.c_str() + at + 4, nullptr);
    EXPECT_NEAR(k_north, 1.0 / std::cos(lat), 0.005 / std::cos(lat)) << error;
}
