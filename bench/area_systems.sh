#!/usr/bin/env bash
# Usage: area_systems.sh VARN_AREA [N] [JOBS]
# Lays out N synthetic systems (default 200) in one aquifer and runs varn-area on them with JOBS
# workers (default 2), then collects the finished area once more on its own: the first line of
# figures is the whole area (every varn run and the combination), the second varn-area's own
# share (reading every fields file twice and adding them on the raster), with the peak memory of
# each. The systems are the small cooling well of the tests (two years, four periods) on a grid
# of rows across the flow (flow to the east), 150 m apart across and 250 m along it, every
# second one with an extraction well 30 m upstream of its return well.
set -eu
area="$(realpath "$1")"
n="${2:-200}"
jobs="${3:-2}"
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$root/tests/cases/run/small_cooling_well.txt" "$scratch/sys.txt"
printf 'crs = EPSG:25832\nflow_azimuth = 90\n' > "$scratch/varn_site.txt"
{
  echo "name,input,easting,northing,extraction_easting,extraction_northing,feedback"
  for ((k = 0; k < n; k++)); do
    e=$((500000 + (k / 20) * 250)); north=$((5300000 + (k % 20) * 150))
    if ((k % 2)); then echo "s$k,sys.txt,$e,$north,$((e - 30)),$north,none"; else echo "s$k,sys.txt,$e,$north,,,none"; fi
  done
} > "$scratch/AREA.csv"
cd "$scratch"
measure() {
  /usr/bin/time -f "%e s wall, %U s user, %S s system, peak memory %M KB" "$@" 2>&1 >/dev/null |
    grep -E "wall|NOT FINAL|refuses|failed" | tail -1
}
echo "run $n systems, --jobs $jobs: $(measure "$area" run AREA.csv --out out --jobs "$jobs")"
echo "collect alone:            $(measure "$area" collect out)"
grep -c '' out/interference.csv | awk '{ print "interference.csv: " $1 " lines" }'
ls -l out/area_fields.nc out/area_dT.tif | awk '{ print $9 ": " $5 " bytes" }'
