#!/usr/bin/env bash
# Usage: compare_speed.sh [RUNS] [BASE_COMMIT]
# Builds varn at BASE_COMMIT (default 43c76cc, before the speed work) in a temporary git
# worktree and at the working tree in build-release/, checks that both write the same bytes on
# every bench input, then times RUNS (default 7) pairs of runs per input, old and new
# interleaved and their order alternating, and prints the median CPU time (user + system) of
# each and their ratio. Pairing and medians keep the figure steady on a machine that is busy
# with other work; the smallest time of each is printed too, since what other work adds to a
# run's CPU time only ever lengthens it. The peak resident memory is the median of the runs.
set -euo pipefail
runs="${1:-7}"
base="${2:-43c76cc}"
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
cleanup() {
    git -C "$root" worktree remove --force "$tmp/base" > /dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT

git -C "$root" worktree add --detach "$tmp/base" "$base" > /dev/null 2>&1
build() {  # source dir, build dir
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DVARN_TESTS=OFF > /dev/null
    cmake --build "$2" --target varn -j2 > /dev/null
}
build "$tmp/base" "$tmp/base/build"
build "$root" "$root/build-release"
# The program sits in the build folder itself or, in older trees, in its src/ folder.
program() { if [ -x "$1/varn" ]; then echo "$1/varn"; else echo "$1/src/varn"; fi; }
old="$(program "$tmp/base/build")"
new="$(program "$root/build-release")"

"$root/bench/same_bytes.sh" "$old" "$new" > "$tmp/same.txt" || { cat "$tmp/same.txt"; exit 1; }
cat "$tmp/same.txt"

# cpu PROGRAM DIR: CPU seconds (user + system) and peak resident kB of one run in DIR.
cpu() {
    (cd "$2" && /usr/bin/time -f "%U %S %M" -o time.txt "$1" > /dev/null 2>&1)
    awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$2/time.txt"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-22s %9s %9s %7s %9s %9s %7s %11s %11s\n' input "old s" "new s" ratio "old min" "new min" ratio "old MB" "new MB"
for input in "$root"/bench/inputs/*.txt; do
    name="$(basename "$input" .txt)"
    d="$tmp/run"; rm -rf "$d"; mkdir -p "$d"; cp "$input" "$d/varn_input.txt"
    : > "$tmp/old"; : > "$tmp/new"
    for i in $(seq "$runs"); do
        if [ $((i % 2)) = 1 ]; then order="old new"; else order="new old"; fi
        for which in $order; do
            prog="$old"; [ "$which" = new ] && prog="$new"
            cpu "$prog" "$d" >> "$tmp/$which"
        done
    done
    o="$(cut -d' ' -f1 "$tmp/old" | median)"; n="$(cut -d' ' -f1 "$tmp/new" | median)"
    ol="$(cut -d' ' -f1 "$tmp/old" | sort -n | head -1)"; nl="$(cut -d' ' -f1 "$tmp/new" | sort -n | head -1)"
    om="$(cut -d' ' -f2 "$tmp/old" | median)"; nm="$(cut -d' ' -f2 "$tmp/new" | median)"
    awk -v name="$name" -v o="$o" -v n="$n" -v ol="$ol" -v nl="$nl" -v om="$om" -v nm="$nm" \
        'BEGIN { printf "%-22s %9.2f %9.2f %6.2fx %9.2f %9.2f %6.2fx %11.1f %11.1f\n", name, o, n, o / n, ol, nl, ol / nl, om / 1024, nm / 1024 }'
done
