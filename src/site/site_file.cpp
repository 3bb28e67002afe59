/*
 * Reads a site file of "key = value" lines into a SiteOptions, with one parser per kind of value.
 * read_site_file fetches the text and parse_site_text splits it into lines and hands each value to
 * its parser. The values gather in a separate SiteOptions that fill_missing merges at the end, so
 * a bad line leaves the caller's options untouched and values already set there win over the file.
 * The parsers share one contract: on failure they return false with a reason and store nothing,
 * and parse_site_text puts the path and line number before that reason.
 */
#include "site/site_file.hpp"

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/constants.hpp"
#include "core/file_read.hpp"
#include "core/text.hpp"

namespace site {

namespace {

// Farthest a projected coordinate of the well may lie from the system's origin, m.
constexpr double kLargestCoordinate = 1e8;

// The limits file named in a site file: a relative name counts from the site file's folder.
bool parse_limits_name(const std::string& text, const std::string& site_path, SiteOptions& site, std::string& error) {
    const std::string t = trim_blanks(text);
    if (t.empty()) {
        error = "limits needs the name of the limits file";
        return false;
    }
    const std::filesystem::path name(t);
    // With the site file "a/site.txt", the name "limits.txt" becomes "a/limits.txt", wherever the
    // program runs. Whether the file exists is not checked here.
    site.limits_file = name.is_absolute() ? t : (std::filesystem::path(site_path).parent_path() / name).string();
    return true;
}

}  // namespace

// The well as "E,N", both within reach of a projected system.
bool parse_well(const std::string& text, SiteOptions& site, std::string& error) {
    // Splits at the first comma; a second one ends up in the northing's text, which then has to
    // pass as a number.
    const auto comma = text.find(',');
    double e = 0.0, n = 0.0;
    // The test for a missing comma must come first, as the substr calls rely on its position. Both
    // numbers are checked before either is stored, so the well is never half set.
    if (comma == std::string::npos || !finite_number(text.substr(0, comma), e) ||
        !finite_number(text.substr(comma + 1), n) || std::fabs(e) > kLargestCoordinate ||
        std::fabs(n) > kLargestCoordinate) {
        error = "the well needs E,N: two numbers in metres of the projected system, found \"" + text + "\"";
        return false;
    }
    site.east = e;
    site.north = n;
    return true;
}

// The extraction well as "E,N", like the well.
bool parse_extraction(const std::string& text, SiteOptions& site, std::string& error) {
    // parse_well writes to east and north, so it gets a scratch object; passing site would
    // overwrite the injection of the well's own position.
    SiteOptions point;
    if (!parse_well(text, point, error)) {
        // Replaces parse_well's message, which would speak of the wrong well.
        error = "the extraction well needs E,N: two numbers in metres of the projected system, found \"" + text + "\"";
        return false;
    }
    site.extraction_east = point.east;
    site.extraction_north = point.north;
    return true;
}

// A receptor as "NAME,E,N": a name without commas, then its position like the well's.
bool parse_receptor(const std::string& text, SiteOptions& site, std::string& error) {
    const auto comma = text.find(',');
    const std::string name = comma == std::string::npos ? "" : trim_blanks(text.substr(0, comma));
    SiteOptions point;
    // "House, 10, 20" gives the name "House" and leaves " 10, 20" to parse_well. Without a comma
    // the name is empty and the test stops there. After a success both coordinates are set, which
    // the dereferences below rely on.
    if (name.empty() || !parse_well(text.substr(comma + 1), point, error)) {
        error = "a receptor needs NAME,E,N: a name and two numbers in metres of the projected system, found \"" + text +
                "\"";
        return false;
    }
    // Receptors add up in the order given, and a repeated name is kept as another entry.
    site.receptors.push_back({name, *point.east, *point.north});
    return true;
}

// A property line as "NAME, E1 N1; E2 N2; ...": a name without commas, then at least two points,
// each two numbers apart by blanks, the points apart by semicolons.
bool parse_boundary(const std::string& text, SiteOptions& site, std::string& error) {
    const auto comma = text.find(',');
    Boundary b;
    b.name = comma == std::string::npos ? "" : trim_blanks(text.substr(0, comma));
    const auto refuse = [&] {
        error =
            "a boundary needs NAME, E1 N1; E2 N2; ...: a name and at least two points of two numbers in metres "
            "of the projected system, found \"" +
            text + "\"";
        return false;
    };
    if (b.name.empty()) return refuse();
    std::istringstream points(text.substr(comma + 1));
    std::string point;
    // A semicolon right at the end of the text adds no further piece, so "A, 1 2; 3 4;" has two
    // points. An empty piece between two semicolons is refused, as it holds no numbers.
    while (std::getline(points, point, ';')) {
        std::istringstream words(point);
        std::string e_text, n_text, extra;
        double e = 0.0, n = 0.0;
        // Reading a third word must fail: "1 2 3" is refused rather than cut to two numbers, which
        // also catches a forgotten semicolon.
        if (!(words >> e_text >> n_text) || (words >> extra) || !finite_number(e_text, e) ||
            !finite_number(n_text, n) || std::fabs(e) > kLargestCoordinate || std::fabs(n) > kLargestCoordinate)
            return refuse();
        b.points.emplace_back(e, n);
    }
    if (b.points.size() < 2) return refuse();
    // Appended only once all its points have passed, so a refused line leaves no partial boundary
    // behind.
    site.boundaries.push_back(std::move(b));
    return true;
}

bool parse_crs(const std::string& text, SiteOptions& site, std::string& error) {
    const std::string t = trim_blanks(text);
    // The lengths allow one to six digits after the prefix, which must be in capitals:
    // "EPSG:25832" has ten characters and passes. This checks the form alone, not whether such a
    // system exists.
    bool ok = t.size() > 5 && t.size() <= 11 && t.compare(0, 5, "EPSG:") == 0;
    for (std::size_t i = 5; ok && i < t.size(); ++i) ok = t[i] >= '0' && t[i] <= '9';
    if (!ok) {
        error = "the coordinate system must be given as EPSG:NNNN, found \"" + text + "\"";
        return false;
    }
    site.crs = t;
    return true;
}

bool parse_azimuth(const std::string& text, SiteOptions& site, std::string& error) {
    double a = 0.0;
    // Both ends are allowed, and the angle is stored as given: -90 stays -90 and is not turned
    // into 270.
    if (!finite_number(text, a) || a < -360.0 || a > 360.0) {
        error = "the flow azimuth must be a number of degrees from -360 to 360, found \"" + text + "\"";
        return false;
    }
    site.flow_azimuth = a;
    return true;
}

namespace {

// An identity text of the first page: one line of printable text, read as UTF-8, or as
// ISO-8859-1 when it is no valid UTF-8 (a German editor's "M\xFCller").
constexpr std::size_t kLongestIdentity = 200;

// The key serves the messages alone; the caller picks the field through out, so one parser handles
// several keys.
bool parse_identity(const std::string& key, const std::string& text, std::optional<std::string>& out,
                    std::string& error) {
    const std::string t = trim_blanks(text);
    if (t.empty()) {
        error = key + " needs a text";
        return false;
    }
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // taken for control characters. A tab inside the text is refused too.
    for (const char c : t)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            error = key + " holds a control character";
            return false;
        }
    std::string utf8 = t;
    // A text that comes back unchanged is valid UTF-8 and is kept as it is; otherwise the whole
    // text is converted, byte by byte.
    if (valid_utf8(t) != t) {
        utf8.clear();
        for (const char c : t) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                utf8 += c;
            } else {
                // ISO-8859-1 bytes equal their code points, so two bytes are enough: 0xFC gives
                // 0xC0 | 3 = 0xC3, then 0x80 | 0x3C = 0xBC, which is "ü" in UTF-8.
                utf8 += static_cast<char>(0xC0 | (b >> 6));
                utf8 += static_cast<char>(0x80 | (b & 0x3F));
            }
        }
    }
    // Measured in bytes after the conversion: 150 letters of 0xFC are 300 bytes by now and are
    // refused.
    if (utf8.size() > kLongestIdentity) {
        error = key + " is longer than " + std::to_string(kLongestIdentity) + " bytes";
        return false;
    }
    out = utf8;
    return true;
}

