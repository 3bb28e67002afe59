#pragma once
// The report's first page, what an authority files: the verdict on every limit before anything
// else; who and what the run is for (the site file's project, applicant, consultant and permit
// reference, the parameter file's header lines, the dates of the run and of the report, the
// program version); where the wells and receptors lie (the coordinate system and every point);
// the groundwater temperature and the conduction form the run used; the key figures with the
// permit figure stated and explained; and the log's warnings counted by kind. Every text in the
// page's language.
#include <string>
#include <string_view>

#include "core/text.hpp"
#include "fields/fields_read.hpp"
#include "permit/checks_json.hpp"
#include "permit/run_files.hpp"
#include "permit/run_inputs.hpp"
#include "report/log_echo.hpp"
#include "site/site_file.hpp"
#include "texts/texts.hpp"

namespace report {

using namespace permit;       // the run read back and its permit checks
using namespace fields_read;  // the fields file read back

// What the first page tells beyond the run's own files.
struct FrontFacts {
    texts::Language lang = texts::Language::en;
    // The site file merged under the command line; nullptr: no site is known.
    const site::SiteOptions* site = nullptr;
    std::string report_date;  // when the report was made, UTC; empty: not shown
};

// "January" .. "December" when a year has 12 periods, otherwise "period m" (English).
std::string month_name(int m, int months);

// The name PROJ gives the system `crs` ("EPSG:NNNN"); empty when PROJ does not know it.
std::string crs_name(const std::string& crs);

// The verdict on every limit: its name in words, pass or fail, the run's value, the limit and
// the month where it is worst; without limits a line that says none was judged.
std::string verdict_box(const PermitChecks* checks, int months, texts::Language lang);

// The title block: the identity of the run (the site file's four texts, each shown or "not
// given"; the header lines, escaped), run folder, dates of the run and of the report, version.
std::string title_block(const RunInputs* inputs, const std::string& run_label, const FrontFacts& facts = {});

// The coordinate system with its name and the coordinates of the return well, the extraction
// well, each receptor and every point of each property line; the groundwater temperature used
// (the fields file's, else the site file's) and the conduction form with why.
std::string location_box(const FrontFacts& facts, const FieldsFile* fields);

// The key-figure box. With the fields file it also gives the warm and the cold extent apart
// and the extents at every threshold.
std::string key_figure_box(const ResultFile& result, const LogFigures& log, const LogEcho& echo,
                           const FieldsFile* fields, texts::Language lang = texts::Language::en);

// The warnings (code 1 entries) of the log, counted by kind, with what each means.
std::string warnings_box(const LogEcho& echo, texts::Language lang = texts::Language::en);

}  // namespace report
