#!/usr/bin/env bash
# Times one sweep of the bundled example with one worker and with two: eight cases (four rate
# factors times two conductivities), each a full ten-year run. Builds varn and varn-study in
# Release first. Prints both wall times and their ratio; on two idle cores the ratio is close
# to 2. Usage: bench/time_study.sh [JOBS_B] (default 2).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-release"
jobs_b="${1:-2}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARN_TESTS=OFF > /dev/null
cmake --build "$build" --target varn varn-study -j2 > /dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
sweep() {
    local out="$1" jobs="$2" start end
    start=$(date +%s.%N)
    "$build/varn-study" sweep "$root/examples/varn_input.txt" \
        --vary rate_factor=0.6,0.8,1.0,1.2 --vary lamb_H=2,3 --out "$out" --jobs "$jobs" 2> /dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}
one=$(sweep "$scratch/one" 1)
two=$(sweep "$scratch/two" "$jobs_b")
cmp -s <(cut -d, -f1-12 "$scratch/one/summary.csv") <(cut -d, -f1-12 "$scratch/two/summary.csv") ||
    { echo "the two sweeps differ" >&2; exit 1; }
printf '%-26s %8s\n' "sweep of 8 cases" "seconds"
printf '%-26s %8s\n' "--jobs 1" "$one"
printf '%-26s %8s\n' "--jobs $jobs_b" "$two"
awk -v a="$one" -v b="$two" 'BEGIN { printf "speed-up %.2f on %d cores\n", a / b, '"$(nproc)"' }'
