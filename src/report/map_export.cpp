/*
 * Turns the map's features into the bytes of a GeoPackage or of a DXF drawing, with GDAL doing the
 * writing. Both exports take the same path: set a GDAL option for the thread, open a dataset in
 * GDAL's memory, make the layers, copy the features in one by one, then close the dataset and take
 * its bytes. The first failure ends the export with false and a reason, and the destructors remove
 * the half-made dataset. `bytes` is assigned only at the very end, so a failed export leaves the
 * caller's string as it was.
 */
#include "report/map_export.hpp"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>

#include "core/text.hpp"

namespace report {

namespace {

// The date a GeoPackage records as its last change: fixed, so that its bytes follow the map alone.
constexpr char kFixedDate[] = "2000-01-01T00:00:00Z";

// Adds GDAL's last error message to `what`, or returns `what` alone when there is none. GDAL keeps
// that message until it is reset, which is why create() and finish() clear it before they start.
std::string gdal_reason(const char* what) {
    const char* msg = CPLGetLastErrorMsg();
    return std::string(what) + (msg != nullptr && *msg != '\0' ? std::string(": ") + msg : std::string());
}

// A vector dataset in GDAL's memory, closed and removed on every way out.
struct MemoryDataset {
    // Null while nothing is open. finish() sets it back to null, so that the destructor does not
    // close the dataset a second time.
    GDALDatasetH ds = nullptr;
    std::string name;
    // Closes first and unlinks second, because closing still writes to the file.
    ~MemoryDataset() {
        if (ds != nullptr) GDALClose(ds);
        if (!name.empty()) VSIUnlink(name.c_str());
    }
    bool create(const char* driver_name, const char* suffix, std::string& error) {
        // Files under /vsimem/ are shared by all threads of the process, so the counter keeps two
        // exports at once from using one path. In process 4711 the first file is
        // /vsimem/varn_map_4711_0.gpkg and the next ends in _1.
        static std::atomic<int> serial{0};
        GDALAllRegister();
        CPLErrorReset();
        GDALDriverH driver = GDALGetDriverByName(driver_name);
        if (driver == nullptr) {
            error = std::string("GDAL has no ") + driver_name + " driver";
            return false;
        }
        char path[96];
        std::snprintf(path, sizeof path, "/vsimem/varn_map_%ld_%d.%s", static_cast<long>(::getpid()), serial++, suffix);
        // Kept before GDALCreate runs, so that the destructor also unlinks what a failed creation
        // leaves behind.
        name = path;
        // No width, height or bands and an unknown pixel type: this is how GDAL is asked for a
        // dataset of vectors only.
        ds = GDALCreate(driver, path, 0, 0, 0, GDT_Unknown, nullptr);
        if (ds == nullptr) error = gdal_reason((std::string("GDAL cannot make the ") + driver_name + " file").c_str());
        return ds != nullptr;
    }
    // Closing writes the file into GDAL's memory; its bytes are taken from there.
    bool finish(std::string& bytes, std::string& error) {
        // Cleared so that the check after closing sees only what closing itself reported; a
        // warning there does not fail the export.
        CPLErrorReset();
        GDALClose(ds);
        ds = nullptr;
        if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal) {
            error = gdal_reason("GDAL cannot finish the map file");
            return false;
        }
        vsi_l_offset length = 0;
        // FALSE leaves the buffer with GDAL, which frees it when the destructor unlinks the file.
        // The bytes must therefore be copied out before this object goes.
        GByte* data = VSIGetMemFileBuffer(name.c_str(), &length, FALSE);
        if (data == nullptr || length == 0) {
            error = "GDAL left no map file in its memory";
            return false;
        }
        bytes.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
        return true;
    }
};

// A configuration option of GDAL in force for this thread while the object lives.
struct ScopedOption {
    // A copy of the key, since the destructor needs it again. The destructor clears the option and
    // does not bring back an earlier value, so two objects with one key must not be nested.
    std::string key;
    ScopedOption(const char* k, const char* value) : key(k) { CPLSetThreadLocalConfigOption(k, value); }
    ~ScopedOption() { CPLSetThreadLocalConfigOption(key.c_str(), nullptr); }
    ScopedOption(const ScopedOption&) = delete;
    ScopedOption& operator=(const ScopedOption&) = delete;
};

// A ring as an OGR linear ring, closed, outer rings counter-clockwise and holes clockwise.
OGRGeometryH linear_ring(MapRing ring, bool outer) {
    // The ring is taken by value because close_ring changes it; the caller's feature stays as it
    // is. The caller owns the geometry returned.
    close_ring(ring, outer);
    OGRGeometryH g = OGR_G_CreateGeometry(wkbLinearRing);
    for (const MapPoint& p : ring) OGR_G_AddPoint_2D(g, p.east, p.north);
    return g;
}

// A line as an OGR line string, its points in order.
OGRGeometryH line_string(const std::vector<MapPoint>& points) {
    OGRGeometryH g = OGR_G_CreateGeometry(wkbLineString);
    for (const MapPoint& p : points) OGR_G_AddPoint_2D(g, p.east, p.north);
    return g;
}

// The layer keeps its own copy of the definition, so it is destroyed whether or not the column was
// made. TRUE lets the driver settle for a near type when it lacks the exact one.
bool add_field(OGRLayerH layer, const char* name, OGRFieldType type, std::string& error) {
    OGRFieldDefnH d = OGR_Fld_Create(name, type);
    const bool ok = OGR_L_CreateField(layer, d, TRUE) == OGRERR_NONE;
    OGR_Fld_Destroy(d);
    if (!ok) error = gdal_reason("GDAL cannot add a column to the map");
    return ok;
}

// A missing text becomes NULL in the table, which differs from a text that is present but empty.
void set_text(OGRFeatureH f, const char* field, const std::optional<std::string>& text) {
    const int i = OGR_F_GetFieldIndex(f, field);
    if (text)
        OGR_F_SetFieldString(f, i, text->c_str());
    else
        OGR_F_SetFieldNull(f, i);
}

// NaN and infinity become NULL, so that a column of numbers holds finite ones only.
void set_number(OGRFeatureH f, const char* field, double v) {
    const int i = OGR_F_GetFieldIndex(f, field);
    if (std::isfinite(v))
        OGR_F_SetFieldDouble(f, i, v);
    else
        OGR_F_SetFieldNull(f, i);
}

// Takes over the feature: it is destroyed with its geometry on success and on failure, so a caller
// must not touch `f` afterwards.
bool create_feature(OGRLayerH layer, OGRFeatureH f, std::string& error) {
    const bool ok = OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
    OGR_F_Destroy(f);
    if (!ok) error = gdal_reason("GDAL cannot write a feature of the map");
    return ok;
}

}  // namespace

