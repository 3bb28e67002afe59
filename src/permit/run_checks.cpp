#include "permit/run_checks.hpp"

#include <cmath>
#include <cstdio>

#include "core/file_names.hpp"
#include "permit/plan_outlines.hpp"
#include "permit/receptors.hpp"
#include "permit/run_inputs.hpp"
#include "site/site_file.hpp"

namespace permit {

namespace fs = std::filesystem;

namespace {

// How far the fields file's own map coordinates may lie from the site's placement, m: both
// apply one rotation to the same numbers.
constexpr double kPlacementTolerance = 0.01;

}  // namespace

bool read_finished_run(const fs::path& run, FinishedRun& out, std::string& error) {
    ReadError err;
    // The log first: after a failed run it holds the reason, and the result file is empty.
    if (!read_log_file((run / file_names::kLog).string(), out.log, err) ||
        !read_result_file((run / file_names::kResult).string(), out.result, err)) {
        error = error_text(err);
        return false;
    }
    const LogFigures& log = out.log;
    const ResultFile& result = out.result;
    // Both files are written by the same run, which prints the layer thickness into each.
    if (log.Gdz != result.Gdz) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "%s, line %d: the layer thickness Gdz = %f differs from Gdz = %f in %s: "
                      "the two files are not from the same run",
                      (run / file_names::kLog).string().c_str(), log.Gdz_line, log.Gdz, result.Gdz,
                      (run / file_names::kResult).string().c_str());
        error = text;
        return false;
    }
    // The fields file, when the run wrote one, must be of the same run: same months, same ellipse.
    const fs::path fields_path = run / file_names::kFields;
    out.have_fields = fs::exists(fields_path);
    if (!out.have_fields) return true;
    const fields_read::FieldsShape shape{result.section.size(), result.z.size(),
                                         static_cast<std::size_t>(result.x_count)};
    if (!fields_read::read_fields_file(fields_path.string(), out.fields, err, shape)) {
        error = error_text(err);
        return false;
    }
    // The log prints the axes with six decimals.
    const auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * (1.0 + std::fabs(b)); };
    if (out.fields.change.size() != result.section.size() || out.fields.x.empty() != (result.x_count == 0) ||
        !same(out.fields.ellipse_lx, log.LX) || !same(out.fields.ellipse_ly, log.LY)) {
        error = fields_path.string() +
                " is not from the run of log.txt (other months or ellipse axes): run varn --netcdf again or remove it";
        return false;
    }
    // The plan field at filter depth, when the run wrote one (varn --netcdf --conduction=consistent).
    switch (plan_field::read_plan_field(fields_path.string(), out.plan, error)) {
        case plan_field::ReadStatus::absent:
            return true;
        case plan_field::ReadStatus::read:
            out.have_plan = true;
            break;
        case plan_field::ReadStatus::refused:
            return false;
    }
    if (out.plan.months != out.fields.change.size()) {
        error = fields_path.string() + ": the plan field holds " + std::to_string(out.plan.months) +
                " months, the sections " + std::to_string(out.fields.change.size());
        return false;
    }
    return true;
}

bool check_finished_run(const fs::path& run, const std::string& site_file, PermitChecks& out, std::string& error,
                        std::optional<texts::Language> language) {
    FinishedRun r;
    if (!read_finished_run(run, r, error)) return false;
    if (!fs::is_regular_file(site_file)) {
        error = "the site file " + site_file + " does not exist or is not a file";
        return false;
    }
    site::SiteOptions site;
    if (!site::read_site_file(site_file, site, error)) return false;
    if (language) site.language = language;
    const std::string limits_file = site.limits_file.value_or("");
    if (!site.extraction_east && site.receptors.empty() && site.boundaries.empty() && limits_file.empty()) {
        error = "the site file " + site_file + " asks for no check: extraction_well, receptor, boundary or limits";
        return false;
    }
    // A plan field that the run placed on the map must lie where this site places it: the
    // receptors take their places from the site.
    if (r.have_plan && site.east && site.flow_azimuth) {
        const double gap = placement_gap(r.plan, {*site.east, *site.north, *site.flow_azimuth});
        if (gap > kPlacementTolerance) {
            char text[160];
            std::snprintf(text, sizeof text,
                          " places its plan field up to %.2f m away from where the site's well and "
                          "flow azimuth put it",
                          gap);
            error = (run / file_names::kFields).string() + text + ": run varn again with this site file";
            return false;
        }
    }
    // The checks work along the flow path, which a grid of fewer than two points does not give.
    if (r.result.x_count < 2) {
        error = "the output grid of " + (run / file_names::kResult).string() + " has " +
                std::to_string(r.result.x_count) + (r.result.x_count == 1 ? " point" : " points") +
                " along x: the permit checks need at least 2 (set maxx_out downstream of x_first)";
        return false;
    }
    const RunInputs inputs = read_run_inputs(run);
    // The receptors are measured to the outline in the permit figure's measure, as the report's are.
    std::vector<ThresholdRows> rows;
    if (r.have_fields) rows = permit_measure_rows(r.result, r.fields, r.log);
    bool usage = false;
    return make_permit_checks(site, limits_file, r.result, r.log, r.have_fields ? &r.fields : nullptr, inputs, out,
                              error, usage, r.have_plan ? &r.plan : nullptr, rows_at(rows, 1.0));
}

}  // namespace permit
