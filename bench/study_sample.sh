#!/usr/bin/env bash
# Times a 12-case `varn-study sample` of the bundled example with the permit checks of its
# bundled site (examples/permit: the extraction well, a neighbour's well and the authority's
# limits), one case at a time (--jobs 1). Builds varn and varn-study in Release first. Prints the
# study's wall time, the cases' own computation time as the runs logged it, and the rest (the
# study's reading, checks and pages), and checks that every case got its verdict.
# Usage: bench/study_sample.sh [N] (default 12 cases).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-release"
n="${1:-12}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARN_TESTS=OFF > /dev/null
cmake --build "$build" --target varn varn-study -j2 > /dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/project"
cp "$root/examples/varn_input.txt" "$scratch/project/base.txt"
cp "$root/examples/permit/varn_site.txt" "$root/examples/permit/varn_limits.txt" "$scratch/project/"

start=$(date +%s.%N)
"$build/varn-study" sample "$scratch/project/base.txt" --dist kf=lognormal:0.001,2 --dist rate_factor=uniform:0.6,1.4 \
    --n "$n" --seed 1 --out "$scratch/out" --jobs 1 2> "$scratch/err.txt" || true
end=$(date +%s.%N)
checked=$(ls "$scratch"/out/case_*/varn_checks.json 2> /dev/null | wc -l)
[ "$checked" -eq "$n" ] || { echo "only $checked of $n cases have their checks:" >&2; cat "$scratch/err.txt" >&2; exit 1; }
# The runs' own computation time, from each case's log.
runs=$(cat "$scratch"/out/case_*/log.txt | awk '/ZEIT FUER BERECHNUNG/ { s += $NF } END { printf "%.2f", s }')
printf '%-44s %8s\n' "sample of $n cases, permit checks, --jobs 1" "seconds"
awk -v a="$start" -v b="$end" 'BEGIN { printf "%-44s %8.2f\n", "wall time", b - a }'
printf '%-44s %8s\n' "the cases' runs (their logged computation)" "$runs"
awk -v a="$start" -v b="$end" -v r="$runs" 'BEGIN { printf "%-44s %8.2f\n", "the rest (start-up, reading, checks, pages)", b - a - r }'
grep 'pass the permit checks' "$scratch/err.txt" || true
