#pragma once
// The names of the files that varn, varn-report and varn-study read and write in a run's
// folder, written once. Every program takes them from here.

namespace file_names {

// A run of varn.
inline constexpr char kInput[] = "varn_input.txt";    // the parameter file
inline constexpr char kResult[] = "varn_output.txt";  // the result file
inline constexpr char kLog[] = "log.txt";             // the log
inline constexpr char kFields[] = "varn_fields.nc";   // the fields file of --netcdf
inline constexpr char kLock[] = ".varn.lock";         // the folder's run lock

// varn-report.
inline constexpr char kSite[] = "varn_site.txt";                          // the site file with the map options
inline constexpr char kMapOutlines[] = "varn_map_outlines.geojson";       // the map: outlines (polygons)
inline constexpr char kMapPoints[] = "varn_map_points.geojson";           // the map: well and stagnation point
inline constexpr char kMapLines[] = "varn_map_lines.geojson";             // the map: property lines
inline constexpr char kMapPackage[] = "varn_map.gpkg";                    // the map in the site's CRS (GIS)
inline constexpr char kMapDrawing[] = "varn_map.dxf";                     // the map in the site's CRS (CAD)
inline constexpr char kPlanRaster[] = "varn_plan_dT.tif";                 // the map: the plan field, north-up
inline constexpr char kReportPage[] = "varn_report.html";                 // the report page
inline constexpr char kReportPdf[] = "varn_report.pdf";                   // the report page printed on A4 (--pdf)
inline constexpr char kSectionFigure[] = "varn_report_section_%02d.svg";  // month's section (printf format)
inline constexpr char kMeansFigure[] = "varn_report_monthly_means.svg";
inline constexpr char kPlanFigure[] = "varn_report_plan_view.svg";
inline constexpr char kKeyFigures[] = "varn_key_figures.csv";  // the key figures and verdicts, one a row
inline constexpr char kChecks[] = "varn_checks.json";          // the permit checks for scripts
inline constexpr char kLimits[] = "varn_limits.txt";           // a limits file put into a run folder

// varn-serve: a run folder's record of its state, and the captured terminal output of the
// programs it starts there.
inline constexpr char kServeState[] = "varn_serve_run.txt";
inline constexpr char kServeStdout[] = "varn_serve_stdout.txt";
inline constexpr char kServeStderr[] = "varn_serve_stderr.txt";
inline constexpr char kServeReportStderr[] = "varn_serve_report_stderr.txt";

// varn-study: a case folder's captured terminal output, and the study's own files.
inline constexpr char kCaseStdout[] = "varn_stdout.txt";
inline constexpr char kCaseStderr[] = "varn_stderr.txt";
inline constexpr char kCasePlan[] = "cases.csv";
inline constexpr char kSummary[] = "summary.csv";
inline constexpr char kStudyPage[] = "study.html";
inline constexpr char kJobs[] = "jobs.txt";
inline constexpr char kSlurmScript[] = "slurm_array.sh";
inline constexpr char kDesign[] = "design.csv";
inline constexpr char kDesignPage[] = "design.html";  // the design answer as a page
// A sampled study: how its cases were drawn, its quantiles, the exceedance contours on the map.
inline constexpr char kSampleRecord[] = "sample.txt";
inline constexpr char kQuantiles[] = "quantiles.csv";
inline constexpr char kExceedanceContours[] = "exceedance_contours.geojson";
// A Slurm task's own standard output and error, in its case folder.
inline constexpr char kTaskStdout[] = "slurm_stdout.txt";
inline constexpr char kTaskStderr[] = "slurm_stderr.txt";

// varn-area: the area's own files beside its case folders.
inline constexpr char kAreaTable[] = "area.csv";                  // the systems, as the area ran them
inline constexpr char kAreaCases[] = "systems";                   // the folder of the case folders
inline constexpr char kBaseInput[] = "varn_input_base.txt";       // a system's parameter file as given
inline constexpr char kFeedbackRounds[] = "feedback_rounds.csv";  // the return temperature's rounds
inline constexpr char kAreaFields[] = "area_fields.nc";           // the combined field
inline constexpr char kAreaRaster[] = "area_dT.tif";              // the combined field, north-up GeoTIFF
inline constexpr char kAreaOutlines[] = "area_outlines.geojson";  // its outlines at 1, 2, 3 and 6 K
inline constexpr char kInterference[] = "interference.csv";       // what each system causes at each well
inline constexpr char kAreaPage[] = "area.html";                  // the area's page
inline constexpr char kAreaLimits[] = "area_limits.txt";          // the authority's limits, as the area judged them
inline constexpr char kAreaVerdicts[] = "verdicts.csv";           // each system against the limits
inline constexpr char kAreaTaskLogs[] = "slurm_tasks";            // a Slurm array task's output, by task id

}  // namespace file_names