// Makes the layers, then their columns, then the features: a feature is built from its layer's
// definition, so the columns have to stand before the first one.
bool map_geopackage(const MapFeatures& features, const std::string& crs, std::string& bytes, std::string& error) {
    // Declared before `file`, so that it is destroyed after it and the fixed date still holds
    // while the dataset closes.
    const ScopedOption date("OGR_CURRENT_DATE", kFixedDate);
    MemoryDataset file;
    if (!file.create("GPKG", "gpkg", error)) return false;
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    if (OSRSetFromUserInput(srs, crs.c_str()) != OGRERR_NONE) {
        OSRDestroySpatialReference(srs);
        error = "GDAL does not know the coordinate system " + crs;
        return false;
    }
    // Easting first, as the features hold their points.
    OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
    OGRLayerH outlines = GDALDatasetCreateLayer(file.ds, "varn_map_outlines", srs, wkbMultiPolygon, nullptr);
    OGRLayerH points = GDALDatasetCreateLayer(file.ds, "varn_map_points", srs, wkbPoint, nullptr);
    // The property lines, when the site has any, as a layer of lines.
    OGRLayerH lines = features.lines.empty()
                          ? nullptr
                          : GDALDatasetCreateLayer(file.ds, "varn_map_lines", srs, wkbLineString, nullptr);
    // Released before the check, so that the returns below have nothing to free.
    OSRDestroySpatialReference(srs);
    // A null `lines` is an error only when there are lines to write; otherwise the layer was left
    // out on purpose.
    if (outlines == nullptr || points == nullptr || (!features.lines.empty() && lines == nullptr)) {
        error = gdal_reason("GDAL cannot make the GeoPackage's layers");
        return false;
    }
    // The chain stops at the first column that fails, so `error` names that failure.
    if (!add_field(outlines, "kind", OFTString, error) || !add_field(outlines, "threshold_K", OFTReal, error) ||
        !add_field(outlines, "outline", OFTString, error) || !add_field(outlines, "month", OFTInteger, error) ||
        !add_field(outlines, "length_m", OFTReal, error) || !add_field(outlines, "measure", OFTString, error) ||
        !add_field(points, "kind", OFTString, error) || !add_field(points, "name", OFTString, error) ||
        !add_field(points, "verdict", OFTString, error))
        return false;
    if (lines != nullptr &&
        (!add_field(lines, "kind", OFTString, error) || !add_field(lines, "name", OFTString, error) ||
         !add_field(lines, "verdict", OFTString, error)))
        return false;
    // Committed before the loop below starts its own transactions, since SQLite does not nest
    // them.
    if (lines != nullptr) {
        if (OGR_L_StartTransaction(lines) != OGRERR_NONE) {
            error = gdal_reason("GDAL cannot write the GeoPackage");
            return false;
        }
        for (const MapFeature& m : features.lines) {
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(lines));
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "kind"), m.kind.c_str());
            set_text(f, "name", m.name);
            set_text(f, "verdict", m.verdict);
            OGR_F_SetGeometryDirectly(f, line_string(m.line));
            if (!create_feature(lines, f, error)) return false;
        }
        if (OGR_L_CommitTransaction(lines) != OGRERR_NONE) {
            error = gdal_reason("GDAL cannot write the GeoPackage");
            return false;
        }
    }
    // One transaction per layer: SQLite commits each feature on its own otherwise.
    for (const bool outline_layer : {true, false}) {
        OGRLayerH layer = outline_layer ? outlines : points;
        if (OGR_L_StartTransaction(layer) != OGRERR_NONE) {
            error = gdal_reason("GDAL cannot write the GeoPackage");
            return false;
        }
        for (const MapFeature& m : outline_layer ? features.outlines : features.points) {
            // An outline without polygons gets no row, rather than a row with an empty geometry.
            if (!m.point && m.polygons.empty()) continue;
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "kind"), m.kind.c_str());
            if (m.point) {
                set_text(f, "name", m.name);
                set_text(f, "verdict", m.verdict);
                OGRGeometryH g = OGR_G_CreateGeometry(wkbPoint);
                OGR_G_SetPoint_2D(g, 0, m.at.east, m.at.north);
                OGR_F_SetGeometryDirectly(f, g);
            } else {
                set_number(f, "threshold_K", m.threshold);
                set_text(f, "outline", m.outline.empty() ? std::nullopt : std::optional<std::string>(m.outline));
                // Month 0 or below means that the outline belongs to no single month; cad_layer()
                // names the same case "envelope".
                if (m.month > 0)
                    OGR_F_SetFieldInteger(f, OGR_F_GetFieldIndex(f, "month"), m.month);
                else
                    OGR_F_SetFieldNull(f, OGR_F_GetFieldIndex(f, "month"));
                set_number(f, "length_m", m.length);
                set_text(f, "measure", m.measure);
                // Ownership climbs with each "Directly" call: ring to polygon, polygon to
                // multipolygon, multipolygon to feature, which create_feature() destroys. Ring 0
                // is the outer one and the rest are holes, so of three rings the last two run
                // clockwise.
                OGRGeometryH g = OGR_G_CreateGeometry(wkbMultiPolygon);
                for (const std::vector<MapRing>& polygon : m.polygons) {
                    OGRGeometryH p = OGR_G_CreateGeometry(wkbPolygon);
                    for (std::size_t k = 0; k < polygon.size(); ++k)
                        OGR_G_AddGeometryDirectly(p, linear_ring(polygon[k], k == 0));
                    OGR_G_AddGeometryDirectly(g, p);
                }
                OGR_F_SetGeometryDirectly(f, g);
            }
            if (!create_feature(layer, f, error)) return false;
        }
        if (OGR_L_CommitTransaction(layer) != OGRERR_NONE) {
            error = gdal_reason("GDAL cannot write the GeoPackage");
            return false;
        }
    }
    return file.finish(bytes, error);
}

