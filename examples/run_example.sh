#!/usr/bin/env bash
# Builds varn and varn-report, runs the bundled example in run/ and writes its report there.
# Usage: bash examples/run_example.sh [parameter file [varn options...]]
#        (default: examples/varn_input.txt; for example `... examples/varn_input.txt --site-values=input`)
# The run writes the fields file varn_fields.nc too (varn --netcdf), so that the report shows the
# change against the undisturbed ground; a --netcdf=FILE among the options takes its place.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
input="$(realpath "${1:-$root/examples/varn_input.txt}")"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc 2>/dev/null || echo 2)" --target varn varn-report
mkdir -p "$root/run"
cp "$input" "$root/run/varn_input.txt"
cd "$root/run"
options=("${@:2}")
fields=(--netcdf)
for o in "${options[@]}"; do
  case "$o" in --netcdf|--netcdf=*) fields=() ;; esac
done
status=0
"$root/build/varn" "${fields[@]}" "${options[@]}" || status=$?
echo
if [ "$status" -ne 0 ]; then
  echo "The run failed with result code $status; the reason is the last entry of $root/run/log.txt"
  exit "$status"
fi
"$root/build/varn-report" "$root/run"
echo "Results in $root/run/:"
echo "  varn_output.txt   result file (sections, monthly means, extents, plan view)"
echo "  log.txt           log of the run (parameters as used, warnings, extents)"
echo "  varn_fields.nc    fields file (sections, temperature change, extents at 1, 2, 3 and 6 K)"
echo "  varn_report.html  the report with the figures; open it in a browser"
