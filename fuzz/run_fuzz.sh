#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time: varn_fuzz on parameter
# files taken from the examples and the test inputs, varn_report_fuzz on result files with their
# logs (and the same with numbers at the edge of a double). The time is split between the two.
# Exits non-zero on any crash, sanitizer report or timeout.
# Usage: fuzz/run_fuzz.sh [seconds]   (default 120, in all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
report_seconds=$((seconds / 2))
run_seconds=$((seconds - report_seconds))

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: fuzz run skipped"
  exit 0
fi

build="$PWD/build-fuzz"  # absolute: the target works in a scratch directory of its own
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARN_FUZZ=ON -DVARN_TESTS=OFF >/dev/null
cmake --build "$build" --target varn_fuzz varn_report_fuzz -j2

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
