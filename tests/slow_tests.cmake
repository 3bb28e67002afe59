# The suites that run whole programs on the examples, walk many runs, or drive a real browser,
# GNU parallel, Slurm or the GIS tools: seconds each. They carry the label slow; the rest, the
# fast lane, runs in well under a minute on two cores (ctest --test-dir build -L fast).
# A suite goes here when one of its tests takes a second or more on an idle machine.
set(VARN_SLOW_model "grid_convergence.*")
set(VARN_SLOW_run "heat_budget_of_the_example.*:well_column_warning.*:thread_count.*:bad_input.*:program_entry.*:output_window.*:file_safety.*:end_to_end/*")
set(VARN_SLOW_report "varn_report_geotiff.*:varn_report_plan_field.*:varn_report_in_a_browser.*:permit_checks_example.*:PermitChecks.*:varn_report_geojson.*:varn_report.*:threshold_rows.*:capture_edge.*")
set(VARN_SLOW_permit "doublet.*:receptors.*")
set(VARN_SLOW_study "study_folder.*:sample.*:emit.*:slurm_cluster.*:design.*:bad_input.*:permit_checks.*:sweep.*")
set(VARN_SLOW_serve "varn_serve.*:varn_serve_in_a_browser.*")
set(VARN_SLOW_fields "PlanRun.*")
set(VARN_SLOW_permit_run "permit_recipe.*:permit_pdf.*")
set(VARN_SLOW_area "area_program.*:superposition.*:area_slurm.*:area_stop.*")
