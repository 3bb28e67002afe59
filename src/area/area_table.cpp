/*
 * Reads the CSV table of systems and refuses it at the first error, with a message that names the
 * file and the line. Line ends are unified first, then the header is checked and mapped to column
 * indices, and each row is turned into a System through that map. Only when all rows are read are
 * the distances between wells compared, since a row can clash with any earlier one. The text given
 * to the CSV parser and to row_lines must be the same, because rows and line numbers are paired by
 * index.
 */
#include "area/area_table.hpp"

#include <cmath>
#include <filesystem>
#include <map>

#include "core/text.hpp"
#include "study/csv.hpp"

namespace area {

namespace {

namespace fs = std::filesystem;

std::string at_line(const std::string& path, int line, const std::string& why) {
    std::string out;
    append(out, "%s, line %d: %s", path.c_str(), line, why.c_str());
    return out;
}

// The line on which each parsed row starts: a quoted field may hold a line break.
std::vector<int> row_lines(const std::string& text) {
    std::vector<int> lines{1};
    int line = 1;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled quote inside a quoted field flips the flag twice and so leaves it as it was.
        if (c == '"') quoted = !quoted;
        if (c == '\n') {
            ++line;
            // A line break that ends the text opens no further row.
            if (!quoted && i + 1 < text.size()) lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace

// The name serves as a folder name, so it must be a single path component: no separators are let
// through, and barring a leading dot also rules out "." and "..". The character ranges are spelled
// out, so the locale has no say.
bool valid_system_name(const std::string& name) {
    // "all" heads the rows of the totals in the interference table.
    if (name.empty() || name.size() > 64 || name[0] == '.' || name == "all") return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// When this returns false, systems may hold the rows accepted before the error; only a true result
// makes the list usable.
bool read_area_table(const std::string& text, const std::string& csv_path, std::vector<System>& systems,
                     std::string& error) {
    systems.clear();
    std::string body = text;
    // A CR LF file reads as an LF one.
    std::string plain;
    // Only a CR directly before an LF is dropped; a lone CR stays in its field.
    for (std::size_t i = 0; i < body.size(); ++i)
        if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')) plain += body[i];
    const std::vector<std::vector<std::string>> rows = study::parse_csv(plain);
    const std::vector<int> lines = row_lines(plain);
    if (rows.empty()) {
        error =
            at_line(csv_path, 1, "the table is empty; its first line names the columns name,input,easting,northing");
        return false;
    }
    static const char* const kKnown[] = {
        "name", "input", "easting", "northing", "extraction_easting", "extraction_northing", "feedback"};
    std::map<std::string, std::size_t> col;
    for (std::size_t i = 0; i < rows[0].size(); ++i) {
        const std::string h = trim_blanks(rows[0][i]);
        bool known = false;
        for (const char* k : kKnown) known = known || h == k;
        if (!known) {
            error =
                at_line(csv_path, 1,
                        "unknown column \"" + h +
                            "\" (name, input, easting, northing, extraction_easting, extraction_northing, feedback)");
            return false;
        }
        // emplace leaves an existing key alone and reports it, which is how a repeated column
        // shows up.
        if (!col.emplace(h, i).second) {
            error = at_line(csv_path, 1, "the column " + h + " is named twice");
            return false;
        }
    }
    for (const char* need : {"name", "input", "easting", "northing"})
        if (col.count(need) == 0) {
            error = at_line(csv_path, 1, std::string("the column ") + need + " is missing");
            return false;
        }
    // Each count is 0 or 1, so they differ exactly when one of the two columns is there without
    // the other.
    if (col.count("extraction_easting") != col.count("extraction_northing")) {
        error = at_line(csv_path, 1, "extraction_easting and extraction_northing come together");
        return false;
    }
    const fs::path base = fs::path(csv_path).parent_path();
    std::map<std::string, int> seen;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        // If the parser yields more rows than row_lines found, the row's ordinal stands in for its
        // line number.
        const int line = r < lines.size() ? lines[r] : static_cast<int>(r) + 1;
        const std::vector<std::string>& row = rows[r];
        if (row.size() == 1 && trim_blanks(row[0]).empty()) continue;  // a blank line
        if (row.size() != rows[0].size()) {
            error = at_line(
                csv_path, line,
                "the row has " + std::to_string(row.size()) + " fields, the header " + std::to_string(rows[0].size()));
            return false;
        }
        // An absent column reads as an empty field, so the optional columns need no separate case.
        // The row length was checked above, which keeps the index in range.
        const auto field = [&](const char* name) {
            const auto it = col.find(name);
            return it == col.end() ? std::string() : trim_blanks(row[it->second]);
        };
        System s;
        s.line = line;
        s.name = field("name");
        if (!valid_system_name(s.name)) {
            error =
                at_line(csv_path, line,
                        "the name \"" + s.name +
                            "\" cannot name a case folder (letters, digits, _ - and ., not starting with ., at most "
                            "64 characters, not all)");
            return false;
        }
        if (const auto it = seen.find(s.name); it != seen.end()) {
            error =
                at_line(csv_path, line,
                        "the name " + s.name + " is given twice (first on line " + std::to_string(it->second) + ")");
            return false;
        }
        seen.emplace(s.name, line);
        const std::string input = field("input");
        if (input.empty()) {
            error = at_line(csv_path, line, "system " + s.name + " names no parameter file");
            return false;
        }
        // A relative path counts from the table's folder, not from the working directory. With the
        // table at areas/t.csv, ../cases/a.txt becomes cases/a.txt; this works on the text alone
        // and does not ask whether the file exists.
        s.input = fs::path(input).is_absolute() ? input : (base / input).lexically_normal().string();
        // Sets the error itself, so callers just return false. The || chains stop at the first bad
        // number, and that one is reported.
        const auto number = [&](const char* name, double& v) {
            if (finite_number(field(name), v)) return true;
            error =
                at_line(csv_path, line,
                        "system " + s.name + ": " + name + " \"" + field(name) + "\" is not a finite decimal number");
            return false;
        };
        if (!number("easting", s.east) || !number("northing", s.north)) return false;
        if (col.count("extraction_easting") != 0) {
            const bool e = !field("extraction_easting").empty(), n = !field("extraction_northing").empty();
            if (e != n) {
                error = at_line(csv_path, line,
                                "system " + s.name + " gives one coordinate of its extraction well; give both or none");
                return false;
            }
            if (e) {
                // Both numbers are parsed into locals first, so the system receives the pair or
                // neither.
                double ee = 0.0, nn = 0.0;
                if (!number("extraction_easting", ee) || !number("extraction_northing", nn)) return false;
                s.extraction_east = ee;
                s.extraction_north = nn;
            }
        }
        const std::string fb = field("feedback");
        if (fb.empty() || fb == "none") {
            s.feedback = Feedback::none;
        } else if (fb == "spread") {
            s.feedback = Feedback::spread;
            // This test relies on the extraction coordinates having been filled in above; the
            // feedback column must be read after them.
            if (!s.has_extraction()) {
                error = at_line(csv_path, line,
                                "system " + s.name + " has feedback spread but no extraction well for its intake");
                return false;
            }
        } else {
            error =
                at_line(csv_path, line, "system " + s.name + ": feedback \"" + fb + "\" is neither none nor spread");
            return false;
        }
        systems.push_back(std::move(s));
    }
    if (systems.empty()) {
        error = at_line(csv_path, 1, "the table names no system");
        return false;
    }
    // Wells of different systems too close to be told apart.
    struct Well {
        // Points into systems, which must not grow or move while the wells are compared; the loop
        // that fills it has ended by now.
        const System* s;
        const char* kind;
        double e, n;
    };
    std::vector<Well> wells;
    for (const System& s : systems) {
        wells.push_back({&s, "return well", s.east, s.north});
        if (s.has_extraction()) wells.push_back({&s, "extraction well", *s.extraction_east, *s.extraction_north});
    }
    // Each pair is visited once, with b the later well in the table. The error is placed on b's
    // line and names a's line as the other party.
    for (std::size_t b = 0; b < wells.size(); ++b)
        for (std::size_t a = 0; a < b; ++a) {
            // A system's own two wells may stand closer together than the spacing; only pairs from
            // different systems are judged.
            if (wells[a].s == wells[b].s) continue;
            const double d = std::hypot(wells[a].e - wells[b].e, wells[a].n - wells[b].n);
            // The comparison is strict: wells exactly kWellSpacing apart are accepted.
            if (d < kWellSpacing) {
                std::string why;
                append(why,
                       "the %s of %s lies %.2f m from the %s of %s (line %d); wells of different systems must stand at "
                       "least %g m apart, the well spacing that the model's plan cells resolve",
                       wells[b].kind, wells[b].s->name.c_str(), d, wells[a].kind, wells[a].s->name.c_str(),
                       wells[a].s->line, kWellSpacing);
                error = at_line(csv_path, wells[b].s->line, why);
                return false;
            }
        }
    return true;
}

}  // namespace area
