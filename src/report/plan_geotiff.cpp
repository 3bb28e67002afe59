#include "report/plan_geotiff.hpp"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

#include "permit/plan_contours.hpp"
#include "permit/receptors.hpp"

namespace report {

using namespace permit;  // the run read back and its permit checks

namespace {

constexpr double kDegree = 3.1415926535898 / 180.0;
// Most cells of one band: 32 MB of doubles, far more than a plan field needs.
constexpr double kMostCells = 4e6;
// The value of a cell outside the plan grid.
constexpr double kNoData = -9999.0;

// The finest spacing of an increasing axis.
double finest(const std::vector<double>& v) {
    double d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < v.size(); ++i) d = std::min(d, v[i] - v[i - 1]);
    return d;
}

// Closes a GDAL dataset and removes its file in GDAL's memory on every way out.
struct MemoryRaster {
    GDALDatasetH ds = nullptr;
    std::string name;
    ~MemoryRaster() {
        if (ds != nullptr) GDALClose(ds);
        if (!name.empty()) VSIUnlink(name.c_str());
    }
};

std::string gdal_reason(const char* what) {
    const char* msg = CPLGetLastErrorMsg();
    return std::string(what) + (msg != nullptr && *msg != '\0' ? std::string(": ") + msg : std::string());
}

}  // namespace

RasterLayout raster_layout(const plan_field::PlanField& f, const MapOrientation& map) {
    RasterLayout r;
    const double s = std::sin(map.flow_azimuth * kDegree), c = std::cos(map.flow_azimuth * kDegree);
    // The plan grid's corners on the map.
    double e_min = std::numeric_limits<double>::infinity(), e_max = -e_min, n_min = e_min, n_max = -e_min;
    for (const double x : {f.x.front(), f.x.back()})
        for (const double y : {f.y.front(), f.y.back()}) {
            const double e = x * s - y * c, n = x * c + y * s;  // from the well
            e_min = std::min(e_min, e);
            e_max = std::max(e_max, e);
            n_min = std::min(n_min, n);
            n_max = std::max(n_max, n);
        }
    // Cell centres at whole cells from the well, so that the well is a cell's centre; the outer
    // cells are those that hold the grid's farthest corners. Cells coarser by half until the
    // raster stays within its bound (a long narrow grid as well as a wide one).
    const auto cell_of = [&](double d) { return std::floor(d / r.cell + 0.5); };
    r.cell = std::min(finest(f.x), finest(f.y));
    double k_min = 0.0, k_max = 0.0, l_min = 0.0, l_max = 0.0;
    for (;;) {
        k_min = cell_of(e_min), k_max = cell_of(e_max), l_min = cell_of(n_min), l_max = cell_of(n_max);
        if ((k_max - k_min + 1.0) * (l_max - l_min + 1.0) <= kMostCells) break;
        r.cell *= 1.5;
    }
    r.columns = static_cast<int>(k_max - k_min) + 1;
    r.rows = static_cast<int>(l_max - l_min) + 1;
    r.west = map.east + (k_min - 0.5) * r.cell;
    r.north = map.north + (l_max + 0.5) * r.cell;
    return r;
}

bool plan_geotiff(const plan_field::PlanField& f, const MapOrientation& map, const std::string& crs, std::string& bytes,
                  std::string& error) {
    static std::atomic<int> serial{0};
    GDALAllRegister();
    CPLErrorReset();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    if (driver == nullptr) {
        error = "GDAL has no GeoTIFF driver";
        return false;
    }
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    char* wkt = nullptr;
    const bool known = OSRSetFromUserInput(srs, crs.c_str()) == OGRERR_NONE && OSRExportToWkt(srs, &wkt) == OGRERR_NONE;
    OSRDestroySpatialReference(srs);
    if (!known) {
        CPLFree(wkt);
        error = "GDAL does not know the coordinate system " + crs;
        return false;
    }
    const std::string projection = wkt;
    CPLFree(wkt);

    const RasterLayout layout = raster_layout(f, map);
    const int bands = static_cast<int>(f.months) + 1;
    MemoryRaster raster;
    char name[96];
    std::snprintf(name, sizeof name, "/vsimem/varn_plan_dT_%ld_%d.tif", static_cast<long>(::getpid()), serial++);
    raster.name = name;
    char** options = nullptr;
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    raster.ds = GDALCreate(driver, name, layout.columns, layout.rows, bands, GDT_Float64, options);
    CSLDestroy(options);
    if (raster.ds == nullptr) {
        error = gdal_reason("GDAL cannot make the GeoTIFF");
        return false;
    }
    double transform[6] = {layout.west, layout.cell, 0.0, layout.north, 0.0, -layout.cell};
    if (GDALSetGeoTransform(raster.ds, transform) != CE_None ||
        GDALSetProjection(raster.ds, projection.c_str()) != CE_None) {
        error = gdal_reason("GDAL cannot place the GeoTIFF");
        return false;
    }

    // Each cell's centre in the plan frame, once for every band.
    const std::size_t cells = static_cast<std::size_t>(layout.columns) * static_cast<std::size_t>(layout.rows);
    std::vector<double> xs(cells), ys(cells);
    for (int row = 0; row < layout.rows; ++row)
        for (int col = 0; col < layout.columns; ++col) {
            const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(layout.columns) + col;
            to_flow_frame(map, layout.west + (col + 0.5) * layout.cell, layout.north - (row + 0.5) * layout.cell,
                          xs[at], ys[at]);
        }
    // A month's band at a time; the last band keeps each cell's value of the largest magnitude.
    std::vector<double> band(cells), largest(cells, std::numeric_limits<double>::quiet_NaN());
    for (int b = 0; b < bands; ++b) {
        const std::vector<double> month =
            b + 1 < bands ? plan_month(f, static_cast<std::size_t>(b)) : std::vector<double>{};
        for (std::size_t at = 0; at < cells; ++at) {
            double v = largest[at];
            if (b + 1 < bands) {
                v = plan_value(f.x, f.y, month, xs[at], ys[at]);
                if (!std::isnan(v) && !(std::fabs(largest[at]) >= std::fabs(v))) largest[at] = v;
            }
            band[at] = std::isnan(v) ? kNoData : v;
        }
        GDALRasterBandH h = GDALGetRasterBand(raster.ds, b + 1);
        char description[64];
        if (b + 1 < bands)
            std::snprintf(description, sizeof description, "change at the end of month %d (K)", b + 1);
        else
            std::snprintf(description, sizeof description, "largest change of the year, signed (K)");
        GDALSetDescription(h, description);
        GDALSetRasterUnitType(h, "K");
        if (GDALSetRasterNoDataValue(h, kNoData) != CE_None ||
            GDALRasterIO(h, GF_Write, 0, 0, layout.columns, layout.rows, band.data(), layout.columns, layout.rows,
                         GDT_Float64, 0, 0) != CE_None) {
            error = gdal_reason("GDAL cannot write the GeoTIFF's values");
            return false;
        }
    }
    // Closing writes the file into GDAL's memory; its bytes are taken from there.
    CPLErrorReset();
    GDALClose(raster.ds);
    raster.ds = nullptr;
    if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal) {
        error = gdal_reason("GDAL cannot finish the GeoTIFF");
        return false;
    }
    vsi_l_offset length = 0;
    GByte* data = VSIGetMemFileBuffer(name, &length, FALSE);
    if (data == nullptr || length == 0) {
        error = "GDAL left no GeoTIFF in its memory";
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return true;
}

}  // namespace report
