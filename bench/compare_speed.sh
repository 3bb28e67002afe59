#!/usr/bin/env bash
# Usage: compare_speed.sh [RUNS] [BASE]
# BASE is a commit (default 43c76cc, before the speed work), built in a temporary git worktree, or
# a varn program to compare with as it is (for example a build of today's main). The working tree
# is built in build-release/. The script checks with bench/same_bytes.sh that the new program
# writes the old one's bytes on one and on two threads, then times RUNS (default 7) rounds per
# bench input: the old program, the new one with --threads=1 and with --threads=2, in an order
# that rotates from round to round. A bench input NAME.txt runs with the options in NAME.args, if
# there is one, in every program.
#
# Printed per input: the median wall-clock time of each (what a user waits for), the ratio of the
# new program's median to the old one's (below 1 is faster), the same ratios of the smallest
# times (what other work on a busy machine adds only ever lengthens a run, so the smallest time
# is the closest to the program's own), and the median CPU time (user + system) and peak
# resident memory of the old and the one-thread new program.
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

build() {  # source dir, build dir
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DVARN_TESTS=OFF > /dev/null
    cmake --build "$2" --target varn -j2 > /dev/null
}
# The program sits in the build folder itself or, in older trees, in its src/ folder.
program() { if [ -x "$1/varn" ]; then echo "$1/varn"; else echo "$1/src/varn"; fi; }
if [ -f "$base" ] && [ -x "$base" ]; then
    old="$(realpath "$base")"
else
    git -C "$root" worktree add --detach "$tmp/base" "$base" > /dev/null 2>&1
    build "$tmp/base" "$tmp/base/build"
    old="$(program "$tmp/base/build")"
fi
build "$root" "$root/build-release"
new="$(program "$root/build-release")"

for threads in 1 2; do
    "$root/bench/same_bytes.sh" "$old" "$new" "--threads=$threads" > "$tmp/same.txt" ||
        { cat "$tmp/same.txt"; exit 1; }
    echo "threads $threads: $(cat "$tmp/same.txt")"
done

# timed KIND DIR PROGRAM [OPTION ...]: appends "wall cpu kB" of one run in DIR to $tmp/KIND.
timed() {
    local kind="$1" dir="$2"
    shift 2
    (cd "$dir" && /usr/bin/time -f "%e %U %S %M" -o time.txt "$@" > /dev/null 2>&1)
    awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$dir/time.txt" >> "$tmp/$kind"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
smallest() { sort -n | head -1; }
column() { cut -d' ' -f"$2" "$tmp/$1"; }

printf '%-16s | %7s %7s %7s %6s %6s | %7s %7s %7s %6s %6s | %6s %6s %7s %7s\n' "" "wall s" "" "" "ratio" "" \
    smallest "" "" "ratio" "" "CPU s" "" "MB" ""
printf '%-16s | %7s %7s %7s %6s %6s | %7s %7s %7s %6s %6s | %6s %6s %7s %7s\n' input old "new 1" "new 2" "1" "2" \
    old "new 1" "new 2" "1" "2" old "new 1" old "new 1"
for input in "$root"/bench/inputs/*.txt; do
    name="$(basename "$input" .txt)"
    args=()
    [ -f "${input%.txt}.args" ] && read -r -a args < "${input%.txt}.args"
    d="$tmp/run"; rm -rf "$d"; mkdir -p "$d"; cp "$input" "$d/varn_input.txt"
    : > "$tmp/old"; : > "$tmp/one"; : > "$tmp/two"
    for i in $(seq "$runs"); do
        case $((i % 3)) in
            1) order="old one two" ;;
            2) order="one two old" ;;
            0) order="two old one" ;;
        esac
        for kind in $order; do
            case "$kind" in
                old) timed old "$d" "$old" "${args[@]}" ;;
                one) timed one "$d" "$new" "${args[@]}" --threads=1 ;;
                two) timed two "$d" "$new" "${args[@]}" --threads=2 ;;
            esac
        done
    done
    o="$(column old 1 | median)"; n1="$(column one 1 | median)"; n2="$(column two 1 | median)"
    ol="$(column old 1 | smallest)"; n1l="$(column one 1 | smallest)"; n2l="$(column two 1 | smallest)"
    oc="$(column old 2 | median)"; n1c="$(column one 2 | median)"
    om="$(column old 3 | median)"; n1m="$(column one 3 | median)"
    awk -v name="$name" -v o="$o" -v n1="$n1" -v n2="$n2" -v ol="$ol" -v n1l="$n1l" -v n2l="$n2l" \
        -v oc="$oc" -v n1c="$n1c" -v om="$om" -v n1m="$n1m" 'BEGIN {
        printf "%-16s | %7.2f %7.2f %7.2f %6.2f %6.2f | %7.2f %7.2f %7.2f %6.2f %6.2f | %6.2f %6.2f %7.1f %7.1f\n",
            name, o, n1, n2, n1 / o, n2 / o, ol, n1l, n2l, n1l / ol, n2l / ol, oc, n1c, om / 1024, n1m / 1024 }'
done
