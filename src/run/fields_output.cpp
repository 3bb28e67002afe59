#include "run/fields_output.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/atomic_write.hpp"
#include "core/file_names.hpp"
#include "fields/fields_file.hpp"
#include "fields/netcdf_file.hpp"
#include "model/anomaly_extent.hpp"
#include "numerics/scalar.hpp"

namespace fs = std::filesystem;

namespace {

// Two names of the same file: compared after resolving ".", ".." and links, also for files that
// do not exist yet.
bool same_file(const std::string& a, const std::string& b) {
    const auto resolved = [](const std::string& name, std::error_code& ec) {
        const fs::path p = fs::absolute(name, ec);
        return ec ? p : fs::weakly_canonical(p, ec);
    };
    std::error_code ea, eb;
    const fs::path pa = resolved(a, ea);
    const fs::path pb = resolved(b, eb);
    return !ea && !eb && pa == pb;
}

// "2026-12-15T08:34:41Z varn 1.0.0": the moment of the run in UTC and the program.
std::string history_line() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = "unknown time";
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(stamp) + " varn " VARN_VERSION " run";
}

}  // namespace

std::unique_ptr<FieldsRecorder> fields_recorder_for(const Gw& gw) {
    if (!gw.opt.netcdf) return nullptr;
    return std::make_unique<FieldsRecorder>(gw.mon, gw.opt.thresholds);
}

std::string fields_file_path(const RunOptions& opt, const std::string& result_path) {
    if (!opt.netcdf_path.empty()) return opt.netcdf_path;
    return (fs::path(result_path).parent_path() / file_names::kFields).string();
}

std::string prepare_fields_file(const RunOptions& opt, const std::string& input_path, const std::string& log_path,
                                const std::string& result_path) {
    if (!opt.netcdf) return "";
    const std::string path = fields_file_path(opt, result_path);
    // The folder's lock file counts as the run's own: a fields file renamed over it would end
    // the lock that the running program holds.
    const std::string lock_path = (fs::path(result_path).parent_path() / file_names::kLock).string();
    for (const std::string& own : {input_path, log_path, result_path, lock_path})
        if (same_file(path, own)) return "the fields file " + path + " would replace the run's file " + own;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return "the fields file " + path + " exists and is not a regular file";
    return "";
}

std::string remove_earlier_fields_file(const RunOptions& opt, const std::string& result_path) {
    // The file under the default name beside the result file is the one varn-report and
    // varn-study read with the log: it goes whenever the run does not write it itself, so that
    // no earlier run's fields are read as this run's. A name given with --netcdf goes too.
    std::vector<std::string> earlier{(fs::path(result_path).parent_path() / file_names::kFields).string()};
    if (opt.netcdf && !same_file(earlier[0], fields_file_path(opt, result_path)))
        earlier.push_back(fields_file_path(opt, result_path));
    std::string failure;
    for (const std::string& path : earlier) {
        // A link at the name is removed itself, never what it points to.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT && failure.empty())
            failure = "cannot remove the fields file of an earlier run " + path + ": " + std::strerror(errno);
    }
    return failure;
}

void take_final_year_extents(Gw& gw, FieldsRecorder* fields) {
    if (fields == nullptr) {
        gw.Lmax = max2(gw.Lmax, anomaly_extent(gw, gw, ExtentMeasure::largest_layer, gw.istep));
        gw.Lmax_mean = max2(gw.Lmax_mean, anomaly_extent(gw, gw, ExtentMeasure::layer_mean, gw.istep));
        return;
    }
    // Slot 0 is the 1 K extent of the log and the result file, the rest the file's thresholds.
    std::vector<double> limits{varn::kAnomalyThreshold};
    limits.insert(limits.end(), fields->thresholds().begin(), fields->thresholds().end());
    std::vector<double> found(limits.size());
    for (const ExtentMeasure measure : {ExtentMeasure::largest_layer, ExtentMeasure::layer_mean}) {
        anomaly_extents(gw, gw, measure, gw.istep, limits, found);
        const bool largest = measure == ExtentMeasure::largest_layer;
        double& logged = largest ? gw.Lmax : gw.Lmax_mean;
        std::vector<double>& kept = largest ? fields->extent : fields->extent_mean;
        logged = max2(logged, found[0]);
        for (std::size_t t = 0; t < kept.size(); ++t) kept[t] = max2(kept[t], found[t + 1]);
    }
}

std::string write_fields(const Gw& gw, const FieldsRecorder& fields, const std::string& result_path) {
    const std::string path = fields_file_path(gw.opt, result_path);
    // A complete file appears under its name or none does (the atomic write of core/).
    try {
        const std::string image = fields_file_image(path, gw, fields, history_line());
        std::string error;
        if (!atomic_write::write_file(path, image, error)) return "the fields file was not written: " + error;
        return {};
    } catch (const std::exception& e) {
        return std::string("the fields file was not written: ") + e.what();
    }
}