bool parse_site_temperature(const std::string& text, SiteOptions& site, std::string& error) {
    double v = 0.0;
    // The limits themselves are accepted. The message spells them out as numbers, so a change of
    // the constants must be carried over to it.
    if (!finite_number(text, v) || v < varn::kGroundwaterTemperatureLow || v > varn::kGroundwaterTemperatureHigh) {
        error = "groundwater_temperature needs a temperature in degrees Celsius between -10 and 100, found \"" + text +
                "\"";
        return false;
    }
    site.groundwater_temperature = v;
    return true;
}

}  // namespace

bool parse_language(const std::string& text, SiteOptions& site, std::string& error) {
    // The qualifier is needed: without it the name would find this function instead of the one
    // that reads the language code.
    const auto lang = texts::parse_language(trim_blanks(text));
    if (!lang) {
        error = "the language must be de or en, found \"" + text + "\"";
        return false;
    }
    site.language = lang;
    return true;
}

// A missing file counts as success and changes nothing, so a site file is optional. One that
// exists but is refused is an error, with the reason left by the reader.
bool read_site_file(const std::string& path, SiteOptions& site, std::string& error) {
    std::string text;
    switch (file_read::read_regular_file(path, file_read::kSmallFileCap, text, error)) {
        case file_read::ReadStatus::missing:
            return true;
        case file_read::ReadStatus::refused:
            return false;
        case file_read::ReadStatus::ok:
            break;
    }
    return parse_site_text(text, path, site, error);
}

