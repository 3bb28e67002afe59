#!/usr/bin/env bash
# Builds varn in Release and times a full run of every input file in examples/: each file
# is copied into a scratch directory as varn_input.txt and build-release/varn runs there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARN_TESTS=OFF > /dev/null
cmake --build "$build" --target varn -j2 > /dev/null

shopt -s nullglob
inputs=("$root"/examples/*.txt)
if [ ${#inputs[@]} -eq 0 ]; then
    echo "no input files in examples/"
    exit 0
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
printf '%-40s %10s %8s\n' "input" "seconds" "result"
for input in "${inputs[@]}"; do
    dir="$scratch/$(basename "$input" .txt)"
    mkdir -p "$dir"
    cp "$input" "$dir/varn_input.txt"
    start=$(date +%s.%N)
    set +e
    out="$(cd "$dir" && "$build/varn" < /dev/null)"
    set -e
    end=$(date +%s.%N)
    code="$(printf '%s' "$out" | sed -n 's/.*Result Heat = \([0-9-]*\).*/\1/p' | tail -1)"
    printf '%-40s %10s %8s\n' "$(basename "$input")" "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')" "${code:-none}"
done
