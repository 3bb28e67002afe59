#pragma once
// The authority's limits (varn-report --limits=FILE): each one compared with the run, with the
// month where it is worst.
#include <optional>
#include <string>
#include <vector>

#include "permit/doublet.hpp"
#include "permit/receptors.hpp"
#include "permit/run_files.hpp"
#include "texts/language.hpp"

namespace permit {

// One line "key = value" of the limits file.
struct LimitSpec {
    std::string name;
    double value = 0.0;
    int line = 0;
};

// The keys, in the order the table shows them.
inline constexpr const char* kLimitKeys[] = {
    "max_change_K",         "return_temperature_min_C", "return_temperature_max_C",
    "max_extent_m",         "max_extraction_change_K",  "min_receptor_distance_m",
    "max_receptor_change_K"};

// The place of the site a limit is judged at, which the site file must name: the extraction
// well, or a receptor or property line; nothing for the limits judged along the flow path.
enum class LimitPlace { none, extraction_well, receptor };
LimitPlace place_judged(const std::string& key);

// Parses the text of a limits file: blank lines and lines starting with # are skipped; an
// unknown key, a repeated key or a value that is not a finite number is refused with
// "name, line N: ...".
bool parse_limits(const std::string& text, const std::string& name, std::vector<LimitSpec>& out, std::string& error);
bool read_limits_file(const std::string& path, std::vector<LimitSpec>& out, std::string& error);

struct LimitVerdict {
    std::string name;
    double limit = 0.0;
    std::optional<double> value;  // empty: beyond what the run could measure (fails)
    bool pass = false;
    int worst_month = 0;  // 0: no single month
    int months = 12;      // periods of the run's year, to name the worst month
    std::string basis;    // which figure the value is, where a limit has more than one (else empty), in `lang`
};

// What the limits are compared with.
struct LimitInputs {
    const ResultFile* result = nullptr;
    std::vector<double> QB, TEB;             // per month, from the run's parameter file
    std::vector<double> return_temperature;  // °C per month, from the fields file; may be empty
    const DoubletResult* doublet = nullptr;  // the well pair, when asked for
    const std::vector<ReceptorVerdict>* receptors = nullptr;
    // The fields file's sections and the filter section's layer rows in them: the 1 K extent's
    // worst month is then the month of the permit figure's own measure, the largest change of
    // any filter layer (as the key figures name it); without them the result file's outline.
    const FieldsFile* fields = nullptr;
    int first_row = -1, last_row = -1;
    texts::Language lang = texts::Language::en;  // the language of the verdicts' words (basis)
};

// Every limit against the run. False with `error` when a limit needs something the run or the
// command line did not give (names what is missing).
bool evaluate_limits(const std::vector<LimitSpec>& limits, const LimitInputs& in, std::vector<LimitVerdict>& out,
                     std::string& error);

// The report's table: limit (in words, its key beside it), allowed, value, verdict, worst month
// named. Plain ASCII HTML in the page's language.
std::string limits_section(const std::vector<LimitVerdict>& verdicts, texts::Language lang = texts::Language::en);

// The limit's key in words ("max_extent_m" -> "length of the 1 K plume downstream"), UTF-8.
std::string limit_label(const std::string& key, texts::Language lang);

}  // namespace permit