bool parse_site_text(const std::string& text, const std::string& path, SiteOptions& site, std::string& error) {
    // A byte-order mark that an editor put before the first key is no part of it.
    std::istringstream in(text.starts_with(kUtf8ByteOrderMark) ? text.substr(kUtf8ByteOrderMark.size()) : text);
    SiteOptions file;
    std::string line;
    // Where each single-valued key was given: a second line for it would silently win.
    std::map<std::string, int> given;
    // The count goes up in the loop header, so blank and comment lines skipped by continue still
    // count and messages match the line an editor shows.
    for (int no = 1; std::getline(in, line); ++no) {
        const std::string t = trim_blanks(line);
        // A # starts a comment only as the first character of the trimmed line; further on it
        // belongs to the value.
        if (t.empty() || t[0] == '#') continue;
        // The first = splits the line, so a value such as "A=B" keeps its own.
        const auto eq = t.find('=');
        const std::string key = eq == std::string::npos ? t : trim_blanks(t.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : t.substr(eq + 1);
        std::string why;
        bool ok = false;
        // receptor and boundary are left out because their lines add up. A new key that takes one
        // value belongs here as well as in the chain below, or its second line would replace the
        // first unnoticed.
        const bool single = key == "well" || key == "crs" || key == "flow_azimuth" || key == "extraction_well" ||
                            key == "limits" || key == "project" || key == "applicant" || key == "consultant" ||
                            key == "permit_reference" || key == "language" || key == "groundwater_temperature";
        // The first two branches set why and leave ok false, so they fail like a parser would. The
        // check for repeats must stand before the parsers, which would overwrite the earlier
        // value.
        if (eq == std::string::npos)
            why = "expected key = value";
        else if (single && given.count(key) != 0)
            why = key + " is given twice (first on line " + std::to_string(given[key]) + "); keep one";
        else if (key == "well")
            ok = parse_well(value, file, why);
        else if (key == "crs")
            ok = parse_crs(value, file, why);
        else if (key == "flow_azimuth")
            ok = parse_azimuth(value, file, why);
        else if (key == "extraction_well")
            ok = parse_extraction(value, file, why);
        else if (key == "receptor")
            ok = parse_receptor(value, file, why);
        else if (key == "boundary")
            ok = parse_boundary(value, file, why);
        else if (key == "limits")
            ok = parse_limits_name(value, path, file, why);
        else if (key == "project")
            ok = parse_identity(key, value, file.project, why);
        else if (key == "applicant")
            ok = parse_identity(key, value, file.applicant, why);
        else if (key == "consultant")
            ok = parse_identity(key, value, file.consultant, why);
        else if (key == "permit_reference")
            ok = parse_identity(key, value, file.permit_reference, why);
        else if (key == "language")
            ok = parse_language(value, file, why);
        else if (key == "groundwater_temperature")
            ok = parse_site_temperature(value, file, why);
        else
            why = "unknown key \"" + key +
                  "\" (well, crs, flow_azimuth, extraction_well, receptor, boundary, limits, project, applicant, "
                  "consultant, permit_reference, language, groundwater_temperature)";
        // The first bad line ends the reading, before anything has reached site.
        if (!ok) {
            error = path + ", line " + std::to_string(no) + ": " + why;
            return false;
        }
        if (single) given[key] = no;
    }
    fill_missing(site, file);
    return true;
}

// Fills gaps only: a value already in into stays. The order of calls thus sets the priority, with
// the source filled in first winning.
void fill_missing(SiteOptions& into, const SiteOptions& from) {
    // East stands for the pair, and both are copied together, so a position never mixes one
    // source's easting with another's northing. The extraction well below is treated the same way.
    if (!into.east) {
        into.east = from.east;
        into.north = from.north;
    }
    if (!into.crs) into.crs = from.crs;
    if (!into.flow_azimuth) into.flow_azimuth = from.flow_azimuth;
    if (!into.extraction_east) {
        into.extraction_east = from.extraction_east;
        into.extraction_north = from.extraction_north;
    }
    if (!into.limits_file) into.limits_file = from.limits_file;
    if (!into.project) into.project = from.project;
    if (!into.applicant) into.applicant = from.applicant;
    if (!into.consultant) into.consultant = from.consultant;
    if (!into.permit_reference) into.permit_reference = from.permit_reference;
    if (!into.language) into.language = from.language;
    if (!into.groundwater_temperature) into.groundwater_temperature = from.groundwater_temperature;
    // Receptors named on the command line replace the file's list.
    if (into.receptors.empty()) into.receptors = from.receptors;
    // Taken over as a whole list or not at all; the two lists are never joined.
    if (into.boundaries.empty()) into.boundaries = from.boundaries;
}

}  // namespace site
