#include "study/summary.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "study/csv.hpp"

namespace study {

namespace {

// A figure with six decimals, as varn prints its extents, whatever precision its source had; a
// field that is no number (empty, a code) stays as it is.
std::string six_decimals(const std::string& text) {
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return text;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

}  // namespace

std::vector<std::string> summary_header(const std::vector<std::string>& names) {
    std::vector<std::string> h{"case"};
    h.insert(h.end(), names.begin(), names.end());
    for (const char* col : {"result", "Lmax", "Lmax_mean", "ellipse_lx", "ellipse_ly", "capture_width", "extent_2K",
                            "extent_3K", "extent_6K", "seconds", "reason"})
        h.push_back(col);
    return h;
}

std::vector<std::string> summary_fields(const CaseRow& row) {
    const CaseFigures& f = row.outcome.figures;
    std::vector<std::string> r{row.c.name};
    r.insert(r.end(), row.c.values.begin(), row.c.values.end());
    for (const std::string* v : {&f.Lmax, &f.Lmax_mean, &f.ellipse_lx, &f.ellipse_ly, &f.capture_width, &f.extent_2K,
                                 &f.extent_3K, &f.extent_6K, &f.seconds})
        r.push_back(six_decimals(*v));
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(1 + row.c.values.size()), std::to_string(row.outcome.result));
    r.push_back(row.outcome.reason);
    return r;
}

std::string summary_csv(const std::vector<std::string>& names, const std::vector<CaseRow>& rows,
                        const std::vector<CaseChecks>* checks) {
    std::vector<std::string> header = summary_header(names);
    if (checks)
        for (const std::string& h : checks_header()) header.push_back(h);
    // Made for spreadsheets: no cell is read as a formula (receptor names, reasons).
    std::string text = spreadsheet_row(header);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> fields = summary_fields(rows[i]);
        if (checks && i < checks->size())
            for (const std::string& f : checks_fields((*checks)[i])) fields.push_back(f);
        text += spreadsheet_row(fields);
    }
    return text;
}

}  // namespace study
