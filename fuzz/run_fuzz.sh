#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time: varn_fuzz on parameter
# files taken from the examples and the test inputs, varn_report_fuzz on result files with their
# logs (and the same with numbers at the edge of a double), fields_fuzz on descriptions of fields
# files, map_fuzz on site files with varn-report's arguments, study_fuzz on varn-study's
# arguments with a cases.csv. The time is split: a quarter each to the first two, the rest
# among the other three. Exits non-zero on any crash, sanitizer report or timeout.
# Usage: fuzz/run_fuzz.sh [seconds]   (default 120, in all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
run_seconds=$((seconds / 4))
report_seconds=$((seconds / 4))
small_seconds=$(((seconds - run_seconds - report_seconds) / 3))
[ "$small_seconds" -ge 1 ] || small_seconds=1

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: fuzz run skipped"
  exit 0
fi

build="$PWD/build-fuzz"  # absolute: the target works in a scratch directory of its own
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARN_FUZZ=ON -DVARN_TESTS=OFF >/dev/null
cmake --build "$build" --target varn_fuzz varn_report_fuzz fields_fuzz map_fuzz study_fuzz -j2

# Working corpus and findings stay in the build directory; seeds are copied afresh.
corpus="$build/corpus"
seeds="$build/seeds"
report_corpus="$build/report_corpus"
report_seeds="$build/report_seeds"
artifacts="$build/artifacts"
rm -rf "$seeds" "$report_seeds"
mkdir -p "$corpus" "$seeds" "$report_corpus" "$report_seeds" "$artifacts"
# Files of the same name in different folders: each seed gets a name of its own.
i=0
while IFS= read -r f; do
  i=$((i + 1))
  cp "$f" "$seeds/seed_$i.txt"
done < <(find examples tests/cases -type f -name '*.txt' ! -name 'log.txt' ! -name 'varn_output.txt' -size -64k)

# Report seeds: each result file of the report cases with the log, and copies holding +-1.7e308
# in a section row and in a monthly-mean row.
huge="17$(printf '0%.0s' $(seq 1 307)).00"
i=0
while IFS= read -r f; do
  i=$((i + 1))
  { cat "$f"; printf '\n@@LOG@@\n'; cat tests/cases/report/log.txt; } > "$report_seeds/seed_$i.txt"
  awk -v h="$huge" '/Temperaturmatrix/ && !done { print; getline; $1 = h; $2 = "-" h; done = 1 } { print }' \
    "$report_seeds/seed_$i.txt" > "$report_seeds/seed_${i}_section.txt"
  awk -v h="$huge" '/Ausgabe der mittleren/ && !done { print; getline; $1 = h; $2 = "-" h; done = 1 } { print }' \
    "$report_seeds/seed_$i.txt" > "$report_seeds/seed_${i}_means.txt"
done < <(find tests/cases/report -type f -name 'varn_output.txt')

# Seeds of the three small targets, each in a folder of its own beside its corpus.
for t in fields map study; do
  rm -rf "$build/${t}_seeds"
  mkdir -p "$build/${t}_seeds" "$build/${t}_corpus"
done
# A fields file: flags, the lengths of x, z, month and threshold, then every value as the eight
# bytes of a double (the hand-made fixture's shape), once plain and once with every variable.
python3 - "$build/fields_seeds" <<'PY' || true
import struct, sys
def seed(flags, x, z, months, t, extra):
    v = x + z + t + [0.5 * k for k in range(months * len(z) * len(x))]
    v += extra + [12.5, 9.4, 5.8][:len(t)] + [11.0, 6.5, -1.0][:len(t)] + [10.0, 4.2]
    return bytes([flags, len(x), len(z), months, len(t)]) + b"".join(struct.pack("<d", a) for a in v)
x, z, t = [-5.0, 0.0, 5.0, 10.0, 15.0], [0.0, 1.5, 3.0, 4.5], [0.5, 1.0, 2.0]
open(sys.argv[1] + "/plain", "wb").write(seed(0x00, x, z, 2, t, []))
open(sys.argv[1] + "/nc4", "wb").write(seed(0x40, x, z, 2, t, []))
open(sys.argv[1] + "/one_point", "wb").write(seed(0x00, [-5.0], z, 2, t, []))
open(sys.argv[1] + "/no_x", "wb").write(seed(0x01, [], z, 2, t, []))
PY
i=0
for place in "500000, 5400000|EPSG:25832" "4470314.80, 5329181.12|EPSG:31468" "1291306.09, 6123507.42|EPSG:3857" \
             "11.6, 48.1|EPSG:4326" "758531.99, 5377793.11|EPSG:25832" "301689.04, 64776.99|EPSG:32118"; do
  i=$((i + 1))
  printf 'well = %s\ncrs = %s\nflow_azimuth = 120\n\n@@ARGS@@\n--geojson\0--capture-length=50' \
    "${place%|*}" "${place#*|}" > "$build/map_seeds/seed_$i"
done
printf '\n@@ARGS@@\n--well=500000,5400000\0--crs=EPSG:25832\0--flow-azimuth=-30' > "$build/map_seeds/args_only"
printf 'sweep\0base.txt\0--vary\0kf=0.0005,0.001,0.002\0--vary\0j=0.001,0.002\0--out\0s\n@@CASES@@\ncase,kf\ncase_0001,0.001\ncase_0002,0.002\n' \
  > "$build/study_seeds/sweep"
printf 'sample\0base.txt\0--dist\0kf=normal:0.001,0.0002\0--n\0005\n@@CASES@@\ncase,kf,j\n"case_0001","1e-3",2\n' \
  > "$build/study_seeds/sample"
printf 'collect\0s\n@@CASES@@\ncase\n..\n' > "$build/study_seeds/collect"

# Runs one fuzz target with its output in a file: a clean run prints one summary line, a failing
# run the file's last lines and where the whole of it lies. Usage: quietly NAME COMMAND...
quietly() {
  local name="$1"
  shift
  local out="$build/$name.out"
  local status=0
  "$@" >"$out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzz $name: FAILED (exit status $status); last lines of $out:"
    tail -n 60 "$out"
    return "$status"
  fi
  local runs secs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out" | tail -n 1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$out" | tail -n 1)
  echo "fuzz $name: ${runs:-?} executions in ${secs:-?} s, no crash (output in $out)"
}

# The target's own output is closed (-close_fd_mask=3): the reader warns on standard error about
# every misread value line, which would flood the log; libFuzzer and the sanitizers keep
# reporting on a copy of standard error. A crashing input replays with its messages when run alone.
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
quietly varn_fuzz "$build/varn_fuzz" "$corpus" "$seeds" \
  -max_total_time="$run_seconds" -timeout=10 -rss_limit_mb=4096 -max_len=8192 \
  -dict="$PWD/fuzz/varn.dict" -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/"
quietly varn_report_fuzz "$build/varn_report_fuzz" "$report_corpus" "$report_seeds" \
  -max_total_time="$report_seconds" -timeout=10 -rss_limit_mb=4096 -max_len=16384 \
  -dict="$PWD/fuzz/varn_report.dict" -print_final_stats=1 -artifact_prefix="$artifacts/report-"
for t in fields map study; do
  quietly "${t}_fuzz" "$build/${t}_fuzz" "$build/${t}_corpus" "$build/${t}_seeds" \
    -max_total_time="$small_seconds" -timeout=10 -rss_limit_mb=4096 -max_len=8192 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/$t-"
done
