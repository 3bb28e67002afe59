#pragma once
// What a case folder holds after varn ran there: whether the run is complete, failed or still
// missing, its key figures as varn printed them, and the plan-view outline of its anomaly.
#include <optional>
#include <string>
#include <vector>

#include "core/file_names.hpp"
#include "core/stop_kind.hpp"
#include "core/text.hpp"
#include "study/process.hpp"

namespace study {

// What a run of varn leaves in a case folder; removed before the case runs again.
inline constexpr const char* kCaseOutputs[] = {file_names::kLog, file_names::kResult, file_names::kFields,
                                               file_names::kCaseStdout, file_names::kCaseStderr};

enum class CaseState {
    missing,   // not run, or the run has not finished
    complete,  // the log ends with the success entry and the result file with its end line
    failed,    // the run ended with an error: a non-zero result or a fatal stop
};

// The figures of a run, as text exactly as varn wrote them; empty where the run gives none.
struct CaseFigures {
    std::string Lmax, Lmax_mean;                  // 1 K extent of any filter layer / of the filter-layer mean, m
    std::string ellipse_lx, ellipse_ly;           // axes of the anomaly ellipse, m
    std::string capture_width;                    // width of the capture zone at peak flow, m
    std::string extent_2K, extent_3K, extent_6K;  // from the fields file, m
    std::string seconds;                          // the run's own computation time
};

// The anomaly's widest half-width across the flow at each point of the output grid, over the
// warm and cold outlines of every month.
struct Outline {
    std::vector<double> x;           // m along the flow
    std::vector<double> half_width;  // m
};

struct CaseOutcome {
    CaseState state = CaseState::missing;
    int result = 0;                   // varn's result code; for a fatal stop its exit status
    std::string reason;               // why the run failed (the log's error entry), UTF-8
    StopKind stop = StopKind::other;  // the kind of the log's error entry, when there is one
    CaseFigures figures;
    Outline outline;
};

// Reads the outputs in `dir`. `ending` is how the varn process ended when the caller ran it;
// without it a folder whose run did not finish counts as missing.
CaseOutcome read_case(const std::string& dir, const std::optional<Ending>& ending = std::nullopt);

// True when both output files are complete (the log's success entry, the result file's end
// line) and varn printed result 0: a sweep does not run such a case again.
bool case_complete(const std::string& dir);

// The extents at 2, 3 and 6 K from `anomaly_extent` in the fields file, read through fields/;
// empty strings when the file or the variable is not there, and where the file gives
// no extent (a fill value, or a negative code: no column reaches the threshold, or the anomaly
// reaches the end of the model). All stay empty unless the file's 1 K extent is the run's
// `figures.Lmax` as the log prints it: a file of another run is not read as this one's.
void read_fields_extents(const std::string& fields_path, CaseFigures& figures);

// The extents at `threshold` K from the fields file as varn stored them, with their codes (-1:
// no column reaches the threshold; other negative values: the anomaly reaches the end of the
// model): `mean` picks the filter-layer mean. nullopt when the file or the threshold is not
// there.
std::optional<double> fields_extent(const std::string& fields_path, double threshold, bool mean);

// The number in `text` as a double; nullopt for an empty or non-numeric text.
std::optional<double> number_of(const std::string& text);
}  // namespace study