// Only outlines with a threshold get a composed name: kind "warm", 1.5 K and month 3 give
// "warm_1p5K_months", and month 0 gives "warm_1p5K_envelope". All months of one threshold thus
// share a layer. %g drops trailing zeros, so 1.0 reads "1".
std::string cad_layer(const MapFeature& f) {
    if (f.point || !f.line.empty() || f.kind == "capture_zone") return f.kind;
    std::string name;
    append(name, "%s_%gK_%s", f.kind.c_str(), f.threshold, f.month > 0 ? "months" : "envelope");
    // A CAD layer name takes no decimal point: 1.5 K becomes 1p5K.
    for (char& c : name)
        if (c == '.') c = 'p';
    return name;
}

// Writes all features into one OGR layer; the driver's own "Layer" field, filled from cad_layer(),
// sorts them onto CAD layers. No coordinate system is passed, so the numbers go in as they stand.
bool map_dxf(const MapFeatures& features, std::string& bytes, std::string& error) {
    // Polygons as closed polylines, not as filled hatches: a site plan draws the outline.
    const ScopedOption hatch("DXF_WRITE_HATCH", "FALSE");
    MemoryDataset file;
    if (!file.create("DXF", "dxf", error)) return false;
    // wkbUnknown lets points, lines and polygons stand in the same layer.
    OGRLayerH layer = GDALDatasetCreateLayer(file.ds, "entities", nullptr, wkbUnknown, nullptr);
    if (layer == nullptr) {
        error = gdal_reason("GDAL cannot make the DXF drawing");
        return false;
    }
    for (const auto* list : {&features.outlines, &features.points, &features.lines})
        for (const MapFeature& m : *list) {
            // A feature with no geometry is skipped here, so the last branch below can count on at
            // least one polygon.
            if (!m.point && m.polygons.empty() && m.line.empty()) continue;
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "Layer"), cad_layer(m).c_str());
            OGRGeometryH g = nullptr;
            if (!m.line.empty()) {
                g = line_string(m.line);
            } else if (m.point) {
                g = OGR_G_CreateGeometry(wkbPoint);
                OGR_G_SetPoint_2D(g, 0, m.at.east, m.at.north);
            } else {
                g = OGR_G_CreateGeometry(wkbMultiPolygon);
                for (const std::vector<MapRing>& polygon : m.polygons) {
                    OGRGeometryH p = OGR_G_CreateGeometry(wkbPolygon);
                    for (std::size_t k = 0; k < polygon.size(); ++k)
                        OGR_G_AddGeometryDirectly(p, linear_ring(polygon[k], k == 0));
                    OGR_G_AddGeometryDirectly(g, p);
                }
            }
            OGR_F_SetGeometryDirectly(f, g);
            if (!create_feature(layer, f, error)) return false;
        }
    // The driver completes the drawing when it closes, so the bytes can only be taken after that.
    return file.finish(bytes, error);
}

}  // namespace report
